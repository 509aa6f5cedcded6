// The dog's stick controllers: the axis-driven one (with the iPhone finger handling and the
// left-quarter rule), the touch-driven one, and the script that switches both on.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/ui/GuiTexture.h"
#include "game/dog/AudioScript.h"
#include "game/dog/JoyStickFix.h"
#include "game/dog/PlayerJoyStick.h"
#include "game/dog/PlayerJoyStickMouse.h"
#include "game/state/Names.h"
#include "game/state/StaticVariables.h"
#include "support/GameWorld.h"

namespace {

using game::PlayerJoyStick;
using game::PlayerJoyStickMouse;
using game::StaticVariables;
using testing_support::GameWorld;
using Platform = dw::Device::Platform;
namespace Objects = game::Objects;

constexpr float kEps = 1e-4f;

// The dog, the stick object "JoyStick" (a GUI texture knob 120 px square around its
// position) and one controller of type C on it.
template <class C>
struct StickWorld {
    explicit StickWorld(Platform platform = Platform::Android, dw::Vec3 rest = {0, 0, 0}, int width = 1080,
                        int height = 720, bool withDog = true)
        : w(platform) {
        in().setScreenSize(width, height);
        if (withDog) {
            dog = w.make(Objects::GermanShepherd);
            dog->setTag(game::Tags::Player);
            dog->add<dw::CharacterController>();
            auto c = w.e.registry.make("AnimationPlayer", w.e);
            anim = static_cast<dw::AnimationPlayer*>(c.get());
            anim->rig = "GermanShepherd";
            dog->attach(c);
        }
        stick = w.make(Objects::JoyStick);
        stick->transform().setPosition(rest);
        stick->add<dw::GuiTexture>().pixelInset = dw::Vec4(-60, -60, 120, 120);
        controller = &w.add<C>(stick);
    }

