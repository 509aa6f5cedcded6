// The boost button and the bark: the gauge frame by frame while the button is held and let
// go, the lock when it runs empty, the speeds it writes to the touch controller and the dog's
// gait clips, the bark every 26.5 s, and what a pause holds and what it does not.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/dog/BoostUp.h"
#include "game/dog/PlayerJoyStick.h"
#include "game/dog/PlayerJoyStickMouse.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

using game::BoostUp;
using testing_support::GameWorld;
namespace Objects = game::Objects;

constexpr float kGaugeEps = 1e-4f;
const char* const kGaitClips[] = {"run", "Run 2", "walk", "walk2"};

// The chase HUD: the dog, "JoyStick" with both controllers, the gauge image, the boost
// button (its press and release bound to nos and nos2) and the bark object.
struct BoostWorld {
    struct Parts {
        bool dog = true;
        bool stick = true;
        bool gauge = true;
        bool button = true;
        bool hudFirst = false;  // the HUD made before the dog and the stick
    };

    explicit BoostWorld(float startGauge = 1.0f) : BoostWorld(Parts{}, startGauge) {}
    BoostWorld(Parts parts, float startGauge) {
        if (parts.hudFirst) makeHud(parts, startGauge);
        if (parts.dog) {
            dog = w.make(Objects::GermanShepherd);
            dog->add<dw::CharacterController>();
            auto c = w.e.registry.make("AnimationPlayer", w.e);
            anim = static_cast<dw::AnimationPlayer*>(c.get());
            anim->rig = "GermanShepherd";
            dog->attach(c);
        }
        if (parts.stick) {
            stick = w.make(Objects::JoyStick);
            touch = &w.add<game::PlayerJoyStick>(stick);
            mouse = &w.add<game::PlayerJoyStickMouse>(stick);
        }
        if (!parts.hudFirst) makeHud(parts, startGauge);
    }

    void makeHud(const Parts& parts, float startGauge) {
        gaugeObject = w.make("Boost gauge");
        if (parts.gauge) {
            gauge = &gaugeObject->add<dw::Image>();
            gauge->setFillAmount(startGauge);
        }
        buttonObject = w.make("Booster");
        bark = w.make("Dog bark");
        bark->setActive(false);
        hud = w.make("Boost");
        // The scene's fields are set before the script loads.
        auto c = w.e.registry.make(BoostUp::kType, w.e);
        script = std::static_pointer_cast<BoostUp>(c).get();
        if (parts.gauge) script->boost = gaugeObject->get<dw::Image>();
        script->booster = buttonObject;
        script->dogBarkSound = bark;
        hud->attach(c);
        if (parts.button) {
            button = &buttonObject->add<dw::Button>();
            button->target = hud;
            button->onPress = "nos";
            button->onRelease = "nos2";
        }
    }

    float fill() const { return gauge->fillAmount(); }
    bool locked() const { return !button->isInteractable(); }
    float clipSpeed(const char* clip) const { return anim->speed(clip); }

    GameWorld w;
    dw::ObjectRef dog, stick, gaugeObject, buttonObject, bark, hud;
    dw::AnimationPlayer* anim = nullptr;
    game::PlayerJoyStick* touch = nullptr;
    game::PlayerJoyStickMouse* mouse = nullptr;
    dw::Image* gauge = nullptr;
    dw::Button* button = nullptr;
    BoostUp* script = nullptr;
};

