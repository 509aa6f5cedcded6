// The catch that ends a chase, in its four forms: who may start it, its steps and timings
// (held by a pause), its repetition, the unlock keys by scene name, "Dog sense" in "Level7",
// the "Ads" counter step, and empty fields or missing objects that are logged.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/paths/PathFollower.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneManager.h"
#include "game/missions/CatchTheBadGuy.h"
#include "game/missions/CatchTheBadGuy2.h"
#include "game/missions/Level2TakeDown.h"
#include "game/missions/Level7Capture.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

using testing_support::GameWorld;
namespace Keys = game::Keys;
namespace Objects = game::Objects;
namespace Scenes = game::Scenes;

// Picks the capture script that CaptureScene puts on the suspect. A new kind also needs a case in
// nameOf, an entry in kAllKinds and a branch in the fixture's switch, or the loops over kAllKinds
// pass it by.
enum class Kind { CatchTheBadGuy, CatchTheBadGuy2, Level7Capture, Level2TakeDown };

// The strings must equal the class names the scripts print, because
// AnArrivalDuringTheCatchStartsNothing builds its expected log lines from them. The switch has no
// default, so a compiler with switch warnings on can report a kind left out here.
const char* nameOf(Kind k) {
    switch (k) {
        case Kind::CatchTheBadGuy: return "CatchTheBadGuy";
        case Kind::CatchTheBadGuy2: return "CatchTheBadGuy2";
        case Kind::Level7Capture: return "Level7Capture";
        case Kind::Level2TakeDown: return "Level2TakeDown";
    }
    return "";
}

constexpr Kind kAllKinds[] = {Kind::CatchTheBadGuy, Kind::CatchTheBadGuy2, Kind::Level7Capture,
                              Kind::Level2TakeDown};

// Offset of the trigger box from the suspect. With the box size of 2 and the suspect at (2, 0, 5),
// the volume spans z 7 to 9 in the world, so z 5, where the suspect stands, lies outside it.
const dw::Vec3 kVolumeCentre{0, 0, 3};

// Field order matters, since the tests fill this by position: {true, false} means clips but no
// path follower. Level7Capture ignores tripClip, because its Animator gets the "Person" rig in
// either case.
struct SuspectSetup {
    bool tripClip = true;      // a rig with the suspects' clips; else a player without clips
    bool pathFollower = true;
};

