// The pause menu: pausing with the button or the held back key, resume, restart, home and
// next, the pause and home advertisements, and the dog-sense button of "level 6".
#include <gtest/gtest.h>

#include <string>

#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "game/frontend/PauseMenu.h"
#include "tests/game/MenuTestSupport.h"

namespace {

using game::PauseMenu;
using menus_test::GameWorld;
using menus_test::TestBuild;
namespace Keys = game::Keys;
namespace Scenes = game::Scenes;
namespace Objects = game::Objects;

// A level scene built in code after entering `scene`: the dog with its rigid body, the
// controls group, the pause panel and buttons, optionally the dog-sense button, and the menu.
struct PausedLevel {
    // The scene is entered before the dog, the controls and the canvas are made, so they stand in
    // the level under test. The menu's fields are filled by hand once it is added, and the closing
    // frame runs with them set.
    explicit PausedLevel(const std::string& scene, bool withAds = true, bool withDogSense = false) {
        if (withAds) menus_test::addAdsManager(w);
        build.enter(scene);
        dog = w.make(Objects::GermanShepherd);
        dog->add<dw::RigidBody>();
        controls = w.make(Objects::Buttons);
        if (withDogSense) dogSense = w.make(Objects::DogSense);
        auto canvas = w.make("Canvas");
        panel = w.make("PausePanel", canvas.get());
        // The panel starts hidden, as in a level being played, so a test that finds it active
        // knows that the pause showed it.
        panel->setActive(false);
        pauseButton = w.make("PauseButton", canvas.get());
        booster = w.make("Boost", canvas.get());
        menu = &w.add<PauseMenu>(canvas);
        menu->pauseMenu = panel;
        menu->pauseButton = pauseButton;
        menu->booster = booster;
        w.frames(1);
    }

    // The rigid body is dereferenced unchecked, so this needs a dog that has not been destroyed.
    bool kinematic() { return dog->find<dw::RigidBody>()->isKinematic; }
    // Sets the state of the key and no more; the menu takes it up while frames run, so a press
    // needs w.frames before the release.
    void holdBack(bool down) { w.e.service<dw::Input>().setKey(dw::Key::Escape, down); }

