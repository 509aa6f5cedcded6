// The takedown attack: the side camera and skip button for the length of the dog's "attack"
// clip, the return to play (time scale 1, idle), skip, a pending return that ends a second
// attack early, pauses that hold the wait, missing fields, and the prefab played in a scene.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "game/dog/MyAttackAnimation.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

using testing_support::GameWorld;
using testing_support::callHandler;

struct AttackScene {
    // Only the side camera is hidden by hand. The skip button starts active, so its being hidden
    // after the first frame is the script's own work.
    AttackScene() {
        testing_support::addAnimationPlayer(w, dog, "GermanShepherd");
        dog->find<dw::AnimationPlayer>()->play("run");
        host = w.make("Takedown");
        auto& s = w.add<game::MyAttackAnimation>(host);
        s.SideCamera = side, s.MainCamera = mainCam, s.Controls = controls, s.AttackButton = attack;
        s.Player = dog, s.Skip = skip;
        side->setActive(false);
        script = &s;
        w.frames(1);
    }
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on to its
    // next check.
    void press(const char* handler) { ASSERT_EQ(callHandler(w, host, handler), 1) << handler; }
    // Side camera, main camera, controls, attack button, skip button; the dog's clip.
    std::string now() const {
        std::string s;
        for (const auto& o : {side, mainCam, controls, attack, skip}) s += o->activeSelf() ? '1' : '0';
        return s + " " + dog->find<dw::AnimationPlayer>()->current();
    }

    // Declared first because the initialisers of the objects below create them in this world.
    GameWorld w;
    dw::ObjectRef side = w.make("Side Camera"), mainCam = w.make("Main Camera"), controls = w.make("Buttons");
    dw::ObjectRef attack = w.make("Attack Button"), skip = w.make("Skip Button");
    dw::ObjectRef dog = w.make(game::Objects::GermanShepherd);
    dw::ObjectRef host;
    game::MyAttackAnimation* script = nullptr;
};

// The digits follow the order in now(). "01110" is normal play, with main camera, controls and
// attack button on; "10001" is the attack, with only the side camera and skip button on. kBack
// differs from kPlaying only in the clip, as the return plays "idle" instead of resuming "run".
constexpr const char* kPlaying = "01110 run";
constexpr const char* kAttacking = "10001 attackNail";
constexpr const char* kBack = "01110 idle";

TEST(MyAttackAnimation, TheAttackHoldsTheSideCameraForTheAttackClipsLength) {
    AttackScene s;
    EXPECT_EQ(s.now(), kPlaying) << "skip hidden on the first frame";
    // The wait is timed by the clip called "attack", although the player then reports "attackNail"
    // as current.
    ASSERT_FLOAT_EQ(s.dog->find<dw::AnimationPlayer>()->length("attack"), 1.2f);
    s.press("attackButtonCalled");
    EXPECT_EQ(s.now(), kAttacking);
    // At 1/60 s a frame, 1.2 s is 72 frames. This runs 71 and the next wait 3 more, so the two
    // checks sit closely on either side of the return.
    s.w.seconds(1.18);
    EXPECT_EQ(s.now(), kAttacking);
    s.w.seconds(0.04);
    EXPECT_EQ(s.now(), kBack);
    EXPECT_EQ(s.w.e.time.timeScale, 1.0);
}

TEST(MyAttackAnimation, SkipReturnsAtOnceAndThePendingStepRepeatsTheReturn) {
    AttackScene s;
    s.press("attackButtonCalled");
    s.w.seconds(0.3);
    s.press("skipButtonCalled");
    EXPECT_EQ(s.now(), kBack);
    // Skip does not cancel the waiting step. Spoiling two of the restored states makes its later
    // return visible; otherwise it would change nothing that can be seen.
    s.controls->setActive(false);  // hidden again meanwhile
    s.side->setActive(true);
    s.w.seconds(0.88);
    EXPECT_EQ(s.now(), "11010 idle");
    s.w.seconds(0.04);
    EXPECT_EQ(s.now(), kBack) << "the first attack's step, 1.2 s after its press";
}

