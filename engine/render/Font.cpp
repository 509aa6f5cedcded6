/*
 * Finds a TrueType font on the machine, places its glyphs in an atlas and turns text into textured
 * quads. Font::load has to succeed first. bake then works out only where each glyph goes and the
 * metrics; drawGlyph renders one glyph for its place, and pasteGlyph copies it into the atlas and
 * marks it drawn. layout and lineWidth need the places but not the pixels, so text can be measured
 * before its glyphs are drawn. All of them share one numbering of slots, set by glyphSlot.
 */
#include "engine/render/Font.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/core/Log.h"

namespace dw {

// StbImplementation.cpp
bool packFontRanges(stbtt_pack_context* pack, const stbtt_fontinfo* info, stbtt_pack_range* ranges,
                    int count, std::vector<int>& owners);
void drawPackedGlyph(const stbtt_fontinfo* info, int glyph, float scale, int hOversample,
                     int width, int height, unsigned char* pixels, int stride);

namespace fs = std::filesystem;

namespace {

// Slots 0 to 94 are the ASCII range and 95 to 190 the Latin one; the control characters from 127
// to 159 have no slot. glyphSlot, codepointOfSlot and bake rely on this order.
constexpr uint32_t kAsciiFirst = 32, kAsciiCount = 95;     // ' ' .. '~'
constexpr uint32_t kLatinFirst = 160, kLatinCount = 96;    // no-break space .. 'ÿ'
constexpr const char* kFontFileName = "DejaVuSans.ttf";

void logLine(Log* log, const std::string& line) {
    if (log) {
        log->write(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

bool isReadableFile(const fs::path& path) {
    // The error code keeps a path that cannot be examined from throwing. Only the kind of file is
    // checked here; whether it opens shows in Font::load.
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec) && !ec;
}

std::string envString(const char* name) {
    const char* value = std::getenv(name);
    // getenv returns null for an unset name, so unset and empty look the same to the callers.
    return value ? std::string(value) : std::string();
}

// The folders fonts live in on the desktops and phones the game runs on.
std::vector<fs::path> fontFolders() {
    // The order is the priority: findFontFile stops at the first match, so a copy in the user's
    // own folders wins over the system's.
    std::vector<fs::path> folders;
    const std::string home = envString("HOME");
    const std::string dataHome = envString("XDG_DATA_HOME");
    if (!dataHome.empty()) folders.emplace_back(fs::path(dataHome) / "fonts");
    if (!home.empty()) {
        folders.emplace_back(fs::path(home) / ".local/share/fonts");
        folders.emplace_back(fs::path(home) / ".fonts");
        folders.emplace_back(fs::path(home) / "Library/Fonts");
    }
    folders.emplace_back("/usr/local/share/fonts");
    folders.emplace_back("/usr/share/fonts");
    folders.emplace_back("/Library/Fonts");
    folders.emplace_back("/System/Library/Fonts");
    folders.emplace_back("/system/fonts");
    const std::string windows = envString("WINDIR");
    folders.emplace_back(fs::path(windows.empty() ? std::string("C:/Windows") : windows) / "Fonts");
    return folders;
}

fs::path searchFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return {};
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    const fs::recursive_directory_iterator end;
    // Errors land in ec instead of being thrown, and the first one ends the search of this folder.
    for (; !ec && it != end; it.increment(ec)) {
        // Entries directly in the folder have depth 0, so a folder at depth 7 is still looked at
        // but not entered.
        if (it.depth() > 6) it.disable_recursion_pending();
        if (it->path().filename() == kFontFileName && isReadableFile(it->path()))
            return it->path();
    }
    return {};
}

}  // namespace

// Tries the caller's file, then the environment's, then the font folders. A named file that is not
// there is logged and passed over; an empty result means nothing was found.
std::string findFontFile(const std::string& preferred, Log* log) {
    if (!preferred.empty()) {
        if (isReadableFile(preferred)) return preferred;
        logLine(log, "Renderer: font file \"" + preferred + "\" not found; looking elsewhere");
    }
    const std::string fromEnv = envString("DOGWATCH_FONT");
    if (!fromEnv.empty()) {
        if (isReadableFile(fromEnv)) return fromEnv;
        logLine(log, "Renderer: DOGWATCH_FONT names \"" + fromEnv +
                         "\", which is not a readable file; looking in the font folders");
    }
    for (const fs::path& folder : fontFolders()) {
        const fs::path found = searchFolder(folder);
        if (!found.empty()) return found.string();
    }
    return {};
}

namespace {

// Calls `use` with each codepoint of a UTF-8 string; malformed bytes read as '?'.
template <class Use>
void forEachCodepoint(std::string_view text, Use use) {
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The high bits of the first byte tell how many bytes follow, and the rest begin the
        // codepoint: 0xC3 is 110 00011, so one byte follows and the value starts at 3.
        int extra = 0;
        uint32_t cp = 0;
        if (byte < 0x80) {
            cp = byte;
        } else if ((byte & 0xE0) == 0xC0) {
            cp = byte & 0x1F;
            extra = 1;
        } else if ((byte & 0xF0) == 0xE0) {
            cp = byte & 0x0F;
            extra = 2;
        } else if ((byte & 0xF8) == 0xF0) {
            cp = byte & 0x07;
            extra = 3;
        } else {
            use('?');
            ++i;
            continue;
        }
        // The last byte needed must lie inside the text: a three-byte character at index 8 of 10
        // bytes would need index 10 and is malformed.
        bool valid = i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
            } else {
                // Each following byte adds six bits: 0xC3 0xA9 gives 3 * 64 + 41 = 233, which is
                // 'é'.
                cp = (cp << 6) | (next & 0x3F);
            }
        }
        if (!valid) {
            use('?');
            // Only one byte is skipped, so a good character right after a broken one is still
            // read. A three-byte character cut off after two bytes gives two '?'.
            ++i;
            continue;
        }
        use(cp);
        i += 1 + extra;
    }
}

}  // namespace