// A level scene built in code: the dog, the suspect with its trigger volume, the cameras, the
// canvases, the controls "Buttons" and the pause button, and one capture script on the suspect.
struct CaptureScene {
    // Builds the objects, adds the script, fills its fields, calls beforeStart and then runs one
    // frame, so the script's first-frame work sees the fields as beforeStart left them. A test
    // that wants an empty field has to clear it there and not after construction.
    explicit CaptureScene(Kind kind, const std::string& scene = "Level3", SuspectSetup setup = {},
                          bool withDog = true, std::function<void(dw::Component&)> beforeStart = nullptr)
        : kind(kind) {
        // Loads a scene with no objects just to give the loaded scene its name, which decides the
        // unlock keys and whether "Dog sense" is hidden.
        w.e.service<dw::SceneManager>().loadText("objects: []\n", scene);
        // Without a dog, dog and dogCollider stay null, so dogEnters() and dogClip() must not be
        // called; such a test passes its own collider to enter().
        if (withDog) {
            dog = w.make(Objects::GermanShepherd);
            dog->setTag(game::Tags::Player);
            dog->transform().setPosition({0, 0, -6});
            dogCollider = &dog->add<dw::CharacterController>();
            addAnim(dog, "AnimationPlayer", "GermanShepherd");
        }
        suspect = w.make("Suspect");
        suspect->transform().setPosition({2, 0, 5});
        // Level7Capture steers its suspect through the bools "trip" and "staydown" on an Animator,
        // while the other three play clips by name. The transitions turn those bools into the same
        // two poses.
        if (kind == Kind::Level7Capture) {
            auto& a = addAnim(suspect, "Animator", "Person");
            static_cast<dw::Animator&>(a).transitions = {"trip=true -> trip", "staydown=true -> stay down"};
        } else {
            addAnim(suspect, "AnimationPlayer", setup.tripClip ? "Person" : "");
        }
        // The follower is set up but not started, so a test that checks its stopping calls start()
        // first. At 1 unit per second the 45 units last 45 s, far longer than a catch, so a
        // stopped follower was stopped by the script and did not just arrive.
        if (setup.pathFollower) {
            auto route = w.make("Route");
            route->add<dw::WaypointPath>().points = {{2, 0, 5}, {2, 0, 50}};
            auto& follower = suspect->add<dw::PathFollower>();
            follower.path = route->get<dw::WaypointPath>();
            follower.speedValue = 1.0f;
        }
        // The box gets its trigger flag, size and centre before attach(), so that it is complete
        // when it joins the suspect and is not seen for a moment as a solid box around it.
        auto volume = w.e.registry.make("BoxCollider", w.e);
        static_cast<dw::BoxCollider&>(*volume).isTrigger = true;
        static_cast<dw::BoxCollider&>(*volume).size = {2, 2, 2};
        // In front of the suspect: the dog placed on the suspect is not inside it, so the
        // placing does not count as another entry.
        static_cast<dw::BoxCollider&>(*volume).center = kVolumeCentre;
        suspect->attach(volume);

        controls = w.make(Objects::Buttons);
        canvas = w.make("Canvas");
        complete = w.make("CanvasComplete");
        boost = w.make("CanvasBoost");
        caughtCam = w.make("CaughtCam");
        mainCam = w.make("MainCam");
        howl = w.make("DogHowl");
        // Starts switched off so that a test can see the sequence switch it on.
        howl->setActive(false);
        pauseButton = w.make("PauseButton");
        dogSense = w.make(Objects::DogSense);

        // The branches wire the same fixture objects to differently named fields; for example
        // caughtCam serves as runnerCam in Level2TakeDown. Two scripts get the dog through their
        // player field, and the two CatchTheBadGuy scripts are given no dog here.
        switch (kind) {
            case Kind::CatchTheBadGuy: {
                auto& s = w.add<game::CatchTheBadGuy>(suspect);
                s.controls = controls, s.canVas = canvas, s.canVasComplete = complete, s.canVasboost = boost;
                s.suspect = suspect, s.caughtCam = caughtCam, s.mainCam = mainCam, s.dogHowl = howl;
                script = &s;
                break;
            }
            case Kind::CatchTheBadGuy2: {
                auto& s = w.add<game::CatchTheBadGuy2>(suspect);
                s.controls = controls, s.canVas = canvas, s.canVasComplete = complete, s.canVasboost = boost;
                s.suspect = suspect, s.caughtCam = caughtCam, s.mainCam = mainCam, s.dogHowl = howl;
                script = &s;
                break;
            }
            case Kind::Level7Capture: {
                // The script's controls field is left unset on purpose of the test:
                // Level7CaptureDrivesTheSuspectsAnimator expects the script to have found
                // "Buttons" by itself.
                auto& s = w.add<game::Level7Capture>(suspect);
                s.player = dog, s.canVas = canvas, s.canVasComplete = complete, s.canVasboost = boost;
                s.suspect = suspect, s.caughtCam = caughtCam, s.mainCam = mainCam, s.dogHowl = howl;
                s.pauseButton = pauseButton;
                script = &s;
                break;
            }
            case Kind::Level2TakeDown: {
                auto& s = w.add<game::Level2TakeDown>(suspect);
                s.player = dog, s.suspect = suspect, s.runnerCam = caughtCam, s.canVas = canvas;
                s.buTTon = controls, s.objectiveComplete = complete, s.pauseButton = pauseButton;
                s.mainCam = mainCam, s.dogHowl = howl;
                complete->setActive(false);  // Level2TakeDown leaves its panel as the scene has it
                script = &s;
                break;
            }
        }
        // Last chance to alter the fields: the frame that follows is the script's first.
        if (beforeStart) beforeStart(*script);
        w.frames(1);
    }

    // The type must name AnimationPlayer or a class derived from it, such as Animator, because the
    // cast is not checked. The rig is set before attaching, and the returned reference lives as
    // long as the object keeps the component.
    dw::AnimationPlayer& addAnim(const dw::ObjectRef& o, const char* type, const std::string& rig) {
        auto c = w.e.registry.make(type, w.e);
        auto& a = static_cast<dw::AnimationPlayer&>(*c);
        a.rig = rig;
        o->attach(c);
        return a;
    }

    // The dog's collider enters the trigger volume (as the physics step reports it).
    void enter(dw::Collider& who) {
        // Notes the start time for secondsUntilComplete() and calls the handler directly, without
        // a physics step. The first step of the catch has therefore run when enter() returns,
        // before another frame passes.
        entered = w.e.time.time;
        script->onTriggerEntry(who);
    }
    void dogEnters() { enter(*dogCollider); }

