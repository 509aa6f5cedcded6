// The gangster level's opening (intro cuts, the stop and turn at "GangsterCollider", the
// back-and-forth, the run at speed 15, the objective panel, OK, the "Ads" step of showAds) and
// the tenth level's 1.5 s cut-away to the running suspect: who may set them off, once only,
// pauses that hold every wait, empty fields, and each played from a scene file.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/paths/PathFollower.h"
#include "engine/paths/WaypointPath.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "game/missions/GangsterLevel2Script.h"
#include "game/missions/Level10Script.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

using testing_support::GameWorld;
using testing_support::callHandler;

// Makes a new object on every call. The object keeps its collider, so the reference is good only
// as long as the world is. Name and parent are what the scripts judge an entry by.
dw::Collider& colliderNamed(GameWorld& w, const std::string& name, dw::Object* parent = nullptr) {
    return w.make(name, parent)->add<dw::SphereCollider>();
}

// ---------------------------------------------------------------------------------------
// GangsterLevel2Script

struct GangsterScene {
    // The member initialisers have already made the objects when this body runs. It sets the
    // script's fields before the first frame, because the intro starts on that frame and needs its
    // cameras.
    GangsterScene() {
        testing_support::addAnimationPlayer(w, gangster, "Person");
        auto route = w.make("Route");
        // Long enough for every test here: the longest walk is 20 s at 5 units/s, or 100 units,
        // and the 3.1 s of running at 15 that follow add about 47, so he ends near 147, short of
        // the last point.
        route->add<dw::WaypointPath>().points = {{0, 0, 0}, {0, 0, 200}};
        follower = &gangster->add<dw::PathFollower>();
        follower->path = route->get<dw::WaypointPath>();
        follower->speedValue = 5.0f;
        follower->start();
        // Beside the route, so that facing the dog takes a real turn: stopped at about (0, 0, 30)
        // he has to look along (10, 0, -30), away from his walking direction.
        dog->transform().setPosition({10, 0, 0});

        host = w.make("Stop");
        host->add<dw::BoxCollider>().isTrigger = true;
        auto& s = w.add<game::GangsterLevel2Script>(host);
        s.Gangstercam1 = cams[0], s.Gangstercam2 = cams[1], s.Gangstercam3 = cams[2], s.Gangstercam4 = cams[3];
        s.DogCam = dogCam, s.Dog = dog, s.Gangster = gangster, s.MainCamera = mainCam, s.Canvas = hud[0];
        s.buttons = hud[1], s.pause = hud[2], s.boost = hud[3], s.objective = objective;
        // Switched off here, so that a camera seen on after the first frame was put on by the
        // script. The main camera and HUD stay on, so their zeros show that the script hid them.
        for (const auto& c : cams) c->setActive(false);
        dogCam->setActive(false);
        objective->setActive(false);
        script = &s;
        w.frames(1);
        t0 = w.e.time.time;
    }
    // Turns a time since the script's first frame into the seconds still to run: at(6) after
    // at(4.1) runs 1.9 s. Calls must go forward in time. After a pause it works only because the
    // game clock stands still while timeScale is 0.
    void at(double t) { w.seconds(t0 + t - w.e.time.time); }
    void enter(const std::string& name) { script->onTriggerEntry(colliderNamed(w, name)); }
    // Gangster cameras 1 to 4, the dog's camera, the objective panel; then main camera and HUD.
    std::string now() const {
        // One string for the whole picture, so a comparison also catches a camera left on by
        // mistake. "000110 11111" is camera 4 and the dog's camera on, the panel off, the main
        // camera and the four HUD parts on.
        std::string s;
        for (const auto& c : cams) s += c->activeSelf() ? '1' : '0';
        s += dogCam->activeSelf() ? '1' : '0';
        s += objective->activeSelf() ? '1' : '0';
        s += ' ';
        s += mainCam->activeSelf() ? '1' : '0';
        for (const auto& o : hud) s += o->activeSelf() ? '1' : '0';
        return s;
    }
    std::string clip() const { return gangster->find<dw::AnimationPlayer>()->current(); }

