#pragma once
// Draws a RenderFrame with OpenGL 3.3 core or OpenGL ES 3.0 into the current framebuffer:
// sky, lit primitives (instanced), contact shadows, blended meshes, then the screen items.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/RenderFrame.h"
#include "engine/render/Shaders.h"

namespace dw {

class Log;

struct RendererConfig {
    std::string fontPath;  // empty: DOGWATCH_FONT, then DejaVuSans.ttf in the font folders
};

// What the last draw did.
struct RenderStats {
    int meshes = 0;        // meshes drawn (those out of view or hidden behind boxes are skipped)
    int triangles = 0;     // of the meshes drawn
    int shadows = 0;       // contact shadow discs drawn
    int screenItems = 0;   // screen items drawn
    int drawCalls = 0;
};

class Renderer {
public:
    explicit Renderer(Log* log = nullptr);
    // Frees the GPU objects when the context they were made in is still current.
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs a current OpenGL context (open a Window first). Compiles the shaders in the
    // context's dialect, uploads the primitive meshes and loads the font. False (with log
    // lines) when the shaders cannot be built; a missing font only disables text.
    bool init(const RendererConfig& config = {});
    bool ready() const;
    bool hasFont() const;
    ShaderDialect dialect() const;

    // Draws the frame into a viewport of widthPx x heightPx drawable pixels.
    void draw(const RenderFrame& frame, int widthPx, int heightPx);
    const RenderStats& stats() const;

    // Width in pixels of one line of text at a font size (0 without a font).
    float textWidth(std::string_view text, float pixelSize);

    // The colour buffer drawn into (before swap): RGBA bytes, rows from the top.
    std::vector<uint8_t> readPixels(int widthPx, int heightPx) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Writes RGBA bytes (rows from the top) as a PNG file. False, with no file, on failure.
bool writePng(const std::string& path, int widthPx, int heightPx,
              const std::vector<uint8_t>& rgba);

}  // namespace dw
