#include "engine/render/RendererImpl.h"

#include <stb_image_write.h>

namespace dw {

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
    r.startBakingMissingAtlases(frame);
    if (frame.showWorld) {
        r.drawWorld(frame, widthPx, heightPx);
    } else {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    r.drawScreen(frame, widthPx, heightPx);
    glUseProgram(0);
}

// Makes program current. A software renderer builds a program's code at its first draw, on
// this thread, so before that the work queued so far goes to its rasteriser threads, which
// draw it meanwhile: the first frames no longer wait for every program's build and then for
// all of their drawing. Later uses flush nothing.
void Renderer::Impl::useProgram(GLuint program) {
    if (feedRasteriserThreads &&
        std::find(drawnPrograms.begin(), drawnPrograms.end(), program) == drawnPrograms.end()) {
        drawnPrograms.push_back(program);
        glFlush();
    }
    glUseProgram(program);
}

float Renderer::textWidth(std::string_view text, float pixelSize) {
    Impl& r = *impl_;
    if (!r.ready || !r.font.loaded() || !(pixelSize > 0.0f)) return 0.0f;
    r.finishBaking();  // no glyph thread may be at work on an atlas that goes here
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
