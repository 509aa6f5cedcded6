// Placement of screen elements authored for reference screens: the Utils formulas and the two
// scripts that rescale on their first frame.
#include <gtest/gtest.h>

#include <string>

#include "engine/device/Device.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/GuiTexture.h"
#include "game/scenery/MultiResGameObject.h"
#include "game/scenery/MultiresolutionObject.h"
#include "game/scenery/Utils.h"
#include "support/GameWorld.h"

namespace {

using game::Utils;
using testing_support::GameWorld;

constexpr float kEps = 1e-4f;

struct Screen {
    int w, h;
};

// ---- Utils ----

struct UtilsCase {
    // Expected values, by these rules: getX multiplies by width / 800 and getY by height / 480.
    // The x of getVector3 is multiplied by 0.6 * width / height, and getMultiObjectX and
    // getMultiObjPosX multiply by 2/3 * width / height, which is 1 on a 3:2 screen.
    Screen screen;
    float in;
    float getX, getY;           // of `in`
    float vectorX;              // getVector3's x for x = `in`
    float multiX, multiY;       // getMultiObjectX / Y of a scale (in, 2 * in, 7)
    float multiPosX;            // getMultiObjPosX(in)
};

TEST(Utils, ScalesReferenceValuesToTheScreen) {
    const UtilsCase cases[] = {
        // The reference screen of getX and friends: unchanged.
        {{800, 480}, 10, 10, 10, 10, 10 * 2.0f / 3 * 800 / 480, 20 * 1.5f * 800 / 480, 10 * 2.0f / 3 * 800 / 480},
        {{1920, 1080}, 10, 24, 22.5f, 10 * 0.6f * 1920 / 1080, 10 * 2.0f / 3 * 1920 / 1080,
         20 * 1.5f * 1920 / 1080, 10 * 2.0f / 3 * 1920 / 1080},
        // The reference of the "multi" ones: unchanged there.
        {{960, 640}, 3, 3.6f, 4, 3 * 0.6f * 1.5f, 3, 6 * 1.5f * 1.5f, 3},
        {{480, 800}, 100, 60, 166.666667f, 36, 100 * 2.0f / 3 * 0.6f, 200 * 1.5f * 0.6f, 40},
        {{1920, 1080}, -50, -120, -112.5f, -50 * 0.6f * 1920 / 1080, -50 * 2.0f / 3 * 1920 / 1080,
         -100 * 1.5f * 1920 / 1080, -50 * 2.0f / 3 * 1920 / 1080},
    };
    for (const UtilsCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.w) + " x " + std::to_string(c.screen.h) + ", " + std::to_string(c.in));
        GameWorld w;
        dw::Input& in = w.e.service<dw::Input>();
        in.setScreenSize(c.screen.w, c.screen.h);
        auto o = w.make("Bar");
        o->transform().setLocalScale({c.in, 2 * c.in, 7});
        // Float error grows with the values, so the margin does too: for an expected 166.67 it is
        // about 0.017, and for values up to 1 it stays at kEps.
        const float tolerance = kEps * std::max(1.0f, std::abs(c.getY));
        EXPECT_NEAR(Utils::getX(in, c.in), c.getX, tolerance);
        EXPECT_NEAR(Utils::getY(in, c.in), c.getY, tolerance);
        EXPECT_FLOAT_EQ(Utils::percX(in, c.in), Utils::getX(in, c.in));
        EXPECT_FLOAT_EQ(Utils::percY(in, c.in), Utils::getY(in, c.in));
        // Only x is adapted to the screen; y and z must come back exactly as they were given.
        const dw::Vec3 v = Utils::getVector3(in, {c.in, 5, -6});
        EXPECT_NEAR(v.x, c.vectorX, tolerance);
        EXPECT_FLOAT_EQ(v.y, 5.0f);
        EXPECT_FLOAT_EQ(v.z, -6.0f);
        EXPECT_NEAR(Utils::getMultiObjectX(in, o->transform()), c.multiX, tolerance);
        EXPECT_NEAR(Utils::getMultiObjectY(in, o->transform()), c.multiY, tolerance);
        EXPECT_NEAR(Utils::getMultiObjPosX(in, c.in), c.multiPosX, tolerance);
        EXPECT_EQ(o->transform().localScale(), dw::Vec3(c.in, 2 * c.in, 7));  // only read
    }
}

TEST(Utils, MakeMultiresObjectStretchesXScaleThenXPosition) {
    GameWorld w;
    dw::Input& in = w.e.service<dw::Input>();
    in.setScreenSize(1920, 1080);
    auto o = w.make("Bar");
    o->transform().setLocalScale({1.5f, 2, 3});
    o->transform().setLocalPosition({-3, 4, 5});
    Utils::makeMultiresObject(in, o->transform());
    // 2/3 * 1920 / 1080 is about 1.185, so the x scale goes from 1.5 to about 1.78 and the x
    // position from -3 to about -3.56. Both use the same factor, which keeps an element's place in
    // proportion to its width.
    const float k = 2.0f / 3.0f * 1920.0f / 1080.0f;
    EXPECT_NEAR(o->transform().localScale().x, 1.5f * k, kEps);
    EXPECT_NEAR(o->transform().localPosition().x, -3 * k, kEps);
    EXPECT_EQ(o->transform().localScale().y, 2.0f);
    EXPECT_EQ(o->transform().localScale().z, 3.0f);
    EXPECT_EQ(o->transform().localPosition().y, 4.0f);
    EXPECT_EQ(o->transform().localPosition().z, 5.0f);
}