    // Game time from the last entry until the level-complete canvas opens (-1: not in 10 s).
    double secondsUntilComplete() {
        // Steps up to 600 frames of 1/60 s. The result counts from the last enter(), not from this
        // call, so time a test has already spent in the sequence is included: after seconds(0.35)
        // it still yields 3.35. If the canvas is open already, no frame runs.
        for (int i = 0; i < 600 && !complete->activeSelf(); ++i) w.frames(1);
        return complete->activeSelf() ? w.e.time.time - entered : -1.0;
    }

    std::string dogClip() { return dog->find<dw::AnimationPlayer>()->current(); }
    std::string suspectClip() { return suspect->find<dw::AnimationPlayer>()->current(); }
    bool pathRunning() { return suspect->find<dw::PathFollower>()->isRunning(); }
    // A key that has not been written reads as an empty string, which is how the tests express
    // "still locked".
    std::string stored(const char* key) { return w.prefs().getString(key); }

    // The world is declared first, so it is built before the object references and destroyed after
    // them.
    GameWorld w;
    Kind kind;
    dw::ObjectRef dog, suspect, controls, canvas, complete, boost, caughtCam, mainCam, howl, pauseButton, dogSense;
    // Borrowed pointers: the components belong to their objects in the world, so these hold no
    // ownership.
    dw::Collider* dogCollider = nullptr;
    dw::Component* script = nullptr;
    double entered = 0;
};

// Howl 2 s: the canvas opens after 0.35 + 2 + 1 s, or 0.35 + 2 s in Level2TakeDown.
TEST(CaptureSequence, TheLevelCompleteCanvasOpensAfterTheHowl) {
    for (Kind k : kAllKinds) {
        SCOPED_TRACE(nameOf(k));
        CaptureScene c(k);
        // The fixture closes this canvas for Level2TakeDown alone; the other three scripts must
        // have closed it in their first frame. If it were still open, secondsUntilComplete() would
        // return at once and measure nothing.
        EXPECT_FALSE(c.complete->activeSelf());
        c.dogEnters();
        // The tolerance can be far below a frame because the waits are whole numbers of frames:
        // 0.35 s is 21 frames, 2.35 s is 141 and 3.35 s is 201.
        EXPECT_NEAR(c.secondsUntilComplete(), k == Kind::Level2TakeDown ? 2.35 : 3.35, 1e-6);
    }
}

TEST(CaptureSequence, APauseDelaysTheCanvasByItsLength) {
    struct Case {
        Kind kind;
        double pauseAfter;  // seconds into the sequence: in the 0.35 s wait, or in the howl
    };
    // The first wait ends at 0.35 s and the howl at 2.35 s, so 0.1 and 0.2 pause the former, 1.0
    // and 2.0 the latter.
    for (const Case& p : {Case{Kind::CatchTheBadGuy, 0.1}, Case{Kind::CatchTheBadGuy, 1.0},
                          Case{Kind::Level2TakeDown, 0.2}, Case{Kind::Level7Capture, 2.0}}) {
        SCOPED_TRACE(std::string(nameOf(p.kind)) + " " + std::to_string(p.pauseAfter));
        CaptureScene c(p.kind);
        const double realStart = c.w.e.time.realTime;
        c.dogEnters();
        c.w.seconds(p.pauseAfter);
        // A time scale of 0 stops game time while frames and real time go on, which is how a pause
        // looks to the script.
        c.w.e.time.timeScale = 0;
        c.w.frames(90);  // 1.5 s of real time
        EXPECT_FALSE(c.complete->activeSelf());
        c.w.e.time.timeScale = 1;
        const double expected = p.kind == Kind::Level2TakeDown ? 2.35 : 3.35;
        // Measured in game time, the pause leaves no trace.
        EXPECT_NEAR(c.secondsUntilComplete(), expected, 1e-6);
        // Real time shows the delay: 3.35 + 1.5 = 4.85 s for the longer sequence and 2.35 + 1.5 =
        // 3.85 s for Level2TakeDown.
        EXPECT_NEAR(c.w.e.time.realTime - realStart, expected + 1.5, 1e-6);
    }
}