    // Has to be declared before the objects below: members are built in order of declaration, and
    // their initialisers call w.make. It is then also destroyed after them.
    GameWorld w;
    std::vector<dw::ObjectRef> cams = {w.make("Gangstercam1"), w.make("Gangstercam2"), w.make("Gangstercam3"),
                                       w.make("Gangstercam4")};
    dw::ObjectRef dogCam = w.make("DogCam"), dog = w.make(game::Objects::GermanShepherd);
    dw::ObjectRef gangster = w.make("Gangster"), mainCam = w.make("MainCamera"), objective = w.make("Objective");
    std::vector<dw::ObjectRef> hud = {w.make("Canvas"), w.make("Buttons"), w.make("Pause"), w.make("Boost")};
    dw::PathFollower* follower = nullptr;
    dw::ObjectRef host;
    game::GangsterLevel2Script* script = nullptr;
    double t0 = 0;
};

TEST(GangsterLevel2Script, IntroCutsThenTheStopTheBackAndForthTheRunAndThePanel) {
    GangsterScene s;
    EXPECT_EQ(s.now(), "100000 00000") << "first frame: camera 1, no gameplay camera or HUD";
    EXPECT_TRUE(s.w.logged("GangsterLevel2Script: the intro starts"));
    s.at(2.1);
    EXPECT_EQ(s.now(), "010000 00000");
    s.at(4.1);
    EXPECT_EQ(s.now(), "001000 00000");
    s.at(6);
    EXPECT_EQ(s.now(), "001000 00000") << "camera 3 until the stop";

    const dw::Vec3 stopAt = s.gangster->transform().position();
    s.enter(game::Objects::GangsterCollider);
    EXPECT_EQ(s.now(), "000100 00000");
    EXPECT_EQ(s.clip(), "idle");
    EXPECT_FALSE(s.follower->enabled());
    EXPECT_TRUE(s.follower->isPaused());
    const dw::Vec3 toDog = glm::normalize(s.dog->transform().position() - stopAt);
    EXPECT_NEAR(glm::dot(s.gangster->transform().forward(), toDog), 1.0f, 1e-4f) << "he faces the dog";

    // Seconds after the stop at 6 s. The dog's camera replaces camera 4 at 1 s and gives way again
    // at 3 s; at 5 s it comes on while camera 4 stays on, hence two ones. The last row is just
    // short of the run at 7 s.
    const struct {
        double after;
        const char* view;
    } down[] = {{0.9, "000100 00000"}, {1.1, "000010 00000"}, {3.1, "000100 00000"}, {5.1, "000110 00000"},
                {6.9, "000110 00000"}};
    for (const auto& d : down) {
        s.at(6 + d.after);
        EXPECT_EQ(s.now(), d.view) << d.after << " s after the stop";
    }
    EXPECT_EQ(s.clip(), "idle");
    EXPECT_NEAR(glm::length(s.gangster->transform().position() - stopAt), 0.0f, 1e-5f) << "he held still";

    s.at(13.1);  // 7 s after the stop he runs
    EXPECT_EQ(s.clip(), "Male Runner");
    EXPECT_TRUE(s.follower->enabled());
    EXPECT_FALSE(s.follower->isPaused());
    EXPECT_FLOAT_EQ(s.follower->currentSpeed(), 15.0f);
    s.at(15.9);
    EXPECT_EQ(s.now(), "000110 00000");
    // The run began at 13 s, so he has had 2.9 s at 15 units/s, or 43.5 units. The margin of 0.5
    // is what he covers in about two frames at 60 per second.
    EXPECT_NEAR(glm::length(s.gangster->transform().position() - stopAt), 15.0f * 2.9f, 0.5f);
    s.at(16.1);
    EXPECT_EQ(s.now(), "000111 00000") << "the panel 3 s after the run";
    EXPECT_FALSE(s.w.logged("GangsterLevel2Script: control goes to the dog"));

    EXPECT_EQ(callHandler(s.w, s.host, "OkPressed"), 1);
    // OK closes the panel and brings back the main camera and the HUD, but camera 4 and the dog's
    // camera keep their active flags.
    EXPECT_EQ(s.now(), "000110 11111");
    EXPECT_TRUE(s.w.logged("GangsterLevel2Script: control goes to the dog"));
}

