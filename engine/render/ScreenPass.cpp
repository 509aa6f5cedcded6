// The screen pass: the frame's rectangles and texts over the world, in list order, batched
// by glyph atlas.
#include "engine/render/RendererImpl.h"

#include "engine/core/Cores.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace dw {

// Rounds to whole pixels and clamps, so texts at 17.6 and 18.2 both use atlas 18. The result is
// the key of `atlases`, and the baking jobs and atlasFor both take it from here, so that they
// agree on the size.
int Renderer::Impl::atlasSize(float pixelSize) {
    return std::clamp(static_cast<int>(std::lround(pixelSize)), kMinAtlasSize, kMaxAtlasSize);
}

// The glyphs this frame's texts lack, drawn side by side on threads of their own while the
// world is drawn (with the atlas of each size not seen before): a menu's first frame asks for
// half a dozen sizes at once, and the world pass keeps this thread busy in the meantime. Only
// the glyphs the texts use are drawn, a fraction of each atlas.
void Renderer::Impl::startBakingMissingAtlases(const RenderFrame& frame) {
    // Threads from an earlier call may still hold references into glyphJobs, so they are joined
    // before the vector is touched.
    finishBaking();
    baked.clear();
    glyphJobs.clear();
    if (!font.loaded()) return;
    for (const ScreenItem& item : frame.screen) {
        // Written as a negated test so that a NaN size is skipped as well as zero and negative
        // ones.
        if (item.kind != ScreenItemKind::Text || item.text.text.empty() || !(item.text.pixelSize > 0.0f))
            continue;
        const int size = atlasSize(item.text.pixelSize);
        const auto found = atlases.find(size);
        const GlyphAtlas* kept = nullptr;
        if (found != atlases.end()) {
            // In use this frame, so the screen pass makes no room by dropping it.
            found->second.lastUse = frameNumber;
            kept = &found->second.atlas;
        }
        glyphSlotsOf(item.text.text, textSlots);
        auto job = std::find_if(glyphJobs.begin(), glyphJobs.end(),
                                [size](const GlyphJob& j) { return j.size == size; });
        // A job is created only at the first slot that is missing, so a size whose glyphs are all
        // drawn starts no work. Texts at 17.8 and 18.1 add to one job, for size 18.
        for (int slot : textSlots) {
            if (kept && kept->hasDrawn(slot)) continue;
            if (job == glyphJobs.end()) {
                glyphJobs.push_back({size, kept, {}, {}, {}});
                // push_back may move the vector's storage, which leaves the old iterator unusable,
                // so it is taken again.
                job = glyphJobs.end() - 1;
            }
            if (std::find(job->slots.begin(), job->slots.end(), slot) == job->slots.end())
                job->slots.push_back(slot);
        }
    }
    // Past this point there is at least one job, which the clamp of the worker count relies on:
    // its upper bound must not fall below 1.
    if (glyphJobs.empty()) return;
    // Writes only to its own job and just reads a kept atlas, so jobs can run side by side. The
    // texture uploads are left to finishBaking.
    auto work = [this](GlyphJob& job) {
        if (!job.kept) job.fresh = font.bake(job.size);
        const GlyphAtlas& atlas = job.kept ? *job.kept : job.fresh;
        // A failed bake leaves the job without images. finishBaking then drops it, and atlasFor
        // tries the size again itself.
        if (atlas.glyphs.empty()) return;
        for (int slot : job.slots) job.images.push_back(font.drawGlyph(atlas, slot));
    };
#ifdef __EMSCRIPTEN__
    for (GlyphJob& job : glyphJobs) work(job);
#else
    // No more threads than jobs, and at least one: 8 cores and 3 jobs give 3 threads.
    const size_t workers = std::clamp<size_t>(usableCores(), 1, glyphJobs.size());
    nextBake = 0;
    for (size_t t = 0; t < workers; ++t)
        bakers.emplace_back([this, work] {
            // Each thread claims the next index as it becomes free, so one large size does not
            // hold up the rest. glyphJobs must keep its length and place until the threads are
            // joined.
            for (size_t i = nextBake++; i < glyphJobs.size(); i = nextBake++) work(glyphJobs[i]);
        });
#endif
}

