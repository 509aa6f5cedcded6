#include "engine/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <type_traits>

#include <SDL.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <stb_image_write.h>

#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/render/Occlusion.h"
#include "engine/render/Primitives.h"

namespace dw {

namespace {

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
int bucketKey(int primitive, int detail, bool mirrored) {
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
int popcount(uint32_t bits) {
    int n = 0;
    for (; bits; bits &= bits - 1) ++n;
    return n;
}

struct PrimitiveRange {
    GLsizei indexCount = 0;
    size_t indexOffset = 0;  // bytes
};

const void* byteOffset(size_t offset) { return reinterpret_cast<const void*>(offset); }

GLuint compileStage(GLenum stage, const std::string& source, std::string& error) {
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

GLuint buildProgram(const ShaderSource& source, std::string& error) {
    const GLuint vertex = compileStage(GL_VERTEX_SHADER, source.vertex, error);
    if (!vertex) return 0;
    const GLuint fragment = compileStage(GL_FRAGMENT_SHADER, source.fragment, error);
    if (!fragment) {
        glDeleteShader(vertex);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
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

glm::vec4 premultipliedAlpha(glm::vec4 colour, float alpha) {
    colour.a *= std::clamp(alpha, 0.0f, 1.0f);
    return colour;
}

float clamp01(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

const char* kProgramNames[] = {"world", "sky", "shadow", "screen"};

}  // namespace

struct Renderer::Impl {
    Log* log = nullptr;
    bool ready = false;
    ShaderDialect dialect = ShaderDialect::Glsl330;
    void* context = nullptr;  // the SDL_GLContext the objects belong to
    // A renderer on the CPU (llvmpipe and the like): it bins a whole frame on the calling
    // thread before its rasteriser threads start, unless told to flush part way.
    bool softwareRasteriser = false;

    GLuint programs[4] = {};  // sky, shadow and screen; world programs are kept below
    // The world program is built for each mix of light counts a frame needs.
    struct WorldProgram {
        GLuint program = 0;
        GLint viewProj = -1, cameraPos = -1, ambient = -1;
        GLint dirDirection = -1, dirColour = -1;
        GLint pointPosition = -1, pointColour = -1;
        GLint spotPosition = -1, spotDirection = -1, spotColour = -1;
    };
    std::map<int, WorldProgram> worldPrograms;
    struct {
        GLint inverseViewProj, top, horizon, bottom;
    } sky{};
    GLint shadowViewProj = -1;
    GLint screenSize = -1;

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

    void drawSky(const RenderFrame& frame, const glm::mat4& projection, const glm::mat4& rotation);
    void prepareLights(const RenderFrame& frame);
    uint32_t lightsReaching(glm::vec3 centre, float radius, bool emissive) const;
    const WorldProgram* useWorldProgram(uint32_t lightSet, const glm::mat4& viewProj,
                                        const RenderFrame& frame);
    void drawQueued(const std::vector<Queued>& queue, size_t firstInstance,
                    const glm::mat4& viewProj, const RenderFrame& frame,
                    size_t flushAfterTriangles = 0);
    void drawWorld(const RenderFrame& frame, int width, int height);
    void drawShadows(const RenderFrame& frame, const glm::mat4& viewProj);
    void drawScreen(const RenderFrame& frame, int width, int height);
    void setInstanceOffset(size_t byteOffset);
    const PrimitiveRange& rangeOf(int bucketKey) const;
    void drawInstances(int bucketKey, size_t firstInstance, size_t count);
    AtlasEntry* atlasFor(float pixelSize);
    void ensureScreenIndices(size_t quads);
};

// ---- set-up ------------------------------------------------------------------------------

bool Renderer::Impl::init(const RendererConfig& config) {
    release();
    context = SDL_GL_GetCurrentContext();
    if (!context) {
        logLine("Renderer: no current OpenGL context; open a Window before starting the renderer");
        return false;
    }
    dialect = epoxy_is_desktop_gl() ? ShaderDialect::Glsl330 : ShaderDialect::Gles300;
    const auto* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string name = rendererName ? rendererName : "";
    softwareRasteriser = false;
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software"})
        if (name.find(word) != std::string::npos) softwareRasteriser = true;
    if (!buildPrograms()) {
        release();
        return false;
    }
    buildMeshes();
    buildScreenObjects();

    const std::string fontPath = findFontFile(config.fontPath, log);
    if (fontPath.empty()) {
        logLine("Renderer: DejaVuSans.ttf not found in the font folders (set DOGWATCH_FONT to a "
                ".ttf file); text will not be drawn");
    } else {
        font.load(fontPath, log);
    }
    ready = true;
    return true;
}

const Renderer::Impl::WorldProgram* Renderer::Impl::worldProgram(const LightCounts& counts) {
    const int key = (counts.directional * (kMaxLightsPerKind + 1) + counts.point) *
                        (kMaxLightsPerKind + 1) +
                    counts.spot;
    auto found = worldPrograms.find(key);
    if (found == worldPrograms.end()) {
        std::string error;
        WorldProgram p;
        p.program = buildProgram(shaderSource(ShaderProgramKind::World, dialect, counts), error);
        if (!p.program) {
            logLine("Renderer: the world shader for " + std::to_string(counts.directional) +
                    " directional, " + std::to_string(counts.point) + " point and " +
                    std::to_string(counts.spot) + " spot lights does not build: " + error);
        } else {
            const GLuint w = p.program;
            p.viewProj = glGetUniformLocation(w, "uViewProj");
            p.cameraPos = glGetUniformLocation(w, "uCameraPos");
            p.ambient = glGetUniformLocation(w, "uAmbient");
            p.dirDirection = glGetUniformLocation(w, "uDirDirection[0]");
            p.dirColour = glGetUniformLocation(w, "uDirColour[0]");
            p.pointPosition = glGetUniformLocation(w, "uPointPosition[0]");
            p.pointColour = glGetUniformLocation(w, "uPointColour[0]");
            p.spotPosition = glGetUniformLocation(w, "uSpotPosition[0]");
            p.spotDirection = glGetUniformLocation(w, "uSpotDirection[0]");
            p.spotColour = glGetUniformLocation(w, "uSpotColour[0]");
        }
        found = worldPrograms.emplace(key, p).first;  // a failed build is not retried
    }
    return found->second.program ? &found->second : nullptr;
}

bool Renderer::Impl::buildPrograms() {
    // The usual outdoor mix (one sun) is built now, so that a broken shader shows at start.
    if (!worldProgram({1, 0, 0})) return false;
    for (int i = 1; i < 4; ++i) {
        std::string error;
        programs[i] = buildProgram(shaderSource(static_cast<ShaderProgramKind>(i), dialect), error);
        if (!programs[i]) {
            logLine(std::string("Renderer: the ") + kProgramNames[i] +
                    " shader does not build: " + error);
            return false;
        }
    }
    const GLuint s = programs[static_cast<int>(ShaderProgramKind::Sky)];
    sky.inverseViewProj = glGetUniformLocation(s, "uInverseViewProj");
    sky.top = glGetUniformLocation(s, "uTop");
    sky.horizon = glGetUniformLocation(s, "uHorizon");
    sky.bottom = glGetUniformLocation(s, "uBottom");
    shadowViewProj =
        glGetUniformLocation(programs[static_cast<int>(ShaderProgramKind::Shadow)], "uViewProj");
    const GLuint ui = programs[static_cast<int>(ShaderProgramKind::Screen)];
    screenSize = glGetUniformLocation(ui, "uScreenSize");
    glUseProgram(ui);
    glUniform1i(glGetUniformLocation(ui, "uAtlas"), 0);
    glUseProgram(0);
    return true;
}

void Renderer::Impl::buildMeshes() {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    for (int p = 0; p < kPrimitiveCount; ++p) {
        for (int detail = 0; detail < kDetailLevels; ++detail) {
            const MeshData mesh = buildPrimitive(static_cast<Primitive>(p), detail);
            const auto base = static_cast<uint32_t>(vertices.size());
            ranges[p][detail].indexOffset = indices.size() * sizeof(uint16_t);
            ranges[p][detail].indexCount = static_cast<GLsizei>(mesh.indices.size());
            vertices.insert(vertices.end(), mesh.vertices.begin(), mesh.vertices.end());
            for (uint32_t index : mesh.indices)
                indices.push_back(static_cast<uint16_t>(base + index));
        }
    }

    glGenVertexArrays(1, &meshVao);
    glBindVertexArray(meshVao);
    glGenBuffers(1, &meshVbo);
    glBindBuffer(GL_ARRAY_BUFFER, meshVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(MeshVertex)),
                 vertices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          byteOffset(offsetof(MeshVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                          byteOffset(offsetof(MeshVertex, normal)));
    glGenBuffers(1, &meshIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint k = 0; k < kInstanceVec4s; ++k) {
        glEnableVertexAttribArray(kFirstInstanceLocation + k);
        glVertexAttribDivisor(kFirstInstanceLocation + k, 1);
    }
    setInstanceOffset(0);
    glBindVertexArray(0);

    glGenVertexArrays(1, &skyVao);

    // Contact shadows: one quad, instanced.
    const float corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    glGenVertexArrays(1, &shadowVao);
    glBindVertexArray(shadowVao);
    glGenBuffers(1, &shadowCornerVbo);
    glBindBuffer(GL_ARRAY_BUFFER, shadowCornerVbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), byteOffset(0));
    glGenBuffers(1, &shadowInstanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, shadowInstanceVbo);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance),
                          byteOffset(offsetof(ShadowInstance, disc)));
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ShadowInstance),
                          byteOffset(offsetof(ShadowInstance, axes)));
    glVertexAttribDivisor(2, 1);
    glBindVertexArray(0);
}

void Renderer::Impl::buildScreenObjects() {
    glGenVertexArrays(1, &screenVao);
    glBindVertexArray(screenVao);
    glGenBuffers(1, &screenVbo);
    glBindBuffer(GL_ARRAY_BUFFER, screenVbo);
    const struct {
        GLuint location;
        GLint size;
        size_t offset;
    } attributes[] = {
        {0, 2, offsetof(ScreenVertex, position)}, {1, 2, offsetof(ScreenVertex, local)},
        {2, 4, offsetof(ScreenVertex, colour)},   {3, 4, offsetof(ScreenVertex, outline)},
        {4, 4, offsetof(ScreenVertex, rect)},     {5, 4, offsetof(ScreenVertex, fill)},
    };
    for (const auto& a : attributes) {
        glEnableVertexAttribArray(a.location);
        glVertexAttribPointer(a.location, a.size, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex),
                              byteOffset(a.offset));
    }
    glGenBuffers(1, &screenIbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, screenIbo);
    screenQuadCapacity = 0;
    ensureScreenIndices(256);
    glBindVertexArray(0);