TEST(Utils, AScreenWithoutHeightLeavesValuesAsAuthored) {
    GameWorld w;
    dw::Input& in = w.e.service<dw::Input>();
    // Width / height would divide by zero here, so each of these functions has to return its input
    // and makeMultiresObject must write nothing new.
    in.setScreenSize(1280, 0);
    auto o = w.make("Bar");
    o->transform().setLocalScale({1.5f, 2, 3});
    o->transform().setLocalPosition({-3, 4, 5});
    EXPECT_EQ(Utils::getVector3(in, {2, 3, 4}), dw::Vec3(2, 3, 4));
    EXPECT_FLOAT_EQ(Utils::getMultiObjectX(in, o->transform()), 1.5f);
    EXPECT_FLOAT_EQ(Utils::getMultiObjectY(in, o->transform()), 2.0f);
    EXPECT_FLOAT_EQ(Utils::getMultiObjPosX(in, 7), 7.0f);
    Utils::makeMultiresObject(in, o->transform());
    EXPECT_EQ(o->transform().localScale(), dw::Vec3(1.5f, 2, 3));
    EXPECT_EQ(o->transform().localPosition(), dw::Vec3(-3, 4, 5));
    EXPECT_TRUE(w.logged("Utils: the screen is 1280 x 0; \"Bar\" is left as authored"));
}

TEST(Utils, BackKeyCountsOnlyInTheFrameItGoesDown) {
    GameWorld w;
    dw::Input& in = w.e.service<dw::Input>();
    w.frames(1);
    EXPECT_FALSE(Utils::isBackKeyPressed(in));
    in.setKey(dw::Key::Escape, true);
    w.frames(1);
    EXPECT_TRUE(Utils::isBackKeyPressed(in));
    w.frames(1);  // still held
    EXPECT_FALSE(Utils::isBackKeyPressed(in));
    // Enter goes down in the same frame in which Escape comes up, so neither a release nor a fresh
    // press of another key may count as the back key.
    in.setKey(dw::Key::Escape, false);
    in.setKey(dw::Key::Enter, true);
    w.frames(1);
    EXPECT_FALSE(Utils::isBackKeyPressed(in));
}

TEST(Utils, InternetIsConnectedThroughEitherNetwork) {
    using R = dw::Device::Reachability;
    const std::pair<R, bool> cases[] = {
        {R::ViaLocalAreaNetwork, true}, {R::ViaCarrierData, true}, {R::NotReachable, false}};
    GameWorld w;
    // The reachability is set by hand, so the result does not depend on the network of the machine
    // that runs the test.
    dw::Device device(w.e.log);
    for (const auto& [reach, connected] : cases) {
        device.reachability = reach;
        EXPECT_EQ(Utils::isInternetConnected(device), connected) << static_cast<int>(reach);
    }
}

// ---- MultiresolutionObject ----

struct InsetCase {
    Screen screen;
    // Insets are x, y, width, height. The first and third are multiplied by screen width / 800,
    // the others by screen height / 480. On 1920 x 1080 these are 2.4 and 2.25, so {10, 10, 100,
    // 50} becomes {24, 22.5, 240, 112.5}.
    dw::Vec4 authored, placed;
};

TEST(MultiresolutionObject, RescalesThePixelInsetOnTheFirstFrame) {
    const InsetCase cases[] = {
        {{800, 480}, {10, 10, 100, 50}, {10, 10, 100, 50}},
        {{1920, 1080}, {10, 10, 100, 50}, {24, 22.5f, 240, 112.5f}},
        {{480, 800}, {-60, 30, 120, 120}, {-36, 50, 72, 200}},
        {{1024, 768}, {0, 0, 800, 480}, {0, 0, 1024, 768}},
    };
    for (const InsetCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.w) + " x " + std::to_string(c.screen.h));
        GameWorld w;
        w.e.service<dw::Input>().setScreenSize(c.screen.w, c.screen.h);
        auto o = w.make("Boost gauge");
        auto& t = o->add<dw::GuiTexture>();
        t.pixelInset = c.authored;
        auto& script = w.add<game::MultiresolutionObject>(o);
        EXPECT_EQ(t.pixelInset, c.authored);  // nothing before the first frame
        w.frames(1);
        // The test does not set this field; the script has to find the GuiTexture on its own
        // object.
        EXPECT_EQ(script.texture.get(), &t);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(t.pixelInset[i], c.placed[i], 1e-3f) << i;
        // Once only: a later change of screen does not re-place it.
        w.e.service<dw::Input>().setScreenSize(c.screen.h, c.screen.w);
        // Width and height are now swapped. Placed again from the authored values, the 1920 x 1080
        // case would have its x at 10 * 1080 / 800 = 13.5 instead of 24, so a second pass could
        // not go unnoticed.
        w.frames(5);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(t.pixelInset[i], c.placed[i], 1e-3f) << i;
    }
}

