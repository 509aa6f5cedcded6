// The renderer's set-up: the context it runs on, its programs, meshes and screen buffers,
// and their release.
#include "engine/render/RendererImpl.h"

#include "engine/core/Cores.h"

namespace dw {

// Brings the renderer up in dependency order: drop whatever an earlier start left, record the
// context, pick the shader dialect, then build programs, meshes, screen buffers and font. Only a
// missing context or a shader that does not build makes it return false; `ready` is set last, so
// draw does nothing until every step has run.
bool Renderer::Impl::init(const RendererConfig& config) {
    // Makes a second init possible: the old objects are deleted while `context` still names the
    // context they came from, before the next line overwrites it.
    release();
    context = SDL_GL_GetCurrentContext();
    if (!context) {
        logLine("Renderer: no current OpenGL context; open a Window before starting the renderer");
        return false;
    }
    dialect = epoxy_is_desktop_gl() ? ShaderDialect::Glsl330 : ShaderDialect::Gles300;
    const auto* rendererName = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    // glGetString may return null, and a std::string must not be built from a null pointer.
    const std::string name = rendererName ? rendererName : "";
    bool software = false;
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "SwiftShader", "Software"})
        if (name.find(word) != std::string::npos) software = true;
    feedRasteriserThreads = software && usableCores() > 1;
    if (!buildPrograms()) {
        // Some programs may already exist when a later one fails; `context` is set by now, so
        // release can delete them.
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
        // The result is not checked because text is optional: `hasFont` asks the font itself, and
        // init succeeds either way.
        font.load(fontPath, log);
    }
    ready = true;
    return true;
}