// Each press starts its own 1.2 s wait, and any wait that ends returns to play, whichever attack
// is showing. Presses at 0 and 0.6 s mean that the first wait cuts the second attack at 1.2 s,
// halfway through.
TEST(MyAttackAnimation, AnEarlierAttacksStepEndsASecondAttackEarly) {
    AttackScene s;
    s.press("attackButtonCalled");
    s.w.seconds(0.3);
    s.press("skipButtonCalled");
    s.w.seconds(0.3);
    s.press("attackButtonCalled");
    EXPECT_EQ(s.now(), kAttacking);
    s.w.seconds(0.62);  // 1.22 s after the first press, 0.62 s into the second attack
    EXPECT_EQ(s.now(), kBack);
    s.press("attackButtonCalled");  // a third, while the second's step is still pending
    // The third press comes at about 1.23 s and its own step is due near 2.43 s, but the second
    // attack's step, due at 1.8 s, ends it first.
    s.w.seconds(0.62);
    EXPECT_EQ(s.now(), kBack) << "the second attack's step at 1.2 s after it";
}

TEST(MyAttackAnimation, APauseHoldsTheAttackAndTheReturnSetsTimeScaleOne) {
    AttackScene s;
    s.press("attackButtonCalled");
    s.w.seconds(0.5);
    s.w.e.time.timeScale = 0;
    s.w.frames(300);
    EXPECT_EQ(s.now(), kAttacking);
    s.w.e.time.timeScale = 0.5;
    // seconds() counts game time, so at half speed this takes twice as many frames. With the 0.5 s
    // before the pause it adds up to just over 1.18 s, still short of the clip's 1.2 s.
    s.w.seconds(0.68);
    EXPECT_EQ(s.now(), kAttacking);
    EXPECT_EQ(s.w.e.time.timeScale, 0.5);
    s.w.seconds(0.04);
    EXPECT_EQ(s.now(), kBack);
    EXPECT_EQ(s.w.e.time.timeScale, 1.0);
}

TEST(MyAttackAnimation, EmptyFieldsAreLoggedNotFatal) {
    GameWorld w;
    auto host = w.make("Takedown");
    w.add<game::MyAttackAnimation>(host);
    w.frames(1);
    EXPECT_EQ(callHandler(w, host, "attackButtonCalled"), 1);
    // Without a player the wait counts as 0 s, so two frames are enough for the return step to run
    // and meet the empty fields too.
    w.frames(2);
    EXPECT_EQ(callHandler(w, host, "skipButtonCalled"), 1);
    EXPECT_TRUE(w.logged("MyAttackAnimation.Skip"));
    EXPECT_TRUE(w.logged("MyAttackAnimation.Player"));
    EXPECT_TRUE(w.logged("MyAttackAnimation: no AnimationPlayer to time \"attack\"; it counts as 0 s"));
}

// The level's pieces: the dog, the HUD and the takedown prefab.
TEST(MyAttackAnimation, ThePrefabPlaysInALevel) {
    GameWorld w;
    ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText("objects:\n"
                                                         "  - prefab: prefabs/GermanShepherd.yaml\n"
                                                         "  - prefab: prefabs/LevelHUD.yaml\n"
                                                         "  - prefab: prefabs/Takedown.yaml\n",
                                                         "Level3", 1));
    auto get = [&](const char* path) { return w.e.find(path); };
    w.frames(1);
    // Messages about an empty field start with the type name and a dot, as in
    // "MyAttackAnimation.Skip", so finding none means the prefab's references were all resolved.
    EXPECT_FALSE(w.logged("MyAttackAnimation."));
    ASSERT_TRUE(get("Attack Button"));
    EXPECT_FALSE(get("Skip Button"));
    EXPECT_FALSE(get("Side Camera"));

    // The reference is taken before the click, since the click hides the button and a lookup by
    // name would then come back empty.
    dw::ObjectRef button = get("Attack Button");
    dw::Button* b = button->find<dw::Button>();
    ASSERT_NE(b, nullptr);
    b->click();
    EXPECT_TRUE(get("Side Camera") && get("Skip Button"));
    EXPECT_FALSE(get("Attack Button") || get("Buttons") || get("Main Camera"));
    EXPECT_EQ(get("GermanShepherd")->find<dw::AnimationPlayer>()->current(), "attackNail");
    w.seconds(1.25);
    EXPECT_TRUE(get("Attack Button") && get("Buttons") && get("Main Camera"));
    EXPECT_FALSE(get("Side Camera") || get("Skip Button"));
}

}  // namespace
