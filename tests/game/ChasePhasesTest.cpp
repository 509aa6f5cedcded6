// The chase phases between an intro and the catch: the runner-camera cuts of Level2GamePlay
// (dog found by its hierarchy's tag, sphere switched off) and GamePlay6 (dog found by its own
// tag, once), the cameras Level1Gameplay switches off at the start, and StopOnCollide putting
// a path-following character to "idle" at the last waypoint of the path it had on its first
// frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/paths/PathFollower.h"
#include "engine/paths/WaypointPath.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneManager.h"
#include "game/missions/GamePlay6.h"
#include "game/missions/Level1Gameplay.h"
#include "game/missions/Level2GamePlay.h"
#include "game/missions/StopOnCollide.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

using testing_support::GameWorld;
using testing_support::activeStates;
using testing_support::addAnimationPlayer;
using testing_support::callHandler;

// ---------------------------------------------------------------------------------------
// Level2GamePlay

// The chase trigger, a sphere at the origin, with the dog (a character controller on the
// tagged root) waiting 10 units away and a stranger beside it.
struct Level2Scene {
    // Hides the suspect and the runner camera, fills the fields and then runs the script's first
    // frame. The objects made in the member initialisers exist before this body starts.
    Level2Scene() {
        host = w.make("ChaseTrigger");
        // Set up before it joins the physics world, as a scene loads it.
        auto c = w.e.registry.make("SphereCollider", w.e);
        // Kept as a borrowed pointer so that the tests can read whether the script has switched
        // the sphere off; the host owns the component.
        sphere = static_cast<dw::SphereCollider*>(c.get());
        sphere->isTrigger = true;
        sphere->radius = 1.0f;
        host->attach(c);
        dog = w.make(game::Objects::GermanShepherd);
        dog->setTag(game::Tags::Player);
        dog->add<dw::CharacterController>();
        dog->transform().setPosition({0, 0, -10});
        stranger = w.make("Stranger");
        stranger->add<dw::CharacterController>();
        stranger->transform().setPosition({10, 0, -10});
        addAnimationPlayer(w, suspect);
        suspect->setActive(false);
        runnerCam->setActive(false);
        auto& s = w.add<game::Level2GamePlay>(host);
        s.suspect = suspect, s.runnerCam = runnerCam, s.mainCam = mainCam, s.canVas = canvas;
        s.buTTons = buttons, s.policeSound = policeSound;
        w.frames(1);
    }
    // Walks an object into the sphere and out again, a frame each.
    void visit(const dw::ObjectRef& o) {
        // The saved position is restored after one frame inside, so a later visit counts as a new
        // entry. The two frames take about 0.03 s, which already belongs to the cut when visit()
        // returns.
        const dw::Vec3 away = o->transform().position();
        o->transform().setPosition({0, 0, 0});
        w.frames(1);
        o->transform().setPosition(away);
        w.frames(1);
    }
    // suspect, runnerCam, mainCam, canVas, buTTons, policeSound
    std::string now() const { return activeStates({suspect, runnerCam, mainCam, canvas, buttons, policeSound}); }
    std::string suspectClip() { return suspect->find<dw::AnimationPlayer>()->current(); }

    // Must stay the first member, because the initialisers below call w.make().
    GameWorld w;
    dw::ObjectRef host, dog, stranger;
    dw::ObjectRef suspect = w.make("Suspect"), runnerCam = w.make("RunnerCam"), mainCam = w.make("MainCam");
    dw::ObjectRef canvas = w.make("Canvas"), buttons = w.make("Buttons"), policeSound = w.make("PoliceSound");
    dw::SphereCollider* sphere = nullptr;
};