TEST(GangsterLevel2Script, OnlyTheFirstEntryOfGangsterColliderStopsHim) {
    GangsterScene s;
    s.at(5);
    // Besides the dog, these are near misses: another case, a trailing space and only the start of
    // the name. The 15 s that follow outlast the 10 s from stop to panel, so a wrong start would
    // show.
    for (const char* name : {"GermanShepherd", "gangstercollider", "GangsterCollider ", "Gangster"}) s.enter(name);
    s.at(20);
    EXPECT_EQ(s.now(), "001000 00000") << "nothing but GangsterCollider counts";
    EXPECT_TRUE(s.follower->enabled());
    EXPECT_TRUE(s.script->once);

    s.enter(game::Objects::GangsterCollider);
    s.at(21.5);
    ASSERT_EQ(s.now(), "000010 00000");
    s.enter(game::Objects::GangsterCollider);
    EXPECT_EQ(s.now(), "000010 00000") << "a second entry changes nothing";
    EXPECT_EQ(s.script->runningSequences("Down"), 1u);
    // The stop came at 20 s, so the panel is due 7 + 3 s later, at 30 s. Had the second entry
    // restarted the waits at 21.5 s, the panel would still be hidden here.
    s.at(30.1);
    EXPECT_EQ(s.now(), "000111 00000");
}

TEST(GangsterLevel2Script, APauseHoldsTheCutsAndTheBackAndForth) {
    GangsterScene s;
    s.at(1);
    s.w.e.time.timeScale = 0;
    s.w.frames(300);
    EXPECT_EQ(s.now(), "100000 00000");
    s.w.e.time.timeScale = 1;
    s.at(4.1);
    s.enter(game::Objects::GangsterCollider);
    s.at(5);
    s.w.e.time.timeScale = 0;
    s.w.frames(300);
    EXPECT_EQ(s.now(), "000100 00000");
    s.w.e.time.timeScale = 1;
    // The stop was at 4.1 s and the pause fell 0.9 s into the first wait. Resuming has to run the
    // remaining 0.1 s, not the full second again, so the dog's camera is due at 5.1 s of game
    // time.
    s.at(5.2);
    EXPECT_EQ(s.now(), "000010 00000");
}

TEST(GangsterLevel2Script, ShowAdsStepsTheCounterOncePerShowingOfThePanel) {
    GangsterScene s;
    // A known start value makes the step visible. Two calls in a row take the counter from 7 to 8
    // and no further; after the panel has opened, two more take it to 9.
    s.w.prefs().setInt(game::Keys::Ads, 7);
    callHandler(s.w, s.host, "showAds");
    callHandler(s.w, s.host, "showAds");
    EXPECT_EQ(s.w.loggedCount("Interstitial = GamePlay2"), 1u);
    EXPECT_EQ(s.w.prefs().getInt(game::Keys::Ads), 8);
    EXPECT_EQ(s.w.ads->callCount("showInterstitial"), 0u) << "it requests no advertisement";

    s.at(4.1);
    s.enter(game::Objects::GangsterCollider);
    s.at(14.1);  // the panel opens and clears the flag
    ASSERT_TRUE(s.objective->activeSelf());
    callHandler(s.w, s.host, "showAds");
    callHandler(s.w, s.host, "showAds");
    EXPECT_EQ(s.w.loggedCount("Interstitial = GamePlay3"), 1u);
    EXPECT_EQ(s.w.prefs().getInt(game::Keys::Ads), 9);
}

TEST(GangsterLevel2Script, EmptyFieldsAreLoggedAndTheOpeningStillRuns) {
    GameWorld w;
    auto host = w.make("Stop");
    auto& s = w.add<game::GangsterLevel2Script>(host);
    w.frames(1);
    s.onTriggerEntry(colliderNamed(w, game::Objects::GangsterCollider));
    w.seconds(11);
    EXPECT_EQ(callHandler(w, host, "OkPressed"), 1);
    EXPECT_TRUE(w.logged("GangsterLevel2Script.Gangster"));
    EXPECT_TRUE(w.logged("GangsterLevel2Script: control goes to the dog"));
}

