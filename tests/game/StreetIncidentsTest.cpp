// The street incidents that open their levels: the purse snatch, with its 2-second camera
// cycle that settles after the snatch, the bag changing hands and the objective panel 2 s
// later; the bully's push, which stops the same cycle at once for the first visitor only;
// who may set them off, repeated entries, the OK buttons, and pauses that hold it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "game/missions/PurseSnatchScene.h"
#include "game/missions/PusherLevel4Script.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

using testing_support::GameWorld;
using testing_support::activeStates;
using testing_support::addAnimationPlayer;
using testing_support::callHandler;

// Something that walks into a trigger volume: an object with a box collider.
struct Visitor {
    // The collider belongs to the object, so the raw pointer is good only while the object keeps
    // that component.
    Visitor(GameWorld& w, const std::string& name) : object(w.make(name)) { collider = &object->add<dw::BoxCollider>(); }
    dw::ObjectRef object;
    dw::Collider* collider = nullptr;
};

// Which camera shows: "T" thief, "V" victim, "C" the settled camera, "-" none, or a mix.
std::string view(const dw::ObjectRef& thief, const dw::ObjectRef& victim, const dw::ObjectRef& settled) {
    std::string s;
    if (thief->activeSelf()) s += 'T';
    if (victim->activeSelf()) s += 'V';
    if (settled && settled->activeSelf()) s += 'C';
    return s.empty() ? "-" : s;
}

// ---------------------------------------------------------------------------------------
// PurseSnatchScene

struct SnatchScene {
    // Sets up the opening state: the thief's camera shows, the victim still has the bag, and the
    // panel and settled camera are hidden. The script gets its references before the first frame
    // runs, because its first-frame work hides the HUD items and starts the camera cycle.
    SnatchScene() {
        host = w.make("Snatch");
        host->add<dw::BoxCollider>().isTrigger = true;
        addAnimationPlayer(w, thief).play("female idle");
        auto& s = w.add<game::PurseSnatchScene>(host);
        s.ThiefCam = thiefCam, s.VictimCam = victimCam, s.VictimBag = victimBag, s.ThiefBag = thiefBag;
        s.Thief = thief, s.objective = objective, s.camera = camera, s.items = items;
        thiefBag->setActive(false);
        objective->setActive(false);
        camera->setActive(false);
        victimCam->setActive(false);
        script = &s;
        w.frames(1);
        t0 = w.e.time.time;  // the first frame
    }
    // Runs to `t` seconds after the first frame.
    void at(double t) { w.seconds(t0 + t - w.e.time.time); }
    // Hands the collider straight to the script's trigger method, with no physics step and no
    // frame in between. Whatever a test checks right after enter() is therefore the immediate
    // effect of the entry, not of a timer.
    void enter(const std::string& name) {
        Visitor v(w, name);
        script->onTriggerEntry(*v.collider);
    }
    std::string now() const { return view(thiefCam, victimCam, camera); }
    // One digit per entry of items, in list order: Joystick, Boost, Pause. "000" means all hidden
    // and "111" all shown.
    std::string hud() const {
        std::string s;
        for (const auto& o : items) s += o->activeSelf() ? '1' : '0';
        return s;
    }
    std::string thiefClip() { return thief->find<dw::AnimationPlayer>()->current(); }

    // The world must stay the first member. Members are initialised in declaration order, and the
    // initialisers below call w.make().
    GameWorld w;
    dw::ObjectRef host;
    dw::ObjectRef thiefCam = w.make("ThiefCam"), victimCam = w.make("VictimCam"), camera = w.make("Camera");
    dw::ObjectRef victimBag = w.make("VictimBag"), thiefBag = w.make("ThiefBag"), thief = w.make("Thief");
    dw::ObjectRef objective = w.make("Objective");
    std::vector<dw::ObjectRef> items{w.make("Joystick"), w.make("Boost"), w.make("Pause")};
    game::PurseSnatchScene* script = nullptr;
    double t0 = 0;
};