TEST(Level2GamePlay, TheDogSetsOffAThreeSecondRunnerCut) {
    Level2Scene s;
    EXPECT_EQ(s.suspectClip(), "female idle");
    EXPECT_EQ(s.now(), "001111");
    s.visit(s.dog);
    // The suspect and the runner camera are on; the main camera, canvas, buttons and police sound
    // are off.
    EXPECT_EQ(s.now(), "110000");
    EXPECT_EQ(s.suspectClip(), "female run");
    // The sphere is switched off by the entry itself, which is what keeps the cut from being fired
    // again.
    EXPECT_FALSE(s.sphere->enabled());
    // With the frames of the visit, about 2.93 s of the 3 s have passed here, and about 3.13 s
    // after the next wait.
    s.w.seconds(2.9);
    EXPECT_EQ(s.now(), "110000");
    s.w.seconds(0.2);
    EXPECT_EQ(s.now(), "101110") << "gameplay camera and HUD back, the police sound stays off";
}

TEST(Level2GamePlay, OnlyTheDogsHierarchyFiresItAndOnlyOnce) {
    Level2Scene s;
    s.visit(s.stranger);
    EXPECT_EQ(s.now(), "001111") << "an untagged visitor changes nothing";
    EXPECT_TRUE(s.sphere->enabled());

    // A collider on a child counts when the top of its hierarchy is tagged.
    auto handler = s.w.make("Handler");
    // The tag sits on the parent, which has no collider, and the collider sits on the untagged
    // child. Moving the parent carries the child into the sphere.
    handler->setTag(game::Tags::Player);
    handler->transform().setPosition({-10, 0, -10});
    auto leash = s.w.make("Leash", handler.get());
    leash->add<dw::CharacterController>();
    s.visit(handler);
    EXPECT_EQ(s.now(), "110000");
    s.w.seconds(3.1);
    ASSERT_EQ(s.now(), "101110");

    s.visit(s.dog);  // the sphere is off: no second cut
    EXPECT_EQ(s.now(), "101110");
}

TEST(Level2GamePlay, APauseHoldsTheCut) {
    Level2Scene s;
    s.visit(s.dog);
    s.w.e.time.timeScale = 0;
    // Five seconds of real time, longer than the whole cut, so a cut timed by real time would have
    // ended here.
    s.w.frames(300);
    EXPECT_EQ(s.now(), "110000");
    s.w.e.time.timeScale = 1;
    s.w.seconds(2.8);
    EXPECT_EQ(s.now(), "110000");
    s.w.seconds(0.3);
    EXPECT_EQ(s.now(), "101110");
}

// ---------------------------------------------------------------------------------------
// GamePlay6

struct Level6Scene {
    // A smaller hudCount leaves canvas_stuff shorter than the 4 elements the script expects; now()
    // then returns 2 + hudCount digits.
    explicit Level6Scene(int hudCount = 4) {
        host = w.make("ChaseTrigger");
        host->add<dw::BoxCollider>().isTrigger = true;
        addAnimationPlayer(w, suspect).play("backpack idle");
        auto route = w.make("Route");
        route->add<dw::WaypointPath>().points = {{0, 0, 0}, {0, 0, 50}};
        auto& f = suspect->add<dw::PathFollower>();
        f.path = route->get<dw::WaypointPath>();
        f.speedValue = 1.0f;
        // The follower would set off by itself once enabled, so it is disabled right away.
        // Enabling it is then all the script needs to do to send the suspect running.
        f.startWhenEnabled = true;
        f.setEnabled(false);
        follower = &f;
        runnerCam->setActive(false);
        for (int i = 0; i < hudCount; ++i) hud.push_back(w.make("Hud" + std::to_string(i)));
        auto& s = w.add<game::GamePlay6>(host);
        s.runnerCamera = runnerCam, s.mainCamera = mainCam, s.suspect = suspect, s.canvas_stuff = hud;
        script = &s;
        w.frames(1);
    }
    // Hands the object's collider straight to the handler, so positions and the physics step play
    // no part; the object must have a collider.
    void enter(const dw::ObjectRef& o) { script->onTriggerEntry(*o->find<dw::Collider>()); }
    // runnerCamera, mainCamera, then the HUD elements
    std::string now() const {
        std::vector<dw::ObjectRef> all{runnerCam, mainCam};
        all.insert(all.end(), hud.begin(), hud.end());
        return activeStates(all);
    }

