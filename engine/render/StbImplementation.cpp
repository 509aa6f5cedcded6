// The one place the stb libraries used by the renderer are compiled.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#pragma GCC diagnostic ignored "-Wtype-limits"
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <vector>

namespace dw {

// Places the glyphs of all `ranges` in the pack's atlas and gives each its place and metrics in
// `chardata_for_range`, exactly as stb_truetype's own packing does, without drawing any
// (drawPackedGlyph draws one). `owners` gets, for each glyph in order, the index of the glyph
// whose place it shares: its own, or the first of the font's missing glyphs. False when the
// glyphs do not all fit. Here, where the rectangle type of the packer is complete.
bool packFontRanges(stbtt_pack_context* pack, const stbtt_fontinfo* info, stbtt_pack_range* ranges,
                    int count, std::vector<int>& owners) {
    int glyphs = 0;
    for (int i = 0; i < count; ++i) glyphs += ranges[i].num_chars;
    std::vector<stbrp_rect> rects(static_cast<size_t>(glyphs));
    owners.assign(static_cast<size_t>(glyphs), -1);
    const int gathered = stbtt_PackFontRangesGatherRects(pack, info, ranges, count, rects.data());
    stbtt_PackFontRangesPackRects(pack, rects.data(), gathered);
    for (int i = 0; i < gathered; ++i)
        if (!rects[static_cast<size_t>(i)].was_packed) return false;
    // The metrics part of stbtt_PackFontRangesRenderIntoRects, step for step.
    int k = 0, missing = -1, rangeStart = 0;
    for (int i = 0; i < count; ++i) {
        const float fh = ranges[i].font_size;
        const float scale = fh > 0 ? stbtt_ScaleForPixelHeight(info, fh) : stbtt_ScaleForMappingEmToPixels(info, -fh);
        const int hOver = ranges[i].h_oversample, vOver = ranges[i].v_oversample;
        const float recipH = 1.0f / static_cast<float>(hOver), recipV = 1.0f / static_cast<float>(vOver);
        const float subX = stbtt__oversample_shift(hOver), subY = stbtt__oversample_shift(vOver);
        for (int j = 0; j < ranges[i].num_chars; ++j, ++k) {
            stbrp_rect* r = &rects[static_cast<size_t>(k)];
            stbtt_packedchar* bc = &ranges[i].chardata_for_range[j];
            if (r->w != 0 && r->h != 0) {
                const int codepoint = ranges[i].array_of_unicode_codepoints == nullptr
                                          ? ranges[i].first_unicode_codepoint_in_range + j
                                          : ranges[i].array_of_unicode_codepoints[j];
                const int glyph = stbtt_FindGlyphIndex(info, codepoint);
                const auto pad = static_cast<stbrp_coord>(pack->padding);
                r->x += pad;
                r->y += pad;
                r->w -= pad;
                r->h -= pad;
                int advance = 0, lsb = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                stbtt_GetGlyphHMetrics(info, glyph, &advance, &lsb);
                stbtt_GetGlyphBitmapBox(info, glyph, scale * hOver, scale * vOver, &x0, &y0, &x1, &y1);
                bc->x0 = static_cast<stbtt_int16>(r->x);
                bc->y0 = static_cast<stbtt_int16>(r->y);
                bc->x1 = static_cast<stbtt_int16>(r->x + r->w);
                bc->y1 = static_cast<stbtt_int16>(r->y + r->h);
                bc->xadvance = scale * advance;
                bc->xoff = static_cast<float>(x0) * recipH + subX;
                bc->yoff = static_cast<float>(y0) * recipV + subY;
                bc->xoff2 = (x0 + r->w) * recipH + subX;
                bc->yoff2 = (y0 + r->h) * recipV + subY;
                owners[static_cast<size_t>(k)] = k;
                if (glyph == 0) missing = j;
            } else if (missing >= 0) {
                // As stb_truetype does: the missing glyph's index within this range.
                *bc = ranges[i].chardata_for_range[missing];
                owners[static_cast<size_t>(k)] = rangeStart + missing;
            } else {
                return false;
            }
        }
        rangeStart += ranges[i].num_chars;
    }
    return true;
}

// Draws one packed glyph into `pixels` (zeroed, rows of `stride` bytes, its place's top left
// at the start) as stbtt_PackFontRangesRenderIntoRects draws it into its place in the atlas,
// oversampled `hOversample` times across and once down.
void drawPackedGlyph(const stbtt_fontinfo* info, int glyph, float scale, int hOversample,
                     int width, int height, unsigned char* pixels, int stride) {
    stbtt_MakeGlyphBitmapSubpixel(info, pixels, width - hOversample + 1, height, stride,
                                  scale * hOversample, scale, 0, 0, glyph);
    if (hOversample > 1) stbtt__h_prefilter(pixels, width, height, stride, hOversample);
}

}  // namespace dw
