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

// Places the glyphs of all `ranges` in the atlas and draws those of the first `drawn` of them
// (Font::bake). Here, where the rectangle type of the packer is complete.
int packFontRangesDrawingFirst(stbtt_pack_context* pack, const stbtt_fontinfo* info,
                               stbtt_pack_range* ranges, int count, int drawn) {
    int glyphs = 0;
    for (int i = 0; i < count; ++i) glyphs += ranges[i].num_chars;
    std::vector<stbrp_rect> rects(static_cast<size_t>(glyphs));
    const int gathered = stbtt_PackFontRangesGatherRects(pack, info, ranges, count, rects.data());
    stbtt_PackFontRangesPackRects(pack, rects.data(), gathered);
    for (int i = 0; i < gathered; ++i)
        if (!rects[static_cast<size_t>(i)].was_packed) return 0;
    return stbtt_PackFontRangesRenderIntoRects(pack, info, ranges, drawn, rects.data());
}

}  // namespace dw
