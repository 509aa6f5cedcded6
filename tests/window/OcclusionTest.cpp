// What the renderer leaves out to save work, and that leaving it out changes nothing on screen:
// meshes hidden behind large boxes, and lights that cannot reach a mesh.
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "RenderFixture.h"
#include "engine/render/Occlusion.h"

namespace dw::test {
namespace {

glm::mat4 placed(glm::vec3 position, glm::vec3 scale = glm::vec3(1.0f)) {
    return glm::scale(glm::translate(glm::mat4(1.0f), position), scale);
}

const glm::vec3 kUnitHalf(0.5f);  // the box primitive's half extents

glm::vec3 centre(const Image& image) { return image.at(image.width / 2, image.height / 2); }

// ---- the grid on its own ------------------------------------------------------------------

// A camera at the origin looking along +z, 320 x 240 pixels.
OcclusionGrid emptyGrid() {
    OcclusionGrid grid;
    grid.reset(glm::perspectiveLH_NO(glm::radians(60.0f), 320.0f / 240.0f, 0.3f, 100.0f), 320,
               240);
    return grid;
}

// Walls 8 x 8 centred 10 ahead: facing the camera, turned into a diamond, and seen obliquely
// (from about z = 6.5 at its right end to 13.5 at its left).
const glm::mat4 kWall = placed({0, 0, 10}, {8, 8, 1});
const glm::mat4 kDiamond = glm::scale(
    glm::rotate(glm::translate(glm::mat4(1.0f), {0, 0, 10}), glm::radians(45.0f), {0, 0, 1}),
    {8, 8, 1});
const glm::mat4 kOblique = glm::scale(
    glm::rotate(glm::translate(glm::mat4(1.0f), {0, 0, 10}), glm::radians(60.0f), {0, 1, 0}),
    {8, 8, 0.2f});

struct HiddenCase {
    const char* name;
    glm::mat4 occluder;
    glm::mat4 box;
    bool hidden;
};

class OcclusionGridTest : public ::testing::TestWithParam<HiddenCase> {};

TEST_P(OcclusionGridTest, HidesOnlyWhatIsWhollyBehindTheOccluder) {
    OcclusionGrid grid = emptyGrid();
    ASSERT_TRUE(grid.addOccluder(GetParam().occluder, kUnitHalf));
    EXPECT_EQ(grid.hides(GetParam().box, kUnitHalf), GetParam().hidden);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, OcclusionGridTest,
    ::testing::Values(
        HiddenCase{"behind_the_wall", kWall, placed({0, 0, 20}, glm::vec3(2)), true},
        HiddenCase{"in_front_of_the_wall", kWall, placed({0, 0, 5}), false},
        // Its near corner shows past the wall's left edge.
        HiddenCase{"behind_but_peeking_past_the_edge", kWall, placed({9, 0, 20}, glm::vec3(2)),
                   false},
        HiddenCase{"reaching_through_the_wall", kWall, placed({0, 0, 15}, {1, 1, 12}), false},
        HiddenCase{"around_the_camera", kWall, placed({0, 0, 0}), false},
        HiddenCase{"behind_the_diamond", kDiamond, placed({0, 0, 20}), true},
        // Inside the diamond's bounding rectangle but outside the diamond.
        HiddenCase{"behind_the_diamond_s_corner", kDiamond, placed({8, 8, 20}), false},
        HiddenCase{"behind_the_oblique_wall", kOblique, placed({0, 0, 25}), true},
        // Farther than the wall's near end but in front of the wall where it sees it.
        HiddenCase{"before_the_oblique_wall_s_far_part", kOblique,
                   placed({-0.45f, 0, 10.05f}, glm::vec3(0.3f)), false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OcclusionGrid, IgnoresOccludersThatReachBehindTheCamera) {
    OcclusionGrid grid = emptyGrid();
    // A tunnel wall from behind the camera to far ahead: its corners do not bound its outline.
    EXPECT_FALSE(grid.addOccluder(placed({0, 0, 10}, {8, 8, 22}), kUnitHalf));
    EXPECT_FALSE(grid.hides(placed({0, 0, 40}), kUnitHalf));
    EXPECT_EQ(grid.occluderCount(), 0);
}

// ---- in a frame ---------------------------------------------------------------------------

// A camera at z = -5 looking at a wide grey wall at z = 5, with a red box somewhere.
RenderFrame wallAndRedBox(glm::vec3 redAt) {
    RenderFrame frame;
    frame.camera.position = {0, 0, -5};
    frame.sky.colour = {0, 0, 0};
    frame.ambient = glm::vec3(1.0f);
    RenderMesh wall;
    wall.model = placed({0, 0, 5}, {10, 10, 1});
    wall.colour = {0.5f, 0.5f, 0.5f, 1.0f};
    frame.meshes.push_back(wall);
    RenderMesh red;
    red.model = placed(redAt, glm::vec3(2.0f));
    red.colour = {1, 0, 0, 1};
    frame.meshes.push_back(red);
    return frame;
}

bool showsRed(const Image& image) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const glm::vec3 c = image.at(x, y);
            if (c.r > 0.8f && c.g < 0.2f) return true;
        }
    return false;
}

TEST_F(RenderFixture, MeshesBehindALargeBoxAreLeftOutAndTheRestDrawn) {
    const Image hidden = render(wallAndRedBox({0, 0, 15}));
    EXPECT_EQ(renderer_->stats().meshes, 1);
    EXPECT_FALSE(showsRed(hidden));

    // Beside the wall, in the open: drawn.
    const Image peeking = render(wallAndRedBox({12, 0, 15}));
    EXPECT_EQ(renderer_->stats().meshes, 2);
    EXPECT_TRUE(showsRed(peeking));

    // A wall one can see through hides nothing.
    RenderFrame glass = wallAndRedBox({0, 0, 15});
    glass.meshes[0].colour.a = 0.5f;
    const Image through = render(glass);
    EXPECT_EQ(renderer_->stats().meshes, 2);
    EXPECT_GT(centre(through).r, centre(through).g + 0.2f);
}

// ---- lights -------------------------------------------------------------------------------

struct TwoLightsCase {
    const char* name;
    // Adds a red light by the box at x = -4 and a blue one by the box at x = +4, each too
    // short to reach the other box.
    void (*addLights)(RenderFrame&);
};

class TwoLightsTest : public RenderFixture, public ::testing::WithParamInterface<TwoLightsCase> {};

TEST_P(TwoLightsTest, EachMeshGetsTheLightsThatReachIt) {
    RenderFrame frame;
    frame.camera.position = {0, 0, -15};
    frame.sky.colour = {0, 0, 0};
    frame.ambient = glm::vec3(0.1f);
    for (float x : {-4.0f, 4.0f}) {
        RenderMesh box;
        box.model = placed({x, 0, 0}, glm::vec3(2.0f));
        box.colour = {0.8f, 0.8f, 0.8f, 1.0f};
        frame.meshes.push_back(box);
    }
    GetParam().addLights(frame);
    const Image image = render(frame);
    // The boxes' centres on screen: x = +-4 at 15 ahead, half the view 11.55 wide there.
    const glm::vec3 left = image.at(104, image.height / 2);
    const glm::vec3 right = image.at(215, image.height / 2);
    EXPECT_GT(left.r, left.b + 0.2f) << "the left box is lit red";
    EXPECT_GT(right.b, right.r + 0.2f) << "the right box is lit blue";
}

INSTANTIATE_TEST_SUITE_P(
    Lights, TwoLightsTest,
    ::testing::Values(TwoLightsCase{"point",
                                    [](RenderFrame& f) {
                                        f.pointLights.push_back({{-4, 0, -2}, {1, 0, 0}, 2, 3});
                                        f.pointLights.push_back({{4, 0, -2}, {0, 0, 1}, 2, 3});
                                    }},
                      TwoLightsCase{"spot",
                                    [](RenderFrame& f) {
                                        f.spotLights.push_back(
                                            {{-4, 0, -2}, {0, 0, 1}, 90, {1, 0, 0}, 2, 3});
                                        f.spotLights.push_back(
                                            {{4, 0, -2}, {0, 0, 1}, 90, {0, 0, 1}, 2, 3});
                                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RenderFixture, ALongMeshIsLitByALightNearOneEnd) {
    // A 40 m strip seen from 30 m above; a short-range light over its right end, 18 m from
    // the strip's centre.
    RenderFrame frame;
    frame.camera.position = {0, 30, 0};
    frame.camera.rotation = lookAlong({0, -1, 0}, {0, 0, 1});
    frame.sky.colour = {0, 0, 0};
    frame.ambient = glm::vec3(0.1f);
    RenderMesh strip;
    strip.model = placed({0, 0, 0}, {40, 0.2f, 4});
    strip.colour = {0.8f, 0.8f, 0.8f, 1.0f};
    frame.meshes.push_back(strip);
    frame.pointLights.push_back({{18, 1, 0}, {1, 1, 1}, 2, 4});
    const Image image = render(frame);
    // x = +-18 on screen: the view is 23.1 m wide each side at 30 m.
    const float underTheLight = Image::luminance(image.at(285, image.height / 2));
    const float farEnd = Image::luminance(image.at(35, image.height / 2));
    EXPECT_TRUE(coloursNear(image.at(35, image.height / 2), glm::vec3(0.08f)));
    EXPECT_GT(underTheLight, farEnd + 0.3f);
}

}  // namespace
}  // namespace dw::test