// Returns the program for one mix of light counts, building it on first use. The pointer stays
// good while other mixes are added, since map entries do not move, but release ends its life.
const Renderer::Impl::WorldProgram* Renderer::Impl::worldProgram(const LightCounts& counts) {
    // Packs the three counts as digits in base 9, as each runs from 0 to 8. One directional, two
    // point and three spot lights give (1 * 9 + 2) * 9 + 3 = 102; a count above 8 would collide
    // with another mix.
    const int key = (counts.directional * (kMaxLightsPerKind + 1) + counts.point) *
                        (kMaxLightsPerKind + 1) +
                    counts.spot;
    auto found = worldPrograms.find(key);
    if (found == worldPrograms.end()) {
        std::string error;
        WorldProgram p;
        const ShaderSource source = shaderSource(ShaderProgramKind::World, dialect, counts);
        if (!worldVertex) worldVertex = compileStage(GL_VERTEX_SHADER, source.vertex, error);
        // Passing the shared vertex stage makes buildProgram detach it without deleting it, so the
        // next mix can link against it again.
        if (worldVertex) p.program = buildProgram(source, error, worldVertex);
        if (!p.program) {
            logLine("Renderer: the world shader for " + std::to_string(counts.directional) +
                    " directional, " + std::to_string(counts.point) + " point and " +
                    std::to_string(counts.spot) + " spot lights does not build: " + error);
        } else {
            const GLuint w = p.program;
            // A mix without some kind of light may lack that kind's uniforms. Their location is
            // then -1, which glUniform calls silently ignore.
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
    // A mix that failed stays in the map with program 0 and gives null, so its error is logged
    // once rather than every frame.
    return found->second.program ? &found->second : nullptr;
}

// On failure this leaves the stages and programs built so far in place; the caller has to release
// them.
bool Renderer::Impl::buildPrograms() {
    // The world's vertex stage is compiled now, so that a broken one shows at start; each mix
    // of lights gets its program when a frame first needs it (a menu may need none).
    {
        std::string error;
        worldVertex = compileStage(GL_VERTEX_SHADER, shaderSource(ShaderProgramKind::World, dialect).vertex, error);
        if (!worldVertex) {
            logLine("Renderer: the world shader does not build: " + error);
            return false;
        }
    }
    // Starts at 1 because slot 0 is the world's, whose programs live in `worldPrograms`;
    // programs[0] stays 0.
    for (int i = 1; i < kShaderProgramKinds; ++i) {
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
    for (ShaderProgramKind kind :
         {ShaderProgramKind::Screen, ShaderProgramKind::ScreenText, ShaderProgramKind::ScreenFill}) {
        const GLuint ui = programs[static_cast<int>(kind)];
        screenSize[static_cast<int>(kind)] = glGetUniformLocation(ui, "uScreenSize");
        // glUniform1i writes to the current program, hence the bind. The value is kept in the
        // program, so pointing the sampler at texture unit 0 once is enough.
        glUseProgram(ui);
        glUniform1i(glGetUniformLocation(ui, "uAtlas"), 0);
    }
    glUseProgram(0);
    return true;
}

// Packs every primitive at every detail level into one vertex and one index buffer, so a single
// vertex array serves all of them and `ranges` tells where each mesh's indices lie.
void Renderer::Impl::buildMeshes() {
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    for (int p = 0; p < kPrimitiveCount; ++p) {
        for (int detail = 0; detail < kDetailLevels; ++detail) {
            const MeshData mesh = buildPrimitive(static_cast<Primitive>(p), detail);
            // Taken before the mesh is appended: its own indices count from 0 and are shifted by
            // this base. With 24 vertices already stored, index 3 becomes 27. Indices are 16 bits
            // wide, so all meshes together must stay within 65536 vertices.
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
    // The vertex array records this binding, so the index buffer must be bound while meshVao is,
    // and stay bound until meshVao is unbound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, meshIbo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                 indices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &instanceVbo);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Locations 2 to 9 carry one InstanceData: four vectors of model, three of normal, one of
    // colour. Divisor 1 advances them once per instance instead of once per vertex.
    for (GLuint k = 0; k < kInstanceVec4s; ++k) {
        glEnableVertexAttribArray(kFirstInstanceLocation + k);
        glVertexAttribDivisor(kFirstInstanceLocation + k, 1);
    }
    setInstanceOffset(0);
    glBindVertexArray(0);

    // Has no attributes, but a core profile context draws nothing without a vertex array bound.
    glGenVertexArrays(1, &skyVao);

    // Contact shadows: one quad, instanced.
    const float corners[] = {-1.0f, -1.0f, 1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    // The corners run in zigzag order, not around the edge, which is the order a triangle strip
    // needs to cover the square.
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
    // The new index buffer is empty, so the capacity must read 0 or the next call would return
    // early and leave it so.
    screenQuadCapacity = 0;
    ensureScreenIndices(256);
    glBindVertexArray(0);

    const uint8_t white = 255;
    glGenTextures(1, &blankTexture);
    glBindTexture(GL_TEXTURE_2D, blankTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &white);
    // The default minifying filter expects mipmaps; with only level 0 present the texture would be
    // incomplete and not sample as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

// Needs the screen VAO bound (the index buffer belongs to it).
void Renderer::Impl::ensureScreenIndices(size_t quads) {
    if (quads <= screenQuadCapacity) return;
    // Grows by doubling, so a slowly rising quad count rarely causes an upload: from 256, a
    // request for 600 passes 512 and settles at 1024.
    size_t capacity = std::max<size_t>(screenQuadCapacity, 256);
    while (capacity < quads) capacity *= 2;
    std::vector<uint32_t> indices(capacity * 6);
    for (size_t q = 0; q < capacity; ++q) {
        const auto v = static_cast<uint32_t>(q * 4);
        // Two triangles sharing the diagonal from corner 0 to corner 2, so a quad's four vertices
        // must be stored in order around its edge. Quad 2 starts at vertex 8 and gives 8, 9, 10,
        // 8, 10, 11.
        const uint32_t quad[6] = {v, v + 1, v + 2, v, v + 2, v + 3};
        std::memcpy(&indices[q * 6], quad, sizeof(quad));
    }
    // Replaces the buffer's whole storage, which is why the indices are rebuilt from quad 0 rather
    // than appended.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                 indices.data(), GL_STATIC_DRAW);
    screenQuadCapacity = capacity;
}

// Can be called at any time and repeatedly, including before init: with no context recorded it
// only resets fields. The font is left as it is.
void Renderer::Impl::release() {
    // The glyph threads' work goes with the textures it was for.
    joinGlyphThreads();
    // Jobs can point into `atlases` through `kept`, so they go before that map is cleared, and
    // only after the threads using them have been joined.
    glyphJobs.clear();
    baked.clear();
    // Object names mean something only in their own context; in another one the same numbers could
    // belong to unrelated objects. When the context is not current the names are just forgotten.
    const bool canDelete = context && SDL_GL_GetCurrentContext() == context;
    if (canDelete) {
        for (GLuint& program : programs) {
            if (program) glDeleteProgram(program);
            program = 0;
        }
        for (auto& [key, world] : worldPrograms)
            if (world.program) glDeleteProgram(world.program);
        if (worldVertex) glDeleteShader(worldVertex);
        const GLuint buffers[] = {meshVbo,          meshIbo,           instanceVbo, shadowCornerVbo,
                                  shadowInstanceVbo, screenVbo,         screenIbo};
        // Zero names are ignored by this call and by glDeleteVertexArrays, so a partly finished
        // init needs no checks here.
        glDeleteBuffers(static_cast<GLsizei>(std::size(buffers)), buffers);
        const GLuint arrays[] = {meshVao, skyVao, shadowVao, screenVao};
        glDeleteVertexArrays(static_cast<GLsizei>(std::size(arrays)), arrays);
        if (blankTexture) glDeleteTextures(1, &blankTexture);
        for (auto& [size, entry] : atlases)
            if (entry.texture) glDeleteTextures(1, &entry.texture);
    }
    for (GLuint& program : programs) program = 0;
    worldPrograms.clear();
    // OpenGL may hand out a deleted program's number again; a stale entry would make useProgram
    // take the new program for one already drawn with and skip its flush.
    drawnPrograms.clear();
    worldVertex = 0;
    meshVao = meshVbo = meshIbo = instanceVbo = skyVao = 0;
    shadowVao = shadowCornerVbo = shadowInstanceVbo = 0;
    screenVao = screenVbo = screenIbo = blankTexture = 0;
    screenQuadCapacity = 0;
    atlases.clear();
    context = nullptr;
    ready = false;
}

}  // namespace dw
