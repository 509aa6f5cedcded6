// Finding the font, decoding UTF-8, and laying text out in its rect (no GL needed).
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/Font.h"

namespace dw {
namespace {

// Each broken byte turns into one '?', and decoding goes on with the very next byte, so damage
// never swallows good text: in "\xC3(" the lead byte finds no continuation byte, gives '?', and
// the '(' still comes through. For a whole pair, 0xC3 0xA9 leaves the bits 3 and 0x29, and (3 <<
// 6) | 0x29 is 0xE9.
TEST(Utf8, DecodesLatin1AndMarksBrokenBytes) {
    struct Case {
        std::string text;
        std::vector<uint32_t> codepoints;
    } cases[] = {
        {"Ab", {'A', 'b'}},
        {"\xC3\xA9t\xC3\xA9", {0xE9, 't', 0xE9}},        // été
        {"\xE2\x82\xAC", {0x20AC}},                       // euro sign
        {"\xF0\x9F\x90\x95", {0x1F415}},                  // a dog, four bytes
        {"a\xC3", {'a', '?'}},                            // cut short at the end
        {"\xC3(", {'?', '('}},                            // continuation byte missing
        {"\xFF", {'?'}},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.text), c.codepoints) << c.text;
}

// Slots join two runs of code points without a gap: 32 to 126 take slots 0 to 94 ('~' is 126 -
// 32), and 160 to 255 take 95 to 190. 0x7F falls between the runs and the euro sign lies beyond
// them, so both share the slot of '?'.
TEST(GlyphSlots, CoverAsciiAndLatin1AndSendTheRestToTheQuestionMark) {
    EXPECT_EQ(glyphSlot(' '), 0);
    EXPECT_EQ(glyphSlot('~'), 94);
    EXPECT_EQ(glyphSlot(0xA0), 95);
    EXPECT_EQ(glyphSlot(0xFF), 190);
    EXPECT_EQ(glyphSlot(0x20AC), glyphSlot('?'));
    EXPECT_EQ(glyphSlot(0x7F), glyphSlot('?'));
}

// The font is loaded and laid out once for the whole suite, since every test here reads the same
// one. A test that needs to draw into the atlas must work on a copy.
class FontLayout : public ::testing::Test {
protected:
    // A font that is missing or will not load leaves the atlas without glyphs; SetUp looks for
    // that, so the failure shows up in each test rather than here.
    static void SetUpTestSuite() {
        Log log;
        log.setEcho(false);
        const std::string path = findFontFile("", &log);
        if (path.empty() || !font_.load(path, &log)) return;
        atlas_ = font_.bake(32);
    }

    // A fatal failure in SetUp keeps the test's body from running, so the bodies can count on a
    // laid-out atlas.
    void SetUp() override { ASSERT_FALSE(atlas_.glyphs.empty()) << "DejaVuSans.ttf not found"; }

    // The rect runs from x 100 to 500 and from y 200 to 320, with y growing upwards. The pixel
    // size equals the size the atlas was baked at, so glyphs come out unscaled unless a test
    // changes it.
    static ScreenText text(const std::string& s, TextAlign align, TextVAlign vAlign) {
        ScreenText t;
        t.text = s;
        t.position = {100, 200};
        t.size = {400, 120};
        t.pixelSize = 32;
        t.align = align;
        t.vAlign = vAlign;
        return t;
    }

    // Starts inside out, so the first quad sets both corners; a text that yields no quads leaves
    // it that way.
    struct Box {
        glm::vec2 min{1e9f}, max{-1e9f};
    };
    static Box bounds(const ScreenText& t) {
        std::vector<GlyphQuad> quads;
        font_.layout(atlas_, t, quads);
        Box b;
        for (const GlyphQuad& q : quads) {
            b.min = glm::min(b.min, q.min);
            b.max = glm::max(b.max, q.max);
        }
        return b;
    }

