// Screen items: rectangles with their shapes, fills and outlines, text, and reading back.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RenderFixture.h"

namespace dw::test {
namespace {

const glm::vec3 kBackground{0.0f, 0.0f, 0.0f};
const glm::vec4 kRed{1, 0, 0, 1};

RenderFrame blankScreen() {
    RenderFrame frame;
    // Without the world, pixels no item touches are expected to read as kBackground.
    frame.showWorld = false;
    return frame;
}

// `position` is the lower left corner, with y upwards: kSquare covers x 100 to 180 and y 60 to
// 140.
ScreenRect rectAt(glm::vec2 position, glm::vec2 size) {
    ScreenRect rect;
    rect.position = position;
    rect.size = size;
    rect.colour = kRed;
    return rect;
}

struct Probe {
    glm::ivec2 at;
    glm::vec3 colour;
};

struct RectCase {
    const char* name;
    ScreenRect rect;
    std::vector<Probe> probes;
};

// Works on a copy, so kSquare stays the same for every case. The plain function pointer accepts
// only lambdas that capture nothing.
ScreenRect with(ScreenRect r, void (*change)(ScreenRect&)) {
    change(r);
    return r;
}

const ScreenRect kSquare = rectAt({100, 60}, {80, 80});  // centre (140, 100)

class RectTest : public RenderFixture, public ::testing::WithParamInterface<RectCase> {};

TEST_P(RectTest, ColoursItsPixelsAndNoOthers) {
    RenderFrame frame = blankScreen();
    frame.add(GetParam().rect);
    const Image image = render(frame);
    for (const Probe& p : GetParam().probes)
        EXPECT_TRUE(coloursNear(image.at(p.at.x, p.at.y), p.colour))
            << "at " << p.at.x << ", " << p.at.y;
}

// The probes keep a pixel or more away from kSquare's edges, where a blended pixel could match
// neither colour. For the circle, of radius 40, (102, 62) is about 53.7 from the centre and so
// outside, while (102, 100) is 38 away and inside. Half alpha over the black background leaves red
// at 0.5.
INSTANTIATE_TEST_SUITE_P(
    Rects, RectTest,
    ::testing::Values(
        RectCase{"plain",
                 kSquare,
                 {{{101, 61}, {1, 0, 0}}, {{178, 138}, {1, 0, 0}}, {{98, 100}, kBackground},
                  {{182, 100}, kBackground}, {{140, 142}, kBackground}}},
        RectCase{"circle",
                 with(kSquare, [](ScreenRect& r) { r.shape = RectShape::Circle; }),
                 {{{140, 100}, {1, 0, 0}}, {{102, 62}, kBackground}, {{102, 100}, {1, 0, 0}}}},
        RectCase{"rounded",
                 with(kSquare,
                      [](ScreenRect& r) {
                          r.shape = RectShape::Rounded;
                          // The lower left corner's arc is centred at (120, 80). The probe (103,
                          // 63) is about 24 from there, beyond the radius of 20, so it is cut off;
                          // the probes halfway along the sides stay red.
                          r.cornerRadius = 20;
                      }),
                 {{{103, 63}, kBackground}, {{101, 100}, {1, 0, 0}}, {{140, 61}, {1, 0, 0}}}},
        RectCase{"outline",
                 with(kSquare,
                      [](ScreenRect& r) {
                          // The outline lies inside the rectangle: the probes 2 and 3 pixels in
                          // from the edges are blue and the centre keeps the fill colour.
                          r.outlineWidth = 6;
                          r.outlineColour = {0, 0, 1, 1};
                      }),
                 {{{102, 100}, {0, 0, 1}}, {{140, 137}, {0, 0, 1}}, {{140, 100}, {1, 0, 0}}}},
        RectCase{"half_alpha",
                 with(kSquare, [](ScreenRect& r) { r.alpha = 0.5f; }),
                 {{{140, 100}, {0.5f, 0, 0}}}},
        RectCase{"horizontal_fill",
                 with(kSquare,
                      [](ScreenRect& r) {
                          r.fill = FillMethod::Horizontal;
                          // Half of 80 pixels puts the boundary at x = 140, between the probes at
                          // 110 and 170.
                          r.fillAmount = 0.5f;
                      }),
                 {{{110, 100}, {1, 0, 0}}, {{170, 100}, kBackground}}},
        RectCase{"horizontal_fill_from_the_right",
                 with(kSquare,
                      [](ScreenRect& r) {
                          r.fill = FillMethod::Horizontal;
                          r.fillAmount = 0.5f;
                          // The same half, now measured from the right edge, so the two probes
                          // swap colours.
                          r.fillReversed = true;
                      }),
                 {{{110, 100}, kBackground}, {{170, 100}, {1, 0, 0}}}},
        RectCase{"vertical_fill",
                 with(kSquare,
                      [](ScreenRect& r) {
                          r.fill = FillMethod::Vertical;
                          // A quarter of 80 is 20 pixels, filled from the bottom: y 60 to 80 is
                          // red, so the probe at 65 is lit and the one at 100 is not.
                          r.fillAmount = 0.25f;
                      }),
                 {{{140, 65}, {1, 0, 0}}, {{140, 100}, kBackground}}},
        RectCase{"radial_fill_quarter",
                 with(kSquare,
                      [](ScreenRect& r) {
                          r.fill = FillMethod::Radial;
                          // The sweep starts at the top and runs clockwise, so a quarter covers
                          // just the upper right: (160, 120) is lit, the upper left and lower
                          // right are not.
                          r.fillAmount = 0.25f;
                      }),
                 {{{160, 120}, {1, 0, 0}}, {{120, 120}, kBackground}, {{160, 80}, kBackground}}},
        RectCase{"radial_fill_anticlockwise",
                 with(kSquare,
                      [](ScreenRect& r) {
                          r.fill = FillMethod::Radial;
                          r.fillAmount = 0.25f;
                          // Still starts at the top but sweeps the other way, into the upper left
                          // quarter.
                          r.fillReversed = true;
                      }),
                 {{{120, 120}, {1, 0, 0}}, {{160, 120}, kBackground}}},
        RectCase{"empty_fill",
                 with(kSquare,
                      [](ScreenRect& r) {
                          r.fill = FillMethod::Horizontal;
                          // Zero must draw nothing, even at a pixel that the half fill colours.
                          r.fillAmount = 0.0f;
                      }),
                 {{{110, 100}, kBackground}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderFixture, LaterScreenItemsDrawOverEarlierOnes) {
    RenderFrame frame = blankScreen();
    frame.add(kSquare);
    // Overlaps kSquare in x 140 to 180 and y 100 to 140. The probe (160, 120) lies in that overlap
    // and must be green; (120, 80) lies in the first square alone.
    ScreenRect top = rectAt({140, 100}, {80, 80});
    top.colour = {0, 1, 0, 1};
    frame.add(top);
    const Image image = render(frame);
    EXPECT_TRUE(coloursNear(image.at(120, 80), {1, 0, 0}));
    EXPECT_TRUE(coloursNear(image.at(160, 120), {0, 1, 0}));
}

TEST_F(RenderFixture, ReadPixelsStartsWithTheTopRow) {
    RenderFrame frame = blankScreen();
    const glm::ivec2 size = window_->drawableSize();
    // A 4 x 4 mark touching the top left corner of the screen.
    frame.add(rectAt({0, static_cast<float>(size.y - 4)}, {4, 4}));
    const Image image = render(frame);
    ASSERT_EQ(image.rgba.size(), static_cast<size_t>(size.x * size.y * 4));
    // Reads the raw bytes rather than at(), whose flip relies on the very row order tested here.
    EXPECT_EQ(image.rgba[0], 255);  // red, at the top-left pixel
    EXPECT_EQ(image.rgba[1], 0);
    EXPECT_EQ(image.rgba[3], 255);
    // First byte of the last stored row, which is the bottom of the screen and has to be black.
    const size_t bottomLeft = static_cast<size_t>(size.y - 1) * size.x * 4;
    EXPECT_EQ(image.rgba[bottomLeft], 0);
}

// ---- text -----------------------------------------------------------------------------------

struct Ink {
    // Counts lit pixels inside the rect only; the centre is their mean and stays (0, 0) when there
    // are none.
    int pixels = 0;
    int outside = 0;  // lit pixels outside the text's rect
    glm::vec2 centre{0.0f};
};

Ink inkOf(const Image& image, const ScreenText& text) {
    Ink ink;
    glm::vec2 sum(0.0f);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            // Needs light text on a dark background. Pure red or blue falls below 0.25 and would
            // not count as ink.
            if (Image::luminance(image.at(x, y)) < 0.25f) continue;
            // The far edges are excluded: a rect at x = 20 that is 280 wide owns columns 20 to
            // 299.
            const bool inside = x >= text.position.x && x < text.position.x + text.size.x &&
                                y >= text.position.y && y < text.position.y + text.size.y;
            if (!inside) {
                ++ink.outside;
                continue;
            }
            ++ink.pixels;
            sum += glm::vec2(x, y);
        }
    if (ink.pixels) ink.centre = sum / static_cast<float>(ink.pixels);
    return ink;
}

// The rect spans x 20 to 300 and y 40 to 100, so its middle is (160, 70), which the alignment test
// relies on.
ScreenText textIn(const std::string& s, TextAlign align) {
    ScreenText text;
    text.text = s;
    text.position = {20, 40};
    text.size = {280, 60};
    text.pixelSize = 24;
    text.align = align;
    return text;
}

TEST_F(RenderFixture, TextDrawsInkInsideItsRect) {
    // Stops with a clear message; otherwise a missing font would show up as a failed ink count.
    ASSERT_TRUE(renderer_->hasFont()) << "DejaVuSans.ttf was not found";
    // Covers characters of one, two and three UTF-8 bytes. Only the amount and place of the ink
    // are checked, not which glyphs appear.
    for (const char* s : {"Level complete", "Ünïcødé ÀÉÎ", "€ is drawn as ?"}) {
        RenderFrame frame = blankScreen();
        const ScreenText text = textIn(s, TextAlign::Left);
        frame.add(text);
        const Ink ink = inkOf(render(frame), text);
        EXPECT_GT(ink.pixels, 100) << s;
        EXPECT_EQ(ink.outside, 0) << s;
    }
}

TEST_F(RenderFixture, TextFollowsItsAlignment) {
    ASSERT_TRUE(renderer_->hasFont());
    const float middle = 20 + 140;
    // minX and maxX bound the ink's mean x, not its edges: 20 to 100 for left, 152 to 168 for
    // centre, 220 to 300 for right. The side ranges hold while the word is narrower than about 160
    // pixels.
    struct Case {
        TextAlign align;
        float minX, maxX;
    } cases[] = {{TextAlign::Left, 20, middle - 60},
                 {TextAlign::Centre, middle - 8, middle + 8},
                 {TextAlign::Right, middle + 60, 300}};
    for (const Case& c : cases) {
        RenderFrame frame = blankScreen();
        const ScreenText text = textIn("Pause", c.align);
        frame.add(text);
        const Ink ink = inkOf(render(frame), text);
        EXPECT_GE(ink.centre.x, c.minX) << "alignment " << static_cast<int>(c.align);
        EXPECT_LE(ink.centre.x, c.maxX) << "alignment " << static_cast<int>(c.align);
        // The tolerance is there because the mean of the ink shifts with the letters' shapes and
        // is not exactly the middle of the line.
        EXPECT_NEAR(ink.centre.y, 40 + 30, 6) << "vertically centred";
    }
}

// A size's atlas has only the glyphs its texts have used drawn; a text that needs others gets
// them, in the frame that first asks and in a later one, and the text before it in the same
// frame at the same size still draws as it does alone.
TEST_F(RenderFixture, GlyphsFirstNeededLaterAppearAndLeaveTheOthersAlone) {
    ASSERT_TRUE(renderer_->hasFont());
    // The renderer outlives each test, so the sizes 31 and 33 appear nowhere else in this file and
    // differ from each other. Reusing a size could find the accents already drawn and leave
    // nothing to test.
    struct Case {
        int pixelSize;
        bool sameFrame;  // the ASCII text and the accents in one frame, else one frame each
    } cases[] = {{31, true}, {33, false}};
    for (const Case& c : cases) {
        ScreenText plain = textIn("Mission", TextAlign::Left);
        plain.pixelSize = static_cast<float>(c.pixelSize);
        ScreenText accents = plain;
        accents.text = "\xC3\x80\xC3\x89\xC3\x8E\xC3\x96";  // ÀÉÎÖ: no ASCII in it
        // Moves the accents to y 140 to 200, clear of the first text's rows 40 to 99 that are
        // compared below.
        accents.position.y = 140;

        RenderFrame first = blankScreen();
        first.add(plain);
        if (c.sameFrame) first.add(accents);
        const Image firstImage = render(first);
        // In the same-frame case one image holds both texts; otherwise a second frame replaces
        // this copy.
        Image accentImage = firstImage;
        if (!c.sameFrame) {
            RenderFrame second = blankScreen();
            second.add(accents);
            accentImage = render(second);
        }
        EXPECT_GT(inkOf(accentImage, accents).pixels, 150) << c.pixelSize;

        // Drawn after the accents have been added, so it also shows that the first text's glyphs
        // survived that.
        RenderFrame alone = blankScreen();
        alone.add(plain);
        const Image aloneImage = render(alone);
        int differing = 0;
        // Compares just the first text's rect. Exact equality works since both sides come from
        // 8-bit values: equal bytes give equal floats.
        for (int y = 40; y < 100; ++y)
            for (int x = 20; x < 300; ++x)
                if (firstImage.at(x, y) != aloneImage.at(x, y)) ++differing;
        EXPECT_EQ(differing, 0) << c.pixelSize;
        // Two blank images would also differ nowhere, so the text must be shown to have ink.
        EXPECT_GT(inkOf(aloneImage, plain).pixels, 100) << c.pixelSize;
    }
}

// Rectangles, fills and text are drawn by different programs; the list order still decides
// what is on top: a bar filled half way over the right half of a text hides its ink there,
// and a text after the bar is drawn over it.
TEST_F(RenderFixture, TextAndRectanglesKeepTheirOrderAcrossPrograms) {
    ASSERT_TRUE(renderer_->hasFont());
    RenderFrame frame = blankScreen();
    // Red has luminance 0.21 and the bar's blue 0.07, so the 0.8 threshold further down picks out
    // white ink alone.
    frame.add(rectAt({0, 0}, {320, 240}));  // red backdrop
    // Has to be long enough to run past x = 165, or underBar would be 0 whatever the drawing
    // order.
    ScreenText below = textIn("MMMMMMMMMM", TextAlign::Left);
    below.colour = {1, 1, 1, 1};
    frame.add(below);
    // Spans y 30 to 110, more than the text's 40 to 100, so ink cannot show above or below it.
    ScreenRect bar = rectAt({160, 30}, {160, 80});
    bar.colour = {0, 0, 1, 1};
    bar.fill = FillMethod::Horizontal;
    bar.fillAmount = 0.5f;  // covers x 160..240 only
    frame.add(bar);
    ScreenText above = textIn("MMMM", TextAlign::Left);
    above.position = {170, 130};
    above.size = {60, 60};
    above.colour = {1, 1, 1, 1};
    frame.add(above);
    const Image image = render(frame);
    int underBar = 0, leftOfBar = 0;
    for (int y = 40; y < 100; ++y)
        for (int x = 20; x < 240; ++x) {
            const bool white = Image::luminance(image.at(x, y)) > 0.8f;
            // Columns 150 to 164 count for neither side, which keeps the bar's left edge at x =
            // 160 out of both sums. The loop ends at 240, where the fill does.
            if (x < 150) leftOfBar += white;
            if (x >= 165) underBar += white;
        }
    EXPECT_GT(leftOfBar, 100) << "the text left of the bar";
    EXPECT_EQ(underBar, 0) << "the bar is drawn over the text before it";
    // y = 35 is inside the bar but below the text's rect, so no ink can disturb these two probes.
    // At x = 280 the unfilled half lets the red backdrop through.
    EXPECT_TRUE(coloursNear(image.at(200, 35), {0, 0, 1}));
    EXPECT_TRUE(coloursNear(image.at(280, 35), {1, 0, 0})) << "the unfilled half of the bar";
    int inkOverBar = 0;
    for (int y = 130; y < 190; ++y)
        for (int x = 170; x < 230; ++x) inkOverBar += Image::luminance(image.at(x, y)) > 0.8f;
    EXPECT_GT(inkOverBar, 50) << "the text after the bar";
}

TEST_F(RenderFixture, TextWidthGrowsWithTheTextAndItsSize) {
    ASSERT_TRUE(renderer_->hasFont());
    const float one = renderer_->textWidth("W", 20);
    EXPECT_GT(one, 5.0f);
    // Doubling the text or the size should double the width; the slack of a pixel or so allows for
    // rounding. No frame has to be drawn before measuring.
    EXPECT_NEAR(renderer_->textWidth("WW", 20), 2 * one, 1.0f);
    EXPECT_NEAR(renderer_->textWidth("W", 40), 2 * one, 1.5f);
    EXPECT_EQ(renderer_->textWidth("", 20), 0.0f);
}

// ---- PNG ------------------------------------------------------------------------------------

TEST(WritePng, WritesAPngFileAndRefusesBadInput) {
    // The process id keeps test runs at the same time out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() /
                     ("dogwatch-png-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "shot.png").string();
    // 4 wide, 3 high and 4 bytes a pixel: 48 bytes. The 5 x 3 image asked for below would need 60.
    const std::vector<uint8_t> pixels(4 * 3 * 4, 200);
    ASSERT_TRUE(writePng(path, 4, 3, pixels));
    std::ifstream in(path, std::ios::binary);
    // Zeroed, so a file that is too short fails the comparison instead of leaving the bytes
    // undefined.
    char signature[8] = {};
    in.read(signature, 8);
    // A PNG file begins with the byte 0x89 and the letters follow it, hence the offset of 1.
    EXPECT_EQ(std::string(signature + 1, 3), "PNG");

    EXPECT_FALSE(writePng((dir / "small.png").string(), 5, 3, pixels)) << "too few pixels";
    // A refused image must not leave a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir / "small.png"));
    // The directory "missing" was never created, and writePng is expected to report failure rather
    // than create it.
    EXPECT_FALSE(writePng((dir / "missing" / "x.png").string(), 4, 3, pixels));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dw::test