TEST(PurseSnatchScene, CyclesTheTwoCamerasEveryTwoSecondsWithTheThiefTwiceAsLongAtTheRestart) {
    SnatchScene s;
    EXPECT_EQ(s.hud(), "000") << "the HUD goes on the first frame";
    std::string seen;
    // Odd seconds fall in the middle of the 2 s camera steps, so the overshoot of up to one 1/60 s
    // frame in at() cannot move a sample into the next step.
    for (double t : {1.0, 3.0, 5.0, 7.0, 9.0, 11.0, 13.0, 15.0, 17.0, 19.0, 21.0, 23.0}) {
        s.at(t);
        seen += s.now();
    }
    // One cycle lasts 10 s and reads T V T V T. The sixth sample, at 11 s, is the T that opens the
    // second cycle, so the thief shows from 8 to 12 s without a break. The same happens from 18 to
    // 22 s.
    EXPECT_EQ(seen, "TVTVTTVTVTTV");
    EXPECT_FALSE(s.objective->activeSelf());
}

// The snatch does not touch the cameras itself; the cycle notices it only 2 s into each 10 s
// round. A snatch at 0.5 s is seen at 2 s, but one at 3 s has missed that check and waits until 12
// s.
TEST(PurseSnatchScene, TheViewSettlesAtTheCyclesNextCheckAfterTheSnatch) {
    struct Case {
        double snatchAt;
        double settlesAt;  // checks fall at 2, 12, 22 ... s
    };
    for (const Case& c : {Case{0.5, 2.0}, Case{3.0, 12.0}, Case{11.5, 12.0}, Case{12.5, 22.0}}) {
        SCOPED_TRACE(c.snatchAt);
        SnatchScene s;
        s.at(c.snatchAt);
        s.enter(game::Objects::Thug);
        EXPECT_TRUE(s.w.logged("Triggered"));
        EXPECT_EQ(s.thiefClip(), "run");
        EXPECT_FALSE(s.victimBag->activeSelf());
        EXPECT_TRUE(s.thiefBag->activeSelf());

        // The two clocks run side by side: walk their moments in time order.
        const double panelAt = c.snatchAt + 2.0;
        std::vector<double> times{panelAt - 0.1, panelAt + 0.1, c.settlesAt - 0.1, c.settlesAt + 0.1, c.settlesAt + 25};
        // The world can only run forward, and which clock comes first depends on the case. For a
        // snatch at 0.5 s the panel is due at 2.5 s but the view settles at 2 s, giving 1.9, 2.1,
        // 2.4, 2.6 and 27. For one at 3 s the panel comes first, at 5 s.
        std::sort(times.begin(), times.end());
        for (double t : times) {
            SCOPED_TRACE(t);
            s.at(t);
            EXPECT_EQ(s.objective->activeSelf(), t > panelAt);
            // The last moment, 25 s after settling, lies beyond two more checks, so this also
            // proves that the cycle does not start again.
            if (t > c.settlesAt) EXPECT_EQ(s.now(), "C");
            else EXPECT_NE(s.now(), "C");
        }
    }
}

TEST(PurseSnatchScene, OnlyThugSetsItOff) {
    // The match is exact: a different case, a trailing space and an empty name are all turned
    // away, as are the names of other characters.
    for (const char* name : {"thug", "Thug ", "Thief", "GermanShepherd", ""}) {
        SCOPED_TRACE(name);
        SnatchScene s;
        s.at(1);
        s.enter(name);
        // Waiting until 13 s passes both the panel's 2 s delay and the checks at 2 and 12 s, so a
        // wrongly accepted entry would have shown itself by now.
        s.at(13);
        EXPECT_FALSE(s.w.logged("Triggered"));
        EXPECT_EQ(s.thiefClip(), "female idle");
        EXPECT_TRUE(s.victimBag->activeSelf());
        EXPECT_FALSE(s.thiefBag->activeSelf());
        EXPECT_FALSE(s.objective->activeSelf());
        EXPECT_EQ(s.now(), "V") << "still cycling at 13 s";
    }
}

TEST(PurseSnatchScene, OkShowsTheHudAndHidesThePanelWhileTheCycleMayStillRun) {
    SnatchScene s;
    s.at(3);
    s.enter(game::Objects::Thug);
    // The entry at 3 s missed the check at 2 s. Its panel opens at 5 s while the cameras go on
    // switching until 12 s, so OK is pressed here with the cycle still running.
    s.at(6);
    ASSERT_TRUE(s.objective->activeSelf());
    EXPECT_EQ(callHandler(s.w, s.host, "OkPressesd"), 1);
    EXPECT_EQ(s.hud(), "111");
    EXPECT_FALSE(s.objective->activeSelf());
    s.at(7);
    EXPECT_EQ(s.now(), "V") << "not settled before 12 s";
    s.at(12.5);
    EXPECT_EQ(s.now(), "C");
    EXPECT_EQ(s.hud(), "111");
}