// Joins the glyph threads and hands over their work: glyphs for kept atlases go into their
// textures now, new atlases wait in `baked` for atlasFor.
void Renderer::Impl::finishBaking() {
    joinGlyphThreads();
    for (GlyphJob& job : glyphJobs) {
        if (!job.kept) {
            // Pasted before the atlas moves to `baked`, so that atlasFor's one upload already
            // includes these glyphs.
            for (const GlyphImage& image : job.images) pasteGlyph(job.fresh, image);
            if (!job.fresh.glyphs.empty()) baked.push_back(std::move(job.fresh));
            continue;
        }
        const auto found = atlases.find(job.size);
        // The entry may have been dropped or replaced since the job began, and images placed for
        // another atlas must not go into this one.
        if (found == atlases.end() || &found->second.atlas != job.kept) continue;
        AtlasEntry& entry = found->second;
        glBindTexture(GL_TEXTURE_2D, entry.texture);
        // Rows are one byte per pixel and tightly packed. With GL's default alignment of 4, a
        // glyph 5 pixels wide would be read as 8 bytes a row and come out skewed.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        for (const GlyphImage& image : job.images) {
            if (image.slot < 0 || entry.atlas.hasDrawn(image.slot)) continue;
            // A place with no pixels (a space, not oversampled) is drawn all the same.
            entry.atlas.drawn[static_cast<size_t>(image.slot)] = 1;
            if (image.pixels.empty()) continue;
            glTexSubImage2D(GL_TEXTURE_2D, 0, image.x, image.y, image.width, image.height, GL_RED,
                            GL_UNSIGNED_BYTE, image.pixels.data());
        }
    }
    // With the jobs gone, a second call has nothing to hand over, so both the start of baking and
    // the screen pass can call this.
    glyphJobs.clear();
}

void Renderer::Impl::joinGlyphThreads() {
    if (bakers.empty()) return;
    for (std::thread& t : bakers) t.join();
    bakers.clear();
#ifdef __GLIBC__
    // Each glyph thread had a heap of its own; what they freed goes back to the system.
    malloc_trim(0);
#endif
}

// Finds the atlas for a size or creates it along with its texture; null means the font could not
// be baked. The entry returned is marked as used this frame, so later calls in the same frame do
// not drop it and the caller's texture name stays good.
Renderer::Impl::AtlasEntry* Renderer::Impl::atlasFor(float pixelSize) {
    const int size = atlasSize(pixelSize);
    auto found = atlases.find(size);
    if (found == atlases.end()) {
        // Keep a handful of sizes; drop the one unused longest (never one used this frame).
        if (atlases.size() >= kMaxAtlases) {
            auto oldest = atlases.end();
            for (auto it = atlases.begin(); it != atlases.end(); ++it)
                if (it->second.lastUse < frameNumber &&
                    (oldest == atlases.end() || it->second.lastUse < oldest->second.lastUse))
                    oldest = it;
            // When all the kept sizes are in use this frame nothing is dropped, and the map grows
            // past kMaxAtlases. At frame 50, with last uses of 50, 47 and 31, the atlas from 31
            // goes.
            if (oldest != atlases.end()) {
                glDeleteTextures(1, &oldest->second.texture);
                atlases.erase(oldest);
            }
        }
        AtlasEntry entry;
        auto ready = std::find_if(baked.begin(), baked.end(), [&](const GlyphAtlas& a) {
            return a.pixelSize == size && !a.glyphs.empty();
        });
        // A size that the threads did not prepare is baked here, on the calling thread.
        entry.atlas = ready != baked.end() ? std::move(*ready) : font.bake(size);
        if (ready != baked.end()) baked.erase(ready);
        if (entry.atlas.glyphs.empty()) {
            logLine("Renderer: cannot bake the font at " + std::to_string(size) + " pixels");
            // No texture exists yet and nothing was stored, so there is nothing to undo.
            return nullptr;
        }
        // Blank where no glyph is drawn yet: the edges of every glyph's place sample zeros.
        if (entry.atlas.pixels.empty())
            entry.atlas.pixels.assign(static_cast<size_t>(entry.atlas.width) * entry.atlas.height, 0);
        glGenTextures(1, &entry.texture);
        glBindTexture(GL_TEXTURE_2D, entry.texture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, entry.atlas.width, entry.atlas.height, 0, GL_RED,
                     GL_UNSIGNED_BYTE, entry.atlas.pixels.data());
        // Only level 0 is uploaded, and GL's default minifying filter expects mipmaps: without
        // this line the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // The texture now holds the pixels, and later glyphs reach it through glTexSubImage2D.
        // Clearing alone would keep the memory, hence the shrink.
        entry.atlas.pixels.clear();
        entry.atlas.pixels.shrink_to_fit();
        found = atlases.emplace(size, std::move(entry)).first;
    }
    found->second.lastUse = frameNumber;
    return &found->second;
}