    const uint8_t white = 255;
    glGenTextures(1, &blankTexture);
    glBindTexture(GL_TEXTURE_2D, blankTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Needs the screen VAO bound (the index buffer belongs to it).
void Renderer::Impl::ensureScreenIndices(size_t quads) {
    if (quads <= screenQuadCapacity) return;
    size_t capacity = std::max<size_t>(screenQuadCapacity, 256);
    while (capacity < quads) capacity *= 2;
    std::vector<uint32_t> indices(capacity * 6);
    for (size_t q = 0; q < capacity; ++q) {
        const auto v = static_cast<uint32_t>(q * 4);
        const uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
        std::memcpy(&indices[q * 6], quad, sizeof(quad));
    }
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    screenQuadCapacity = capacity;
}

void Renderer::Impl::release() {
    const bool canDelete = context && SDL_GL_GetCurrentContext() == context;
    if (canDelete) {
        for (GLuint& program : programs) {
            if (program) glDeleteProgram(program);
            program = 0;
        }
        for (auto& [key, world] : worldPrograms)
            if (world.program) glDeleteProgram(world.program);
        const GLuint buffers[] = {meshVbo,          meshIbo,           instanceVbo, shadowCornerVbo,
                                  shadowInstanceVbo, screenVbo,         screenIbo};
        glDeleteBuffers(static_cast<GLsizei>(std::size(buffers)), buffers);
        const GLuint arrays[] = {meshVao, skyVao, shadowVao, screenVao};
        glDeleteVertexArrays(static_cast<GLsizei>(std::size(arrays)), arrays);
        if (blankTexture) glDeleteTextures(1, &blankTexture);
        for (auto& [size, entry] : atlases)
            if (entry.texture) glDeleteTextures(1, &entry.texture);
    }
    for (GLuint& program : programs) program = 0;
    worldPrograms.clear();
    meshVao = meshVbo = meshIbo = instanceVbo = skyVao = 0;
    shadowVao = shadowCornerVbo = shadowInstanceVbo = 0;
    screenVao = screenVbo = screenIbo = blankTexture = 0;
    screenQuadCapacity = 0;
    atlases.clear();
    context = nullptr;
    ready = false;
}

// ---- drawing -----------------------------------------------------------------------------

void Renderer::Impl::setInstanceOffset(size_t offset) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    for (GLuint k = 0; k < kInstanceVec4s; ++k)
        glVertexAttribPointer(kFirstInstanceLocation + k, 4, GL_FLOAT, GL_FALSE,
                              sizeof(InstanceData), byteOffset(offset + k * sizeof(glm::vec4)));
}

const PrimitiveRange& Renderer::Impl::rangeOf(int bucketKey) const {
    const int shape = bucketKey / 2;
    return ranges[shape / kDetailLevels][shape % kDetailLevels];
}

void Renderer::Impl::drawInstances(int bucketKey, size_t firstInstance, size_t count) {
    if (count == 0) return;
    const PrimitiveRange& range = rangeOf(bucketKey);
    // Our meshes are wound for a right-handed picture; the engine's world is left-handed, so
    // front faces come out clockwise on screen, and mirrored models flip that again.
    glFrontFace((bucketKey % 2) ? GL_CCW : GL_CW);
    setInstanceOffset(firstInstance * sizeof(InstanceData));
    glDrawElementsInstanced(GL_TRIANGLES, range.indexCount, GL_UNSIGNED_SHORT,
                            byteOffset(range.indexOffset), static_cast<GLsizei>(count));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(count) * (range.indexCount / 3);
}

void Renderer::Impl::drawSky(const RenderFrame& frame, const glm::mat4& projection,
                             const glm::mat4& rotation) {
    const RenderSky& s = frame.sky;
    if (s.kind == SkyKind::Solid) return;  // the clear colour
    // Drawn after the opaque meshes at the far plane, so only uncovered pixels pay for it.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(programs[static_cast<int>(ShaderProgramKind::Sky)]);
    const glm::mat4 inverse = glm::inverse(projection * rotation);
    glUniformMatrix4fv(sky.inverseViewProj, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform3fv(sky.top, 1, glm::value_ptr(s.top));
    glUniform3fv(sky.horizon, 1, glm::value_ptr(s.horizon));
    glUniform3fv(sky.bottom, 1, glm::value_ptr(s.bottom));
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
}

void Renderer::Impl::prepareLights(const RenderFrame& frame) {
    const char* kinds[] = {"directional", "point", "spot"};
    const size_t counts[] = {frame.directionalLights.size(), frame.pointLights.size(),
                             frame.spotLights.size()};
    for (int k = 0; k < 3; ++k) {
        if (counts[k] > static_cast<size_t>(kMaxLightsPerKind) && !warnedLights[k]) {
            warnedLights[k] = true;
            logLine("Renderer: the frame has " + std::to_string(counts[k]) + " " + kinds[k] +
                    " lights; only the first " + std::to_string(kMaxLightsPerKind) +
                    " are drawn");
        }
    }
    auto safeDirection = [](glm::vec3 d, glm::vec3 fallback) {
        const float length = glm::length(d);
        return (std::isfinite(length) && length > 1e-6f) ? d / length : fallback;
    };
    auto radiance = [](glm::vec3 colour, float intensity) {
        return colour * std::max(intensity, 0.0f);
    };
    // The shader takes 1 / range^2. A light without range or brightness reaches nothing.
    auto reach = [](float range, glm::vec3 light) {
        const bool lit = std::isfinite(range) && range > 1e-4f && light != glm::vec3(0.0f);
        return lit ? range : -1.0f;
    };
    auto inverseSquare = [](float range) { return range > 0.0f ? 1.0f / (range * range) : 0.0f; };
    FrameLights& l = lights;

    l.directional = static_cast<int>(std::min<size_t>(counts[0], kMaxLightsPerKind));
    for (int i = 0; i < l.directional; ++i) {
        const DirectionalLight& light = frame.directionalLights[i];
        l.dirDirection[i] = glm::vec4(-safeDirection(light.direction, {0, -1, 0}), 0.0f);
        l.dirColour[i] = glm::vec4(radiance(light.colour, light.intensity), 0.0f);
    }
    l.point = static_cast<int>(std::min<size_t>(counts[1], kMaxLightsPerKind));
    for (int i = 0; i < l.point; ++i) {
        const PointLight& light = frame.pointLights[i];
        const glm::vec3 colour = radiance(light.colour, light.intensity);
        l.pointReach[i] = std::isfinite(glm::dot(light.position, glm::vec3(1.0f)))
                              ? reach(light.range, colour)
                              : -1.0f;
        l.pointPosition[i] = glm::vec4(light.position, inverseSquare(l.pointReach[i]));
        l.pointColour[i] = glm::vec4(colour, 0.0f);
    }
    l.spot = static_cast<int>(std::min<size_t>(counts[2], kMaxLightsPerKind));
    for (int i = 0; i < l.spot; ++i) {
        const SpotLight& light = frame.spotLights[i];
        const glm::vec3 colour = radiance(light.colour, light.intensity);
        const float half = 0.5f * std::clamp(light.angleDegrees, 1.0f, 179.0f);
        l.spotReach[i] = std::isfinite(glm::dot(light.position, glm::vec3(1.0f)))
                             ? reach(light.range, colour)
                             : -1.0f;
        l.spotPosition[i] = glm::vec4(light.position, inverseSquare(l.spotReach[i]));
        l.spotDirection[i] = glm::vec4(safeDirection(light.direction, {0, -1, 0}),
                                       std::cos(glm::radians(half)));
        l.spotColour[i] = glm::vec4(colour, std::cos(glm::radians(half * 0.8f)));
    }
}

// The lights whose range meets the mesh's bounding sphere; none for emissive meshes, which
// show their colour as is.
uint32_t Renderer::Impl::lightsReaching(glm::vec3 centre, float radius, bool emissive) const {
    if (emissive) return 0;
    uint32_t set = lights.directional > 0 ? kDirectionalBit : 0;
    auto reaches = [&](glm::vec4 position, float reach) {
        const glm::vec3 d = glm::vec3(position) - centre;
        const float limit = reach + radius;
        return reach > 0.0f && glm::dot(d, d) < limit * limit;
    };
    for (int i = 0; i < lights.point; ++i)
        if (reaches(lights.pointPosition[i], lights.pointReach[i])) set |= 1u << i;
    for (int i = 0; i < lights.spot; ++i)
        if (reaches(lights.spotPosition[i], lights.spotReach[i])) set |= 1u << (kSpotShift + i);
    return set;
}

// Makes the world program for the light set current, with the frame's uniforms and the set's
// lights packed to the front of the arrays. Null when it does not build.
const Renderer::Impl::WorldProgram* Renderer::Impl::useWorldProgram(uint32_t lightSet,
                                                                    const glm::mat4& viewProj,
                                                                    const RenderFrame& frame) {
    const uint32_t pointBits = lightSet & 0xffu;
    const uint32_t spotBits = (lightSet >> kSpotShift) & 0xffu;
    const int directional = (lightSet & kDirectionalBit) ? lights.directional : 0;
    const WorldProgram* world =
        worldProgram({directional, popcount(pointBits), popcount(spotBits)});
    if (!world) return nullptr;
    glUseProgram(world->program);
    glUniformMatrix4fv(world->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(world->cameraPos, 1, glm::value_ptr(frame.camera.position));
    const glm::vec3 ambient = glm::max(frame.ambient, glm::vec3(0.0f));
    glUniform3fv(world->ambient, 1, glm::value_ptr(ambient));
    if (directional) {
        glUniform4fv(world->dirDirection, directional, glm::value_ptr(lights.dirDirection[0]));
        glUniform4fv(world->dirColour, directional, glm::value_ptr(lights.dirColour[0]));
    }
    glm::vec4 a[kMaxLightsPerKind], b[kMaxLightsPerKind], c[kMaxLightsPerKind];
    int n = 0;
    for (int i = 0; i < lights.point; ++i) {
        if (!(pointBits & (1u << i))) continue;
        a[n] = lights.pointPosition[i];
        b[n++] = lights.pointColour[i];
    }
    if (n) {
        glUniform4fv(world->pointPosition, n, glm::value_ptr(a[0]));
        glUniform4fv(world->pointColour, n, glm::value_ptr(b[0]));
    }
    n = 0;
    for (int i = 0; i < lights.spot; ++i) {
        if (!(spotBits & (1u << i))) continue;
        a[n] = lights.spotPosition[i];
        b[n] = lights.spotDirection[i];
        c[n++] = lights.spotColour[i];
    }
    if (n) {
        glUniform4fv(world->spotPosition, n, glm::value_ptr(a[0]));
        glUniform4fv(world->spotDirection, n, glm::value_ptr(b[0]));
        glUniform4fv(world->spotColour, n, glm::value_ptr(c[0]));
    }
    return world;
}

// Draws a queue whose instances start at firstInstance: each run of neighbours with the same
// lights and bucket is one instanced draw. With flushAfterTriangles, flushes once when that
// many triangles have been sent.
void Renderer::Impl::drawQueued(const std::vector<Queued>& queue, size_t firstInstance,
                                const glm::mat4& viewProj, const RenderFrame& frame,
                                size_t flushAfterTriangles) {
    const WorldProgram* world = nullptr;
    size_t triangles = 0;
    size_t runStart = 0;
    for (size_t i = 1; i <= queue.size(); ++i) {
        const Queued& run = queue[runStart];
        if (i < queue.size() && queue[i].lights == run.lights && queue[i].key == run.key)
            continue;
        if (runStart == 0 || run.lights != queue[runStart - 1].lights)
            world = useWorldProgram(run.lights, viewProj, frame);
        if (world) drawInstances(run.key, firstInstance + runStart, i - runStart);
        const size_t before = triangles;
        triangles += (i - runStart) * static_cast<size_t>(rangeOf(run.key).indexCount / 3);
        if (flushAfterTriangles > 0 && before < flushAfterTriangles &&
            triangles >= flushAfterTriangles)
            glFlush();
        runStart = i;
    }
}

void Renderer::Impl::drawWorld(const RenderFrame& frame, int width, int height) {
    const RenderCamera& cam = frame.camera;
    glm::quat rotation = cam.rotation;
    const float qLength = glm::length(rotation);
    rotation = (std::isfinite(qLength) && qLength > 1e-6f) ? rotation / qLength
                                                           : glm::quat(1, 0, 0, 0);
    const float fov = std::isfinite(cam.fovYDegrees) ? std::clamp(cam.fovYDegrees, 1.0f, 179.0f)
                                                     : 60.0f;
    const float nearPlane = std::isfinite(cam.nearPlane) ? std::max(cam.nearPlane, 0.001f) : 0.3f;
    const float farPlane = std::isfinite(cam.farPlane) ? std::max(cam.farPlane, nearPlane * 1.01f)
                                                       : 1000.0f;
    const glm::mat4 viewRotation = glm::mat4_cast(glm::conjugate(rotation));
    const glm::mat4 view = viewRotation * glm::translate(glm::mat4(1.0f), -cam.position);
    const glm::mat4 projection = glm::perspectiveLH_NO(
        glm::radians(fov), static_cast<float>(width) / static_cast<float>(height), nearPlane,
        farPlane);
    const glm::mat4 viewProj = projection * view;

    const RenderSky& sky = frame.sky;
    const glm::vec3 clearColour = sky.kind == SkyKind::Solid ? sky.colour : sky.horizon;
    glClearColor(clamp01(clearColour.r), clamp01(clearColour.g), clamp01(clearColour.b), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // The view volume's planes, for skipping meshes out of sight (a.x*x + a.y*y + a.z*z + a.w
    // >= 0 inside).
    glm::vec4 planes[6];
    for (int axis = 0; axis < 3; ++axis) {
        const glm::vec4 row(viewProj[0][axis], viewProj[1][axis], viewProj[2][axis],
                            viewProj[3][axis]);
        const glm::vec4 w(viewProj[0][3], viewProj[1][3], viewProj[2][3], viewProj[3][3]);
        planes[axis * 2] = w + row;
        planes[axis * 2 + 1] = w - row;
    }
    const float pixelsPerUnitAtDepthOne = projection[1][1] * 0.5f * static_cast<float>(height);

    // First what is in view, and the large opaque boxes among it that may hide the rest.
    inView.clear();
    occlusion.reset(viewProj, width, height);
    for (size_t i = 0; i < frame.meshes.size(); ++i) {
        const RenderMesh& mesh = frame.meshes[i];
        const int p = static_cast<int>(mesh.primitive);
        if (p < 0 || p >= kPrimitiveCount) {
            if (!warnedPrimitive) {
                warnedPrimitive = true;
                logLine("Renderer: mesh " + std::to_string(i) + " has an unknown primitive kind " +
                        std::to_string(p) + "; it is not drawn");
            }
            continue;
        }
        const glm::mat4& m = mesh.model;
        const float det = glm::determinant(glm::mat3(m));
        if (!(std::fabs(det) > 1e-12f) || !(mesh.colour.a > 0.0f)) continue;  // nothing to see
        // Bounding sphere of the mesh's box.
        const glm::vec3 half = primitiveHalfExtents(mesh.primitive);
        const glm::vec3 extent = glm::abs(glm::vec3(m[0])) * half.x +
                                 glm::abs(glm::vec3(m[1])) * half.y +
                                 glm::abs(glm::vec3(m[2])) * half.z;
        const float radius = glm::length(extent);
        const glm::vec4 centre(glm::vec3(m[3]), 1.0f);
        bool visible = true;
        for (const glm::vec4& plane : planes)
            if (glm::dot(plane, centre) < -radius * glm::length(glm::vec3(plane))) visible = false;
        if (!visible) continue;
        const float depth = (view * centre).z;
        // Projected radius in pixels (unbounded when the camera is inside the sphere).
        const float pixels = depth > radius ? radius * pixelsPerUnitAtDepthOne / depth
                                            : std::numeric_limits<float>::infinity();
        const bool solid = !(mesh.colour.a < 0.999f);
        if (solid && mesh.primitive == Primitive::Box && pixels >= kOccluderPixels)
            occlusion.addOccluder(m, half);
        inView.push_back({depth, pixels, radius, static_cast<uint32_t>(i), det < 0.0f});
    }

    // Then the queues, leaving out what the occluders hide: opaque meshes grouped by the
    // lights that reach them and by bucket (one instanced draw each) and near to far within,
    // so that the depth test spares the shading of what is behind; blended ones far to near.
    prepareLights(frame);
    opaque.clear();
    blended.clear();
    for (const InView& v : inView) {
        const RenderMesh& mesh = frame.meshes[v.mesh];
        if (occlusion.hides(mesh.model, primitiveHalfExtents(mesh.primitive))) continue;
        int detail = 0;  // boxes and planes look the same at every level
        if (mesh.primitive != Primitive::Box && mesh.primitive != Primitive::Plane)
            detail = v.pixels > kFineDetailPixels ? 0 : v.pixels > kMediumDetailPixels ? 1 : 2;
        const Queued queued{lightsReaching(glm::vec3(mesh.model[3]), v.radius, mesh.emissive),
                            bucketKey(static_cast<int>(mesh.primitive), detail, v.mirrored),
                            v.depth, v.mesh};
        (mesh.colour.a < 0.999f ? blended : opaque).push_back(queued);
    }
    std::sort(opaque.begin(), opaque.end(), [](const Queued& x, const Queued& y) {
        if (x.lights != y.lights) return x.lights < y.lights;
        if (x.key != y.key) return x.key < y.key;
        if (x.depth != y.depth) return x.depth < y.depth;
        return x.mesh < y.mesh;
    });
    std::stable_sort(blended.begin(), blended.end(),
                     [](const Queued& x, const Queued& y) { return x.depth > y.depth; });

    instances.clear();
    auto addInstance = [this, &frame](const Queued& queued) {
        const RenderMesh& mesh = frame.meshes[queued.mesh];
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(mesh.model));
        InstanceData data;
        for (int c = 0; c < 4; ++c) data.model[c] = mesh.model[c];
        for (int c = 0; c < 3; ++c) data.normal[c] = glm::vec4(normalMatrix[c], 0.0f);
        data.normal[0].w = mesh.emissive ? 1.0f : 0.0f;
        data.colour = glm::clamp(mesh.colour, glm::vec4(0.0f), glm::vec4(1.0f));
        instances.push_back(data);
    };
    for (const Queued& queued : opaque) addInstance(queued);
    for (const Queued& queued : blended) addInstance(queued);
    stats.meshes = static_cast<int>(instances.size());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    if (!instances.empty()) {
        glBindVertexArray(meshVao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)),
                     instances.data(), GL_STREAM_DRAW);
        // A software rasteriser gets the first third of the opaque triangles to work on
        // while the rest are still being set up (a frame about a millisecond shorter on
        // llvmpipe); a GPU gets the frame in one go.
        size_t flushAfter = 0;
        if (softwareRasteriser) {
            for (const Queued& queued : opaque)
                flushAfter += static_cast<size_t>(rangeOf(queued.key).indexCount / 3);
            flushAfter /= 3;
        }
        drawQueued(opaque, 0, viewProj, frame, flushAfter);
    }
    drawSky(frame, projection, viewRotation);
    drawShadows(frame, viewProj);
    if (!blended.empty()) {
        glBindVertexArray(meshVao);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glEnable(GL_CULL_FACE);
        drawQueued(blended, opaque.size(), viewProj, frame);
        glDepthMask(GL_TRUE);
    }
    glBindVertexArray(0);
}

void Renderer::Impl::drawShadows(const RenderFrame& frame, const glm::mat4& viewProj) {
    shadows.clear();
    for (const RenderMesh& mesh : frame.meshes) {
        const int p = static_cast<int>(mesh.primitive);
        if (!mesh.castsShadow || p < 0 || p >= kPrimitiveCount || mesh.primitive == Primitive::Plane)
            continue;
        const glm::mat4& m = mesh.model;
        const glm::vec3 half = primitiveHalfExtents(mesh.primitive);
        // The footprint on the ground, as an ellipse fitted to the projected box axes.
        float sxx = 0.0f, sxz = 0.0f, szz = 0.0f, extentY = 0.0f;
        for (int c = 0; c < 3; ++c) {
            const glm::vec2 axis = glm::vec2(m[c][0], m[c][2]) * half[c];
            sxx += axis.x * axis.x;
            sxz += axis.x * axis.y;
            szz += axis.y * axis.y;
            extentY += std::fabs(m[c][1]) * half[c];
        }
        const float centreY = m[3][1];
        if (!std::isfinite(centreY + sxx + sxz + szz) || centreY < -0.01f) continue;
        const float trace = 0.5f * (sxx + szz);
        const float spread = std::sqrt(std::max(trace * trace - (sxx * szz - sxz * sxz), 0.0f));
        const float major = std::sqrt(std::max(trace + spread, 0.0f));
        const float minor = std::sqrt(std::max(trace - spread, 0.0f));
        if (major < 1e-4f) continue;
        glm::vec2 e1 = std::fabs(sxz) > 1e-9f ? glm::normalize(glm::vec2(trace + spread - szz, sxz))
                       : (sxx >= szz ? glm::vec2(1, 0) : glm::vec2(0, 1));
        const glm::vec2 e2(-e1.y, e1.x);
        const float height = std::max(centreY - extentY, 0.0f);
        const float fade = 1.0f - height / (1.0f + 3.0f * major);
        const float alpha = 0.5f * clamp01(fade) * clamp01(mesh.colour.a);
        if (alpha < 0.01f) continue;
        const float grow = 1.4f;  // the soft edge reaches a little past the footprint
        const glm::vec2 u = e1 * major * grow;
        const glm::vec2 v = e2 * std::max(minor, 0.05f) * grow;
        shadows.push_back({glm::vec4(m[3][0], m[3][2], alpha, 0.0f), glm::vec4(u, v)});
    }
    stats.shadows = static_cast<int>(shadows.size());
    if (shadows.empty()) return;

    glUseProgram(programs[static_cast<int>(ShaderProgramKind::Shadow)]);
    glUniformMatrix4fv(shadowViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glBindVertexArray(shadowVao);
    glBindBuffer(GL_ARRAY_BUFFER, shadowInstanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadows.size() * sizeof(ShadowInstance)),
                 shadows.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(shadows.size()));
    ++stats.drawCalls;
    glDisable(GL_POLYGON_OFFSET_FILL);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

Renderer::Impl::AtlasEntry* Renderer::Impl::atlasFor(float pixelSize) {
    const int size = std::clamp(static_cast<int>(std::lround(pixelSize)), kMinAtlasSize,
                                kMaxAtlasSize);
    auto found = atlases.find(size);
    if (found == atlases.end()) {
        // Keep a handful of sizes; drop the one unused longest (never one used this frame).
        if (atlases.size() >= kMaxAtlases) {
            auto oldest = atlases.end();
            for (auto it = atlases.begin(); it != atlases.end(); ++it)
                if (it->second.lastUse < frameNumber &&
                    (oldest == atlases.end() || it->second.lastUse < oldest->second.lastUse))
                    oldest = it;
            if (oldest != atlases.end()) {
                glDeleteTextures(1, &oldest->second.texture);
                atlases.erase(oldest);
            }
        }
        AtlasEntry entry;
        entry.atlas = font.bake(size);
        if (entry.atlas.glyphs.empty()) {
            logLine("Renderer: cannot bake the font at " + std::to_string(size) + " pixels");
            return nullptr;
        }
        glGenTextures(1, &entry.texture);
        glBindTexture(GL_TEXTURE_2D, entry.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, entry.atlas.width, entry.atlas.height, 0, GL_RED,
                     GL_UNSIGNED_BYTE, entry.atlas.pixels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        entry.atlas.pixels.clear();
        entry.atlas.pixels.shrink_to_fit();
        found = atlases.emplace(size, std::move(entry)).first;
    }
    found->second.lastUse = frameNumber;
    return &found->second;
}

void Renderer::Impl::drawScreen(const RenderFrame& frame, int width, int height) {
    screenVertices.clear();
    screenBatches.clear();
    int drawn = 0;
    auto addQuad = [this](glm::vec2 lo, glm::vec2 hi, glm::vec2 localLo, glm::vec2 localHi,
                          const glm::vec4& colour, const glm::vec4& outline, const glm::vec4& rect,
                          const glm::vec4& fill) {
        screenVertices.push_back({lo, localLo, colour, outline, rect, fill});
        screenVertices.push_back({{hi.x, lo.y}, {localHi.x, localLo.y}, colour, outline, rect, fill});
        screenVertices.push_back({hi, localHi, colour, outline, rect, fill});
        screenVertices.push_back({{lo.x, hi.y}, {localLo.x, localHi.y}, colour, outline, rect, fill});
    };
    auto useTexture = [this](GLuint texture) {
        const size_t quads = screenVertices.size() / 4;
        if (screenBatches.empty()) {
            screenBatches.push_back({texture, quads, 0});
        } else if (screenBatches.back().texture != texture) {
            screenBatches.back().quads = quads - screenBatches.back().firstQuad;
            screenBatches.push_back({texture, quads, 0});
        }
    };
    useTexture(blankTexture);

    for (const ScreenItem& item : frame.screen) {
        if (item.kind == ScreenItemKind::Rect) {
            const ScreenRect* r = &item.rect;
            if (!(r->size.x > 0.0f && r->size.y > 0.0f)) continue;
            const glm::vec4 colour = premultipliedAlpha(r->colour, r->alpha);
            const glm::vec4 outline = premultipliedAlpha(r->outlineColour, r->alpha);
            const float outlineWidth = std::isfinite(r->outlineWidth) ? std::max(r->outlineWidth, 0.0f) : 0.0f;
            if (!(colour.a > 0.0f) && !(outlineWidth > 0.0f && outline.a > 0.0f)) continue;
            const glm::vec2 half = 0.5f * r->size;
            float radius = 0.0f;
            if (r->shape == RectShape::Rounded) radius = std::max(r->cornerRadius, 0.0f);
            if (r->shape == RectShape::Circle) radius = std::min(half.x, half.y);
            float mode = 0.0f;
            switch (r->fill) {
                case FillMethod::None: mode = 0.0f; break;
                case FillMethod::Horizontal: mode = 1.0f; break;
                case FillMethod::Vertical: mode = 2.0f; break;
                case FillMethod::Radial: mode = 3.0f; break;
            }
            const float amount = clamp01(r->fillAmount);
            if (mode != 0.0f && amount <= 0.0f) continue;
            addQuad(r->position, r->position + r->size, -half, half, colour, outline,
                    glm::vec4(half, radius, outlineWidth),
                    glm::vec4(mode, amount, r->fillReversed ? 1.0f : 0.0f, 0.0f));
            ++drawn;
        } else if (item.kind == ScreenItemKind::Text) {
            const ScreenText* t = &item.text;
            if (t->text.empty() || !(t->pixelSize > 0.0f)) continue;
            if (!font.loaded()) {
                if (!warnedNoFont) {
                    warnedNoFont = true;
                    logLine("Renderer: text \"" + t->text + "\" is not drawn: no font");
                }
                continue;
            }
            const glm::vec4 colour = premultipliedAlpha(t->colour, t->alpha);
            if (!(colour.a > 0.0f)) continue;
            AtlasEntry* entry = atlasFor(t->pixelSize);
            if (!entry) continue;
            glyphs.clear();
            font.layout(entry->atlas, *t, glyphs);
            if (glyphs.empty()) continue;
            useTexture(entry->texture);
            const glm::vec4 textFill(kTextMode, 1.0f, 0.0f, 0.0f);
            for (const GlyphQuad& g : glyphs)
                addQuad(g.min, g.max, {g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}, colour,
                        glm::vec4(0.0f), glm::vec4(0.0f), textFill);
            ++drawn;
        }
    }
    screenBatches.back().quads = screenVertices.size() / 4 - screenBatches.back().firstQuad;
    stats.screenItems = drawn;
    if (screenVertices.empty()) return;

    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(programs[static_cast<int>(ShaderProgramKind::Screen)]);
    glUniform2f(screenSize, static_cast<float>(width), static_cast<float>(height));
    glBindVertexArray(screenVao);
    ensureScreenIndices(screenVertices.size() / 4);
    glBindBuffer(GL_ARRAY_BUFFER, screenVbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(screenVertices.size() * sizeof(ScreenVertex)),
                 screenVertices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    for (const ScreenBatch& batch : screenBatches) {
        if (batch.quads == 0) continue;
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.quads * 6), GL_UNSIGNED_INT,
                       byteOffset(batch.firstQuad * 6 * sizeof(uint32_t)));
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

// ---- Renderer ----------------------------------------------------------------------------

Renderer::Renderer(Log* log) : impl_(std::make_unique<Impl>()) { impl_->log = log; }

Renderer::~Renderer() { impl_->release(); }

bool Renderer::init(const RendererConfig& config) { return impl_->init(config); }

bool Renderer::ready() const { return impl_->ready; }

bool Renderer::hasFont() const { return impl_->font.loaded(); }

ShaderDialect Renderer::dialect() const { return impl_->dialect; }

const RenderStats& Renderer::stats() const { return impl_->stats; }

void Renderer::draw(const RenderFrame& frame, int widthPx, int heightPx) {
    Impl& r = *impl_;
    r.stats = RenderStats{};
    if (!r.ready) {
        if (!r.warnedSize) {
            r.warnedSize = true;
            r.logLine("Renderer: draw called before a successful init; nothing is drawn");
        }
        return;
    }
    if (widthPx <= 0 || heightPx <= 0) return;  // a minimised window
    ++r.frameNumber;
    glViewport(0, 0, widthPx, heightPx);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    if (frame.showWorld) {
        r.drawWorld(frame, widthPx, heightPx);
    } else {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    r.drawScreen(frame, widthPx, heightPx);
    glUseProgram(0);
}

float Renderer::textWidth(std::string_view text, float pixelSize) {
    Impl& r = *impl_;
    if (!r.ready || !r.font.loaded() || !(pixelSize > 0.0f)) return 0.0f;
    Impl::AtlasEntry* entry = r.atlasFor(pixelSize);
    if (!entry) return 0.0f;
    return r.font.lineWidth(entry->atlas, decodeUtf8(text),
                            pixelSize / static_cast<float>(entry->atlas.pixelSize));
}

std::vector<uint8_t> Renderer::readPixels(int widthPx, int heightPx) const {
    if (!impl_->ready || widthPx <= 0 || heightPx <= 0) {
        impl_->logLine("Renderer: readPixels needs a started renderer and a positive size");
        return {};
    }
    const size_t rowBytes = static_cast<size_t>(widthPx) * 4;
    std::vector<uint8_t> bottomUp(rowBytes * static_cast<size_t>(heightPx));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, widthPx, heightPx, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    std::vector<uint8_t> topDown(bottomUp.size());
    for (int y = 0; y < heightPx; ++y)
        std::memcpy(&topDown[static_cast<size_t>(y) * rowBytes],
                    &bottomUp[static_cast<size_t>(heightPx - 1 - y) * rowBytes], rowBytes);
    return topDown;
}

bool writePng(const std::string& path, int widthPx, int heightPx,
              const std::vector<uint8_t>& rgba) {
    if (widthPx <= 0 || heightPx <= 0 ||
        rgba.size() < static_cast<size_t>(widthPx) * static_cast<size_t>(heightPx) * 4) {
        std::fprintf(stderr, "writePng: %dx%d does not match %zu bytes of pixels\n", widthPx,
                     heightPx, rgba.size());
        return false;
    }
    if (!stbi_write_png(path.c_str(), widthPx, heightPx, 4, rgba.data(), widthPx * 4)) {
        std::fprintf(stderr, "writePng: cannot write \"%s\"\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace dw