TEST(PurseSnatchScene, EveryThugEntryRepeatsTheSnatchAndReopensThePanel) {
    SnatchScene s;
    s.at(1);
    s.enter(game::Objects::Thug);
    s.at(3.5);
    callHandler(s.w, s.host, "OkPressesd");
    // Moves the thief off "run", so that finding "run" again below proves the second entry played
    // it anew.
    s.thief->find<dw::AnimationPlayer>()->play("idle");
    s.enter(game::Objects::Thug);
    EXPECT_EQ(s.w.loggedCount("Triggered"), 2u);
    EXPECT_EQ(s.thiefClip(), "run");
    EXPECT_TRUE(s.thiefBag->activeSelf());
    EXPECT_FALSE(s.victimBag->activeSelf());
    s.at(5.4);
    EXPECT_FALSE(s.objective->activeSelf());
    s.at(5.6);
    EXPECT_TRUE(s.objective->activeSelf()) << "the second entry's panel, after OK hid the first";
    EXPECT_EQ(s.now(), "C");
}

TEST(PurseSnatchScene, APauseHoldsTheCycleAndThePanel) {
    SnatchScene s;
    s.at(1);
    s.enter(game::Objects::Thug);
    // With the time scale at 0 the game clock stands still, so the pause has to be run by frame
    // count: seconds() and at() wait for game time and would spin until their guard gives up.
    s.w.e.time.timeScale = 0;
    s.w.frames(240);  // 4 s of real time
    EXPECT_EQ(s.now(), "T");
    EXPECT_FALSE(s.objective->activeSelf());
    s.w.e.time.timeScale = 1;
    // Game time is still 1 s after the pause. The check remains due at 2 s and the panel at 3 s,
    // each tested 0.1 s before and after.
    s.at(1.9);
    EXPECT_EQ(s.now(), "T");
    s.at(2.1);
    EXPECT_EQ(s.now(), "C");
    s.at(2.9);
    EXPECT_FALSE(s.objective->activeSelf());
    s.at(3.1);
    EXPECT_TRUE(s.objective->activeSelf());
}

TEST(PurseSnatchScene, EmptyFieldsAreLoggedAndTheIncidentStillRuns) {
    GameWorld w;
    auto host = w.make("Snatch");
    auto objective = w.make("Objective");
    objective->setActive(false);
    auto& s = w.add<game::PurseSnatchScene>(host);
    s.objective = objective;
    // One empty entry in the list, so the loops that hide and show the HUD meet a null reference
    // as well as the empty single fields.
    s.items = {dw::ObjectRef()};
    w.frames(1);
    Visitor thug(w, game::Objects::Thug);
    s.onTriggerEntry(*thug.collider);
    // The delayed step must survive the missing cameras, bags and thief: the panel, the one field
    // that is set, still opens 2 s after the entry.
    w.seconds(2.1);
    EXPECT_TRUE(objective->activeSelf());
    s.OkPressesd();
    EXPECT_FALSE(objective->activeSelf());
    EXPECT_TRUE(w.logged("activation ignored"));
    EXPECT_TRUE(w.logged("not played"));
}