// Turns the items into quads in one vertex list, cut into batches by program and texture, then
// uploads the list once and draws the batches in order. With no depth test, a later item covers an
// earlier one, so batches must not be reordered.
void Renderer::Impl::drawScreen(const RenderFrame& frame, int width, int height) {
    // Must come before any layout: it fills the kept textures and the `baked` list that atlasFor
    // searches.
    finishBaking();
    screenVertices.clear();
    screenBatches.clear();
    int drawn = 0;
    auto addQuad = [this](glm::vec2 lo, glm::vec2 hi, glm::vec2 localLo, glm::vec2 localHi,
                          const glm::vec4& colour, const glm::vec4& outline, const glm::vec4& rect,
                          const glm::vec4& fill) {
        // Corners go round from bottom left to bottom right, top right and top left. All but
        // position and local coordinate repeat at each corner, as the shader passes them on flat.
        screenVertices.push_back({lo, localLo, colour, outline, rect, fill});
        screenVertices.push_back({{hi.x, lo.y}, {localHi.x, localLo.y}, colour, outline, rect, fill});
        screenVertices.push_back({hi, localHi, colour, outline, rect, fill});
        screenVertices.push_back({{lo.x, hi.y}, {localLo.x, localHi.y}, colour, outline, rect, fill});
    };
    // Neighbours drawn with the same program and texture are one draw.
    auto useBatch = [this](ShaderProgramKind program, GLuint texture) {
        // Called before an item's quads are added, so this count is where a new batch starts.
        // After three rectangles, a text closes their batch at 3 quads and opens its own at quad
        // 3.
        const size_t quads = screenVertices.size() / 4;
        if (screenBatches.empty()) {
            screenBatches.push_back({program, texture, quads, 0});
        } else if (screenBatches.back().texture != texture || screenBatches.back().program != program) {
            screenBatches.back().quads = quads - screenBatches.back().firstQuad;
            screenBatches.push_back({program, texture, quads, 0});
        }
    };
    // An opening batch makes back() valid after the loop even for an empty list. If a text comes
    // first it stays at zero quads and is skipped when drawing.
    useBatch(ShaderProgramKind::Screen, blankTexture);

    for (const ScreenItem& item : frame.screen) {
        if (item.kind == ScreenItemKind::Rect) {
            const ScreenRect* r = &item.rect;
            if (!(r->size.x > 0.0f && r->size.y > 0.0f)) continue;
            const glm::vec4 colour = premultipliedAlpha(r->colour, r->alpha);
            const glm::vec4 outline = premultipliedAlpha(r->outlineColour, r->alpha);
            // An infinite or NaN width counts as no outline.
            const float outlineWidth = std::isfinite(r->outlineWidth) ? std::max(r->outlineWidth, 0.0f) : 0.0f;
            if (!(colour.a > 0.0f) && !(outlineWidth > 0.0f && outline.a > 0.0f)) continue;
            const glm::vec2 half = 0.5f * r->size;
            float radius = 0.0f;
            if (r->shape == RectShape::Rounded) radius = std::max(r->cornerRadius, 0.0f);
            // Half the shorter side, so a 40 by 20 rectangle gets radius 10 and becomes a bar with
            // round ends, not an ellipse.
            if (r->shape == RectShape::Circle) radius = std::min(half.x, half.y);
            // These numbers must match the modes that the screen shaders read from aFill.x.
            float mode = 0.0f;
            switch (r->fill) {
                case FillMethod::None: mode = 0.0f; break;
                case FillMethod::Horizontal: mode = 1.0f; break;
                case FillMethod::Vertical: mode = 2.0f; break;
                case FillMethod::Radial: mode = 3.0f; break;
            }
            const float amount = clamp01(r->fillAmount);
            if (mode != 0.0f && amount <= 0.0f) continue;
            // A completely filled bar needs no cut, so it uses the plain program and can share a
            // batch with plain rectangles.
            useBatch(mode != 0.0f && amount < 1.0f ? ShaderProgramKind::ScreenFill : ShaderProgramKind::Screen,
                     blankTexture);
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
            // Invisible text leaves before atlasFor, so it causes no bake.
            if (!(colour.a > 0.0f)) continue;
            AtlasEntry* entry = atlasFor(t->pixelSize);
            if (!entry) continue;
            glyphs.clear();
            font.layout(entry->atlas, *t, glyphs);
            if (glyphs.empty()) continue;
            useBatch(ShaderProgramKind::ScreenText, entry->texture);
            const glm::vec4 textFill(kTextMode, 1.0f, 0.0f, 0.0f);
            // The lower corner takes uvMax.y, because screen y grows upwards while the glyph's v
            // runs the other way.
            for (const GlyphQuad& g : glyphs)
                addQuad(g.min, g.max, {g.uvMin.x, g.uvMax.y}, {g.uvMax.x, g.uvMin.y}, colour,
                        glm::vec4(0.0f), glm::vec4(0.0f), textFill);
            ++drawn;
        }
    }
    baked.clear();
    // useBatch closes a batch only when the next one opens, so the last is closed here.
    screenBatches.back().quads = screenVertices.size() / 4 - screenBatches.back().firstQuad;
    stats.screenItems = drawn;
    if (screenVertices.empty()) return;

    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that an opaque target stays opaque: 0.5 over 1 gives 0.5 +
    // 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // The index buffer binding belongs to the vertex array, so this is bound before the indices
    // are prepared.
    glBindVertexArray(screenVao);
    ensureScreenIndices(screenVertices.size() / 4);
    glBindBuffer(GL_ARRAY_BUFFER, screenVbo);
    glBufferData(GL_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(screenVertices.size() * sizeof(ScreenVertex)),
                 screenVertices.data(), GL_STREAM_DRAW);
    glActiveTexture(GL_TEXTURE0);
    int current = -1;
    // Uniforms belong to a program, so the size is set once for each program used, not again when
    // a batch returns to it.
    bool sized[kShaderProgramKinds] = {};
    for (const ScreenBatch& batch : screenBatches) {
        if (batch.quads == 0) continue;
        const int program = static_cast<int>(batch.program);
        if (program != current) {
            useProgram(programs[program]);
            current = program;
            if (!sized[program]) {
                glUniform2f(screenSize[program], static_cast<float>(width), static_cast<float>(height));
                sized[program] = true;
            }
        }
        glBindTexture(GL_TEXTURE_2D, batch.texture);
        // Six indices make a quad's two triangles. A batch starting at quad 3 begins at byte 3 * 6
        // * 4 = 72.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(batch.quads * 6), GL_UNSIGNED_INT,
                       byteOffset(batch.firstQuad * 6 * sizeof(uint32_t)));
        ++stats.drawCalls;
    }
    glBindVertexArray(0);
    // The depth mask also governs depth clears, so it must be on again before the next one.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

}  // namespace dw