// One run of the gauge from full, frame by frame: what the player does before a stretch of
// frames, and the state after it.
TEST(BoostUp, TheGaugeDrainsWhileHeldLocksWhenEmptyAndRefillsToUnlock) {
    struct Step {
        const char* what;
        std::function<void(BoostWorld&)> act;
        int frames;
        float gauge;
        float playerSpeed;
        float clipSpeed;
        bool pressed;  // nosPressed
        bool locked;
    };
    auto hold = [](BoostWorld& s) { EXPECT_TRUE(s.button->press()); };
    auto nothing = [](BoostWorld&) {};
    auto releaseLocked = [](BoostWorld& s) {
        s.button->release(true);
        EXPECT_FALSE(s.button->press()) << "a locked button takes no press";
        s.script->nos();  // nor does the handler itself, called some other way
    };
    const std::vector<Step> steps = {
        {"full and untouched: nothing written", nothing, 5, 1.0f, 0.5f, 1.5f, false, false},
        {"held: one frame", hold, 1, 0.997f, 6.0f, 1.5f, true, false},
        {"held: 333 frames in", nothing, 332, 0.001f, 6.0f, 1.5f, true, false},
        {"held: the 334th frame empties and locks", nothing, 1, 0.0f, 6.0f, 1.5f, false, true},
        {"next frame: refilling", nothing, 1, 0.0011f, 4.5f, 1.0f, false, true},
        {"pressed while locked", releaseLocked, 1, 0.0022f, 4.5f, 1.0f, false, true},
        {"909 frames of refill: still locked", nothing, 907, 0.9999f, 4.5f, 1.0f, false, true},
        {"the 910th: full and unlocked", nothing, 1, 1.0f, 4.5f, 1.0f, false, false},
    };
    BoostWorld s;
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        st.act(s);
        s.w.frames(st.frames);
        EXPECT_NEAR(s.fill(), st.gauge, kGaugeEps);
        EXPECT_EQ(s.touch->playerSpeed, st.playerSpeed);
        for (const char* clip : kGaitClips) EXPECT_EQ(s.clipSpeed(clip), st.clipSpeed) << clip;
        EXPECT_EQ(s.script->nosPressed, st.pressed);
        EXPECT_EQ(s.locked(), st.locked);
    }
    // Clamped, not just near: an exact 0 locks, an exact 1 unlocks.
    EXPECT_EQ(s.fill(), 1.0f);
    // Full again and untouched: nothing is written, so a speed set meanwhile stays.
    s.touch->playerSpeed = 0.5f;
    s.w.frames(10);
    EXPECT_EQ(s.touch->playerSpeed, 0.5f);
    EXPECT_EQ(s.mouse->playerSpeed, 0.5f) << "the axis controller is never touched";
}

TEST(BoostUp, LettingGoBeforeEmptyRefillsAndTheButtonCanBeHeldAgainAtOnce) {
    BoostWorld s(0.5f);
    s.w.frames(1);  // not held, below full: refilling
    s.gauge->setFillAmount(0.5f);
    s.button->press();
    s.w.frames(1);
    EXPECT_NEAR(s.fill(), 0.497f, kGaugeEps);
    EXPECT_EQ(s.touch->playerSpeed, 6.0f);

    s.button->release(true);
    s.w.frames(1);
    EXPECT_NEAR(s.fill(), 0.4981f, kGaugeEps);
    EXPECT_EQ(s.touch->playerSpeed, 4.5f);
    for (const char* clip : kGaitClips) EXPECT_EQ(s.clipSpeed(clip), 1.0f) << clip;
    EXPECT_FALSE(s.locked());

    s.gauge->setFillAmount(0.6f);
    EXPECT_TRUE(s.button->press());
    s.w.frames(1);
    EXPECT_NEAR(s.fill(), 0.597f, kGaugeEps);
    EXPECT_EQ(s.touch->playerSpeed, 6.0f);
    for (const char* clip : kGaitClips) EXPECT_EQ(s.clipSpeed(clip), 1.5f) << clip;
}