    GameWorld w;
    dw::ObjectRef host;
    dw::ObjectRef suspect = w.make("Suspect"), runnerCam = w.make("RunnerCamera"), mainCam = w.make("MainCamera");
    std::vector<dw::ObjectRef> hud;
    dw::PathFollower* follower = nullptr;
    game::GamePlay6* script = nullptr;
};

TEST(GamePlay6, TheDogSendsTheSuspectOffUnderATwoPointTwoSecondCut) {
    Level6Scene s;
    EXPECT_EQ(s.now(), "011111");
    auto dog = s.w.make(game::Objects::GermanShepherd);
    dog->setTag(game::Tags::Player);
    dog->add<dw::CharacterController>();
    s.enter(dog);
    // The runner camera is on, the main camera and the four HUD elements are off; the end of the
    // cut turns this into the exact reverse.
    EXPECT_EQ(s.now(), "100000");
    EXPECT_EQ(s.suspect->find<dw::AnimationPlayer>()->current(), "backpack run");
    EXPECT_TRUE(s.follower->enabled());
    EXPECT_TRUE(s.follower->isRunning()) << "a follower that starts by itself sets off";
    // The checks at 2.1 s and 2.3 s enclose the end of the cut at 2.2 s.
    s.w.seconds(2.1);
    EXPECT_EQ(s.now(), "100000");
    s.w.seconds(0.2);
    EXPECT_EQ(s.now(), "011111");
}

// The rule differs from Level2GamePlay: the tag on the collider's own object counts, and a tagged
// root does not help an untagged child.
TEST(GamePlay6, OnlyAColliderOnAnObjectTaggedPlayerFiresItOnce) {
    struct Case {
        const char* what;
        bool ownTag;   // the collider's own object tagged "Player"
        bool rootTag;  // its parent (the top of its hierarchy) tagged "Player"
        bool fires;
    };
    for (const Case& c : {Case{"tagged, untagged root", true, false, true},
                          Case{"untagged child of the dog", false, true, false},
                          Case{"untagged stranger", false, false, false}}) {
        SCOPED_TRACE(c.what);
        Level6Scene s;
        auto root = s.w.make("Root");
        if (c.rootTag) root->setTag(game::Tags::Player);
        auto visitor = s.w.make("Visitor", root.get());
        if (c.ownTag) visitor->setTag(game::Tags::Player);
        visitor->add<dw::BoxCollider>();
        s.enter(visitor);
        EXPECT_EQ(s.now(), c.fires ? "100000" : "011111");
        EXPECT_EQ(s.follower->enabled(), c.fires);
    }

    // A second qualifying entry after the cut changes nothing.
    Level6Scene s;
    auto dog = s.w.make(game::Objects::GermanShepherd);
    dog->setTag(game::Tags::Player);
    dog->add<dw::BoxCollider>();
    s.enter(dog);
    // Waits until the 2.2 s cut is over, so an ignored entry cannot be explained by a cut still
    // running.
    s.w.seconds(2.5);
    // A different clip is set so that a second start would show itself by playing "backpack run"
    // again.
    s.suspect->find<dw::AnimationPlayer>()->play("idle");
    s.enter(dog);
    EXPECT_EQ(s.now(), "011111");
    EXPECT_EQ(s.suspect->find<dw::AnimationPlayer>()->current(), "idle");
}

TEST(GamePlay6, AShortHudListIsLoggedAndTheRestStillSwitches) {
    Level6Scene s(2);
    auto dog = s.w.make(game::Objects::GermanShepherd);
    dog->setTag(game::Tags::Player);
    dog->add<dw::BoxCollider>();
    s.enter(dog);
    // Two cameras and two HUD digits: the elements that are present switch even though the list is
    // short.
    EXPECT_EQ(s.now(), "1000");
    EXPECT_TRUE(s.w.logged("canvas_stuff holds 2 of its 4 HUD elements"));
    s.w.seconds(2.3);
    EXPECT_EQ(s.now(), "0111");
}

// ---------------------------------------------------------------------------------------
// Level1Gameplay