TEST(PurseSnatchScene, ASceneWiresItByFieldName) {
    GameWorld w;
    auto& scenes = w.e.service<dw::SceneManager>();
    ASSERT_TRUE(scenes.loadText("objects:\n"
                                "  - name: ThiefCam\n"
                                "  - {name: VictimCam, active: false}\n"
                                "  - {name: Camera, active: false}\n"
                                "  - name: VictimBag\n"
                                "  - {name: ThiefBag, active: false}\n"
                                "  - {name: Objective, active: false}\n"
                                "  - name: Joystick\n"
                                "  - name: Boost\n"
                                "  - name: Thief\n"
                                "    components:\n"
                                "      - {type: AnimationPlayer, rig: Person, clip: walk}\n"
                                "  - name: Snatch\n"
                                "    components:\n"
                                "      - {type: BoxCollider, isTrigger: true}\n"
                                "      - {type: PurseSnatchScene, ThiefCam: ThiefCam, VictimCam: VictimCam,"
                                " VictimBag: VictimBag, ThiefBag: ThiefBag, Thief: Thief, objective: Objective,"
                                " camera: Camera, items: [Joystick, Boost]}\n",
                                "level 1", 1));
    w.frames(1);
    // The checks below rely on find() passing over inactive objects, so a hidden object reads as
    // an empty reference.
    auto get = [&](const char* name) { return w.e.find(name); };
    EXPECT_FALSE(get("Joystick") || get("Boost")) << "the HUD goes on the first frame";
    dw::ObjectRef host = get("Snatch");
    ASSERT_TRUE(host);
    Visitor thug(w, game::Objects::Thug);
    host->find<game::PurseSnatchScene>()->onTriggerEntry(*thug.collider);
    EXPECT_EQ(get("Thief")->find<dw::AnimationPlayer>()->current(), "run");
    EXPECT_TRUE(get("ThiefBag"));
    EXPECT_FALSE(get("VictimBag"));
    w.seconds(2.1);
    // Fetched while the panel is visible and kept, because a lookup by name would no longer find
    // it once OK has hidden it.
    dw::ObjectRef objective = get("Objective");
    ASSERT_TRUE(objective);
    EXPECT_TRUE(get("Camera")) << "settled at the first check";
    EXPECT_FALSE(get("ThiefCam") || get("VictimCam"));
    EXPECT_EQ(callHandler(w, host, "OkPressesd"), 1);
    EXPECT_TRUE(get("Joystick") && get("Boost"));
    EXPECT_FALSE(objective->activeSelf());
}

// ---------------------------------------------------------------------------------------
// PusherLevel4Script

struct PushScene {
    // Unlike the snatch, the script sits on the victim itself, which is also the trigger and owns
    // the animation player. Hiding the victim therefore deactivates the script's own object.
    PushScene() {
        victim = w.make("Victim");
        victim->add<dw::BoxCollider>().isTrigger = true;
        addAnimationPlayer(w, victim).play("idle");
        auto& s = w.add<game::PusherLevel4Script>(victim);
        s.items = items, s.ThiefCam = thiefCam, s.VictimCam = victimCam, s.finalCam = finalCam;
        s.objective = objective;
        objective->setActive(false);
        finalCam->setActive(false);
        victimCam->setActive(false);
        script = &s;
        w.frames(1);
        t0 = w.e.time.time;
    }
    // A t that has already passed gives seconds() a negative amount, which runs no frames, so a
    // test's moments must be given in rising order.
    void at(double t) { w.seconds(t0 + t - w.e.time.time); }
    void enter(const std::string& name) {
        Visitor v(w, name);
        script->onTriggerEntry(*v.collider);
    }
    std::string now() const { return view(thiefCam, victimCam, finalCam); }
    std::string hud() const {
        std::string s;
        for (const auto& o : items) s += o->activeSelf() ? '1' : '0';
        return s;
    }
    std::string victimClip() { return victim->find<dw::AnimationPlayer>()->current(); }

    GameWorld w;
    dw::ObjectRef victim;
    dw::ObjectRef thiefCam = w.make("ThiefCam"), victimCam = w.make("VictimCam"), finalCam = w.make("FinalCam");
    dw::ObjectRef objective = w.make("Objective");
    std::vector<dw::ObjectRef> items{w.make("Joystick"), w.make("Boost")};
    game::PusherLevel4Script* script = nullptr;
    double t0 = 0;
};

TEST(PusherLevel4Script, CyclesLikeTheSnatchUntilTheBullyArrives) {
    PushScene s;
    EXPECT_EQ(s.hud(), "00");
    std::string seen;
    for (double t : {1.0, 3.0, 5.0, 7.0, 9.0, 11.0, 13.0}) {
        s.at(t);
        seen += s.now();
    }
    EXPECT_EQ(seen, "TVTVTTV");
}