    dw::Input& in() { return w.e.service<dw::Input>(); }
    // The on-screen stick held and tilted by (h, v).
    void axes(float h, float v) { in().setStickAxes(true, {h, v}); }
    dw::Vec3 knob() { return stick->transform().position(); }
    dw::Vec3 dogAt() { return dog->transform().position(); }
    float dogYaw() {
        const dw::Vec3 f = dog->transform().forward();
        return glm::degrees(std::atan2(f.x, f.z));
    }
    std::string clip() { return anim->current(); }
    // Index of the first log line containing text, or -1.
    int lineOf(const std::string& text) {
        const auto& lines = w.e.log.lines();
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    GameWorld w;
    dw::ObjectRef dog, stick;
    dw::AnimationPlayer* anim = nullptr;
    C* controller = nullptr;
};

using MouseWorld = StickWorld<PlayerJoyStickMouse>;
using TouchWorld = StickWorld<PlayerJoyStick>;

// ---------------------------------------------------------------- PlayerJoyStickMouse

TEST(PlayerJoyStickMouse, FirstFrameFindsTheDogTheKnobAndTheClips) {
    MouseWorld s(Platform::Android, {0.2f, 0.3f, 0});
    s.w.frames(1);
    auto& c = *s.controller;
    EXPECT_EQ(c.player.get(), &s.dog->transform());
    EXPECT_EQ(c.joyTrans.get(), &s.stick->transform());
    EXPECT_EQ(c.controller.get(), s.dog->find<dw::CharacterController>());
    EXPECT_EQ(c.joystickOrigionalpos, dw::Vec3(0.2f, 0.3f, 0));
    EXPECT_EQ(c.AnimationClipsIdle, (std::vector<std::string>{"idle", "idle", "idle"}));
    EXPECT_EQ(c.AnimationClipsWalk, (std::vector<std::string>{"walk", "run", "walk2"}));
}

TEST(PlayerJoyStickMouse, HorizontalExactlyZeroLeavesTheDogAlone) {
    MouseWorld s;
    s.axes(0.0f, 1.0f);
    s.w.frames(30);
    EXPECT_EQ(s.dogAt(), dw::Vec3(0, 0, 0));
    EXPECT_EQ(s.dogYaw(), 0.0f);
    EXPECT_EQ(s.knob(), dw::Vec3(0, 0, 0));
    EXPECT_EQ(s.controller->speed, 1.0f);
}

// The vertical axis picks backing up and the gait; the thresholds are compared in double
// precision, so a float input just below or above a threshold counts by its exact value
// (-0.98f is a little below -0.98, -0.9f a little above -0.9, 0.9f a little below 0.9).
TEST(PlayerJoyStickMouse, VerticalAxisPicksTheGaitAndBackingUp) {
    struct Case {
        float v;
        bool backward;
        float speed;
        const char* clip;
        float unitsPerSecond;  // along the dog's forward direction
    };
    const Case cases[] = {
        {-0.99f, true, 2, "walk2", -10.0f}, {-0.98f, true, 2, "walk2", -10.0f},
        {-0.95f, false, 2, "walk2", 1.0f},  {-0.9f, false, 2, "run", 1.0f},
        {0.5f, false, 2, "run", 1.0f},      {0.9f, false, 2, "run", 1.0f},
        {0.95f, false, 3, "run", 1.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        MouseWorld s;
        s.axes(1e-6f, c.v);  // not exactly 0: the stick drives; the turn is negligible
        s.w.seconds(1.0);
        EXPECT_EQ(s.controller->isMovingBackWard, c.backward);
        EXPECT_EQ(s.controller->speed, c.speed);
        EXPECT_EQ(s.clip(), c.clip);
        EXPECT_NEAR(s.dogAt().z, c.unitsPerSecond, 1e-3);
        EXPECT_NEAR(s.dogAt().x, 0.0f, 1e-3);
    }
}

// Every frame, whatever the horizontal axis, the vertical one sets or clears backing up.
TEST(PlayerJoyStickMouse, BackwardFlagFollowsTheVerticalAxisInDoublePrecision) {
    const float justAbove = std::nextafter(-0.98f, 0.0f);  // -0.97999996f, above -0.98
    struct Case {
        float v;
        bool before;
        bool after;
    };
    for (const Case& c : {Case{-0.98f, false, true}, Case{justAbove, true, false}, Case{-1.0f, false, true},
                          Case{0.0f, true, false}}) {
        SCOPED_TRACE(c.v);
        MouseWorld s;
        s.w.frames(1);
        s.controller->isMovingBackWard = c.before;
        s.axes(0.0f, c.v);
        s.w.frames(1);
        EXPECT_EQ(s.controller->isMovingBackWard, c.after);
        EXPECT_EQ(s.dogAt(), dw::Vec3(0, 0, 0));
    }
}

TEST(PlayerJoyStickMouse, KnobStaysWithinMaxJoyDeltaOfRest) {
    const dw::Vec3 rest(0.5f, 0.5f, 0.25f);
    struct Case {
        dw::Vec3 raw;
        float maxJoyDelta;
        dw::Vec3 offset;
    };
    const Case cases[] = {
        {{0.12f, 0.16f, 0}, 0.05f, {0.03f, 0.04f, 0}},    // length 0.2: shortened, direction kept
        {{0.015f, 0.02f, 0}, 0.05f, {0.015f, 0.02f, 0}},  // inside: as it is
        {{0.12f, 0.16f, 0}, 0.1f, {0.06f, 0.08f, 0}},     // a wider stick
        {{-0.2f, 0, 0}, 0.05f, {-0.05f, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw.x);
        MouseWorld s(Platform::Android, rest);
        s.controller->maxJoyDelta = c.maxJoyDelta;
        s.axes(c.raw.x / c.maxJoyDelta, c.raw.y / c.maxJoyDelta);  // full tilt is maxJoyDelta
        s.w.frames(1);
        const dw::Vec3 knob = s.knob();
        EXPECT_NEAR(knob.x, rest.x + c.offset.x, kEps);
        EXPECT_NEAR(knob.y, rest.y + c.offset.y, kEps);
        EXPECT_EQ(knob.z, rest.z);
        EXPECT_NEAR(s.controller->distanceSpeed, glm::length(c.offset), kEps);
        EXPECT_NEAR(s.controller->joyDelta.x, -c.offset.y, kEps);
        EXPECT_EQ(s.controller->joyDelta.y, 0.0f);
        EXPECT_NEAR(s.controller->joyDelta.z, c.offset.x, kEps);
    }
}

// The turn is per call, not per second: at time scale 0 the dog still turns but does not move.
TEST(PlayerJoyStickMouse, TurnsRightWhilePausedWithoutMoving) {
    struct Case {
        float v;
        float right;            // the knob's offset to the right: (1, v) shortened to 0.05
        float degreesPerFrame;  // right x 2 x speed x 10
    };
    const float up = 0.05f / std::sqrt(1.0f + 0.95f * 0.95f);
    for (const Case& c : {Case{0.0f, 0.05f, 2.0f}, Case{0.95f, up, up * 60}}) {
        SCOPED_TRACE(c.v);
        MouseWorld s(Platform::Android, {0.15f, 0.25f, 0});
        s.w.frames(1);
        s.w.e.time.timeScale = 0;
        s.axes(1.0f, c.v);
        s.w.frames(3);
        EXPECT_NEAR(s.controller->joyDelta.z, c.right, kEps);
        EXPECT_NEAR(s.dogYaw(), 3 * c.degreesPerFrame, 1e-3);
        EXPECT_GT(s.dog->transform().forward().x, 0.0f);  // towards its right
        EXPECT_EQ(s.dogAt(), dw::Vec3(0, 0, 0));
    }
}

// The axes are an offset from the stick's centre: a finger resting still on the stick (no
// tilt) leaves the dog where it is, wherever the knob rests on the screen; and the keys and
// a gamepad are the touch controller's, not this one's.
TEST(PlayerJoyStickMouse, NoTiltAndNoKeysLeaveTheDogAlone) {
    struct Case {
        const char* name;
        Platform platform;
        bool finger;
        bool upKey;
        bool pad;
    };
    const Case cases[] = {
        {"iPhone, a still finger on the stick", Platform::IPhone, true, false, false},
        {"Android, the Up key", Platform::Android, false, true, false},
        {"Android, a gamepad pushed right", Platform::Android, false, false, true},
        {"iPhone, a finger on the stick and the Up key", Platform::IPhone, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseWorld s(c.platform, {0.15f, 0.25f, 0});
        s.w.frames(1);
        if (c.finger) {  // on the knob, at 0.15 and 0.25 of 1080 x 720
            s.in().setPointer({162, 180});
            s.in().touchDown(1, {162, 180});
        }
        if (c.upKey) s.in().setKey(dw::Key::Up, true);
        if (c.pad) s.in().setAxis("Horizontal", 1.0f);
        s.w.frames(60);
        EXPECT_EQ(s.controller->isJoyStickTouched, c.finger);
        EXPECT_EQ(s.dogAt(), dw::Vec3(0, 0, 0));
        EXPECT_EQ(s.dogYaw(), 0.0f);
        EXPECT_EQ(s.knob(), dw::Vec3(0.15f, 0.25f, 0));
    }
}

TEST(PlayerJoyStickMouse, RunIdleAnimCyclesTheIndex) {
    struct Case {
        int start;
        std::vector<int> after;
    };
    for (const Case& c : {Case{1, {2, 1, 2}}, Case{2, {1, 2, 1}}, Case{0, {1, 2, 1}}}) {
        SCOPED_TRACE(c.start);
        MouseWorld s;
        s.w.frames(1);
        s.controller->animIndex = c.start;
        for (int expected : c.after) {
            s.controller->runIdleAnim();
            EXPECT_EQ(s.controller->animIndex, expected);
            EXPECT_EQ(s.clip(), "idle");
        }
    }
}

TEST(PlayerJoyStickMouse, ClipIndexesOutsideTheListsAreLoggedAndPlayNothing) {
    MouseWorld s;
    s.w.frames(1);
    s.controller->animIndex = 7;
    s.controller->runIdleAnim();
    EXPECT_TRUE(s.w.logged("PlayerJoyStickMouse: AnimationClipsIdle has no entry 7 (3 clips); nothing played"));
    EXPECT_EQ(s.controller->animIndex, 1);
    s.controller->runWalkAnim(-1);
    EXPECT_TRUE(s.w.logged("PlayerJoyStickMouse: AnimationClipsWalk has no entry -1 (3 clips); nothing played"));
    EXPECT_EQ(s.clip(), "");
}

TEST(PlayerJoyStickMouse, OffIPhoneTouchesNeverHoldTheStick) {
    MouseWorld s(Platform::Android);
    s.in().setPointer({10, 10});
    s.in().touchDown(3, {10, 10});
    s.axes(0.0f, 1.0f);
    s.w.frames(2);
    EXPECT_FALSE(s.controller->isJoyStickTouched);
    EXPECT_EQ(s.knob(), dw::Vec3(0, 0, 0));
    EXPECT_EQ(s.dogAt(), dw::Vec3(0, 0, 0));
}

// On iPhone the finger that lands on the knob holds it; only that finger's end lets go.
TEST(PlayerJoyStickMouse, OnIPhoneOnlyTheHoldingFingerLetsGo) {
    struct Case {
        const char* name;
        int holdingFinger;  // -1: none lands on the stick
        int endingFinger;
        bool cancelled;
        bool letsGo;
    };
    const Case cases[] = {
        {"another finger ends", 3, 5, false, false},
        {"the holding finger ends", 3, 3, false, true},
        {"the holding finger is cancelled", 3, 3, true, false},
        // The recorded finger starts as 0: a finger 0 ending anywhere counts as the holder.
        {"finger 0 ends before any hold", -1, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseWorld s(Platform::IPhone);
        s.axes(0.0f, 1.0f);
        s.in().setPointer({10, 10});  // in the left quarter
        if (c.holdingFinger >= 0) s.in().touchDown(c.holdingFinger, {10, 10});
        if (c.endingFinger != c.holdingFinger) s.in().touchDown(c.endingFinger, {900, 500});
        s.w.frames(2);
        StaticVariables::isTouchPressed = true;
        if (c.holdingFinger >= 0) {
            EXPECT_TRUE(s.controller->isJoyStickTouched);
            EXPECT_EQ(s.controller->fingerId, c.holdingFinger);
            EXPECT_EQ(s.controller->TouchPosition, dw::Vec3(10, 10, 0));
            EXPECT_NEAR(s.knob().y, 0.05f, kEps);  // pushed up by the axes
        }
        const int animIndex = s.controller->animIndex;

        const dw::Vec2 at = c.endingFinger == c.holdingFinger ? dw::Vec2(10, 10) : dw::Vec2(900, 500);
        s.in().touchUp(c.endingFinger, at, c.cancelled);
        s.w.frames(1);

        const int notTouched = s.lineOf("Iphone: joystick not touched..");
        const int finger = s.lineOf("Finger ID: " + std::to_string(c.endingFinger));
        const int counter = s.lineOf("iphone no joystick touch counter1");
        if (c.letsGo) {
            ASSERT_GE(notTouched, 0);
            EXPECT_EQ(finger, notTouched + 1);
            EXPECT_EQ(counter, notTouched + 2);
            EXPECT_FALSE(s.controller->isJoyStickTouched);
            EXPECT_FALSE(StaticVariables::isTouchPressed);
            EXPECT_EQ(s.knob(), dw::Vec3(0, 0, 0));
            EXPECT_EQ(s.clip(), "idle");
            EXPECT_NE(s.controller->animIndex, animIndex);
        } else {
            EXPECT_EQ(notTouched, -1);
            EXPECT_EQ(counter, -1);
            EXPECT_TRUE(StaticVariables::isTouchPressed);
            EXPECT_TRUE(s.controller->isJoyStickTouched);
            EXPECT_NEAR(s.knob().y, 0.05f, kEps);
        }
    }
}

// The held stick drives only while the pointer is left of a quarter of the screen width,
// the width divided as an integer (1081 / 4 is 270, not 270.25).
TEST(PlayerJoyStickMouse, OnIPhoneTheStickDrivesOnlyInTheLeftQuarter) {
    struct Case {
        int width;
        float pointerX;
        bool drives;
    };
    for (const Case& c : {Case{1080, 269.9f, true}, Case{1080, 270.0f, false}, Case{1081, 270.2f, false},
                          Case{1081, 269.5f, true}}) {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.pointerX));
        MouseWorld s(Platform::IPhone, {0, 0, 0}, c.width);
        s.w.frames(1);
        s.axes(0.0f, 1.0f);
        s.in().touchDown(1, {10, 10});
        s.in().setPointer({c.pointerX, 300});
        s.w.frames(1);
        EXPECT_EQ(s.controller->isJoyStickTouched, c.drives);
        if (c.drives) {
            EXPECT_NEAR(s.knob().y, 0.05f, kEps);
            EXPECT_EQ(s.clip(), "run");
            EXPECT_GT(s.dogAt().z, 0.0f);
        } else {
            EXPECT_EQ(s.knob(), dw::Vec3(0, 0, 0));
            EXPECT_EQ(s.clip(), "idle");
            EXPECT_EQ(s.dogAt(), dw::Vec3(0, 0, 0));
        }
    }
}

// A held stick with the horizontal axis off 0 takes the stick and movement steps twice a frame.
TEST(PlayerJoyStickMouse, OnIPhoneAHeldStickWithHorizontalInputDrivesTwice) {
    struct Case {
        Platform platform;
        float unitsPerSecond;
    };
    for (const Case& c : {Case{Platform::Android, 1.0f}, Case{Platform::IPhone, 2.0f}}) {
        MouseWorld s(c.platform);
        s.axes(1e-4f, 0.5f);
        s.in().setPointer({10, 10});
        s.in().touchDown(1, {10, 10});
        s.w.frames(1);
        const float z0 = s.dogAt().z;
        s.w.seconds(1.0);
        EXPECT_NEAR(s.dogAt().z - z0, c.unitsPerSecond, 1e-3);
    }
}

TEST(PlayerJoyStickMouse, WithoutTheDogTheKnobStillMovesAndOneLineIsLogged) {
    MouseWorld s(Platform::Android, {0, 0, 0}, 1080, 720, /*withDog=*/false);
    s.axes(1.0f, 0.0f);
    s.w.frames(10);
    EXPECT_EQ(s.w.loggedCount("PlayerJoyStickMouse: no \"GermanShepherd\" in the scene; the stick drives no dog"), 1u);
    EXPECT_NEAR(s.knob().x, 0.05f, kEps);
}

TEST(PlayerJoyStickMouse, KeepsTheSoundBoardOfHudCamera) {
    {
        MouseWorld s;
        auto hud = s.w.make(Objects::HudCamera);
        auto& board = s.w.add<game::AudioScript>(hud);
        s.w.frames(1);
        EXPECT_EQ(s.controller->mAudioScript.get(), &board);
    }
    {
        MouseWorld s;
        s.w.frames(1);
        EXPECT_FALSE(s.controller->mAudioScript);
        EXPECT_TRUE(s.w.logged("PlayerJoyStickMouse: no \"HudCamera\"; no sound board"));
    }
}

// ---------------------------------------------------------------- PlayerJoyStick

// A 1000 x 500 screen, so touch pixels read as simple fractions.
struct TouchStick : TouchWorld {
    explicit TouchStick(dw::Vec3 rest = {0.1f, 0.4f, 0}) : TouchWorld(Platform::Android, rest, 1000, 500) {}
    dw::Vec2 pixels(dw::Vec3 fraction) { return {fraction.x * 1000.0f, fraction.y * 500.0f}; }
};

TEST(PlayerJoyStick, FirstFrameSpeedsUpTheGaitClips) {
    TouchStick s;
    auto camera = s.w.make(Objects::MainCamera);
    s.w.frames(1);
    for (const char* clip : {"run", "Run 2", "walk", "walk2"}) EXPECT_EQ(s.anim->speed(clip), 1.5f) << clip;
    EXPECT_EQ(s.anim->speed("idle"), 1.0f);
    EXPECT_EQ(s.controller->MainCamera.get(), camera.get());
    EXPECT_EQ(s.controller->AnimationClipsWalk, (std::vector<std::string>{"walk", "run", "walk"}));
    // Untouched on its first frame: the idle step played idle[2] and wrapped the index.
    EXPECT_EQ(s.clip(), "idle");
    EXPECT_EQ(s.controller->animIndex, 1);
}

TEST(PlayerJoyStick, ATouchOnTheKnobHoldsItAndLiftingLetsGo) {
    TouchStick s;
    s.w.frames(1);
    s.in().touchDown(4, s.pixels({0.1f, 0.4f, 0}));
    s.w.frames(1);
    EXPECT_TRUE(s.controller->isJoyStickTouched);
    EXPECT_TRUE(StaticVariables::isTouchPressed);
    EXPECT_EQ(s.controller->touchToWatch, 0);

    // Pushed up by 0.05 of the screen: forward at playerSpeed x speed units per second.
    s.in().touchMove(4, s.pixels({0.1f, 0.45f, 0}));
    s.w.frames(1);
    const dw::Vec3 start = s.dogAt();
    s.w.seconds(1.0);
    EXPECT_NEAR(s.knob().y, 0.45f, kEps);
    EXPECT_EQ(s.controller->speed, 2.0f);
    EXPECT_EQ(s.clip(), "walk");
    EXPECT_NEAR(s.dogAt().z - start.z, 0.5f, 1e-3);  // 0.05 x 0.5 x 2 x 10 per second
    EXPECT_NEAR(s.dogAt().x - start.x, 0.0f, 1e-4);

    s.in().touchUp(4, s.pixels({0.1f, 0.45f, 0}));
    s.w.frames(2);
    EXPECT_FALSE(s.controller->isJoyStickTouched);
    EXPECT_FALSE(StaticVariables::isTouchPressed);
    EXPECT_EQ(s.controller->touchToWatch, -1);
    EXPECT_EQ(s.knob(), dw::Vec3(0.1f, 0.4f, 0));
    EXPECT_EQ(s.clip(), "idle");
}

TEST(PlayerJoyStick, KnobDistanceAndHeightPickTheGait) {
    struct Case {
        const char* name;
        dw::Vec3 rest;
        dw::Vec3 offset;  // of the touch from rest, in screen fractions
        float maxJoyDelta;
        float distance;
        bool backward;
        float speed;
        const char* clip;
    };
    const Case cases[] = {
        {"short push", {0.1f, 0.4f, 0}, {0.03f, 0, 0}, 0.05f, 0.03f, false, 3, "walk"},
        {"full push", {0.1f, 0.4f, 0}, {0, 0.2f, 0}, 0.05f, 0.05f, false, 2, "walk"},
        {"wide stick", {0.1f, 0.4f, 0}, {0, 0.2f, 0}, 0.1f, 0.1f, false, 3, "run"},
        {"knob low on the screen", {0.1f, 0.1f, 0}, {0, 0.2f, 0}, 0.05f, 0.05f, true, 3, "walk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchStick s(c.rest);
        s.controller->maxJoyDelta = c.maxJoyDelta;
        s.w.frames(1);
        s.in().touchDown(1, s.pixels(c.rest));
        s.w.frames(1);
        s.in().touchMove(1, s.pixels(c.rest + c.offset));
        s.w.frames(1);
        EXPECT_NEAR(s.controller->distanceSpeed, c.distance, kEps);
        EXPECT_EQ(s.controller->isMovingBackWard, c.backward);
        EXPECT_EQ(s.controller->speed, c.speed);
        EXPECT_EQ(s.clip(), c.clip);
    }
}

TEST(PlayerJoyStick, PushingRightTurnsTheDogAndMovesItToItsRight) {
    TouchStick s;
    s.w.frames(1);
    s.in().touchDown(1, s.pixels({0.1f, 0.4f, 0}));
    s.w.frames(1);
    s.w.e.time.timeScale = 0;  // the turn alone
    s.in().touchMove(1, s.pixels({0.125f, 0.4f, 0}));
    s.w.frames(1);
    EXPECT_NEAR(s.controller->joyDelta.z, 0.025f, kEps);
    EXPECT_NEAR(s.dogYaw(), 0.025f * 3 * 15, 1e-3);  // speed 3 for a short push
    EXPECT_EQ(s.dogAt(), dw::Vec3(0, 0, 0));

    s.w.e.time.timeScale = 1;
    const dw::Vec3 right = s.dog->transform().right();
    const dw::Vec3 start = s.dogAt();
    s.w.frames(1);
    const dw::Vec3 moved = s.dogAt() - start;
    EXPECT_GT(glm::dot(moved, right), 0.0f);
}

TEST(PlayerJoyStick, WhilePausedByTheGameOnlyTheIdleStepRuns) {
    TouchStick s;
    s.w.frames(1);
    StaticVariables::game_Pause = true;
    s.in().touchDown(1, s.pixels({0.1f, 0.4f, 0}));
    const int before = s.controller->animIndex;
    s.w.frames(1);
    EXPECT_FALSE(s.controller->isJoyStickTouched);
    EXPECT_FALSE(StaticVariables::isTouchPressed);
    EXPECT_NE(s.controller->animIndex, before);
    EXPECT_EQ(s.clip(), "idle");
}

// A finger already on the boost button (touch 0, on the right) does not stop the stick: the
// left-quarter test reads the touch that holds the stick. That touch leaving the quarter
// lets go.
TEST(PlayerJoyStick, AFingerOnBoostFirstLeavesTheStickToItsOwnTouch) {
    TouchStick s;
    s.w.frames(1);
    s.in().touchDown(7, {900, 250});
    s.w.frames(1);
    s.in().touchDown(8, s.pixels({0.1f, 0.4f, 0}));
    s.w.frames(1);
    s.in().touchMove(8, s.pixels({0.1f, 0.5f, 0}));
    s.w.seconds(1.0);
    EXPECT_TRUE(s.controller->isJoyStickTouched);
    EXPECT_EQ(s.controller->touchToWatch, 1);
    EXPECT_NEAR(s.knob().y, 0.45f, kEps);
    EXPECT_GT(s.dogAt().z, 0.4f);

    s.in().touchMove(8, {300, 250});  // past a quarter of 1000
    s.w.frames(1);
    EXPECT_FALSE(s.controller->isJoyStickTouched);
    EXPECT_TRUE(StaticVariables::isTouchPressed);  // not reset by this way of letting go
    EXPECT_EQ(s.knob(), dw::Vec3(0.1f, 0.4f, 0));
    EXPECT_EQ(s.clip(), "idle");
}

// The holding finger is followed by its id: an earlier touch lifted moves it down the list,
// and only its own lifting lets the stick go.
TEST(PlayerJoyStick, TheHoldingFingerIsFollowedWhenAnEarlierTouchIsLifted) {
    TouchStick s;
    s.w.frames(1);
    s.in().touchDown(1, {20, 20});
    s.w.frames(1);
    s.in().touchDown(2, s.pixels({0.1f, 0.4f, 0}));
    s.w.frames(1);
    ASSERT_EQ(s.controller->touchToWatch, 1);
    s.in().touchUp(1, {20, 20});
    s.w.frames(2);
    s.in().touchMove(2, s.pixels({0.1f, 0.45f, 0}));
    s.w.frames(1);
    EXPECT_TRUE(s.controller->isJoyStickTouched);
    EXPECT_EQ(s.controller->touchToWatch, 0);
    EXPECT_NEAR(s.knob().y, 0.45f, kEps);

    s.in().touchDown(3, {900, 250});  // a finger on the boost stays down
    s.in().touchUp(2, s.pixels({0.1f, 0.45f, 0}));
    s.w.frames(2);
    EXPECT_FALSE(s.controller->isJoyStickTouched);
    EXPECT_FALSE(StaticVariables::isTouchPressed);
    EXPECT_EQ(s.knob(), dw::Vec3(0.1f, 0.4f, 0));
    EXPECT_EQ(s.clip(), "idle");
}

// Keys and a gamepad are a thumb on the pad at the knob's rest plus the pressed direction at
// full reach: the same knob, gait, turn and move as a finger there.
TEST(PlayerJoyStick, KeysAndAGamepadDriveLikeAThumbOnThePad) {
    struct Case {
        const char* name;
        std::vector<dw::Key> keys;
        dw::Vec2 pad;           // gamepad axes, (0, 0) for none
        dw::Vec3 knobOffset;    // from rest
        float yawPerFrame;      // degrees, + to the right
        const char* clip;
    };
    const float d = 0.08f;  // maxJoyDelta of the level HUD
    const Case cases[] = {
        {"Up", {dw::Key::Up}, {0, 0}, {0, d, 0}, 0.0f, "run"},
        {"W", {dw::Key::W}, {0, 0}, {0, d, 0}, 0.0f, "run"},
        {"Right", {dw::Key::Right}, {0, 0}, {d, 0, 0}, d * 3 * 15, "run"},
        {"Left", {dw::Key::A}, {0, 0}, {-d, 0, 0}, -d * 3 * 15, "run"},
        {"gamepad up", {}, {0, 1}, {0, d, 0}, 0.0f, "run"},
        {"gamepad part right", {}, {0.6f, 0}, {d * 0.6f, 0, 0}, d * 0.6f * 2 * 15, "walk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TouchStick s({0.15f, 0.25f, 0});
        s.controller->maxJoyDelta = d;
        s.controller->playerSpeed = 4.5f;
        s.w.frames(1);
        for (dw::Key k : c.keys) s.in().setKey(k, true);
        if (c.pad != dw::Vec2(0, 0)) {
            s.in().setAxis("Horizontal", c.pad.x);
            s.in().setAxis("Vertical", c.pad.y);
        }
        s.w.frames(1);
        EXPECT_TRUE(s.controller->isJoyStickTouched);
        EXPECT_TRUE(StaticVariables::isTouchPressed);
        EXPECT_NEAR(s.knob().x, 0.15f + c.knobOffset.x, kEps);
        EXPECT_NEAR(s.knob().y, 0.25f + c.knobOffset.y, kEps);
        EXPECT_NEAR(s.dogYaw(), c.yawPerFrame, 1e-3);
        EXPECT_EQ(s.clip(), c.clip);
        if (c.yawPerFrame == 0.0f) {
            s.w.seconds(2.0);
            EXPECT_GT(s.dogAt().z, 15.0f);  // 0.08 x 4.5 x 3 x 10 = 10.8 units a second
            EXPECT_NEAR(s.dogAt().x, 0.0f, 1e-3);
            EXPECT_EQ(s.clip(), "run");
        }

        // Let go: the knob returns and the dog idles.
        for (dw::Key k : c.keys) s.in().setKey(k, false);
        s.in().clearAxis("Horizontal");
        s.in().clearAxis("Vertical");
        const dw::Vec3 at = s.dogAt();
        s.w.frames(2);
        EXPECT_FALSE(s.controller->isJoyStickTouched);
        EXPECT_FALSE(StaticVariables::isTouchPressed);
        EXPECT_EQ(s.knob(), dw::Vec3(0.15f, 0.25f, 0));
        EXPECT_EQ(s.clip(), "idle");
        s.w.frames(10);
        EXPECT_LT(glm::distance(s.dogAt(), at), 0.2f);
    }
}

// ---------------------------------------------------------------- JoyStickFix

TEST(JoyStickFix, EnablingSwitchesBothControllersOn) {
    TouchStick s;
    auto& mouse = s.w.add<PlayerJoyStickMouse>(s.stick);
    s.controller->setEnabled(false);
    mouse.setEnabled(false);
    auto holder = s.w.make("Controls");
    auto& fix = s.w.add<game::JoyStickFix>(holder);
    EXPECT_TRUE(s.controller->enabled());
    EXPECT_TRUE(mouse.enabled());
    EXPECT_EQ(fix.joystick.get(), s.stick.get());
    EXPECT_EQ(fix.mouse.get(), &mouse);
    EXPECT_EQ(fix.joys.get(), s.controller);

    s.controller->setEnabled(false);
    mouse.setEnabled(false);
    holder->setActive(false);
    holder->setActive(true);
    EXPECT_TRUE(s.controller->enabled());
    EXPECT_TRUE(mouse.enabled());
}

TEST(JoyStickFix, MissingStickOrControllersAreLogged) {
    {
        GameWorld w;
        w.add<game::JoyStickFix>(w.make("Controls"));
        EXPECT_TRUE(w.logged("JoyStickFix: no \"JoyStick\" in the scene; no controller switched on"));
    }
    {
        MouseWorld s;
        s.controller->setEnabled(false);
        s.w.add<game::JoyStickFix>(s.w.make("Controls"));
        EXPECT_TRUE(s.controller->enabled());
        EXPECT_TRUE(s.w.logged("JoyStickFix: \"JoyStick\" has no PlayerJoyStick"));
    }
}

}  // namespace