// Only a collider whose hierarchy's top carries "Player" starts the catch.
TEST(CaptureSequence, TheRootOfTheEnteringColliderMustBeTaggedPlayer) {
    // The name is both the trace text and the selector for the branches below, so the strings must
    // match exactly; an unmatched name falls through to the dog's own collider.
    struct Case {
        const char* name;
        bool starts;
    };
    for (Kind k : kAllKinds) {
        for (const Case& e : {Case{"tagged child of an untagged root", false}, Case{"untagged child of the dog", true},
                              Case{"the dog itself", true}}) {
            SCOPED_TRACE(std::string(nameOf(k)) + ": " + e.name);
            CaptureScene c(k);
            dw::Collider* who = c.dogCollider;
            if (std::string(e.name) == "tagged child of an untagged root") {
                // The collider's own object carries the tag but the top of its hierarchy does not,
                // so a script that looked at the collider's object would wrongly start here.
                auto car = c.w.make("Car");
                auto door = c.w.make("Door", car.get());
                door->setTag(game::Tags::Player);
                who = &door->add<dw::SphereCollider>();
            } else if (std::string(e.name) == "untagged child of the dog") {
                // The reverse case: the paw has no tag, and its root, the dog, does.
                auto paw = c.w.make("Paw", c.dog.get());
                who = &paw->add<dw::SphereCollider>();
            }
            c.enter(*who);
            // Checked without running a frame, because the canvas is hidden and the claw played
            // inside the entry call itself.
            EXPECT_EQ(!c.canvas->activeSelf(), e.starts);
            EXPECT_EQ(c.dogClip() == "Claw", e.starts);
            // Longer than the 3.35 s of the slowest sequence, so a canvas still closed means that
            // no catch ran.
            c.w.seconds(3.5);
            EXPECT_EQ(c.complete->activeSelf(), e.starts);
        }
    }
}

TEST(CaptureSequence, CatchTheBadGuyPlaysTheChoreographyStepByStep) {
    CaptureScene c(Kind::CatchTheBadGuy);
    EXPECT_FALSE(c.caughtCam->activeSelf());  // first frame
    EXPECT_EQ(c.dogClip(), "");
    // The follower has to be running beforehand, or finding it stopped at 0.35 s would prove
    // nothing.
    c.suspect->find<dw::PathFollower>()->start();
    ASSERT_TRUE(c.pathRunning());

    c.dogEnters();
    EXPECT_FALSE(c.controls->activeSelf());
    EXPECT_FALSE(c.canvas->activeSelf());
    EXPECT_FALSE(c.boost->activeSelf());
    EXPECT_EQ(c.dogClip(), "Claw");
    EXPECT_EQ(c.suspectClip(), "trip");
    EXPECT_TRUE(c.caughtCam->activeSelf());
    EXPECT_FALSE(c.mainCam->activeSelf());
    // The suspect runs on through the 0.35 s wait while tripping; the next step stops the path.
    EXPECT_TRUE(c.pathRunning());

    c.boost->setActive(true);  // shown again meanwhile: the last step hides it once more
    // Ends the first wait, so the second step has just run: it stops the path, changes the pose,
    // places the dog and starts the howl.
    c.w.seconds(0.35);
    EXPECT_FALSE(c.pathRunning());
    EXPECT_EQ(c.suspectClip(), "stay down");
    // The dog is placed where the suspect has got to by now, not at the point where the catch
    // began.
    EXPECT_EQ(c.dog->transform().position(), c.suspect->transform().position());
    EXPECT_EQ(c.dogClip(), "Howl");
    EXPECT_TRUE(c.howl->activeSelf());
    EXPECT_FALSE(c.complete->activeSelf());

    c.secondsUntilComplete();
    EXPECT_TRUE(c.complete->activeSelf());
    EXPECT_FALSE(c.boost->activeSelf());
}

TEST(CaptureSequence, CatchTheBadGuyCopesWithoutTripClipOrPathFollower) {
    struct Case {
        const char* name;
        SuspectSetup setup;
    };
    // The setup values are {tripClip, pathFollower}, so each case takes away exactly one of the
    // two.
    for (const Case& s : {Case{"no trip clip", {false, true}}, Case{"no path follower", {true, false}}}) {
        SCOPED_TRACE(s.name);
        CaptureScene c(Kind::CatchTheBadGuy, "Level3", s.setup);
        c.dogEnters();
        if (!s.setup.tripClip) {
            EXPECT_EQ(c.suspectClip(), "");
        }
        EXPECT_TRUE(c.caughtCam->activeSelf());
        EXPECT_FALSE(c.mainCam->activeSelf());
        c.w.seconds(0.35);
        EXPECT_EQ(c.dog->transform().position(), c.suspect->transform().position());
        // The waits do not depend on the suspect's clip or path, so the canvas opens at the usual
        // time.
        EXPECT_NEAR(c.secondsUntilComplete(), 3.35, 1e-6);
        // This script passes over a missing follower silently, unlike CatchTheBadGuy2, which logs
        // it.
        EXPECT_FALSE(c.w.logged("has no PathFollower"));
    }
}