std::vector<uint32_t> decodeUtf8(std::string_view text) {
    std::vector<uint32_t> out;
    // A codepoint takes at least one byte, so the byte count is always room enough.
    out.reserve(text.size());
    forEachCodepoint(text, [&out](uint32_t cp) { out.push_back(cp); });
    return out;
}

// Never fails, so its result can index a baked atlas unchecked: 'A' (65) gives 33, 'é' (233) gives
// 95 + 73 = 168, and a character outside both ranges gives 31, the slot of '?'.
int glyphSlot(uint32_t codepoint) {
    if (codepoint >= kAsciiFirst && codepoint < kAsciiFirst + kAsciiCount)
        return static_cast<int>(codepoint - kAsciiFirst);
    if (codepoint >= kLatinFirst && codepoint < kLatinFirst + kLatinCount)
        return static_cast<int>(kAsciiCount + codepoint - kLatinFirst);
    return static_cast<int>('?' - kAsciiFirst);
}

bool Font::load(const std::string& path, Log* log) {
    // Cleared first, so a failed load leaves the font unusable even if an earlier one had worked.
    loaded_ = false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        logLine(log, "Renderer: cannot open font file \"" + path + "\"");
        return false;
    }
    // In one read at its size: byte by byte, the 700 kB of DejaVu Sans cost milliseconds at
    // start-up and a buffer grown to half as much again.
    const std::streamoff size = in.tellg();
    // The stream was opened at its end, so the position is the size. A failed tellg gives -1,
    // which ends as empty data and is refused below.
    data_.assign(size > 0 ? static_cast<size_t>(size) : 0, 0);
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(data_.data()), size)) data_.clear();
    const int offset = data_.empty() ? -1 : stbtt_GetFontOffsetForIndex(data_.data(), 0);
    // info_ keeps pointing into data_ after this, so the bytes must stay unchanged for as long as
    // the font is used.
    if (offset < 0 || !stbtt_InitFont(&info_, data_.data(), offset)) {
        logLine(log, "Renderer: \"" + path + "\" is not a TrueType font");
        data_.clear();
        return false;
    }
    loaded_ = true;
    return true;
}

// Gives the slot under which a slot's image is drawn and marked, or -1 for a slot the atlas does
// not have.
int GlyphAtlas::ownerOf(int slot) const {
    if (slot < 0 || static_cast<size_t>(slot) >= owners.size()) return -1;
    return owners[static_cast<size_t>(slot)];
}

bool GlyphAtlas::hasDrawn(int slot) const {
    const int owner = ownerOf(slot);
    return owner >= 0 && static_cast<size_t>(owner) < drawn.size() && drawn[static_cast<size_t>(owner)];
}

