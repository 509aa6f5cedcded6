// The hit and run that opens level 6: the racer cameras' cut-scene (1, 2, 3, 2, 1, then 3 for
// good), the collision with "hit" that brings the police lights and the incident camera, the
// runner 2 s later and the panel 1 s after that, every further collision repeating it, OK,
// pauses that hold every wait, and a scene that plays it through its own physics.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "game/missions/HitnRunLevel6.h"
#include "support/GameWorld.h"

namespace {

using testing_support::GameWorld;
using testing_support::callHandler;

struct HitScene {
    // The seven scene objects are switched off here, so a one in now() is the script's work. The
    // HUD items are left on, so their zeros after the first frame show that the script hid them.
    // The fields must be set before that frame, which starts the cut-scene.
    HitScene() {
        host = w.make("Racer");
        auto& s = w.add<game::HitnRunLevel6>(host);
        s.items = items, s.RacerCam1 = cam1, s.RacerCam2 = cam2, s.RacerCam3 = cam3, s.Runner = runner;
        s.FinalCam = finalCam, s.policeLights = lights, s.objective = objective;
        for (const auto& o : {cam1, cam2, cam3, runner, finalCam, lights, objective}) o->setActive(false);
        script = &s;
        w.frames(1);
        t0 = w.e.time.time;
    }
    void at(double t) { w.seconds(t0 + t - w.e.time.time); }
    // Calls the handler directly, with a new object each time and no second member, so what the
    // script does here can rest on the object's name alone.
    void collide(const std::string& with) {
        auto other = w.make(with);
        script->onCollision(dw::Collision{other, nullptr});
    }
    // Racer cameras 1 2 3, then the incident camera, runner, lights, objective, the HUD.
    std::string now() const {
        // The order differs from that of the members: the incident camera comes before the runner.
        // "0011010 00" is racer camera 3, the incident camera and the lights, with the HUD hidden.
        std::string s;
        for (const auto& o : {cam1, cam2, cam3, finalCam, runner, lights, objective}) s += o->activeSelf() ? '1' : '0';
        s += ' ';
        for (const auto& o : items) s += o->activeSelf() ? '1' : '0';
        return s;
    }