TEST(CaptureSequence, EveryLaterEntryRepeatsTheSequence) {
    CaptureScene c(Kind::CatchTheBadGuy);
    c.dogEnters();
    EXPECT_NEAR(c.secondsUntilComplete(), 3.35, 1e-6);
    // Undoes the visible results of the first run, so that the checks below can be met by the
    // second run alone. With the canvas left open, secondsUntilComplete() would return without
    // waiting.
    c.complete->setActive(false);
    c.dog->find<dw::AnimationPlayer>()->play("idle");
    c.howl->setActive(false);

    c.dogEnters();
    EXPECT_EQ(c.dogClip(), "Claw");
    c.w.seconds(0.35);
    EXPECT_TRUE(c.howl->activeSelf());
    EXPECT_NEAR(c.secondsUntilComplete(), 3.35, 1e-6);
}

// One arrival, one catch: another collider of the dog entering with it, or the dog placed on
// a suspect who ran on entering again, starts no second sequence while the first runs.
TEST(CaptureSequence, AnArrivalDuringTheCatchStartsNothing) {
    for (Kind k : kAllKinds) {
        SCOPED_TRACE(nameOf(k));
        CaptureScene c(k);
        auto paw = c.w.make("Paw", c.dog.get());
        dw::Collider& pawCollider = paw->add<dw::SphereCollider>();
        c.dogEnters();
        // Calls the handler directly instead of enter(), which would move the recorded start; the
        // timing below must count from the first arrival.
        c.script->onTriggerEntry(pawCollider);
        c.w.seconds(0.5);  // the dog is on the suspect and howls
        ASSERT_EQ(c.dogClip(), "Howl");
        // By now the dog howls. A restarted sequence would play "Claw" again, and the canvas would
        // open 0.5 s late.
        c.script->onTriggerEntry(*c.dogCollider);
        EXPECT_EQ(c.dogClip(), "Howl") << "no second claw";

        EXPECT_NEAR(c.secondsUntilComplete(), k == Kind::Level2TakeDown ? 2.35 : 3.35, 1e-6);
        // One start is logged, and two refusals: the paw during the first wait and the dog during
        // the howl.
        EXPECT_EQ(c.w.loggedCount(std::string(nameOf(k)) + ": the dog reached \"Suspect\""), 1u);
        EXPECT_EQ(c.w.loggedCount(std::string(nameOf(k)) +
                                  ": the catch of \"Suspect\" is under way; this arrival starts nothing"),
                  2u);
    }
}