TEST(Level1Gameplay, SwitchesOffTheRunnerAndCaughtCamerasOnlyOnTheFirstFrame) {
    GameWorld w;
    auto host = w.make("Gameplay");
    auto runnerCam = w.make("RunnerCam"), caughtCam = w.make("CaughtCam"), mainCam = w.make("MainCam");
    auto runner = w.make("Runner");
    auto& s = w.add<game::Level1Gameplay>(host);
    // The main camera is put in the canVas field on purpose, so that a script that began to switch
    // that field would be noticed.
    s.runnerCam = runnerCam, s.caughtCam = caughtCam, s.runner = runner, s.canVas = mainCam;
    w.frames(1);
    EXPECT_FALSE(runnerCam->activeSelf());
    EXPECT_FALSE(caughtCam->activeSelf());
    EXPECT_TRUE(mainCam->activeSelf()) << "the fields it declares but does not read stay as they are";
    EXPECT_TRUE(runner->activeSelf());

    // Ten more frames must leave this camera on. If the script switched it off each frame, the
    // catch could not show its own camera.
    caughtCam->setActive(true);  // the capture's catch camera
    w.frames(10);
    EXPECT_TRUE(caughtCam->activeSelf());
}

TEST(Level1Gameplay, EmptyCameraFieldsAreLoggedAndSkipped) {
    GameWorld w;
    auto host = w.make("Gameplay");
    auto caughtCam = w.make("CaughtCam");
    // The runnerCam field stays empty; the caught camera must be switched off all the same.
    w.add<game::Level1Gameplay>(host).caughtCam = caughtCam;
    w.frames(1);
    EXPECT_FALSE(caughtCam->activeSelf());
    EXPECT_TRUE(w.logged("activation ignored"));
}

// ---------------------------------------------------------------------------------------
// StopOnCollide

// A character walking a path of `points` waypoints (one unit apart) at 1 unit per second.
struct Walker {
    // Leaves the follower unstarted and runs no frame, so a test can still change fields or the
    // path before the script's first frame and chooses itself when the walk begins.
    explicit Walker(int points, const std::string& loop = "none", bool withFollower = true) {
        first = route(points);
        character = w.make("Walker");
        addAnimationPlayer(w, character).play("run");
        if (withFollower) {
            auto& f = character->add<dw::PathFollower>();
            f.path = first;
            f.speedValue = 1.0f;
            f.loopMode = loop;
            f.faceAlongPath = false;
            follower = &f;
        }
        script = &w.add<game::StopOnCollide>(character);
    }
    // Waypoint i lies at z = i, so a route of n points is n - 1 units long and takes n - 1 seconds
    // at the walker's speed.
    dw::Ref<dw::WaypointPath> route(int points) {
        auto o = w.make("Route" + std::to_string(points));
        auto& p = o->add<dw::WaypointPath>();
        for (int i = 0; i < points; ++i) p.points.push_back({0, 0, static_cast<float>(i)});
        return o->get<dw::WaypointPath>();
    }
    std::string clip() { return character->find<dw::AnimationPlayer>()->current(); }
    // Seconds of game time until the character plays "idle" (-1: not within `limit`).
    double secondsUntilIdle(double limit = 20) {
        // Counts game time from this call, to the nearest frame. Game time must be running: with a
        // time scale of 0 the limit would not be reached and the loop would not end.
        const double t0 = w.e.time.time;
        while (clip() != "idle" && w.e.time.time - t0 < limit) w.frames(1);
        return clip() == "idle" ? w.e.time.time - t0 : -1.0;
    }

    // Declared before the references, so that they are released while the world still exists.
    GameWorld w;
    dw::ObjectRef character;
    dw::Ref<dw::WaypointPath> first;
    dw::PathFollower* follower = nullptr;
    game::StopOnCollide* script = nullptr;
};