    // The world is declared ahead of the build because the build's initializer takes w.e, and
    // members are constructed in the order of their declaration.
    GameWorld w;
    // The order matters to next(): from Level2 at index 1 it goes to Level3 at 2, and from Level3
    // to Credits at 3.
    TestBuild build{w.e, {Scenes::MainMenu, "Level2", "Level3", "Credits", Scenes::level6, Scenes::Level10}};
    dw::ObjectRef dog, controls, dogSense, panel, pauseButton, booster;
    PauseMenu* menu = nullptr;
};

TEST(PauseMenu, FindsTheDogAndTheControlsOnLoad) {
    PausedLevel l("Level2");
    // Addresses are compared, so a different object of the same name would not pass.
    EXPECT_EQ(l.menu->playerObject.get(), l.dog.get());
    EXPECT_EQ(l.menu->playerJoystick.get(), l.controls.get());
}

TEST(PauseMenu, PauseFreezesHidesTheControlsAndAsksForThePauseAd) {
    PausedLevel l("Level2");
    l.menu->pauseMenuCall();
    EXPECT_EQ(l.w.e.time.timeScale, 0.0);
    EXPECT_TRUE(l.kinematic());
    EXPECT_TRUE(l.panel->activeSelf());
    EXPECT_FALSE(l.pauseButton->activeSelf());
    EXPECT_FALSE(l.controls->activeSelf());
    EXPECT_FALSE(l.booster->activeSelf());
    EXPECT_EQ(menus_test::adRequests(l.w), 1u);

    l.menu->resume();
    EXPECT_EQ(l.w.e.time.timeScale, 1.0);
    EXPECT_FALSE(l.kinematic());
    EXPECT_FALSE(l.panel->activeSelf());
    EXPECT_TRUE(l.pauseButton->activeSelf());
    EXPECT_TRUE(l.controls->activeSelf());
    EXPECT_TRUE(l.booster->activeSelf());
    // Still 1: resuming asks for no advertisement of its own.
    EXPECT_EQ(menus_test::adRequests(l.w), 1u);
}

TEST(PauseMenu, TheFirstPauseAdIsSkippedWhenTheRuleSaysSo) {
    PausedLevel l("Level2");
    // The key is set after the menu's first frame, so the rule has to be read at a later moment
    // than loading. The second pause does ask for an advertisement although the test leaves the
    // key alone in between: the skip is spent by one pause.
    l.w.prefs().setInt(Keys::skipFirstPause, 1);
    l.menu->pauseMenuCall();
    EXPECT_TRUE(l.w.logged("** Pause First Ad Skiped **"));
    EXPECT_EQ(menus_test::adRequests(l.w), 0u);
    l.menu->resume();
    l.menu->pauseMenuCall();
    EXPECT_EQ(menus_test::adRequests(l.w), 1u);
}

// One pause per press of the back key, however long it is held; the next press resumes.
TEST(PauseMenu, TheBackKeyPausesOncePerPressAndThePressAfterResumes) {
    for (int held : {1, 3, 30}) {
        SCOPED_TRACE(held);
        PausedLevel l("Level2");
        l.holdBack(true);
        l.w.frames(held);
        l.holdBack(false);
        // Frames with the key up separate the presses; without them the next holdBack(true) would
        // look like the same press going on.
        l.w.frames(2);
        // The requests serve as a count of pauses. If the menu toggled on each held frame, 3
        // frames would pause, resume and pause again: the panel would look right, and a count of 2
        // would give it away.
        EXPECT_EQ(menus_test::adRequests(l.w), 1u);
        EXPECT_EQ(l.w.e.time.timeScale, 0.0);
        EXPECT_TRUE(l.panel->activeSelf());

        l.holdBack(true);
        l.w.frames(held);
        l.holdBack(false);
        l.w.frames(2);
        EXPECT_EQ(menus_test::adRequests(l.w), 1u);
        EXPECT_EQ(l.w.e.time.timeScale, 1.0);
        EXPECT_FALSE(l.panel->activeSelf());
        EXPECT_FALSE(l.kinematic());
        EXPECT_TRUE(l.controls->activeSelf());

        // A third press pauses again, which shows that the resume by key left the menu ready for
        // another round.
        l.holdBack(true);
        l.w.frames(1);
        l.holdBack(false);
        l.w.frames(1);
        EXPECT_EQ(menus_test::adRequests(l.w), 2u);
        EXPECT_EQ(l.w.e.time.timeScale, 0.0);
    }
}

TEST(PauseMenu, InLevel6TheDogSenseButtonIsHiddenAndShownAgain) {
    PausedLevel l(Scenes::level6, true, /*withDogSense=*/true);
    l.holdBack(true);
    l.w.frames(2);  // the second pause finds no active "Dog sense" and keeps the first one
    l.holdBack(false);
    EXPECT_FALSE(l.dogSense->activeSelf());
    // The menu remembers the very object it hid, and resume is then expected to switch that one on
    // again.
    EXPECT_EQ(l.menu->hiddenDogSense().get(), l.dogSense.get());

    l.menu->resume();
    EXPECT_TRUE(l.dogSense->activeSelf());
    EXPECT_EQ(l.w.e.time.timeScale, 1.0);
}

TEST(PauseMenu, OutsideLevel6TheDogSenseButtonIsLeftAlone) {
    PausedLevel l("Level3", true, /*withDogSense=*/true);
    l.menu->pauseMenuCall();
    EXPECT_TRUE(l.dogSense->activeSelf());
    EXPECT_FALSE(l.menu->hiddenDogSense());
    // Switched off by hand during the pause, so a resume that turned the button on regardless of
    // the level would be noticed.
    l.dogSense->setActive(false);
    l.menu->resume();
    EXPECT_FALSE(l.dogSense->activeSelf());
}

TEST(PauseMenu, Level6WithoutADogSenseButtonPausesAndResumes) {
    PausedLevel l(Scenes::level6);
    l.menu->pauseMenuCall();
    l.menu->resume();
    EXPECT_EQ(l.w.e.time.timeScale, 1.0);
    EXPECT_FALSE(l.menu->hiddenDogSense());
}

TEST(PauseMenu, WithoutAnAdManagerOrADogThePauseStillWorks) {
    PausedLevel l("Level2", /*withAds=*/false);
    l.dog->destroy();
    l.w.frames(1);
    l.menu->pauseMenuCall();
    EXPECT_EQ(l.w.e.time.timeScale, 0.0);
    EXPECT_TRUE(l.panel->activeSelf());
    EXPECT_TRUE(l.w.logged(std::string(game::AdsManager::kUnavailableLine)));
    // Each absence is logged by itself, and neither keeps the clock from stopping or the panel
    // from showing.
    EXPECT_TRUE(l.w.logged("PauseMenu: no \"GermanShepherd\""));
    l.menu->resume();
    EXPECT_EQ(l.w.e.time.timeScale, 1.0);
}

TEST(PauseMenu, ADogPlacedAfterTheMenuIsFoundWhenPausing) {
    GameWorld w;
    auto canvas = w.make("Canvas");
    auto& menu = w.add<PauseMenu>(canvas);  // loads before the dog is in the world
    auto dog = w.make(Objects::GermanShepherd);
    dog->add<dw::RigidBody>();
    w.frames(1);
    // The lookup made on loading found no dog, so the pause has to search again before it can
    // freeze one.
    menu.pauseMenuCall();
    EXPECT_TRUE(dog->find<dw::RigidBody>()->isKinematic);
}

TEST(PauseMenu, RestartReloadsTheSceneAndKeepsTheSelectedLevel) {
    PausedLevel l("Level3");
    l.w.prefs().setInt(Keys::SelectedLevel, 3);
    l.menu->pauseMenuCall();
    // Entering the level may already have counted as a load, so the test compares against the
    // count taken here.
    const int loads = l.build.scenes().loadCount();
    menus_test::pressDuringFrame(l.w, [&] { l.menu->restart(); });
    EXPECT_EQ(l.build.current(), "Level3");
    EXPECT_EQ(l.build.scenes().loadCount(), loads + 1);
    EXPECT_EQ(l.w.prefs().getInt(Keys::SelectedLevel, -1), 3);
    EXPECT_EQ(l.w.e.time.timeScale, 1.0);
    // The panel was built in code and is not part of the scene's own content, so its absence
    // proves that the old objects went with the reload.
    EXPECT_FALSE(l.w.e.find("PausePanel")) << "a fresh copy of the scene";
}

TEST(PauseMenu, HomeAsksForTheMainMenuAdAndLoadsTheMainMenu) {
    PausedLevel l("Level2");
    l.menu->pauseMenuCall();
    menus_test::pressDuringFrame(l.w, [&] { l.menu->home(); });
    EXPECT_EQ(l.build.current(), Scenes::MainMenu);
    EXPECT_EQ(l.w.e.time.timeScale, 1.0);
    EXPECT_EQ(menus_test::adRequests(l.w), 2u);  // pause, then home
}

TEST(PauseMenu, NextRaisesTheSelectedLevelAndLoadsTheFollowingScene) {
    struct Case {
        const char* scene;
        int selected;  // -1: key absent
        int stored;
        const char* loaded;
    };
    // Level10 goes to the main menu instead of the following index, and still stores 10 + 1 = 11.
    // With the key absent the level counts as 1, so 2 is stored.
    const Case cases[] = {
        {"Level10", 10, 11, Scenes::MainMenu},
        {"Level2", 2, 3, "Level3"},
        {"Level3", 3, 4, "Credits"},  // whatever follows in the build
        {"Level2", -1, 2, "Level3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + ", selected " + std::to_string(c.selected));
        PausedLevel l(c.scene);
        if (c.selected >= 0) l.w.prefs().setInt(Keys::SelectedLevel, c.selected);
        l.menu->pauseMenuCall();
        menus_test::pressDuringFrame(l.w, [&] { l.menu->next(); });
        EXPECT_EQ(l.w.prefs().getInt(Keys::SelectedLevel, -1), c.stored);
        EXPECT_EQ(l.build.current(), c.loaded);
        EXPECT_EQ(l.w.e.time.timeScale, 1.0);
    }
}

TEST(PauseMenu, NextAfterTheLastSceneOfTheBuildLoadsNothing) {
    GameWorld w;
    TestBuild build{w.e, {Scenes::MainMenu, "Level9"}};
    build.enter("Level9");
    auto& menu = w.add<PauseMenu>(w.make("Canvas"));
    w.frames(1);
    // Level9 has index 1 in a build of two scenes, so the following index, 2, does not exist; the
    // engine logs it and the current scene stays.
    menus_test::pressDuringFrame(w, [&] { menu.next(); });
    EXPECT_EQ(build.current(), "Level9");
    EXPECT_TRUE(w.logged("scene build index 2 is out of range"));
}

}  // namespace