TEST(PusherLevel4Script, TheHitterStopsTheCycleAtOnceAndThePanelFollowsTwoSecondsLater) {
    // The three moments catch the cycle in different steps: the first thief view, the first victim
    // view, and the last thief view just before the restart at 10 s.
    for (double pushAt : {1.0, 3.0, 9.5}) {
        SCOPED_TRACE(pushAt);
        PushScene s;
        s.at(pushAt);
        s.enter(game::Objects::Hitter);
        EXPECT_TRUE(s.w.logged("triggered"));
        EXPECT_EQ(s.victimClip(), "Fall");
        // No frame has run since the entry, so the push itself switches the cameras instead of
        // leaving it to the cycle's next check.
        EXPECT_EQ(s.now(), "C");
        s.at(pushAt + 1.9);
        EXPECT_FALSE(s.objective->activeSelf());
        s.at(pushAt + 2.1);
        EXPECT_TRUE(s.objective->activeSelf());
        // Twenty seconds span two full cycles, enough for any surviving step of the old one to
        // switch a camera back.
        s.at(pushAt + 20);
        EXPECT_EQ(s.now(), "C") << "the cycle does not come back";
        EXPECT_EQ(s.hud(), "00") << "the HUD waits for OK";
    }
}

TEST(PusherLevel4Script, OkRemovesTheVictimAndHandsOver) {
    PushScene s;
    s.at(1);
    s.enter(game::Objects::Hitter);
    s.at(3.5);
    EXPECT_EQ(callHandler(s.w, s.victim, "pressedOk"), 1);
    EXPECT_FALSE(s.victim->activeSelf());
    EXPECT_FALSE(s.objective->activeSelf());
    EXPECT_EQ(s.hud(), "11");
    // A running cycle would show the thief at 15 s, in its 14 to 16 s step, so "C" shows that the
    // view stays settled even with the script's object inactive.
    s.at(15);
    EXPECT_EQ(s.now(), "C");
}

// The first entry uses up the script's single chance, whoever it is. Thug, or "hitter" in the
// wrong case, leaves a later Hitter without effect.
TEST(PusherLevel4Script, OnlyTheFirstVisitorCountsAndOnlyHitterPushes) {
    struct Case {
        std::vector<std::string> visitors;
        bool falls;
    };
    for (const Case& c : {Case{{"Hitter", "Hitter"}, true}, Case{{"Thug", "Hitter"}, false},
                          Case{{"hitter", "Hitter"}, false}, Case{{"Hitter", "Thug"}, true}}) {
        SCOPED_TRACE(c.visitors[0] + " then " + c.visitors[1]);
        PushScene s;
        s.at(1);
        s.enter(c.visitors[0]);
        // Puts the clip back to "idle" after the first entry, so a second fall could not hide
        // behind the first one's "Fall".
        s.victim->find<dw::AnimationPlayer>()->play("idle");
        s.at(1.5);
        s.enter(c.visitors[1]);
        EXPECT_EQ(s.w.loggedCount("triggered"), 2u) << "every entry is logged";
        EXPECT_EQ(s.victimClip(), "idle") << "the second entry does nothing more";
        // A push at 1 s opens the panel at 3 s, and one wrongly accepted at 1.5 s would open it at
        // 3.5 s, so at 5 s both would be visible.
        s.at(5);
        EXPECT_EQ(s.objective->activeSelf(), c.falls);
        EXPECT_EQ(s.now(), c.falls ? "C" : "T") << "without the push the cycle runs on";
        s.at(30);
        EXPECT_EQ(s.objective->activeSelf(), c.falls) << "no panel ever without the push";
    }
}

// Pauses once in the bare cycle and once during the panel's wait. The push comes at about 2.1 s of
// game time, so the panel is due at about 4.1 s, however many real seconds the second pause takes.
TEST(PusherLevel4Script, APauseHoldsTheCycleAndThePanel) {
    PushScene s;
    s.at(1);
    s.w.e.time.timeScale = 0;
    s.w.frames(240);
    EXPECT_EQ(s.now(), "T");
    s.w.e.time.timeScale = 1;
    s.at(2.1);
    EXPECT_EQ(s.now(), "V");
    s.enter(game::Objects::Hitter);
    s.w.e.time.timeScale = 0;
    s.w.frames(240);
    EXPECT_FALSE(s.objective->activeSelf());
    s.w.e.time.timeScale = 1;
    s.at(4.0);
    EXPECT_FALSE(s.objective->activeSelf());
    s.at(4.2);
    EXPECT_TRUE(s.objective->activeSelf());
}

}  // namespace
