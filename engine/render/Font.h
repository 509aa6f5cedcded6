#pragma once
// Text for the renderer: finding DejaVu Sans on the system, laying out glyph atlases of it
// (printable ASCII and Latin-1) with stb_truetype and drawing their glyphs as texts need them,
// and laying strings out into glyph quads. No OpenGL here; the renderer uploads the atlases.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <stb_truetype.h>

#include "engine/render/RenderFrame.h"

namespace dw {

class Log;

// The font file to use: `preferred` when it names a readable file, else the file named by the
// environment variable DOGWATCH_FONT, else DejaVuSans.ttf found under the usual font folders
// of the system and of the user. Empty when there is none; each rejected choice is logged.
std::string findFontFile(const std::string& preferred, Log* log);

// Glyphs of one font at one pixel size, packed into a single-channel coverage image. Every
// glyph has its place and metrics from the start; its pixels are drawn when a text needs them.
struct GlyphAtlas {
    int pixelSize = 0;
    int width = 0;
    int height = 0;
    int oversample = 1;                      // across, in the drawn glyphs
    std::vector<uint8_t> pixels;             // width * height, top row first, when kept
    std::vector<stbtt_packedchar> glyphs;    // see glyphSlot()
    std::vector<uint16_t> owners;            // per slot, the slot whose place it draws in
    std::vector<uint8_t> drawn;              // per owning slot: its pixels are in
    float ascent = 0.0f;                     // pixels above the baseline
    float descent = 0.0f;                    // pixels below it (negative)
    float lineGap = 0.0f;
    float scale = 0.0f;                      // font units to pixels

    // The slot that draws `slot`'s glyph, and whether it has been drawn.
    int ownerOf(int slot) const;
    bool hasDrawn(int slot) const;
};

// The pixels of one glyph's place in an atlas, drawn on their own: `width` x `height` bytes for
// the place at (x, y), which belongs to `slot`.
struct GlyphImage {
    int slot = -1;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;
};

// Copies a drawn glyph into the atlas' pixels (zeroed at its size first when it keeps none)
// and marks it drawn.
void pasteGlyph(GlyphAtlas& atlas, const GlyphImage& image);

// The glyph slots a text draws (each once, in order of first use): its characters but line
// breaks and controls, tabs drawn as spaces, and those the atlas lacks as '?'.
void glyphSlotsOf(std::string_view text, std::vector<int>& out);

// A glyph on screen: pixel corners (origin bottom left) and its place in the atlas (0..1,
// v growing downwards through the image).
struct GlyphQuad {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 uvMin{0.0f};  // at (min.x, max.y), the glyph's top left
    glm::vec2 uvMax{0.0f};  // at (max.x, min.y)
};

// Codepoints of a UTF-8 string; malformed bytes read as '?'.
std::vector<uint32_t> decodeUtf8(std::string_view text);

class Font {
public:
    bool load(const std::string& path, Log* log);
    bool loaded() const { return loaded_; }

    // Lays out the glyphs at `pixelSize` (the em square, in pixels): printable ASCII and
    // Latin-1, their places and metrics, enough to measure and lay out any text. Draws none
    // of them, which is most of the work (drawGlyph does). Empty atlas on failure.
    GlyphAtlas bake(int pixelSize) const;

    // Draws the glyph of `slot` alone, for its place in the atlas. Safe on several threads
    // at once, for atlases that do not change meanwhile.
    GlyphImage drawGlyph(const GlyphAtlas& atlas, int slot) const;

    // Width in pixels of one line of text (no line breaks) at the atlas' size times `scale`.
    float lineWidth(const GlyphAtlas& atlas, const std::vector<uint32_t>& codepoints,
                    float scale) const;

    // Lays `text` out in its rect with the atlas drawn `text.pixelSize / atlas.pixelSize` times
    // its size. Appends to `out`.
    void layout(const GlyphAtlas& atlas, const ScreenText& text,
                std::vector<GlyphQuad>& out) const;

private:
    std::vector<unsigned char> data_;
    stbtt_fontinfo info_{};
    bool loaded_ = false;
};

// Index into GlyphAtlas::glyphs for a codepoint; characters the atlas lacks map to '?'.
int glyphSlot(uint32_t codepoint);


}  // namespace dw