// The gauge moves by the frame, so a pause does not hold it; the bark waits game time.
TEST(BoostUp, APauseHoldsTheBarkButNotTheGauge) {
    BoostWorld s;
    s.w.frames(1000);
    s.w.e.time.timeScale = 0;
    s.button->press();
    s.w.frames(100);
    EXPECT_NEAR(s.fill(), 0.7f, kGaugeEps);
    EXPECT_EQ(s.touch->playerSpeed, 6.0f);
    s.button->release(true);
    s.w.frames(500);
    EXPECT_NEAR(s.fill(), 1.0f, kGaugeEps);  // 0.7 + 500 x 0.0011, clamped
    EXPECT_FALSE(s.bark->activeSelf()) << "25.5 s of frames have passed, but no game time";

    s.w.e.time.timeScale = 1;
    s.w.frames(529);  // 1529 frames of game time
    EXPECT_FALSE(s.bark->activeSelf());
    s.w.frames(1);
    EXPECT_TRUE(s.bark->activeSelf());
}

TEST(BoostUp, TheDogBarksForOneSecondEvery26AndAHalfSeconds) {
    struct Check {
        int frame;  // frames of 1/60 s since load
        bool barking;
    };
    const Check checks[] = {
        {1529, false}, {1530, true},  {1589, true},  {1590, false},  // 25.5 s
        {3119, false}, {3120, true},  {3179, true},  {3180, false},  // 52 s
        {4709, false}, {4710, true},  {4769, true},  {4770, false},  // 78.5 s
    };
    BoostWorld s;
    int at = 0;
    for (const Check& c : checks) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        s.w.frames(c.frame - at);
        at = c.frame;
        EXPECT_EQ(s.bark->activeSelf(), c.barking);
    }
}

TEST(BoostUp, TheButtonsHoldIsWhatBoosts) {
    BoostWorld s;
    s.w.frames(1);
    // A tap presses and releases in one go: it leaves nothing held.
    EXPECT_TRUE(s.button->click());
    s.w.frames(1);
    EXPECT_FALSE(s.script->nosPressed);
    EXPECT_EQ(s.fill(), 1.0f);
    EXPECT_EQ(s.touch->playerSpeed, 0.5f);

    s.button->press();
    s.w.frames(10);
    s.button->release(false);  // lifted off the button: still a release
    s.w.frames(1);
    EXPECT_FALSE(s.script->nosPressed);
    EXPECT_NEAR(s.fill(), 0.97f + 0.0011f, kGaugeEps);
}

// What is missing is reported once and the rest goes on.
TEST(BoostUp, MissingPiecesAreReportedOnceAndNothingBreaks) {
    struct Case {
        const char* what;
        BoostWorld::Parts parts;
        const char* line;
    };
    const Case cases[] = {
        {"no gauge", {true, true, false, true, false}, "BoostUp: no boost gauge (boost is empty); the boost stays off"},
        {"no button", {true, true, true, false, false}, "BoostUp: \"Booster\" has no Button; the boost stays off"},
        {"no stick", {true, false, true, true, false}, "BoostUp: no \"JoyStick\" in the scene; the boost changes no speed"},
        {"no dog", {false, true, true, true, false}, "BoostUp: no \"GermanShepherd\" in the scene; no clip speeds are set"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoostWorld s(c.parts, 1.0f);
        s.w.frames(1);
        s.script->nos();
        s.w.frames(400);
        s.script->nos2();
        s.w.frames(2000);
        EXPECT_EQ(s.w.loggedCount(c.line), 1u);
    }
}

TEST(BoostUp, FindsTheDogAndTheStickAlsoWhenTheyComeAfterItInTheScene) {
    BoostWorld s(BoostWorld::Parts{true, true, true, true, /*hudFirst=*/true}, 1.0f);
    s.w.frames(1);
    s.button->press();
    s.w.frames(1);
    EXPECT_EQ(s.script->joyStick.get(), s.stick.get());
    EXPECT_EQ(s.script->playerObject.get(), s.dog.get());
    EXPECT_EQ(s.touch->playerSpeed, 6.0f);
    EXPECT_EQ(s.clipSpeed("Run 2"), 1.5f);
    EXPECT_FALSE(s.w.logged("BoostUp: no"));
}

}  // namespace