TEST(StopOnCollide, PlaysIdleAtTheLastWaypointAndSwitchesItselfOff) {
    for (int points : {2, 4}) {
        SCOPED_TRACE(points);
        Walker k(points);
        k.script->wpnum = 99, k.script->cpoint = 99;  // scene values are overwritten
        // The script takes its waypoint count from the follower's path in this frame, so the path
        // must be set by now.
        k.w.frames(1);
        k.follower->start();
        EXPECT_EQ(k.script->wpnum, points);
        k.w.frames(1);
        EXPECT_EQ(k.clip(), "run");
        // cpoint counts from 1: just after the start it is 1, and at the last waypoint it equals
        // wpnum.
        EXPECT_EQ(k.script->cpoint, 1);
        // One second for 2 points and three for 4. The tolerance of 0.05 s is three frames, which
        // covers the frame already run.
        EXPECT_NEAR(k.secondsUntilIdle(), points - 1, 0.05);
        EXPECT_EQ(k.script->cpoint, points);
        // Having played "idle" once, the script disables itself, so it does not override clips
        // that are played later.
        EXPECT_FALSE(k.script->enabled());
    }
}

TEST(StopOnCollide, KeepsTheWaypointCountOfTheFirstFramePath) {
    Walker k(3);
    k.w.frames(1);
    // The first frame has already stored a count of 3, and the new path with 6 waypoints does not
    // change it.
    k.follower->setPath(k.route(6));  // a longer path given later, as some intros do
    k.follower->start();
    EXPECT_EQ(k.script->wpnum, 3);
    // Idle at the new path's third waypoint (2 units along), not at its end.
    EXPECT_NEAR(k.secondsUntilIdle(), 2.0, 0.05);
    EXPECT_TRUE(k.follower->isRunning()) << "the follower goes on; only the clip changes";
}

TEST(StopOnCollide, OnALoopingPathFiresOnceAndStaysOff) {
    Walker k(3, "loop");
    k.w.frames(1);
    k.follower->start();
    ASSERT_GT(k.secondsUntilIdle(), 0);
    // Back to "run", so that a second firing on a later lap would show as "idle".
    k.character->find<dw::AnimationPlayer>()->play("run");
    k.w.seconds(6);  // two more laps
    EXPECT_EQ(k.clip(), "run");
    EXPECT_FALSE(k.script->enabled());
}

TEST(StopOnCollide, AHeldRunDoesNotReachTheEnd) {
    Walker k(3);
    k.w.frames(1);
    k.follower->start();
    // Half of the 2 unit path is walked before the hold, so 1 s must remain afterwards; the 300
    // held frames, 5 s of real time, add nothing.
    k.w.seconds(1);
    k.w.e.time.timeScale = 0;
    k.w.frames(300);
    EXPECT_EQ(k.clip(), "run");
    k.w.e.time.timeScale = 1;
    EXPECT_NEAR(k.secondsUntilIdle(), 1.0, 0.05);
}

TEST(StopOnCollide, WithoutAFollowerLogsOnceAndNeverStops) {
    Walker k(3, "none", /*withFollower=*/false);
    // Over 120 frames the message must appear once, not once per frame, and wpnum stays 0 because
    // there is no path to count.
    k.w.frames(120);
    EXPECT_EQ(k.w.loggedCount("\"Walker\" has no PathFollower"), 1u);
    EXPECT_EQ(k.script->wpnum, 0);
    EXPECT_EQ(k.clip(), "run");
}

TEST(StopOnCollide, ASceneSetsItUpOnAWalkingCharacter) {
    GameWorld w;
    auto& scenes = w.e.service<dw::SceneManager>();
    // Here the text sets up everything: the follower names its path by object and starts by
    // itself, with no call from the test.
    ASSERT_TRUE(scenes.loadText("objects:\n"
                                "  - name: Route\n"
                                "    components:\n"
                                "      - {type: WaypointPath, points: [[0, 0, 0], [0, 0, 1]]}\n"
                                "  - name: Walker\n"
                                "    components:\n"
                                "      - {type: AnimationPlayer, rig: Person, clip: run}\n"
                                "      - {type: PathFollower, path: Route, speed: 2, startWhenEnabled: true}\n"
                                "      - {type: StopOnCollide}\n",
                                "level 1", 1));
    // At speed 2 the 1 unit path takes 0.5 s, so a full second leaves ample time for the switch to
    // "idle".
    w.seconds(1);
    dw::ObjectRef walker = w.e.find("Walker");
    ASSERT_TRUE(walker);
    EXPECT_EQ(walker->find<dw::AnimationPlayer>()->current(), "idle");
}

}  // namespace