// The gangster runs his scene path into the stop's volume: his collider child enters it.
TEST(GangsterLevel2Script, ASceneFilePlaysTheStopThroughItsOwnPhysics) {
    // The kinematic body sits on the child, so the object that enters is named GangsterCollider,
    // while the script moves and turns its parent. The fields buttons, pause and boost are not
    // set, and the opening has to run without them.
    GameWorld w;
    ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText(
        "objects:\n"
        "  - {name: Gangstercam1, active: false}\n"
        "  - {name: Gangstercam2, active: false}\n"
        "  - {name: Gangstercam3, active: false}\n"
        "  - {name: Gangstercam4, active: false}\n"
        "  - {name: DogCam, active: false}\n"
        "  - {name: Objective, active: false}\n"
        "  - name: MainCamera\n"
        "  - name: Canvas\n"
        "  - {name: GermanShepherd, position: [0, 0, 30], tag: Player}\n"
        "  - name: Route\n"
        "    components: [{type: WaypointPath, points: [[0, 0, -10], [0, 0, 100]]}]\n"
        "  - name: Gangster\n"
        "    components:\n"
        "      - {type: AnimationPlayer, rig: Person, clip: \"Male Runner\"}\n"
        "      - {type: PathFollower, path: Route, speed: 5, startWhenEnabled: true}\n"
        "    children:\n"
        "      - name: GangsterCollider\n"
        "        components:\n"
        "          - {type: BoxCollider, size: [0.6, 1.8, 0.6]}\n"
        "          - {type: RigidBody, isKinematic: true, useGravity: false}\n"
        "  - name: Stop\n"
        "    position: [0, 0, 20]\n"
        "    components:\n"
        "      - {type: BoxCollider, isTrigger: true, size: [4, 4, 1]}\n"
        "      - {type: GangsterLevel2Script, Gangstercam1: Gangstercam1, Gangstercam2: Gangstercam2,"
        " Gangstercam3: Gangstercam3, Gangstercam4: Gangstercam4, DogCam: DogCam, Dog: GermanShepherd,"
        " Gangster: Gangster, MainCamera: MainCamera, Canvas: Canvas, objective: Objective}\n",
        "Level2", 1));
    // Also serves as the check for being active: the expectations below count on find giving
    // nothing for an object that is switched off.
    auto get = [&](const char* name) { return w.e.find(name); };
    w.frames(1);
    EXPECT_TRUE(get("Gangstercam1"));
    EXPECT_FALSE(get("MainCamera") || get("Canvas"));
    // He starts at z = -10. The volume's near face is at 20 - 0.5 = 19.5 and his box reaches 0.3
    // ahead of him, so they touch when he is at 19.2. That is 29.2 units, or 5.84 s, and camera 3
    // must still be on shortly before.
    w.seconds(5.6);  // at 5 units/s his collider reaches the volume at about 5.8 s
    EXPECT_TRUE(get("Gangstercam3"));
    w.seconds(0.5);
    ASSERT_TRUE(get("Gangstercam4")) << "stopped at the volume";
    EXPECT_FALSE(get("Gangstercam3"));
    const float stoppedZ = get("Gangster")->transform().position().z;
    EXPECT_NEAR(stoppedZ, 19.2f, 0.3f);
    w.seconds(6.5);
    EXPECT_FLOAT_EQ(get("Gangster")->transform().position().z, stoppedZ);
    // Now about 10.8 s after the stop, past the panel's 10 s. Some 3.8 s of running at 15 units/s
    // take him about 56 units, to near z = 76, so he is still on the route that ends at 100.
    w.seconds(4);
    ASSERT_TRUE(get("Objective"));
    EXPECT_GT(get("Gangster")->transform().position().z, stoppedZ + 30.0f) << "off at speed 15";
    dw::ObjectRef stop = get("Stop");
    EXPECT_EQ(callHandler(w, stop, "OkPressed"), 1);
    EXPECT_TRUE(get("MainCamera") && get("Canvas"));
}

// ---------------------------------------------------------------------------------------
// Level10Script