void pasteGlyph(GlyphAtlas& atlas, const GlyphImage& image) {
    if (image.slot < 0 || static_cast<size_t>(image.slot) >= atlas.drawn.size()) return;
    // An image that reaches over the edge, or whose pixels do not match its size, is dropped whole
    // and not marked as drawn. This keeps the row copies below inside both buffers.
    if (image.x < 0 || image.y < 0 || image.x + image.width > atlas.width ||
        image.y + image.height > atlas.height ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height)
        return;
    // bake leaves the pixels out, so the first paste makes the buffer, one zero byte per pixel.
    if (atlas.pixels.size() != static_cast<size_t>(atlas.width) * atlas.height)
        atlas.pixels.assign(static_cast<size_t>(atlas.width) * atlas.height, 0);
    for (int row = 0; row < image.height; ++row)
        std::copy_n(image.pixels.data() + static_cast<size_t>(row) * image.width, image.width,
                    atlas.pixels.data() + static_cast<size_t>(image.y + row) * atlas.width + image.x);
    // drawGlyph put the owner in image.slot, so hasDrawn now answers yes for each slot with that
    // owner. An image without area copies nothing but is marked too.
    atlas.drawn[static_cast<size_t>(image.slot)] = 1;
}

void glyphSlotsOf(std::string_view text, std::vector<int>& out) {
    out.clear();
    forEachCodepoint(text, [&out](uint32_t cp) {
        // Tabs and control characters are treated as in layout, so the slots listed are the ones
        // layout will use.
        if (cp == '\t') cp = ' ';
        if (cp < 32) return;
        const int slot = glyphSlot(cp);
        // The search is linear, but the list cannot grow past the 191 slots.
        if (std::find(out.begin(), out.end(), slot) == out.end()) out.push_back(slot);
    });
}

namespace {

// The codepoint whose glyph fills a slot.
int codepointOfSlot(int slot) {
    // Undoes glyphSlot: slot 33 is 65 again, and slot 95 is 160, the first of the Latin range.
    return slot < static_cast<int>(kAsciiCount) ? static_cast<int>(kAsciiFirst) + slot
                                                : static_cast<int>(kLatinFirst) + (slot - static_cast<int>(kAsciiCount));
}

}  // namespace

// Returns the places and metrics with no glyph drawn yet. A font not loaded, a size of 0 or less,
// or glyphs that do not fit give a default atlas, which callers have to check for.
GlyphAtlas Font::bake(int pixelSize) const {
    GlyphAtlas atlas;
    if (!loaded_ || pixelSize <= 0) return atlas;
    // At 2 the glyph images are twice as wide in the atlas as on the line, and drawGlyph has to be
    // given the same factor.
    const int oversample = pixelSize <= 48 ? 2 : 1;
    int width = 256, height = 256;
    std::vector<stbtt_packedchar> glyphs(kAsciiCount + kLatinCount);
    std::vector<int> owners;
    for (;;) {
        // Only places are found here, so no pixels: a size that does not fit costs no image.
        stbtt_pack_context pack;
        if (!stbtt_PackBegin(&pack, nullptr, width, height, 0, 1, nullptr)) return GlyphAtlas{};
        stbtt_PackSetOversampling(&pack, static_cast<unsigned>(oversample), 1);
        stbtt_pack_range ranges[2] = {};
        // STBTT_POINT_SIZE makes the size mean the em square. atlas.scale below is worked out the
        // same way; if the two differed, drawn glyphs would not match their places.
        ranges[0].font_size = STBTT_POINT_SIZE(static_cast<float>(pixelSize));
        ranges[0].first_unicode_codepoint_in_range = kAsciiFirst;
        ranges[0].num_chars = kAsciiCount;
        ranges[0].chardata_for_range = glyphs.data();
        ranges[1] = ranges[0];
        ranges[1].first_unicode_codepoint_in_range = kLatinFirst;
        ranges[1].num_chars = kLatinCount;
        // The Latin glyphs follow the 95 ASCII ones, as glyphSlot counts them.
        ranges[1].chardata_for_range = glyphs.data() + kAsciiCount;
        // Each try starts from blank entries, so no place from a smaller atlas is left over.
        for (stbtt_packedchar& g : glyphs) g = stbtt_packedchar{};
        const bool packed = packFontRanges(&pack, &info_, ranges, 2, owners);
        stbtt_PackEnd(&pack);
        if (packed) break;
        // The sides double in turn: 256 by 256, 512 by 256, 512 by 512 and so on up to 4096 by
        // 4096. The width grows first, so checking it alone limits both.
        if (width <= height) {
            width *= 2;
        } else {
            height *= 2;
        }
        if (width > 4096) return GlyphAtlas{};
    }
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&info_, &ascent, &descent, &lineGap);
    atlas.pixelSize = pixelSize;
    atlas.width = width;
    atlas.height = height;
    atlas.oversample = oversample;
    atlas.glyphs = std::move(glyphs);
    atlas.owners.assign(owners.begin(), owners.end());
    atlas.drawn.assign(atlas.glyphs.size(), 0);
    atlas.scale = stbtt_ScaleForMappingEmToPixels(&info_, static_cast<float>(pixelSize));
    // Font units become atlas pixels here. Descent lies below the baseline and is normally
    // negative, which is why layout subtracts it.
    atlas.ascent = static_cast<float>(ascent) * atlas.scale;
    atlas.descent = static_cast<float>(descent) * atlas.scale;
    atlas.lineGap = static_cast<float>(lineGap) * atlas.scale;
    return atlas;
}