    static inline Font font_;
    static inline GlyphAtlas atlas_;
};

// The expected values follow from the rect: the centre is 100 + 400 / 2 = 300, the right edge 500,
// the top 320 and the middle 260. The tolerances leave room for the gap between a glyph's drawn
// edges and the line box that is really aligned, which is larger vertically.
TEST_F(FontLayout, AlignsLinesInTheRect) {
    struct Case {
        TextAlign align;
        TextVAlign vAlign;
    } cases[] = {{TextAlign::Left, TextVAlign::Top},
                 {TextAlign::Centre, TextVAlign::Middle},
                 {TextAlign::Right, TextVAlign::Bottom}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        const Box b = bounds(text("Mission", c.align, c.vAlign));
        switch (c.align) {
            case TextAlign::Left: EXPECT_NEAR(b.min.x, 100, 4); break;
            case TextAlign::Centre: EXPECT_NEAR(0.5f * (b.min.x + b.max.x), 300, 3); break;
            case TextAlign::Right: EXPECT_NEAR(b.max.x, 500, 4); break;
        }
        switch (c.vAlign) {
            case TextVAlign::Top: EXPECT_NEAR(b.max.y, 320, 10); break;
            case TextVAlign::Middle: EXPECT_NEAR(0.5f * (b.min.y + b.max.y), 260, 6); break;
            case TextVAlign::Bottom: EXPECT_NEAR(b.min.y, 200, 10); break;
        }
    }
}

TEST_F(FontLayout, LineBreaksAndWrappingStackLinesDownwards) {
    const Box one = bounds(text("Go", TextAlign::Left, TextVAlign::Top));
    const Box two = bounds(text("Go\nGo", TextAlign::Left, TextVAlign::Top));
    // The descent is negative, below the baseline, so subtracting it adds its depth to the line.
    const float lineHeight = (atlas_.ascent - atlas_.descent + atlas_.lineGap);
    EXPECT_NEAR(one.min.y - two.min.y, lineHeight, 1.0f);
    EXPECT_NEAR(one.max.y, two.max.y, 0.5f) << "the first line stays at the top";

    ScreenText longLine = text("the dog follows the scent across the park to the gate",
                               TextAlign::Left, TextVAlign::Top);
    // With the left edge at 100, a width of 200 puts the wrapping edge at x = 300. The unwrapped
    // text must run past it, or the check on the wrapped one would prove nothing.
    longLine.size.x = 200;
    const Box unwrapped = bounds(longLine);
    EXPECT_GT(unwrapped.max.x, 300.0f);
    longLine.wrap = true;
    const Box wrapped = bounds(longLine);
    EXPECT_LE(wrapped.max.x, 300.5f);
    // Three lines would lower the bottom by at most two line heights, so this asks for a fourth.
    EXPECT_LT(wrapped.min.y, unwrapped.min.y - 2 * lineHeight) << "several lines";
}

// The same 32-pixel atlas serves both sizes, so at 64 the quads are stretched by two. Widths are
// compared, not edges, because the left edge stays where it is.
TEST_F(FontLayout, ScalesTheAtlasToTheAskedSize) {
    ScreenText small = text("Dog", TextAlign::Left, TextVAlign::Middle);
    ScreenText big = small;
    big.pixelSize = 64;
    const Box a = bounds(small);
    const Box b = bounds(big);
    EXPECT_NEAR(b.max.x - b.min.x, 2 * (a.max.x - a.min.x), 2.0f);
}

// Glyphs drawn one by one, each on its own, make the very atlas stb_truetype packs and draws
// in one go: the same places and metrics for every glyph, and the same pixels to the byte.
TEST_F(FontLayout, GlyphsDrawnOneByOneMakeTheAtlasDrawnWhole) {
    for (int size : {20, 32, 102}) {
        SCOPED_TRACE(size);
        const GlyphAtlas laid = font_.bake(size);
        ASSERT_FALSE(laid.glyphs.empty());
        EXPECT_TRUE(laid.pixels.empty()) << "laying out draws nothing";

        // The same search as in SetUpTestSuite, so stb_truetype reads the file that font_ was
        // loaded from. The bytes must outlive the packing below, which reads them in place.
        std::ifstream in(findFontFile("", nullptr), std::ios::binary);
        const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), {});
        stbtt_fontinfo info;
        ASSERT_TRUE(stbtt_InitFont(&info, data.data(), 0));
        std::vector<unsigned char> whole(static_cast<size_t>(laid.width) * laid.height);
        std::vector<stbtt_packedchar> glyphs(laid.glyphs.size());
        stbtt_pack_context pack;
        // The stride 0 means rows without gaps, and the 1 is the padding between glyphs. Padding,
        // oversampling and atlas size must all match those of bake, or the glyphs land in other
        // places.
        ASSERT_TRUE(stbtt_PackBegin(&pack, whole.data(), laid.width, laid.height, 0, 1, nullptr));
        // Goes between PackBegin, which resets the oversampling to 1, and the packing that uses
        // it.
        stbtt_PackSetOversampling(&pack, static_cast<unsigned>(laid.oversample), 1);
        stbtt_pack_range ranges[2] = {};
        // STBTT_POINT_SIZE makes the size negative, which tells stb_truetype to scale the em
        // square to it instead of the height from ascent to descent.
        ranges[0].font_size = STBTT_POINT_SIZE(static_cast<float>(size));
        ranges[0].first_unicode_codepoint_in_range = 32;
        ranges[0].num_chars = 95;
        ranges[0].chardata_for_range = glyphs.data();
        // Copies the font size; the start, the count and the output are then replaced. Writing
        // from entry 95 on keeps the order of glyphSlot, where code point 160 has slot 95.
        ranges[1] = ranges[0];
        ranges[1].first_unicode_codepoint_in_range = 160;
        ranges[1].num_chars = 96;
        ranges[1].chardata_for_range = glyphs.data() + 95;
        ASSERT_TRUE(stbtt_PackFontRanges(&pack, data.data(), 0, ranges, 2));
        stbtt_PackEnd(&pack);