struct FinalScene {
    explicit FinalScene(bool withItems = true) {
        // Made through the registry and attached only after rig and transitions are set, so the
        // suspect receives a finished animator. The cast relies on the registry making a
        // dw::Animator for this name.
        auto a = w.e.registry.make("Animator", w.e);
        auto& animator = static_cast<dw::Animator&>(*a);
        animator.rig = "Person";
        animator.transitions = {"run=true -> backpack run"};
        suspect->attach(a);
        auto route = w.make("Route");
        route->add<dw::WaypointPath>().points = {{0, 0, 0}, {0, 0, 100}};
        follower = &suspect->add<dw::PathFollower>();
        follower->path = route->get<dw::WaypointPath>();
        follower->speedValue = 4.0f;
        follower->startWhenEnabled = true;
        // Off while the scene is put together and on again just before the first frame. The
        // disabled follower that the tests then find is therefore the script's doing, not left
        // over from here.
        follower->setEnabled(false);

        host = w.make("Cut-away Trigger");
        host->add<dw::BoxCollider>().isTrigger = true;
        auto& s = w.add<game::Level10Script>(host);
        // The script is handed the suspect's animator but not his follower, so it has to find the
        // follower from there.
        s.sus = suspect->get<dw::Animator>(), s.cam = cam, s.mainCam = mainCam;
        if (withItems) s.items = items;
        cam->setActive(false);
        script = &s;
        // The scene's follower would start by itself: the first frame keeps it disabled.
        follower->setEnabled(true);
        w.frames(1);
        dog->setTag(game::Tags::Player);
        dogCollider = &dog->add<dw::CharacterController>();
    }
    // "10 000" is the cut-away with the controls hidden, "01 111" is normal play. The items come
    // from the fixture's own list, so they are shown even when the script was not given them.
    std::string now() const {
        std::string s;
        s += cam->activeSelf() ? '1' : '0';
        s += mainCam->activeSelf() ? '1' : '0';
        s += ' ';
        for (const auto& o : items) s += o->activeSelf() ? '1' : '0';
        return s;
    }
    float suspectZ() const { return suspect->transform().position().z; }

    GameWorld w;
    dw::ObjectRef suspect = w.make("Suspect"), cam = w.make("CutAwayCam"), mainCam = w.make("MainCam");
    dw::ObjectRef dog = w.make(game::Objects::GermanShepherd);
    std::vector<dw::ObjectRef> items = {w.make("Joystick"), w.make("Boost"), w.make("Arrow")};
    dw::PathFollower* follower = nullptr;
    dw::Collider* dogCollider = nullptr;
    dw::ObjectRef host;
    game::Level10Script* script = nullptr;
};

TEST(Level10Script, TheDogSetsTheSuspectRunningUnderACutAwayOfOneAndAHalfSeconds) {
    FinalScene s;
    EXPECT_FALSE(s.follower->enabled());
    // A follower moving at 4 units/s would have covered 8 units by now, so the exact zero shows
    // that he did not move at all.
    s.w.seconds(2);
    EXPECT_EQ(s.suspectZ(), 0.0f) << "he stands still until the dog comes";

    s.script->onTriggerEntry(*s.dogCollider);
    EXPECT_EQ(s.now(), "10 000");
    EXPECT_TRUE(s.suspect->find<dw::Animator>()->getBool("run"));
    EXPECT_TRUE(s.follower->enabled());
    s.w.seconds(1.4);
    EXPECT_EQ(s.now(), "10 000");
    EXPECT_GT(s.suspectZ(), 4.0f);
    s.w.seconds(0.2);
    EXPECT_EQ(s.now(), "01 111");
    EXPECT_EQ(s.suspect->find<dw::Animator>()->current(), "backpack run");
}

TEST(Level10Script, OnlyARootTaggedPlayerStartsItAndOnlyOnce) {
    struct Case {
        const char* who;
        bool starts;
    };
    // In each case the entering object and its root disagree about the tag, and the root decides.
    // A script that looked at the collider's own object would get both cases wrong.
    for (const Case& c : {Case{"tagged child of an untagged root", false}, Case{"untagged child of the dog", true}}) {
        SCOPED_TRACE(c.who);
        FinalScene s;
        dw::Collider* who = nullptr;
        if (c.starts) {
            who = &colliderNamed(s.w, "Paw", s.dog.get());
        } else {
            auto car = s.w.make("Car");
            auto door = s.w.make("Door", car.get());
            door->setTag(game::Tags::Player);
            who = &door->add<dw::SphereCollider>();
        }
        s.script->onTriggerEntry(*who);
        EXPECT_EQ(s.cam->activeSelf(), c.starts);
        EXPECT_EQ(s.follower->enabled(), c.starts);
    }

    FinalScene s;
    s.script->onTriggerEntry(*s.dogCollider);
    s.w.seconds(2);
    ASSERT_EQ(s.now(), "01 111");
    s.script->onTriggerEntry(*s.dogCollider);
    EXPECT_EQ(s.now(), "01 111") << "a second arrival changes nothing";
    EXPECT_EQ(s.script->runningSequences("done"), 0u);
}