// In "level 1" to "level 5" the general catch opens the next of the six levels ("level 2" has
// its own catch); Level2TakeDown opens level 3 from "level 2" only; CatchTheBadGuy2 none.
TEST(CaptureSequence, EachCatchOpensTheNextOfTheSixLevels) {
    struct Case {
        Kind kind;
        const char* scene;
        const char* opened;  // which of "Level_2_Unlocked" to "Level_6_Unlocked" read "true": 2 to 6
    };
    // The names with a space come from Scenes; "Level3" and "Level4" are different strings and
    // open nothing. Level2TakeDown in "level 2" is covered by UnlockKeysFollowTheSceneName.
    const Case cases[] = {
        {Kind::CatchTheBadGuy, Scenes::level1, "2"}, {Kind::CatchTheBadGuy, Scenes::level2, ""},
        {Kind::CatchTheBadGuy, Scenes::level3, "4"}, {Kind::CatchTheBadGuy, Scenes::level4, "5"},
        {Kind::CatchTheBadGuy, Scenes::level5, "6"}, {Kind::CatchTheBadGuy, Scenes::level6, ""},
        {Kind::CatchTheBadGuy, "Level3", ""},        {Kind::CatchTheBadGuy, "Level4", ""},
        {Kind::Level7Capture, Scenes::level3, "4"},  {Kind::Level7Capture, Scenes::level4, "5"},
        {Kind::Level7Capture, Scenes::level6, ""},   {Kind::Level2TakeDown, Scenes::level3, ""},
        {Kind::Level2TakeDown, Scenes::level4, ""},  {Kind::CatchTheBadGuy2, Scenes::level3, ""},
        {Kind::CatchTheBadGuy2, Scenes::level4, ""},
    };
    const char* keys[] = {Keys::Level_2_Unlocked, Keys::Level_3_Unlocked, Keys::Level_4_Unlocked,
                          Keys::Level_5_Unlocked, Keys::Level_6_Unlocked};
    for (const Case& u : cases) {
        SCOPED_TRACE(std::string(nameOf(u.kind)) + " in " + u.scene);
        CaptureScene c(u.kind, u.scene);
        c.dogEnters();
        // Stops the test if the canvas did not open (-1). The wait returns on the frame that opens
        // it, so the keys must have been written by the end of that frame.
        ASSERT_GT(c.secondsUntilComplete(), 0.0);
        // Gathers a digit per unlocked level: keys[2] reading "true" adds "4". Comparing the whole
        // string also catches a level that was opened by mistake.
        std::string opened;
        for (int i = 0; i < 5; ++i)
            if (c.stored(keys[i]) == "true") opened += std::to_string(i + 2);
        EXPECT_EQ(opened, u.opened);
    }
}

// The unlock keys are written by the loaded scene's name, and only by the scripts that write them.
TEST(CaptureSequence, UnlockKeysFollowTheSceneName) {
    struct Case {
        Kind kind;
        const char* scene;
        const char* level2;
        const char* level3;
        const char* level6;
    };
    const Case cases[] = {
        {Kind::CatchTheBadGuy, Scenes::level1, "true", "", ""},
        {Kind::CatchTheBadGuy, "Level1", "", "", ""},
        {Kind::CatchTheBadGuy, Scenes::level5, "", "", "true"},
        {Kind::Level7Capture, Scenes::level1, "true", "", ""},
        {Kind::Level7Capture, Scenes::level5, "", "", "true"},
        {Kind::Level7Capture, Scenes::level2, "", "", ""},
        {Kind::Level2TakeDown, Scenes::level2, "", "true", ""},
        {Kind::Level2TakeDown, Scenes::level1, "", "", ""},
        {Kind::CatchTheBadGuy2, Scenes::level1, "", "", ""},
    };
    for (const Case& u : cases) {
        SCOPED_TRACE(std::string(nameOf(u.kind)) + " in " + u.scene);
        CaptureScene c(u.kind, u.scene);
        c.dogEnters();
        // Two seconds lie inside the howl of the shortest sequence, which ends at 2.35 s, so no
        // kind has reached its last step yet.
        c.w.seconds(2.0);
        EXPECT_EQ(c.stored(Keys::Level_2_Unlocked), "");  // not before the last step
        EXPECT_EQ(c.stored(Keys::Level_3_Unlocked), "");
        ASSERT_GT(c.secondsUntilComplete(), 0.0);
        EXPECT_EQ(c.stored(Keys::Level_2_Unlocked), u.level2);
        EXPECT_EQ(c.stored(Keys::Level_3_Unlocked), u.level3);
        EXPECT_EQ(c.stored(Keys::Level_6_Unlocked), u.level6);
    }
}

// "Dog sense" stays visible when the catch starts in either scene; the last step hides it, and
// just in the scene named by Scenes::Level7.
TEST(CaptureSequence, CatchTheBadGuy2HidesDogSenseOnlyInLevel7) {
    struct Case {
        const char* scene;
        bool dogSenseShown;
    };
    for (const Case& d : {Case{Scenes::Level7, false}, Case{"Level3", true}}) {
        SCOPED_TRACE(d.scene);
        CaptureScene c(Kind::CatchTheBadGuy2, d.scene);
        c.dogEnters();
        // The backpack trip is replaced by the lying pose in the same step.
        EXPECT_EQ(c.suspectClip(), "Backpack Stay Down");
        EXPECT_FALSE(c.boost->activeSelf());
        EXPECT_FALSE(c.controls->activeSelf());
        EXPECT_TRUE(c.caughtCam->activeSelf());
        EXPECT_TRUE(c.dogSense->activeSelf());
        c.secondsUntilComplete();
        EXPECT_EQ(c.dogSense->activeSelf(), d.dogSenseShown);
    }
}