// Draws the image of the slot's owner and leaves the atlas untouched; pasteGlyph puts the result
// in. With no font or no owner the image comes back as constructed.
GlyphImage Font::drawGlyph(const GlyphAtlas& atlas, int slot) const {
    GlyphImage image;
    const int owner = atlas.ownerOf(slot);
    if (!loaded_ || owner < 0 || static_cast<size_t>(owner) >= atlas.glyphs.size()) return image;
    const stbtt_packedchar& g = atlas.glyphs[static_cast<size_t>(owner)];
    image.slot = owner;
    image.x = g.x0;
    image.y = g.y0;
    image.width = std::max(g.x1 - g.x0, 0);
    image.height = std::max(g.y1 - g.y0, 0);
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 0);
    if (image.width > 0 && image.height > 0)
        drawPackedGlyph(&info_, stbtt_FindGlyphIndex(&info_, codepointOfSlot(owner)), atlas.scale,
                        atlas.oversample, image.width, image.height, image.pixels.data(), image.width);
    return image;
}

namespace {

// The codepoint a character draws as (characters outside the atlas draw as '?').
uint32_t drawnCodepoint(uint32_t codepoint) {
    // Kerning has to be looked up for the glyph that is shown, so an unknown character is kerned
    // as '?'.
    return static_cast<uint32_t>(codepointOfSlot(glyphSlot(codepoint)));
}

}  // namespace

float Font::lineWidth(const GlyphAtlas& atlas, const std::vector<uint32_t>& codepoints,
                      float scale) const {
    if (atlas.glyphs.empty()) return 0.0f;
    float width = 0.0f;
    uint32_t previous = 0;
    for (uint32_t cp : codepoints) {
        const uint32_t drawn = drawnCodepoint(cp);
        // 0 means that no character came before; drawnCodepoint never returns it.
        if (previous)
            width += static_cast<float>(stbtt_GetCodepointKernAdvance(
                         &info_, static_cast<int>(previous), static_cast<int>(drawn))) *
                     atlas.scale;
        width += atlas.glyphs[glyphSlot(cp)].xadvance;
        previous = drawn;
    }
    // Kerning and advances were summed in atlas pixels, so one scaling at the end is enough.
    // layout moves its pen the same way, and the two must agree or aligned lines would be off.
    return width * scale;
}