TEST(Level10Script, AnEmptyListStillCutsAwayAndBackAndAPauseHoldsIt) {
    FinalScene s(/*withItems=*/false);
    s.script->onTriggerEntry(*s.dogCollider);
    // The three ones are objects the script was not given, so it leaves them on. The cameras have
    // to change all the same.
    EXPECT_EQ(s.now(), "10 111");
    s.w.seconds(1);
    s.w.e.time.timeScale = 0;
    s.w.frames(300);
    EXPECT_EQ(s.now(), "10 111");
    s.w.e.time.timeScale = 1;
    s.w.seconds(0.6);
    EXPECT_EQ(s.now(), "01 111");
}

TEST(Level10Script, WithoutSuspectItLogsAndStillCuts) {
    GameWorld w;
    auto host = w.make("Cut-away Trigger");
    auto& s = w.add<game::Level10Script>(host);
    w.frames(1);
    auto dog = w.make(game::Objects::GermanShepherd);
    dog->setTag(game::Tags::Player);
    // A SphereCollider is accepted here just as the controller is in the fixture, since its root
    // carries the tag.
    s.onTriggerEntry(dog->add<dw::SphereCollider>());
    w.seconds(2);
    EXPECT_TRUE(w.logged("Level10Script.sus"));
    EXPECT_TRUE(w.logged("Level10Script.mainCam"));
    EXPECT_FALSE(s.once);
}

// The dog walks into the trigger; the suspect, whose follower would start by itself, waits.
TEST(Level10Script, ASceneFilePlaysItThroughItsOwnPhysics) {
    GameWorld w;
    ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText(
        "objects:\n"
        "  - {name: CutAwayCam, active: false}\n"
        "  - name: MainCam\n"
        "  - name: Joystick\n"
        "  - name: Route\n"
        "    components: [{type: WaypointPath, points: [[0, 0, 40], [0, 0, 140]]}]\n"
        "  - name: Suspect\n"
        "    components:\n"
        "      - {type: Animator, rig: Person, transitions: [\"run=true -> backpack run\"]}\n"
        "      - {type: PathFollower, path: Route, speed: 6, startWhenEnabled: true}\n"
        "  - name: GermanShepherd\n"
        "    tag: Player\n"
        "    position: [0, 0, 0]\n"
        "    components: [{type: CharacterController}]\n"
        "  - name: Trigger\n"
        "    position: [0, 0, 10]\n"
        "    components:\n"
        "      - {type: BoxCollider, isTrigger: true, size: [6, 4, 2]}\n"
        "      - {type: Level10Script, sus: Suspect, cam: CutAwayCam, mainCam: MainCam, items: [Joystick]}\n",
        "Level10", 1));
    auto get = [&](const char* name) { return w.e.find(name); };
    // The start position is read after the script's first frame and later compared with itself, so
    // the test does not depend on where a follower that has not started leaves the suspect.
    w.frames(2);
    const float startZ = get("Suspect")->transform().position().z;
    w.seconds(1);
    EXPECT_EQ(get("Suspect")->transform().position().z, startZ);
    auto* mover = get("GermanShepherd")->find<dw::CharacterController>();
    // The trigger spans z = 9 to 11, and at 0.25 a step the dog's centre reaches its near face
    // after 36 steps. The limit of 60 steps, 15 units, ends the loop if the cut-away does not
    // come.
    for (int i = 0; i < 60 && !get("CutAwayCam"); ++i) {
        mover->move({0, 0, 0.25f});
        w.frames(1);
    }
    ASSERT_TRUE(get("CutAwayCam"));
    EXPECT_FALSE(get("MainCam") || get("Joystick"));
    w.seconds(1.6);
    EXPECT_TRUE(get("MainCam") && get("Joystick"));
    EXPECT_FALSE(get("CutAwayCam"));
    EXPECT_GT(get("Suspect")->transform().position().z, startZ + 8.0f);
}

}  // namespace