        // The laid-out atlas stays blank as the source of places for drawGlyph; only the copy
        // receives pixels.
        GlyphAtlas drawn = laid;
        for (size_t slot = 0; slot < glyphs.size(); ++slot) {
            const stbtt_packedchar &a = laid.glyphs[slot], &b = glyphs[slot];
            // Floats are compared exactly on purpose: both sides should come from the same
            // arithmetic, so even a tiny difference counts.
            EXPECT_TRUE(a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 &&
                        a.xoff == b.xoff && a.yoff == b.yoff && a.xoff2 == b.xoff2 &&
                        a.yoff2 == b.yoff2 && a.xadvance == b.xadvance)
                << "slot " << slot;
            pasteGlyph(drawn, font_.drawGlyph(laid, static_cast<int>(slot)));
        }
        EXPECT_TRUE(drawn.hasDrawn(glyphSlot(0xFF)));
        // Compared inside EXPECT_TRUE so that a failure prints the message and not every byte of
        // two atlases.
        EXPECT_TRUE(drawn.pixels == whole) << "the pixels differ";
    }
}

// A text's glyphs are drawn, and only they: every other place stays blank.
TEST_F(FontLayout, DrawsOnlyTheGlyphsATextUses) {
    std::vector<int> slots;
    // Slots come in order of first use and without repeats: the second 'o' and 'g' add nothing,
    // the tab counts as a space and the newline has no glyph. The next call shows that the list is
    // replaced, not added to.
    glyphSlotsOf("Dog\tdog\n", slots);
    EXPECT_EQ(slots, (std::vector<int>{glyphSlot('D'), glyphSlot('o'), glyphSlot('g'), glyphSlot(' '),
                                       glyphSlot('d')}));
    glyphSlotsOf("\xE2\x82\xAC?", slots);  // the euro sign draws as '?'
    EXPECT_EQ(slots, std::vector<int>{glyphSlot('?')});

    // A copy, because the suite's shared atlas must stay undrawn for the other tests.
    GlyphAtlas atlas = atlas_;
    glyphSlotsOf("Dog", slots);
    for (int slot : slots) pasteGlyph(atlas, font_.drawGlyph(atlas, slot));
    EXPECT_TRUE(atlas.hasDrawn(glyphSlot('g')));
    EXPECT_FALSE(atlas.hasDrawn(glyphSlot('G')));
    size_t inked = 0, outside = 0;
    for (int y = 0; y < atlas.height; ++y)
        for (int x = 0; x < atlas.width; ++x) {
            if (!atlas.pixels[static_cast<size_t>(y) * atlas.width + x]) continue;
            ++inked;
            // A glyph's place is half open: x1 and y1 are the first column and row outside it.
            const bool inADrawnPlace = std::any_of(slots.begin(), slots.end(), [&](int s) {
                const stbtt_packedchar& g = atlas.glyphs[static_cast<size_t>(s)];
                return x >= g.x0 && x < g.x1 && y >= g.y0 && y < g.y1;
            });
            if (!inADrawnPlace) ++outside;
        }
    // Without this, an atlas left wholly blank would pass the check on stray pixels.
    EXPECT_GT(inked, 200u);
    EXPECT_EQ(outside, 0u);
}