TEST(CaptureSequence, CatchTheBadGuy2StepsTheAdsCounterOnceUntilTheCatchEnds) {
    CaptureScene c(Kind::CatchTheBadGuy2);
    auto& s = static_cast<game::CatchTheBadGuy2&>(*c.script);
    // The first call raises the counter from 0 to 1 and sets displayAdsOnce; the second finds the
    // flag set and changes nothing.
    ASSERT_TRUE(c.w.e.registry.call(s, "showAds"));
    ASSERT_TRUE(c.w.e.registry.call(s, "showAds"));
    EXPECT_EQ(c.w.prefs().getInt(Keys::Ads), 1);
    EXPECT_EQ(c.w.loggedCount("Interstitial = GamePlay"), 1u);  // also a prefix of the other lines
    EXPECT_TRUE(s.displayAdsOnce);

    c.dogEnters();
    c.secondsUntilComplete();
    // The end of the catch clears the flag, which lets the next call step the counter from 1 to 2.
    EXPECT_FALSE(s.displayAdsOnce);
    c.w.e.registry.call(s, "showAds");
    EXPECT_EQ(c.w.prefs().getInt(Keys::Ads), 2);
    EXPECT_TRUE(c.w.logged("Interstitial = GamePlay1"));
    EXPECT_EQ(c.w.ads->callCount("showInterstitial"), 0u);  // a step asks for no advertisement
}

TEST(CaptureSequence, Level7CaptureDrivesTheSuspectsAnimator) {
    CaptureScene c(Kind::Level7Capture);
    auto& s = static_cast<game::Level7Capture&>(*c.script);
    auto& animator = *c.suspect->find<dw::Animator>();
    // The fixture did not assign this field, so the match shows that the script looked the object
    // up.
    EXPECT_EQ(s.controls.get(), c.controls.get());  // "Buttons", found on load
    EXPECT_TRUE(c.controls->activeSelf());

    c.dogEnters();
    EXPECT_FALSE(c.controls->activeSelf());
    EXPECT_FALSE(c.canvas->activeSelf());
    EXPECT_TRUE(c.boost->activeSelf());  // the boost canvas stays until the end
    EXPECT_TRUE(animator.getBool("trip"));
    // The second bool must wait for the 0.35 s step; set together with "trip", it would let the
    // suspect lie down without falling.
    EXPECT_FALSE(animator.getBool("staydown"));
    EXPECT_TRUE(c.caughtCam->activeSelf());

    c.w.seconds(0.35);
    EXPECT_TRUE(animator.getBool("staydown"));
    // Here the pause button goes at 0.35 s, whereas Level2TakeDown keeps it until its last step.
    EXPECT_FALSE(c.pauseButton->activeSelf());
    EXPECT_EQ(c.dog->transform().position(), c.suspect->transform().position());
    EXPECT_EQ(c.dogClip(), "Howl");

    c.secondsUntilComplete();
    EXPECT_FALSE(c.boost->activeSelf());
}

TEST(CaptureSequence, Level2TakeDownUsesItsOwnCameraAndPanel) {
    CaptureScene c(Kind::Level2TakeDown);
    EXPECT_FALSE(c.caughtCam->activeSelf());  // runnerCam, off on the first frame
    c.suspect->find<dw::PathFollower>()->start();

    c.dogEnters();
    EXPECT_FALSE(c.controls->activeSelf());
    EXPECT_FALSE(c.canvas->activeSelf());
    EXPECT_TRUE(c.caughtCam->activeSelf());
    EXPECT_FALSE(c.mainCam->activeSelf());
    // The lying pose is reached within the entry step, while CatchTheBadGuy shows "trip" until
    // 0.35 s.
    EXPECT_EQ(c.suspectClip(), "stay down");

    // Shown again during the wait, to prove that the 0.35 s step hides both a second time.
    c.canvas->setActive(true);
    c.controls->setActive(true);
    c.w.seconds(0.35);
    EXPECT_FALSE(c.canvas->activeSelf());
    EXPECT_FALSE(c.controls->activeSelf());
    EXPECT_FALSE(c.pathRunning());
    EXPECT_TRUE(c.pauseButton->activeSelf());

    c.secondsUntilComplete();
    EXPECT_FALSE(c.pauseButton->activeSelf());
}

