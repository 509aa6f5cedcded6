#pragma once
// Inside the renderer, shared by its parts: the GPU objects, the scratch lists kept between
// frames, and the helpers. Renderer.cpp holds the public calls, RendererSetup.cpp the
// programs and buffers, and one file each the passes: WorldPass.cpp (meshes, lights, sky),
// ShadowPass.cpp (contact shadows) and ScreenPass.cpp (rectangles and text).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <atomic>
#include <map>
#include <thread>
#include <type_traits>

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/render/Occlusion.h"
#include "engine/render/Primitives.h"
#include "engine/render/Renderer.h"

namespace dw {

namespace rendering {

struct InstanceData {
    glm::vec4 model[4];
    glm::vec4 normal[3];  // normal[0].w: emissive
    glm::vec4 colour;
};
static_assert(sizeof(InstanceData) == 128, "instance layout must match the world shader");
constexpr GLuint kFirstInstanceLocation = 2;
constexpr GLuint kInstanceVec4s = 8;

struct ShadowInstance {
    glm::vec4 disc;  // centre x, centre z, alpha, unused
    glm::vec4 axes;  // half axis one (x, z), half axis two (x, z)
};

struct ScreenVertex {
    glm::vec2 position;
    glm::vec2 local;
    glm::vec4 colour;
    glm::vec4 outline;
    glm::vec4 rect;
    glm::vec4 fill;
};
static_assert(std::is_standard_layout_v<ScreenVertex>);

constexpr float kTextMode = 4.0f;
constexpr int kMinAtlasSize = 6;
constexpr int kMaxAtlasSize = 200;
constexpr size_t kMaxAtlases = 12;
// Meshes are drawn in buckets by primitive, detail level and mirrored or not.
inline int bucketKey(int primitive, int detail, bool mirrored) {
    return (primitive * kDetailLevels + detail) * 2 + (mirrored ? 1 : 0);
}
// Projected radius in pixels above which a round mesh gets the finer tessellations.
// Software renderers pay for every triangle on one thread, so small meshes get few.
constexpr float kFineDetailPixels = 100.0f;
constexpr float kMediumDetailPixels = 35.0f;
// Opaque boxes at least this large on screen (projected radius in pixels) hide what is
// behind them; smaller ones are not worth the test.
constexpr float kOccluderPixels = 40.0f;
// Which of the frame's lights reach a mesh: bit i for point light i, bit 8 + i for spot light
// i, and kDirectionalBit for the directional lights (which reach every lit mesh).
constexpr uint32_t kSpotShift = 8;
constexpr uint32_t kDirectionalBit = 1u << 16;
static_assert(kMaxLightsPerKind <= 8, "a light set has eight bits per kind");
inline int popcount(uint32_t bits) {
    int n = 0;
    for (; bits; bits &= bits - 1) ++n;
    return n;
}

struct PrimitiveRange {
    GLsizei indexCount = 0;
    size_t indexOffset = 0;  // bytes
};

inline const void* byteOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }

inline GLuint compileStage(GLenum stage, const std::string& source, std::string& error) {
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetShaderInfoLog(shader, sizeof(info) - 1, nullptr, info);
        error = info;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// With `sharedVertex`, that compiled vertex stage stands in for source.vertex (and stays).
inline GLuint buildProgram(const ShaderSource& source, std::string& error, GLuint sharedVertex = 0) {
    const GLuint vertex = sharedVertex ? sharedVertex : compileStage(GL_VERTEX_SHADER, source.vertex, error);
    if (!vertex) return 0;
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, source.fragment, error);
    if (!fragment) {
        if (!sharedVertex) glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDetachShader(program, vertex);
    if (!sharedVertex) glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        char info[2048] = {};
        glGetProgramInfoLog(program, sizeof(info) - 1, nullptr, info);
        error = info;
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

inline glm::vec4 premultipliedAlpha(glm::vec4 colour, float alpha) {
    colour.a *= std::clamp(alpha, 0.0f, 1.0f);
    return colour;
}

inline float clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

inline const char* const kProgramNames[] = {"world", "sky", "shadow", "screen", "screen text", "screen fill"};
static_assert(std::size(kProgramNames) == kShaderProgramKinds);

}  // namespace rendering

using namespace rendering;

struct Renderer::Impl {
    Log* log = nullptr;
    bool ready = false;
    ShaderDialect dialect = ShaderDialect::Glsl330;
    void* context = nullptr;  // the SDL_GLContext the objects belong to
    // A renderer on the CPU (llvmpipe and the like) with processors to spare: it bins a whole
    // frame on the calling thread before its rasteriser threads start, unless told to flush
    // part way. On one processor it has no such threads, and a flush only splits the work.
    bool feedRasteriserThreads = false;
    std::vector<GLuint> drawnPrograms;  // each program's first use, for useProgram

    GLuint programs[kShaderProgramKinds] = {};  // all but the world's, which are kept below
    // The world program is built for each mix of light counts a frame needs.
    struct WorldProgram {
        GLuint program = 0;
        GLint viewProj = -1, cameraPos = -1, ambient = -1;
        GLint dirDirection = -1, dirColour = -1;
        GLint pointPosition = -1, pointColour = -1;
        GLint spotPosition = -1, spotDirection = -1, spotColour = -1;
    };
    std::map<int, WorldProgram> worldPrograms;
    GLuint worldVertex = 0;  // the world programs' vertex stage, the same for every light mix
    struct {
        GLint inverseViewProj, top, horizon, bottom;
    } sky{};
    GLint shadowViewProj = -1;
    GLint screenSize[kShaderProgramKinds] = {-1, -1, -1, -1, -1, -1};  // of the screen programs

    GLuint meshVao = 0, meshVbo = 0, meshIbo = 0, instanceVbo = 0;
    PrimitiveRange ranges[kPrimitiveCount][kDetailLevels];
    GLuint skyVao = 0;
    GLuint shadowVao = 0, shadowCornerVbo = 0, shadowInstanceVbo = 0;
    GLuint screenVao = 0, screenVbo = 0, screenIbo = 0;
    size_t screenQuadCapacity = 0;
    GLuint blankTexture = 0;

    Font font;
    struct AtlasEntry {
        GlyphAtlas atlas;
        GLuint texture = 0;
        uint64_t lastUse = 0;
    };
    std::map<int, AtlasEntry> atlases;
    // This frame's glyphs, drawn on threads of their own while the world is drawn: for each
    // size its texts use, the atlas when the size is new, and the glyphs not drawn yet.
    struct GlyphJob {
        int size = 0;
        const GlyphAtlas* kept = nullptr;  // the size's atlas, else `fresh` is laid out
        GlyphAtlas fresh;
        std::vector<int> slots;  // to draw
        std::vector<GlyphImage> images;
    };
    std::vector<GlyphJob> glyphJobs;
    std::vector<GlyphAtlas> baked;  // this frame's new atlases, drawn ahead of the screen pass
    std::vector<std::thread> bakers;
    std::atomic<size_t> nextBake{0};
    std::vector<int> textSlots;  // a text's glyph slots, reused
    uint64_t frameNumber = 0;

    // The frame's lights as the world shader takes them, and how far each reaches (negative:
    // nowhere, for lights without range or brightness).
    struct FrameLights {
        int directional = 0, point = 0, spot = 0;
        glm::vec4 dirDirection[kMaxLightsPerKind], dirColour[kMaxLightsPerKind];
        glm::vec4 pointPosition[kMaxLightsPerKind], pointColour[kMaxLightsPerKind];
        glm::vec4 spotPosition[kMaxLightsPerKind], spotDirection[kMaxLightsPerKind],
            spotColour[kMaxLightsPerKind];
        float pointReach[kMaxLightsPerKind], spotReach[kMaxLightsPerKind];
    } lights;

    // Scratch lists kept between frames so that drawing does not allocate once warm.
    struct InView {
        float depth;   // along the view
        float pixels;  // projected radius
        float radius;  // of the bounding sphere
        uint32_t mesh;
        bool mirrored;
    };
    std::vector<InView> inView;
    OcclusionGrid occlusion;
    // A mesh on its way to the GPU: the lights that reach it (bits as for kSpotShift), its
    // bucket and its depth along the view.
    struct Queued {
        uint32_t lights;
        int key;
        float depth;
        uint32_t mesh;
    };
    std::vector<Queued> opaque;
    std::vector<Queued> blended;
    std::vector<InstanceData> instances;
    std::vector<ShadowInstance> shadows;
    std::vector<ScreenVertex> screenVertices;
    std::vector<GlyphQuad> glyphs;
    struct ScreenBatch {
        ShaderProgramKind program;
        GLuint texture;
        size_t firstQuad;
        size_t quads;
    };
    std::vector<ScreenBatch> screenBatches;

    RenderStats stats;
    bool warnedLights[3] = {};
    bool warnedPrimitive = false;
    bool warnedNoFont = false;
    bool warnedSize = false;

    void logLine(const std::string& line) const {
        if (log) {
            log->write(line);
        } else {
            std::fprintf(stderr, "%s\n", line.c_str());
        }
    }

    bool init(const RendererConfig& config);
    void release();
    bool buildPrograms();
    const WorldProgram* worldProgram(const LightCounts& counts);
    void buildMeshes();
    void buildScreenObjects();

    void useProgram(GLuint program);
    void drawSky(const RenderFrame& frame, const glm::mat4& projection, const glm::mat4& rotation);
    void prepareLights(const RenderFrame& frame);
    uint32_t lightsReaching(glm::vec3 centre, float radius, bool emissive) const;
    const WorldProgram* useWorldProgram(uint32_t lightSet, const glm::mat4& viewProj,
                                        const RenderFrame& frame);
    void drawQueued(const std::vector<Queued>& queue, size_t firstInstance,
                    const glm::mat4& viewProj, const RenderFrame& frame,
                    size_t flushAfterTriangles = 0);
    // The world pass: the view, what is in it, its queues and instances, then the draws.
    struct View {
        glm::mat4 rotation, view, projection, viewProj;
    };
    static View viewOf(const RenderCamera& cam, int width, int height);
    void gatherInView(const RenderFrame& frame, const View& v, int width, int height);
    void queueVisible(const RenderFrame& frame);
    void fillInstances(const RenderFrame& frame);
    void drawWorld(const RenderFrame& frame, int width, int height);
    void drawShadows(const RenderFrame& frame, const glm::mat4& viewProj);
    void drawScreen(const RenderFrame& frame, int width, int height);
    void setInstanceOffset(size_t byteOffset);
    const PrimitiveRange& rangeOf(int bucketKey) const;
    void drawInstances(int bucketKey, size_t firstInstance, size_t count);
    static int atlasSize(float pixelSize);
    void startBakingMissingAtlases(const RenderFrame& frame);
    void finishBaking();
    void joinGlyphThreads();
    AtlasEntry* atlasFor(float pixelSize);
    void ensureScreenIndices(size_t quads);
};

}  // namespace dw
