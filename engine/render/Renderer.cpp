#include "engine/render/Renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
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
// Opaque meshes are drawn in buckets by primitive, detail level and mirrored or not.
constexpr int kOpaqueBuckets = kPrimitiveCount * kDetailLevels * 2;
int bucketKey(int primitive, int detail, bool mirrored) {
    return (primitive * kDetailLevels + detail) * 2 + (mirrored ? 1 : 0);
}
// Projected radius in pixels above which a round mesh gets the finer tessellations.
// Software renderers pay for every triangle on one thread, so small meshes get few.
constexpr float kFineDetailPixels = 100.0f;
constexpr float kMediumDetailPixels = 35.0f;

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

    // Scratch lists kept between frames so that drawing does not allocate once warm.
    std::array<std::vector<std::pair<float, uint32_t>>, kOpaqueBuckets> buckets;  // depth, mesh
    struct Blended {
        float depth;  // along the view
        uint32_t mesh;
        int key;
    };
    std::vector<Blended> blended;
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
    void uploadLights(const RenderFrame& frame, const WorldProgram& program);
    void drawWorld(const RenderFrame& frame, int width, int height);
    void drawShadows(const RenderFrame& frame, const glm::mat4& viewProj);
    void drawScreen(const RenderFrame& frame, int width, int height);
    void setInstanceOffset(size_t byteOffset);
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

void Renderer::Impl::drawInstances(int bucketKey, size_t firstInstance, size_t count) {
    if (count == 0) return;
    const int shape = bucketKey / 2;
    const PrimitiveRange& range = ranges[shape / kDetailLevels][shape % kDetailLevels];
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

void Renderer::Impl::uploadLights(const RenderFrame& frame, const WorldProgram& world) {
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
    glm::vec4 a[kMaxLightsPerKind], b[kMaxLightsPerKind], c[kMaxLightsPerKind];

    int n = static_cast<int>(std::min<size_t>(counts[0], kMaxLightsPerKind));
    for (int i = 0; i < n; ++i) {
        const DirectionalLight& light = frame.directionalLights[i];
        a[i] = glm::vec4(-safeDirection(light.direction, {0, -1, 0}), 0.0f);
        b[i] = glm::vec4(light.colour * std::max(light.intensity, 0.0f), 0.0f);
    }
    if (n) {
        glUniform4fv(world.dirDirection, n, glm::value_ptr(a[0]));
        glUniform4fv(world.dirColour, n, glm::value_ptr(b[0]));
    }

    n = static_cast<int>(std::min<size_t>(counts[1], kMaxLightsPerKind));
    for (int i = 0; i < n; ++i) {
        const PointLight& light = frame.pointLights[i];
        a[i] = glm::vec4(light.position, std::max(light.range, 0.0f));
        b[i] = glm::vec4(light.colour * std::max(light.intensity, 0.0f), 0.0f);
    }
    if (n) {
        glUniform4fv(world.pointPosition, n, glm::value_ptr(a[0]));
        glUniform4fv(world.pointColour, n, glm::value_ptr(b[0]));
    }

    n = static_cast<int>(std::min<size_t>(counts[2], kMaxLightsPerKind));
    for (int i = 0; i < n; ++i) {
        const SpotLight& light = frame.spotLights[i];
        const float half = 0.5f * std::clamp(light.angleDegrees, 1.0f, 179.0f);
        a[i] = glm::vec4(light.position, std::max(light.range, 0.0f));
        b[i] = glm::vec4(safeDirection(light.direction, {0, -1, 0}),
                         std::cos(glm::radians(half)));
        c[i] = glm::vec4(light.colour * std::max(light.intensity, 0.0f),
                         std::cos(glm::radians(half * 0.8f)));
    }
    if (n) {
        glUniform4fv(world.spotPosition, n, glm::value_ptr(a[0]));
        glUniform4fv(world.spotDirection, n, glm::value_ptr(b[0]));
        glUniform4fv(world.spotColour, n, glm::value_ptr(c[0]));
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

    // Sort the meshes: opaque ones by primitive (one instanced draw each), blended ones from
    // far to near.
    for (auto& bucket : buckets) bucket.clear();
    blended.clear();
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
        int detail = 0;
        if (depth > radius) {
            const float pixels = radius * pixelsPerUnitAtDepthOne / depth;
            detail = pixels > kFineDetailPixels ? 0 : pixels > kMediumDetailPixels ? 1 : 2;
        }
        const auto index = static_cast<uint32_t>(i);
        const int key = bucketKey(p, detail, det < 0.0f);
        if (mesh.colour.a < 0.999f) {
            blended.push_back({depth, index, key});
        } else {
            buckets[key].emplace_back(depth, index);
        }
    }
    std::stable_sort(blended.begin(), blended.end(),
                     [](const Blended& x, const Blended& y) { return x.depth > y.depth; });
    // Near to far, so that the depth test spares the shading of what is hidden.
    for (auto& bucket : buckets)
        std::sort(bucket.begin(), bucket.end());

    instances.clear();
    auto addInstance = [this, &frame](uint32_t index) {
        const RenderMesh& mesh = frame.meshes[index];
        const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(mesh.model));
        InstanceData data;
        for (int c = 0; c < 4; ++c) data.model[c] = mesh.model[c];
        for (int c = 0; c < 3; ++c) data.normal[c] = glm::vec4(normalMatrix[c], 0.0f);
        data.normal[0].w = mesh.emissive ? 1.0f : 0.0f;
        data.colour = glm::clamp(mesh.colour, glm::vec4(0.0f), glm::vec4(1.0f));
        instances.push_back(data);
    };
    for (const auto& bucket : buckets)
        for (const auto& [depth, index] : bucket) addInstance(index);
    for (const Blended& b : blended) addInstance(b.mesh);
    stats.meshes = static_cast<int>(instances.size());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);

    auto lightCount = [](size_t n) {
        return static_cast<int>(std::min<size_t>(n, kMaxLightsPerKind));
    };
    const WorldProgram* world =
        instances.empty() ? nullptr
                          : worldProgram({lightCount(frame.directionalLights.size()),
                                          lightCount(frame.pointLights.size()),
                                          lightCount(frame.spotLights.size())});
    if (world) {
        const GLuint program = world->program;
        glUseProgram(program);
        glUniformMatrix4fv(world->viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(world->cameraPos, 1, glm::value_ptr(cam.position));
        const glm::vec3 ambient = glm::max(frame.ambient, glm::vec3(0.0f));
        glUniform3fv(world->ambient, 1, glm::value_ptr(ambient));
        uploadLights(frame, *world);

        glBindVertexArray(meshVao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)),
                     instances.data(), GL_STREAM_DRAW);
        size_t first = 0;
        for (int key = 0; key < kOpaqueBuckets; ++key) {
            drawInstances(key, first, buckets[key].size());
            first += buckets[key].size();
        }
        drawSky(frame, projection, viewRotation);
        drawShadows(frame, viewProj);

        if (!blended.empty()) {
            glUseProgram(program);
            glBindVertexArray(meshVao);
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            glEnable(GL_CULL_FACE);
            // Runs of neighbours with the same primitive share a draw.
            size_t runStart = 0;
            for (size_t i = 1; i <= blended.size(); ++i) {
                if (i == blended.size() || blended[i].key != blended[runStart].key) {
                    drawInstances(blended[runStart].key, first + runStart, i - runStart);
                    runStart = i;
                }
            }
            glDepthMask(GL_TRUE);
        }
    } else {
        drawSky(frame, projection, viewRotation);
        drawShadows(frame, viewProj);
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