TEST(MultiresolutionObject, WithoutAGuiTextureSaysSoAndGoesOn) {
    GameWorld w;
    auto o = w.make("Label");
    w.add<game::MultiresolutionObject>(o);
    // Three frames but one message: a script that looked for the texture again on each frame would
    // fill the log.
    w.frames(3);
    EXPECT_EQ(w.loggedCount("MultiresolutionObject: \"Label\" has no GuiTexture; nothing rescaled"), 1u);
}

// ---- MultiResGameObject ----

struct StretchCase {
    const char* what;
    Screen screen;
    bool position, scale;
    // The factor is (width / height) / (800 / 480). For 1920 x 1080 that is 1.7778 * 0.6 = 16/15,
    // which moves x from 3 to 3.2; for 480 x 800 it is 0.6 * 0.6 = 0.36, which moves it to 1.08.
    float scaleX, posX;  // from an authored x scale of 1 and x position of 3
};

TEST(MultiResGameObject, StretchesXByTheScreensAspect) {
    const StretchCase cases[] = {
        {"the reference screen keeps what was authored", {800, 480}, true, true, 1, 3},
        {"16:9 widens by 16/15", {1920, 1080}, true, true, 16.0f / 15.0f, 3.2f},
        {"portrait narrows to 0.36", {480, 800}, true, true, 0.36f, 1.08f},
        {"scale only", {1920, 1080}, false, true, 16.0f / 15.0f, 3},
        {"position only", {1920, 1080}, true, false, 1, 3.2f},
        {"both flags cleared change nothing", {1920, 1080}, false, false, 1, 3},
        {"a screen without height changes nothing", {1920, 0}, true, true, 1, 3},
    };
    for (const StretchCase& c : cases) {
        SCOPED_TRACE(c.what);
        GameWorld w;
        w.e.service<dw::Input>().setScreenSize(c.screen.w, c.screen.h);
        auto o = w.make("Bar");
        o->transform().setLocalScale({1, 2, 0.5f});
        o->transform().setLocalPosition({3, -4, 9});
        auto& s = w.add<game::MultiResGameObject>(o);
        // The flags may still be set after the script was added, because it reads them on its
        // first frame. They work independently, as the two rows with one flag show.
        s.MultiresPosition = c.position;
        s.MultiresScale = c.scale;
        w.frames(1);
        // Used after the first frame and again after five more. Applied a second time, the 16:9
        // factor would take the x position from 3.2 to about 3.41, far outside the margin.
        const auto expectPlaced = [&] {
            EXPECT_NEAR(o->transform().localScale().x, c.scaleX, kEps);
            EXPECT_NEAR(o->transform().localPosition().x, c.posX, kEps);
            EXPECT_EQ(o->transform().localScale().y, 2.0f);
            EXPECT_EQ(o->transform().localScale().z, 0.5f);
            EXPECT_EQ(o->transform().localPosition().y, -4.0f);
            EXPECT_EQ(o->transform().localPosition().z, 9.0f);
        };
        expectPlaced();
        w.frames(5);  // once only
        expectPlaced();
    }
}

TEST(MultiResGameObject, WorksOnLocalValuesUnderAParentAndFromASceneFile) {
    GameWorld w;
    w.e.service<dw::Input>().setScreenSize(1920, 1080);
    // The parent is moved and scaled so that local and world values differ: the left bar is at -3
    // locally but at 10 + 2 * -3 = 4 in the world. Only stretching the local value gives -3.2.
    const char* scene = R"(objects:
  - name: HUD
    position: [10, 0, 0]
    scale: 2
    children:
      - name: Left bar
        position: [-3, 1, 0]
        components:
          - {type: MultiResGameObject, MultiresScale: false}
      - name: Right bar
        position: [3, 1, 0]
        components:
          - {type: MultiResGameObject, MultiresPosition: false}
)";
    ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText(scene, "level 3"));
    w.frames(1);
    const dw::Transform& left = w.e.find("Left bar")->transform();
    const dw::Transform& right = w.e.find("Right bar")->transform();
    EXPECT_NEAR(left.localPosition().x, -3.2f, kEps);
    EXPECT_FLOAT_EQ(left.localScale().x, 1.0f);
    EXPECT_FLOAT_EQ(right.localPosition().x, 3.0f);
    // The scene names just the flag it clears for each bar, so this stretch, like the left bar's
    // shift, also shows that a flag left out counts as true.
    EXPECT_NEAR(right.localScale().x, 16.0f / 15.0f, kEps);
    // The parent has no script of its own, and stretching a child must not reach up to it.
    EXPECT_FLOAT_EQ(w.e.find("HUD")->transform().localScale().x, 2.0f);
}

}  // namespace