TEST(FindFontFile, PrefersTheGivenFileThenTheEnvironmentThenTheFontFolders) {
    Log log;
    log.setEcho(false);
    const std::string system = findFontFile("", &log);
    ASSERT_FALSE(system.empty()) << "no DejaVuSans.ttf in the font folders";

    const auto dir = std::filesystem::temp_directory_path() /
                     ("dogwatch-font-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto copy = dir / "Mine.ttf";
    std::filesystem::copy_file(system, copy, std::filesystem::copy_options::overwrite_existing);

    const char* saved = std::getenv("DOGWATCH_FONT");
    // The value is copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string savedValue = saved ? saved : "";
    setenv("DOGWATCH_FONT", copy.c_str(), 1);
    EXPECT_EQ(findFontFile("", &log), copy.string());
    EXPECT_EQ(findFontFile(system, &log), system);

    setenv("DOGWATCH_FONT", (dir / "absent.ttf").c_str(), 1);
    EXPECT_EQ(findFontFile("", &log), system);
    EXPECT_TRUE(log.contains("DOGWATCH_FONT"));
    // The variable still names the absent file, so the search passes over two missing files before
    // it reaches the font folders.
    EXPECT_EQ(findFontFile((dir / "gone.ttf").string(), &log), system);
    EXPECT_TRUE(log.contains("gone.ttf"));

    // An unset variable is not the same as an empty one, so each is put back in its own way for
    // the tests that follow.
    if (saved) {
        setenv("DOGWATCH_FONT", savedValue.c_str(), 1);
    } else {
        unsetenv("DOGWATCH_FONT");
    }
    std::filesystem::remove_all(dir);
}

TEST(FontLoad, RefusesAFileThatIsNotAFont) {
    Log log;
    log.setEcho(false);
    const auto path = std::filesystem::temp_directory_path() /
                      ("dogwatch-notafont-" + std::to_string(getpid()) + ".ttf");
    { std::ofstream(path) << "plain text"; }
    // The stream above was a temporary, already closed, so the text is on disk before load reads
    // it.
    Font font;
    EXPECT_FALSE(font.load(path.string(), &log));
    EXPECT_FALSE(font.loaded());
    // Baking without a loaded font is allowed and gives an atlas with no glyphs, the same sign
    // FontLayout tests for.
    EXPECT_TRUE(font.bake(20).glyphs.empty());
    EXPECT_TRUE(log.contains("not a TrueType font"));
    // With the file gone the same path fails earlier, at opening, and must log a different reason.
    std::filesystem::remove(path);
    EXPECT_FALSE(font.load(path.string(), &log));
    EXPECT_TRUE(log.contains("cannot open font file"));
}

}  // namespace
}  // namespace dw
