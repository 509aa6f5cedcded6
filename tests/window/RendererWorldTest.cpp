// The 3D part of a frame: sky, lights, night, contact shadows, blending.
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "RenderFixture.h"

namespace dw::test {
namespace {

// Renders small hand-built scenes through the fixture and judges them by reading back pixels. The
// builder functions return a complete RenderFrame, a test changes one thing in it, and render()
// turns it into an Image sampled at chosen points or compared with a second one. Colours are
// picked so that the expected pixel can be worked out by hand, or so that two renders differ in a
// single cause. Renderer statistics and the log back up the pixels where a picture cannot tell,
// such as how many meshes were drawn.
glm::mat4 placed(glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f)) {
    return glm::scale(glm::translate(glm::mat4(1.0f), position), scale);
}

// A camera at z = -5 looking at a grey box at the origin.
RenderFrame boxInFront() {
    // The scale of 2 makes the box cover the middle of the screen, where centre() samples. The
    // black sky adds nothing to a reading, and no light is set, so the tests add exactly the light
    // they are about.
    RenderFrame frame;
    frame.camera.position = {0, 0, -5};
    frame.sky.colour = {0, 0, 0};
    frame.ambient = glm::vec3(0.2f);
    RenderMesh box;
    box.model = placed({0, 0, 0}, glm::vec3(2.0f));
    box.colour = {0.6f, 0.6f, 0.6f, 1.0f};
    frame.meshes.push_back(box);
    return frame;
}

// Integer division picks the pixel just right of and above the middle when the size is even, so a
// gradient can be a fraction off its exact middle value.
glm::vec3 centre(const Image& image) { return image.at(image.width / 2, image.height / 2); }

// ---- sky ----------------------------------------------------------------------------------

struct SkyCase {
    // Becomes the test's name suffix through the generator below, so it must be unique and hold
    // only letters, digits and underscores.
    const char* name;
    SkyKind kind;
    glm::vec3 forward;
    glm::vec3 expected;  // at the centre of the screen
};

class SkyTest : public RenderFixture, public ::testing::WithParamInterface<SkyCase> {};

// The four sky colours are all different, so reading the wrong one cannot pass by chance. The
// solid case also sets the gradient colours, which must then have no effect.
TEST_P(SkyTest, CentreOfTheScreenShowsTheSkyColourOfTheViewDirection) {
    const SkyCase& c = GetParam();
    RenderFrame frame;
    frame.sky.kind = c.kind;
    frame.sky.colour = {0.2f, 0.4f, 0.6f};
    frame.sky.top = {0.1f, 0.2f, 0.9f};
    frame.sky.horizon = {0.9f, 0.8f, 0.7f};
    frame.sky.bottom = {0.3f, 0.2f, 0.1f};
    // The up vector must not be parallel to the view direction, or no sideways axis can be derived
    // from the two. For forward (0, 1, 0) the y part is 1, above 0.9, so up becomes +z; for (1, 0,
    // 0) it stays +y.
    frame.camera.rotation = lookAlong(c.forward, std::fabs(c.forward.y) > 0.9f
                                                     ? glm::vec3(0, 0, 1)
                                                     : glm::vec3(0, 1, 0));
    const Image image = render(frame);
    EXPECT_TRUE(coloursNear(centre(image), c.expected, 4.0f / 255.0f));
}

INSTANTIATE_TEST_SUITE_P(
    Sky, SkyTest,
    ::testing::Values(SkyCase{"solid", SkyKind::Solid, {0, 0, 1}, {0.2f, 0.4f, 0.6f}},
                      SkyCase{"gradient_level", SkyKind::Gradient, {1, 0, 0}, {0.9f, 0.8f, 0.7f}},
                      SkyCase{"gradient_up", SkyKind::Gradient, {0, 1, 0}, {0.1f, 0.2f, 0.9f}},
                      SkyCase{"gradient_down", SkyKind::Gradient, {0, -1, 0}, {0.3f, 0.2f, 0.1f}}),
    [](const auto& info) { return std::string(info.param.name); });

// The colours are chosen so that one channel tells the blend. Going up from white to blue, red
// falls from 1 towards 0 while blue stays at 1; going down from white to black, blue falls too.
TEST_F(RenderFixture, GradientSkyChangesFromTheHorizonUpwards) {
    RenderFrame frame;
    frame.sky.kind = SkyKind::Gradient;
    frame.sky.top = {0, 0, 1};
    frame.sky.horizon = {1, 1, 1};
    frame.sky.bottom = {0, 0, 0};
    const Image image = render(frame);
    // Rows count from the bottom of the image, so kHeight - 2 is near the top edge and 1 near the
    // bottom.
    const glm::vec3 high = image.at(kWidth / 2, kHeight - 2);
    const glm::vec3 low = image.at(kWidth / 2, 1);
    EXPECT_LT(high.r, 0.6f) << "the top of the screen should lean towards the top colour";
    EXPECT_GT(high.b, 0.9f);
    EXPECT_LT(low.b, 0.6f) << "the bottom should lean towards the ground colour";
}

TEST_F(RenderFixture, WithoutWorldOnlyTheScreenItemsShowOnBlack) {
    RenderFrame frame = boxInFront();
    // White makes a sky drawn by mistake stand out at the centre, as would the grey box; black
    // there proves that both were left out.
    frame.sky.colour = {1, 1, 1};
    frame.showWorld = false;
    ScreenRect rect;
    rect.position = {0, 0};
    rect.size = {20, 20};
    rect.colour = {0, 1, 0, 1};
    frame.add(rect);
    const Image image = render(frame);
    EXPECT_TRUE(coloursNear(centre(image), {0, 0, 0}));
    EXPECT_TRUE(coloursNear(image.at(10, 10), {0, 1, 0}));
}

// ---- lights -------------------------------------------------------------------------------

struct LightCase {
    const char* name;
    // A plain function pointer, which the lambdas below convert to because they capture nothing.
    // It receives a fresh boxInFront() frame and adds its light to that.
    void (*addLight)(RenderFrame&);
    bool lights;  // whether the box face in view gets brighter
};

class LightTest : public RenderFixture, public ::testing::WithParamInterface<LightCase> {};

// Renders the same scene without and with the light and compares the centre pixel. The unlit value
// is asserted first, 0.6 * 0.2 = 0.12 per channel, because a wrong baseline would make the
// comparison meaningless.
TEST_P(LightTest, BoxFaceIsBrighterOnlyWhereTheLightReaches) {
    const RenderFrame unlitFrame = boxInFront();
    const glm::vec3 unlit = centre(render(unlitFrame));
    // Ambient only: colour times ambient.
    ASSERT_TRUE(coloursNear(unlit, glm::vec3(0.6f * 0.2f)));

    RenderFrame litFrame = boxInFront();
    GetParam().addLight(litFrame);
    const glm::vec3 lit = centre(render(litFrame));
    if (GetParam().lights) {
        // The margin of 0.25 is far above rounding, so a light that barely reaches the face does
        // not count as lighting it.
        EXPECT_GT(Image::luminance(lit), Image::luminance(unlit) + 0.25f);
    } else {
        // A light that misses must leave the pixel at its ambient value: it may neither add light
        // nor take any away.
        EXPECT_TRUE(coloursNear(lit, unlit));
    }
}

// A directional light's first vector is the way the light travels: (0, 0, 1) leaves the camera's
// side and hits the face in view, while (0, 0, -1) hits the hidden one. The last number of a point
// light is its range: from z = -20 the box is well over 10 away, from z = -2 it is close.
INSTANTIATE_TEST_SUITE_P(
    Lights, LightTest,
    ::testing::Values(
        LightCase{"directional_from_the_camera",
                  [](RenderFrame& f) { f.directionalLights.push_back({{0, 0, 1}, {1, 1, 1}, 1}); },
                  true},
        LightCase{"directional_from_behind",
                  [](RenderFrame& f) { f.directionalLights.push_back({{0, 0, -1}, {1, 1, 1}, 1}); },
                  false},
        LightCase{"point_near",
                  [](RenderFrame& f) { f.pointLights.push_back({{0, 0, -2}, {1, 1, 1}, 2, 10}); },
                  true},
        LightCase{"point_out_of_range",
                  [](RenderFrame& f) { f.pointLights.push_back({{0, 0, -20}, {1, 1, 1}, 2, 10}); },
                  false},
        LightCase{"spot_at_the_box",
                  [](RenderFrame& f) {
                      // Position comes first, then direction: from z = -3 the cone looks along +z,
                      // straight at the face in view.
                      f.spotLights.push_back({{0, 0, -3}, {0, 0, 1}, 60, {1, 1, 1}, 2, 10});
                  },
                  true},
        LightCase{"spot_pointing_away",
                  [](RenderFrame& f) {
                      // Same place and strength, but aimed straight up. The face lies 90 degrees
                      // off the axis, outside the cone whether 60 is taken as its full or its half
                      // angle.
                      f.spotLights.push_back({{0, 0, -3}, {0, 1, 0}, 60, {1, 1, 1}, 2, 10});
                  },
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// A negative scale on one axis flips the winding of the triangles. Unless the renderer allows for
// that, face culling drops the outside and shows the inside, with other normals and so other
// lighting. The box is symmetric, so a correct mirror image gives the same centre pixel.
TEST_F(RenderFixture, MirroredMeshShowsItsOutsideLikeTheUnmirroredOne) {
    RenderFrame frame = boxInFront();
    frame.directionalLights.push_back({{0, 0, 1}, {1, 1, 1}, 1});
    const glm::vec3 plain = centre(render(frame));
    frame.meshes[0].model = placed({0, 0, 0}, {-2, 2, 2});
    const glm::vec3 mirrored = centre(render(frame));
    EXPECT_TRUE(coloursNear(mirrored, plain));
}

TEST_F(RenderFixture, EmissiveMeshKeepsItsColourWithoutLights) {
    RenderFrame frame = boxInFront();
    // With no ambient and no lights an ordinary mesh would come out black, so the colour read back
    // can come from the emissive flag alone.
    frame.ambient = glm::vec3(0.0f);
    frame.meshes[0].emissive = true;
    frame.meshes[0].colour = {1.0f, 0.5f, 0.0f, 1.0f};
    EXPECT_TRUE(coloursNear(centre(render(frame)), {1.0f, 0.5f, 0.0f}));
}

// A top-down view of a large grey ground.
RenderFrame groundFromAbove() {
    RenderFrame frame;
    frame.camera.position = {0, 20, 0};
    // Looking straight down rules out +y as the up vector, so +z is used and points up the screen.
    frame.camera.rotation = lookAlong({0, -1, 0}, {0, 0, 1});
    RenderMesh ground;
    ground.primitive = Primitive::Plane;
    ground.model = placed({0, 0, 0}, {60, 1, 60});
    ground.colour = {0.5f, 0.5f, 0.5f, 1.0f};
    frame.meshes.push_back(ground);
    for (int i = 0; i < 4; ++i) {
        RenderMesh box;
        // Puts the boxes at x = -6, -2, 2 and 6, resting on the ground. At z = 5 they lie above
        // the middle row of the screen, which leaves bare ground at the points the night test
        // samples.
        box.model = placed({-6.0f + 4.0f * i, 0.5f, 5.0f});
        box.colour = {0.8f, 0.3f, 0.2f, 1.0f};
        frame.meshes.push_back(box);
    }
    return frame;
}

// Renders the same ground twice, so the difference in mean brightness comes from sky and lights.
// Night has zero ambient, which is what lets the ground outside the cone be checked against black.
TEST_F(RenderFixture, NightSceneIsDarkWithAVisibleSpotLightCone) {
    RenderFrame day = groundFromAbove();
    day.sky.kind = SkyKind::Gradient;
    day.ambient = glm::vec3(0.45f);
    day.directionalLights.push_back({glm::normalize(glm::vec3(0.3f, -1.0f, 0.2f)), {1, 1, 0.9f}, 0.9f});
    const Image dayImage = render(day);

    RenderFrame night = groundFromAbove();
    night.sky.colour = {0.01f, 0.01f, 0.03f};
    night.ambient = glm::vec3(0.0f);
    night.spotLights.push_back({{0, 10, 0}, {0, -1, 0}, 30, {1, 1, 0.9f}, 2.0f, 30});
    const Image nightImage = render(night);

    EXPECT_LT(nightImage.meanLuminance(), 0.5f * dayImage.meanLuminance());
    // The ground under the spot is lit, and the ground well outside its cone is black.
    const float inCone = Image::luminance(centre(nightImage));
    // Taken from the same middle row as the centre, but a tenth of the way in from the left edge,
    // far from the spot's axis.
    const float outside = Image::luminance(nightImage.at(kWidth / 10, kHeight / 2));
    EXPECT_GT(inCone, 0.3f);
    EXPECT_LT(outside, 0.02f);
}

// ---- contact shadows ------------------------------------------------------------------------

// A camera a little above the ground looking at a floating box.
RenderFrame floatingBox(float height, bool castsShadow) {
    // height is the gap between the ground and the underside of the box, hence the extra 0.5 for
    // half the box. The light falls straight down. Two frames that differ in castsShadow alone can
    // be compared pixel by pixel, as anything that changes is the shadow.
    RenderFrame frame;
    frame.camera.position = {0, 2, -6};
    frame.camera.rotation = lookAlong({0, -0.3f, 1});
    frame.ambient = glm::vec3(0.3f);
    frame.directionalLights.push_back({{0, -1, 0}, {1, 1, 1}, 0.8f});
    RenderMesh ground;
    ground.primitive = Primitive::Plane;
    ground.model = placed({0, 0, 0}, {60, 1, 60});
    ground.colour = {0.7f, 0.7f, 0.7f, 1.0f};
    frame.meshes.push_back(ground);
    RenderMesh box;
    box.model = placed({0, height + 0.5f, 3});
    box.colour = {0.2f, 0.4f, 0.9f, 1.0f};
    box.castsShadow = castsShadow;
    frame.meshes.push_back(box);
    return frame;
}

// Counts of pixels, not amounts of light: a pixel slightly past the threshold weighs as much as
// one turned black.
struct ShadowChange {
    int darker = 0;
    int brighter = 0;
};

// Both images must have the same size, since the loops run over the size of the first and index
// the second with it.
ShadowChange compare(const Image& before, const Image& after) {
    ShadowChange change;
    for (int y = 0; y < before.height; ++y)
        for (int x = 0; x < before.width; ++x) {
            const float d = Image::luminance(after.at(x, y)) - Image::luminance(before.at(x, y));
            // A change of 0.02 is about 5 steps of 255, so rounding noise lands in neither count.
            if (d < -0.02f) ++change.darker;
            if (d > 0.02f) ++change.brighter;
        }
    return change;
}

// Wants a visible patch of over 100 darker pixels, and none brighter, as a shadow may not add
// light. The frame with the shadow is rendered last because stats() is read afterwards and must
// describe that one.
TEST_F(RenderFixture, ContactShadowDarkensTheGroundUnderAFlaggedMesh) {
    const Image without = render(floatingBox(0.5f, false));
    const Image with = render(floatingBox(0.5f, true));
    const ShadowChange change = compare(without, with);
    EXPECT_GT(change.darker, 100);
    EXPECT_EQ(change.brighter, 0);
    EXPECT_EQ(renderer_->stats().shadows, 1);
}

// With a gap of 20 instead of 0.5 the flag is still set, but it must not darken a single pixel
// beyond the threshold.
TEST_F(RenderFixture, ContactShadowFadesAwayHighAboveTheGround) {
    const Image without = render(floatingBox(20.0f, false));
    const Image with = render(floatingBox(20.0f, true));
    EXPECT_EQ(compare(without, with).darker, 0);
}

// ---- blending -----------------------------------------------------------------------------

TEST_F(RenderFixture, HalfTransparentMeshShowsTheSkyThrough) {
    RenderFrame frame = boxInFront();
    frame.sky.colour = {0, 0, 1};
    frame.meshes[0].emissive = true;
    // Half red over blue gives 0.5 * (1, 0, 0) + 0.5 * (0, 0, 1) = (0.5, 0, 0.5). This counts one
    // layer of the box: if its far side were blended as well, red would reach 0.75 and blue drop
    // to 0.25.
    frame.meshes[0].colour = {1, 0, 0, 0.5f};
    EXPECT_TRUE(coloursNear(centre(render(frame)), {0.5f, 0.0f, 0.5f}, 4.0f / 255.0f));
}

TEST_F(RenderFixture, TransparentMeshesBlendFarToNearWhateverTheirOrder) {
    RenderMesh nearRed;
    nearRed.model = placed({0, 0, -1}, glm::vec3(1.0f));
    nearRed.colour = {1, 0, 0, 0.5f};
    nearRed.emissive = true;
    // Copied so that it is emissive too; lighting would otherwise change the expected numbers.
    RenderMesh farGreen = nearRed;
    farGreen.model = placed({0, 0, 2}, glm::vec3(2.0f));
    farGreen.colour = {0, 1, 0, 0.5f};
    for (bool nearFirst : {true, false}) {
        RenderFrame frame = boxInFront();
        frame.sky.colour = {0, 0, 0};
        // The opaque grey box from boxInFront() sits between the two meshes and would hide the
        // green one.
        frame.meshes.clear();
        frame.meshes.push_back(nearFirst ? nearRed : farGreen);
        frame.meshes.push_back(nearFirst ? farGreen : nearRed);
        // red over (green over black): 0.5 red, 0.25 green
        EXPECT_TRUE(coloursNear(centre(render(frame)), {0.5f, 0.25f, 0.0f}, 4.0f / 255.0f))
            << (nearFirst ? "near mesh listed first" : "far mesh listed first");
    }
}

// ---- faults in the frame ------------------------------------------------------------------

TEST_F(RenderFixture, FaultsInTheFrameAreLoggedOnceAndTheRestIsDrawn) {
    RenderFrame frame = boxInFront();
    // Twelve lights are more than the renderer takes, which should cost one log message and not
    // the frame.
    for (int i = 0; i < 12; ++i) frame.pointLights.push_back({{0, 0, -2}, {1, 1, 1}, 0.1f, 10});
    RenderMesh unknown = frame.meshes[0];
    unknown.primitive = static_cast<Primitive>(42);
    // Placed in front so that the faulty mesh comes before the good one, showing that it does not
    // end the drawing. It also moves the good box to index 1, which the next copy relies on.
    frame.meshes.insert(frame.meshes.begin(), unknown);
    RenderMesh flattened = frame.meshes[1];
    // A scale of zero squeezes the box into a point; its matrix has no inverse, so there is
    // nothing to draw.
    flattened.model = placed({0, 0, 0}, {0, 0, 0});
    frame.meshes.push_back(flattened);

    // The second render is what tests "once": a message logged per frame would be counted twice.
    render(frame);
    render(frame);
    EXPECT_EQ(log_->count("point lights"), 1u);
    EXPECT_EQ(log_->count("unknown primitive"), 1u);
    // Of the three meshes just the good box counts. The number also shows that the statistics
    // start afresh with a frame, or two renders would give 2.
    EXPECT_EQ(renderer_->stats().meshes, 1);
}

}  // namespace
}  // namespace dw::test