// Empty fields, a missing dog or a missing component are logged; the catch goes on.
TEST(CaptureSequence, EmptyFieldsAndMissingObjectsAreLoggedNotFatal) {
    {
        SCOPED_TRACE("CatchTheBadGuy without its complete canvas and controls");
        // The lambda empties the fields after the fixture has wired them and before the first
        // frame.
        CaptureScene c(Kind::CatchTheBadGuy, Scenes::level1, {}, true, [](dw::Component& s) {
            auto& catcher = static_cast<game::CatchTheBadGuy&>(s);
            catcher.canVasComplete = {};
            catcher.controls = {};
        });
        c.dogEnters();
        // A fixed wait past 3.35 s is needed: with its field empty the script cannot close the
        // canvas at the start, so it stays open and secondsUntilComplete() would return at once.
        c.w.seconds(3.4);
        EXPECT_TRUE(c.w.logged("CatchTheBadGuy.controls is empty; activation ignored"));
        EXPECT_TRUE(c.w.logged("CatchTheBadGuy.canVasComplete is empty; activation ignored"));
        // This and the unlock key belong to the last step, so they show that the empty canvas
        // field did not cut it short.
        EXPECT_FALSE(c.boost->activeSelf());
        EXPECT_EQ(c.stored(Keys::Level_2_Unlocked), "true");
    }
    {
        SCOPED_TRACE("Level2TakeDown without its suspect");
        CaptureScene c(Kind::Level2TakeDown, Scenes::level2, {}, true, [](dw::Component& s) {
            static_cast<game::Level2TakeDown&>(s).suspect = {};
        });
        c.dogEnters();
        // The waits run as usual even though the steps that need the suspect are skipped and
        // logged.
        EXPECT_NEAR(c.secondsUntilComplete(), 2.35, 1e-6);
        EXPECT_TRUE(c.w.logged("Level2TakeDown.suspect is empty; clip \"trip\" not played"));
        EXPECT_TRUE(c.w.logged("Level2TakeDown.suspect is empty; no path follower stopped"));
        EXPECT_TRUE(c.w.logged("Level2TakeDown.suspect is empty; the dog is not placed"));
        EXPECT_EQ(c.stored(Keys::Level_3_Unlocked), "true");
    }
    {
        SCOPED_TRACE("CatchTheBadGuy2 with a suspect without a path follower, in a scene without a dog");
        CaptureScene c(Kind::CatchTheBadGuy2, Scenes::Level7, {true, false}, /*withDog=*/false);
        // Switched off so that the lookup by name finds nothing, as the last log line checked here
        // shows.
        c.dogSense->setActive(false);
        // A tagged root that is not the dog: it may start the catch, yet the script has no dog to
        // animate.
        auto stray = c.w.make("Stray");
        stray->setTag(game::Tags::Player);
        c.enter(stray->add<dw::SphereCollider>());
        ASSERT_GT(c.secondsUntilComplete(), 0.0);
        EXPECT_TRUE(c.w.logged("CatchTheBadGuy2: \"Suspect\" has no PathFollower to stop"));
        EXPECT_TRUE(c.w.logged("CatchTheBadGuy2.player is empty; clip \"Claw\" not played"));
        EXPECT_TRUE(c.w.logged("find(\"Dog sense\") found nothing; activation ignored"));
    }
}

// The physics step reports the dog's arrival in the suspect's volume to the script.
TEST(CaptureSequence, TheDogRunningIntoTheVolumeStartsTheCatch) {
    CaptureScene c(Kind::CatchTheBadGuy);
    c.w.frames(2);
    EXPECT_TRUE(c.canvas->activeSelf());
    // The two offsets cancel out, so the dog lands on the suspect at (2, 0, 5), 2 units short of
    // the volume, and the canvas must still be shown a frame later.
    c.dogCollider->transform().setPosition(c.suspect->transform().position() + kVolumeCentre - dw::Vec3(0, 0, 3));
    c.w.frames(1);
    EXPECT_TRUE(c.canvas->activeSelf());
    // Moves the dog to z 7.5, inside the span of 7 to 9; the next frame's physics step then
    // reports the entry. The cast holds because the fixture created this collider as a
    // CharacterController.
    static_cast<dw::CharacterController*>(c.dogCollider)->move({0, 0, 2.5f});
    c.w.frames(1);
    EXPECT_FALSE(c.canvas->activeSelf());
    EXPECT_EQ(c.dogClip(), "Claw");
    EXPECT_TRUE(c.caughtCam->activeSelf());
}

}  // namespace