    GameWorld w;
    dw::ObjectRef cam1 = w.make("RacerCam1"), cam2 = w.make("RacerCam2"), cam3 = w.make("RacerCam3");
    dw::ObjectRef runner = w.make("Runner"), finalCam = w.make("FinalCam"), lights = w.make("PoliceLights");
    dw::ObjectRef objective = w.make("Objective");
    std::vector<dw::ObjectRef> items = {w.make("Joystick"), w.make("Boost")};
    dw::ObjectRef host;
    game::HitnRunLevel6* script = nullptr;
    double t0 = 0;
};

TEST(HitnRunLevel6, TheRacerCamerasCutEveryTwoSecondsAndEndOnTheThird) {
    HitScene s;
    // The cuts fall at 2, 4, 6, 8 and 10 s, and the rows sit about 0.1 s beside them. The row at
    // 30 s shows that camera 3 is the end and the round does not begin again.
    const struct {
        double t;
        const char* view;
    } views[] = {{0.1, "1000000 00"}, {1.9, "1000000 00"}, {2.1, "0100000 00"}, {4.1, "0010000 00"},
                 {6.1, "0100000 00"}, {8.1, "1000000 00"}, {10.1, "0010000 00"}, {30, "0010000 00"}};
    for (const auto& v : views) {
        s.at(v.t);
        EXPECT_EQ(s.now(), v.view) << "at " << v.t << " s";
    }
    EXPECT_EQ(s.script->runningSequences("dropDown"), 0u);
}

TEST(HitnRunLevel6, HitBringsLightsAndCameraThenTheRunnerThenThePanel) {
    HitScene s;
    // The hit at 5 s falls in the middle of the cut-scene, so two time lines overlap: the racer
    // cameras still cut at 6, 8 and 10 s, while the runner is due at 7 s and the panel at 8 s.
    s.at(5);
    s.collide("hit");
    EXPECT_TRUE(s.w.logged("collided"));
    EXPECT_EQ(s.now(), "0011010 00") << "lights and incident camera; the racer cut-scene runs on";
    s.at(6.1);
    EXPECT_EQ(s.now(), "0101010 00");
    s.at(6.9);
    EXPECT_FALSE(s.runner->activeSelf());
    s.at(7.1);
    EXPECT_EQ(s.now(), "0101110 00") << "the runner 2 s after the hit";
    s.at(7.9);
    EXPECT_FALSE(s.objective->activeSelf());
    s.at(8.1);
    EXPECT_EQ(s.now(), "1001111 00") << "the panel 1 s later";
    s.at(10.1);
    EXPECT_EQ(s.now(), "0011111 00");

    EXPECT_EQ(callHandler(s.w, s.host, "OkPressed"), 1);
    // The runner and the police lights also stay on after OK; it switches off the panel and the
    // incident camera and shows the HUD.
    EXPECT_EQ(s.now(), "0010110 11") << "OK hides the incident camera but leaves camera 3";
    EXPECT_TRUE(s.w.logged("HitnRunLevel6: control goes to the dog"));
}

TEST(HitnRunLevel6, OnlyHitCountsAndEveryHitRepeatsTheReaction) {
    HitScene s;
    for (const char* name : {"Hit", "hit ", "Tree"}) s.collide(name);
    // The log line is written before the name is looked at, so the near misses are counted too
    // although nothing else happens.
    EXPECT_EQ(s.w.loggedCount("collided"), 3u);
    s.at(12);
    EXPECT_EQ(s.now(), "0010000 00") << "nothing but the log";

    s.collide("hit");
    s.at(15.1);
    callHandler(s.w, s.host, "OkPressed");
    // OK leaves the runner on, so the test hides him itself; otherwise his second appearance, due
    // 2 s after the hit at 15.1 s, could not be seen.
    s.runner->setActive(false);
    ASSERT_EQ(s.now(), "0010010 11");
    s.collide("hit");
    EXPECT_TRUE(s.finalCam->activeSelf());
    s.at(17.1);
    EXPECT_TRUE(s.runner->activeSelf());
    s.at(18.1);
    EXPECT_TRUE(s.objective->activeSelf()) << "shown again, after OK hid it";
}

TEST(HitnRunLevel6, APauseHoldsTheCutsAndTheWaits) {
    HitScene s;
    s.at(1);
    s.collide("hit");
    s.w.e.time.timeScale = 0;
    s.w.frames(600);
    EXPECT_EQ(s.now(), "1001010 00") << "ten paused seconds change nothing";
    s.w.e.time.timeScale = 1;
    // Both time lines go on where they stood. The hit was at 1 s, so the runner is due at 3 s and
    // the panel at 4 s of game time, while the racer cameras cut at 2 and 4 s.
    s.at(3.1);
    EXPECT_EQ(s.now(), "0101110 00");
    s.at(4.1);
    EXPECT_EQ(s.now(), "0011111 00");
}

TEST(HitnRunLevel6, EmptyFieldsAreLoggedAndTheIncidentStillRuns) {
    GameWorld w;
    auto host = w.make("Racer");
    auto& s = w.add<game::HitnRunLevel6>(host);
    w.frames(1);
    w.seconds(11);
    s.onCollision(dw::Collision{w.make("hit"), nullptr});
    // The handler has to cope with an empty reference: it still logs the collision, which makes
    // two, but has no name to compare.
    s.onCollision(dw::Collision{dw::ObjectRef(), nullptr});  // the other object is already gone
    w.seconds(4);
    EXPECT_TRUE(w.logged("HitnRunLevel6.RacerCam1; activation ignored") ||
                w.logged("HitnRunLevel6.RacerCam1 is empty"));
    EXPECT_TRUE(w.logged("HitnRunLevel6.objective"));
    EXPECT_EQ(w.loggedCount("collided"), 2u);
}

// The racer, a kinematic body on a path, runs into "hit", a body at rest: the collision comes
// from the physics step.
TEST(HitnRunLevel6, ASceneFilePlaysItThroughItsOwnPhysics) {
    // The near face of "hit" is at 20 - 0.5 = 19.5 and the racer's box reaches 2 ahead of him, so
    // they meet when he is at z = 17.5, after 17.5 / 4 = 4.375 s. "hit" has gravity off, so it
    // stays at his height without a floor.
    GameWorld w;
    ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText(
        "objects:\n"
        "  - name: RacerCam1\n"
        "  - {name: RacerCam2, active: false}\n"
        "  - {name: RacerCam3, active: false}\n"
        "  - {name: FinalCam, active: false}\n"
        "  - {name: Police Lights, active: false}\n"
        "  - {name: Runner, active: false}\n"
        "  - {name: Objective, active: false}\n"
        "  - name: Joystick\n"
        "  - name: Route\n"
        "    components: [{type: WaypointPath, points: [[0, 0, 0], [0, 0, 40]]}]\n"
        "  - name: hit\n"
        "    position: [0, 0, 20]\n"
        "    components:\n"
        "      - {type: BoxCollider, size: [1, 1, 1]}\n"
        "      - {type: RigidBody, useGravity: false}\n"
        "  - name: Racer\n"
        "    components:\n"
        "      - {type: BoxCollider, size: [2, 1, 4]}\n"
        "      - {type: RigidBody, isKinematic: true, useGravity: false}\n"
        "      - {type: PathFollower, path: Route, speed: 4, startWhenEnabled: true}\n"
        "      - {type: HitnRunLevel6, items: [Joystick], RacerCam1: RacerCam1, RacerCam2: RacerCam2,"
        " RacerCam3: RacerCam3, Runner: Runner, FinalCam: FinalCam, policeLights: Police Lights,"
        " objective: Objective}\n",
        "level 6", 1));
    auto get = [&](const char* name) { return w.e.find(name); };
    w.frames(1);
    EXPECT_FALSE(get("Joystick"));
    // The racer's front reaches the pedestrian after about 4.4 s at 4 units/s.
    w.seconds(4.2);
    EXPECT_FALSE(w.logged("collided"));
    w.seconds(0.6);
    ASSERT_TRUE(w.logged("collided"));
    EXPECT_TRUE(get("FinalCam") && get("Police Lights"));
    // 7.9 s in all. The panel, the last step, is due 3 s after the collision, at about 7.4 s.
    w.seconds(3.1);
    ASSERT_TRUE(get("Runner") && get("Objective"));
    dw::ObjectRef racer = get("Racer");
    EXPECT_EQ(callHandler(w, racer, "OkPressed"), 1);
    EXPECT_TRUE(get("Joystick"));
    EXPECT_FALSE(get("FinalCam") || get("Objective"));
}

}  // namespace
