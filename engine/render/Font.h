#pragma once
// Text for the renderer: finding DejaVu Sans on the system, baking glyph atlases of it
// (printable ASCII and Latin-1) with stb_truetype, and laying strings out into glyph quads.
// No OpenGL here; the renderer uploads the atlases.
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

// Glyphs of one font at one pixel size, packed into a single-channel coverage image.
struct GlyphAtlas {
    int pixelSize = 0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;             // width * height, top row first
    std::vector<stbtt_packedchar> glyphs;    // see glyphSlot()
    float ascent = 0.0f;                     // pixels above the baseline
    float descent = 0.0f;                    // pixels below it (negative)
    float lineGap = 0.0f;
    float scale = 0.0f;                      // font units to pixels
    bool latin1 = false;                     // the Latin-1 glyphs are in (else their slots are empty)
};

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

    // Bakes the glyphs at `pixelSize` (the em square, in pixels): printable ASCII, and Latin-1
    // too when asked (it doubles the work, and most texts do without). Empty atlas on failure.
    GlyphAtlas bake(int pixelSize, bool latin1 = true) const;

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

// True when the UTF-8 text may hold a Latin-1 character beyond ASCII (its two-byte lead).
bool mayNeedLatin1(std::string_view text);

}  // namespace dw