void Font::layout(const GlyphAtlas& atlas, const ScreenText& text,
                  std::vector<GlyphQuad>& out) const {
    // The negated comparison also turns away a NaN size.
    if (atlas.glyphs.empty() || atlas.pixelSize <= 0 || !(text.pixelSize > 0.0f)) return;
    // Text of size 24 from an atlas baked at 48 is drawn at 0.5.
    const float scale = text.pixelSize / static_cast<float>(atlas.pixelSize);

    // Lines as given, then wrapped at spaces to the rect's width when asked.
    std::vector<std::vector<uint32_t>> lines(1);
    for (uint32_t cp : decodeUtf8(text.text)) {
        if (cp == '\n') {
            lines.emplace_back();
        } else if (cp == '\t') {
            lines.back().push_back(' ');
        } else if (cp >= 32) {
            lines.back().push_back(cp);
        }
    }
    if (text.wrap && text.size.x > 0.0f) {
        std::vector<std::vector<uint32_t>> wrapped;
        for (const auto& line : lines) {
            std::vector<uint32_t> current;
            size_t i = 0;
            while (i < line.size()) {
                while (i < line.size() && line[i] == ' ') ++i;
                // Only spaces were left. Wrapped text loses leading and trailing spaces and
                // shrinks runs to one; unwrapped lines keep them all.
                if (i >= line.size()) break;
                size_t end = i;
                while (end < line.size() && line[end] != ' ') ++end;
                std::vector<uint32_t> candidate = current;
                if (!candidate.empty()) candidate.push_back(' ');
                candidate.insert(candidate.end(), line.begin() + static_cast<long>(i),
                                 line.begin() + static_cast<long>(end));
                // A word moves to the next line when the line would be too wide with it. A word
                // wider than the rect by itself finds current empty and stays whole on its own
                // line.
                if (!current.empty() && lineWidth(atlas, candidate, scale) > text.size.x) {
                    wrapped.push_back(std::move(current));
                    current.assign(line.begin() + static_cast<long>(i),
                                   line.begin() + static_cast<long>(end));
                } else {
                    current = std::move(candidate);
                }
                i = end;
            }
            // Pushed even when empty, so a blank line in the text keeps its height.
            wrapped.push_back(std::move(current));
        }
        lines = std::move(wrapped);
    }

    const float ascent = atlas.ascent * scale;
    const float descent = atlas.descent * scale;
    const float lineHeight = (atlas.ascent - atlas.descent + atlas.lineGap) * scale;
    // The gap counts between lines only: three lines take two line heights plus one ascent to
    // descent.
    const float blockHeight =
        (ascent - descent) + static_cast<float>(lines.size() - 1) * lineHeight;
    float baseline = 0.0f;
    switch (text.vAlign) {
        case TextVAlign::Top: baseline = text.position.y + text.size.y - ascent; break;
        case TextVAlign::Middle:
            // y grows upwards from the rect's lower edge. For a rect 100 high at y 0, a block of
            // 40 and an ascent of 15, the baseline is 70 - 15 = 55, and the block spans 70 down to
            // 30.
            baseline = text.position.y + 0.5f * (text.size.y + blockHeight) - ascent;
            break;
        case TextVAlign::Bottom: baseline = text.position.y + blockHeight - ascent; break;
    }

    for (const auto& line : lines) {
        const float width = lineWidth(atlas, line, scale);
        float x = text.position.x;
        // A line wider than the rect gets a negative shift and sticks out equally on both sides.
        if (text.align == TextAlign::Centre) x += 0.5f * (text.size.x - width);
        if (text.align == TextAlign::Right) x += text.size.x - width;
        float pen = 0.0f;  // in atlas pixels
        uint32_t previous = 0;
        for (uint32_t cp : line) {
            const uint32_t drawn = drawnCodepoint(cp);
            if (previous)
                pen += static_cast<float>(stbtt_GetCodepointKernAdvance(
                           &info_, static_cast<int>(previous), static_cast<int>(drawn))) *
                       atlas.scale;
            previous = drawn;
            float qx = pen, qy = 0.0f;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(atlas.glyphs.data(), atlas.width, atlas.height, glyphSlot(cp),
                                &qx, &qy, &q, 0);
            // A glyph without area, such as a space, makes no quad, but the pen still moves past
            // it.
            if (q.x1 > q.x0 && q.y1 > q.y0) {
                GlyphQuad glyph;
                // The quad's y grows downwards, so its lower edge y1 gives the minimum. t0
                // therefore belongs to the upper edge, max.y.
                glyph.min = {x + q.x0 * scale, baseline - q.y1 * scale};
                glyph.max = {x + q.x1 * scale, baseline - q.y0 * scale};
                glyph.uvMin = {q.s0, q.t0};
                glyph.uvMax = {q.s1, q.t1};
                out.push_back(glyph);
            }
            // stbtt_GetPackedQuad has moved qx on by the glyph's advance.
            pen = qx;
        }
        baseline -= lineHeight;
    }
}

}  // namespace dw
