// The mission intros: what each hides and shows on its first frame, when its intro ends (a
// fixed wait held by a pause, an animation event or a trigger entry), the hand-over by the
// objective panel's OK button, and the suspects sent off along their paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/paths/PathFollower.h"
#include "engine/paths/WaypointPath.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "game/missions/Level1Starting.h"
#include "game/missions/Level2Start.h"
#include "game/missions/Level3Start.h"
#include "game/missions/Level4Start.h"
#include "game/missions/Level6Start.h"
#include "game/missions/Level7Gameplay.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

using testing_support::GameWorld;
using testing_support::activeStates;
using testing_support::addAnimationPlayer;
using testing_support::callHandler;

// The points are taken by value and moved into the component, so callers can pass a braced list;
// the path sits on an object of its own, made here.
dw::Ref<dw::WaypointPath> makePath(GameWorld& w, const char* name, std::vector<dw::Vec3> points) {
    auto o = w.make(name);
    o->add<dw::WaypointPath>().points = std::move(points);
    return o->get<dw::WaypointPath>();
}

// A suspect with the people's clips, walking its scene path at 1 unit/s.
dw::PathFollower& addFollower(GameWorld& w, const dw::ObjectRef& suspect) {
    auto& f = suspect->add<dw::PathFollower>();
    // At 1 unit/s the path takes 100 s to walk, so a suspect is still under way after the longest
    // wait here, 60 s. Even 5.1 s at 13.5 units/s covers just about 69 units.
    f.path = makePath(w, "ScenePath", {{0, 0, 0}, {0, 0, 100}});
    // Chosen to differ from the 12 and 13.5 that the scripts write, so a speed read back later
    // tells who set it. The follower is not started here; the scenes call start() themselves.
    f.speedValue = 1.0f;
    return f;
}

// Builds the collider through the registry, by its type name; the cast to BoxCollider holds
// because of that name. Tests hand the returned reference straight to onTriggerEntry, so no body
// has to move into the volume.
dw::Collider& addVolume(GameWorld& w, const dw::ObjectRef& o) {
    auto c = w.e.registry.make("BoxCollider", w.e);
    static_cast<dw::BoxCollider&>(*c).isTrigger = true;
    o->attach(c);
    return static_cast<dw::Collider&>(*c);
}

// ---------------------------------------------------------------------------------------
// Level1Starting

struct Level1Scene {
    Level1Scene() {
        host = w.make("Intro");
        auto& s = w.add<game::Level1Starting>(host);
        s.canVas = canvas, s.buttons = buttons, s.MainCam = mainCam, s.dummyCAm = dummyCam;
        s.objectiveCanvas = objective, s.boost = boost, s.sound = sound;
        // Off before the script runs, so a 1 for this camera after the first frame can come just
        // from the script. The other objects keep the active state they were made with, which
        // makes their zeros just as telling.
        dummyCam->setActive(false);
        script = &s;
    }
    // canVas, buttons, MainCam, dummyCAm, objectiveCanvas, boost, sound
    std::string now() const { return activeStates({canvas, buttons, mainCam, dummyCam, objective, boost, sound}); }

    // Must stay the first member: the handles below are initialised by w.make() in declaration
    // order, so the world has to exist before them.
    GameWorld w;
    dw::ObjectRef canvas = w.make("Canvas"), buttons = w.make("Buttons"), mainCam = w.make("MainCam");
    dw::ObjectRef dummyCam = w.make("DummyCam"), objective = w.make("Objective"), boost = w.make("Boost");
    dw::ObjectRef sound = w.make("Sound");
    dw::ObjectRef host;
    game::Level1Starting* script = nullptr;
};

TEST(Level1Starting, IntroCameraForThreeSecondsThenObjectiveThenOkHandsOver) {
    Level1Scene s;
    s.w.frames(1);
    // One digit stands for one object, 1 when active, in the order given above now(). Here the
    // fourth digit is the intro camera, and the HUD, gameplay camera, panel, boost and sound have
    // been switched off.
    EXPECT_EQ(s.now(), "0001000");
    // 2.9 s and then 0.2 s more put the two checks on either side of the 3 s mark, with about 0.1
    // s to spare, so a frame of rounding does not matter.
    s.w.seconds(2.9);
    EXPECT_EQ(s.now(), "0001000") << "still the intro just before 3 s";
    s.w.seconds(0.2);
    EXPECT_EQ(s.now(), "0010101") << "gameplay camera, objective panel and sound at 3 s";
    s.w.seconds(10);
    EXPECT_EQ(s.now(), "0010101") << "the controls wait for OK";

    // The handler is reached by its name as a string, so renaming it in the script breaks this
    // call at run time and not at compile time.
    EXPECT_EQ(callHandler(s.w, s.host, "ok"), 1);
    // OK brings back canvas, buttons and boost and takes the panel down; the gameplay camera and
    // the sound stay on from the 3 s step.
    EXPECT_EQ(s.now(), "1110011");
}

TEST(Level1Starting, PauseHoldsTheIntroAndItRunsOnlyOnce) {
    Level1Scene s;
    s.w.frames(1);
    s.w.seconds(1);
    // With a time scale of 0 frames still run but game time stands still. The pause is therefore
    // counted in frames, 600 of them at 60 per second, and a wait measured in real time would end
    // here.
    s.w.e.time.timeScale = 0;
    s.w.frames(600);
    EXPECT_EQ(s.now(), "0001000") << "ten paused seconds do not count";
    s.w.e.time.timeScale = 1;
    // 1 s before the pause and 2.1 s after it make 3.1 s of game time, just past the 3 s wait.
    s.w.seconds(2.1);
    EXPECT_EQ(s.now(), "0010101");

    // The intro is not started again: a hand-over is not undone later.
    callHandler(s.w, s.host, "ok");
    // Longer than the whole 3 s wait, so an intro started a second time would have put the
    // objective panel back up by now.
    s.w.seconds(5);
    EXPECT_EQ(s.now(), "1110011");
}

TEST(Level1Starting, EmptyFieldsAreLoggedNotFatal) {
    GameWorld w;
    auto host = w.make("Intro");
    w.add<game::Level1Starting>(host);
    w.frames(1);
    // Runs past the 3 s wait, so that the intro, the step after it and the OK handler are all
    // carried out with empty fields. A script that stopped at the first empty field would miss
    // later lines.
    w.seconds(3.1);
    EXPECT_EQ(callHandler(w, host, "ok"), 1);
    EXPECT_TRUE(w.logged("Level1Starting.dummyCAm is empty; activation ignored"));
    EXPECT_TRUE(w.logged("Level1Starting.objectiveCanvas is empty; activation ignored"));
}

// ---------------------------------------------------------------------------------------
// Level2Start

struct Level2Scene {
    Level2Scene() {
        anim = &addAnimationPlayer(w, suspect);
        follower = &addFollower(w, suspect);
        // Started by the scene, so the suspect is already walking when the script takes it over
        // and the later switch to path2 is a restart from mid-walk.
        follower->start();
        // Lies at x = 10 while the scene path lies at x = 0, so the suspect's x alone tells which
        // path it is on.
        path2 = makePath(w, "Path2", {{10, 0, 0}, {10, 0, 100}});
        host = w.make("Intro");
        volume = &addVolume(w, host);
        auto& s = w.add<game::Level2Start>(host);
        s.suspect = suspect, s.canVas = canvas, s.buttons = buttons, s.mainCam = mainCam;
        s.dummyCam = dummyCam, s.Clues = clues, s.missionObjective = objective, s.sound1 = sound1;
        s.gunfire = gunfire, s.fireParticle = particle, s.path2 = path2;
        // These start off so that the tests can see them being switched on. The fire particle is
        // left on instead, which lets the 00 from fire() after the first frame show that the
        // script has put it out.
        for (auto* o : {&dummyCam, &sound1, &gunfire, &objective}) (*o)->setActive(false);
        script = &s;
        // The first frame is run here, so a test starts with the intro already set up and can go
        // straight to its event or trigger entry.
        w.frames(1);
    }
    // canVas, buttons, mainCam, dummyCam, Clues, missionObjective, sound1
    std::string hud() const { return activeStates({canvas, buttons, mainCam, dummyCam, clues, objective, sound1}); }
    // gunfire, fireParticle
    std::string fire() const { return activeStates({gunfire, particle}); }

    GameWorld w;
    dw::ObjectRef suspect = w.make("Suspect");
    dw::ObjectRef canvas = w.make("Canvas"), buttons = w.make("Buttons"), mainCam = w.make("MainCam");
    dw::ObjectRef dummyCam = w.make("DummyCam"), clues = w.make("Clues"), objective = w.make("Objective");
    dw::ObjectRef sound1 = w.make("Sound1"), gunfire = w.make("Gunfire"), particle = w.make("FireParticle");
    dw::ObjectRef host;
    dw::Ref<dw::WaypointPath> path2;
    // The raw pointers below are borrowed from components on objects of w and may be used just as
    // long as this scene lives.
    dw::AnimationPlayer* anim = nullptr;
    dw::PathFollower* follower = nullptr;
    dw::Collider* volume = nullptr;
    game::Level2Start* script = nullptr;
};

TEST(Level2Start, IntroHoldsUntilTheAnimationEventThenHandsOverWithATwoSecondObjective) {
    Level2Scene s;
    EXPECT_EQ(s.hud(), "0001000");
    EXPECT_EQ(s.fire(), "00");
    s.w.seconds(60);
    EXPECT_EQ(s.hud(), "0001000") << "without the event the intro camera stays";

    // The event handler does two things at once, sets doneAni and turns the sound on. The rest of
    // the hand-over waits for the next frame, which is why a single frame is run before the HUD is
    // checked.
    EXPECT_EQ(callHandler(s.w, s.host, "doneAnimating"), 1);
    EXPECT_TRUE(s.script->doneAni);
    EXPECT_TRUE(s.sound1->activeSelf()) << "sound on at the event itself";
    s.w.frames(1);
    // The frame that carries out the hand-over also clears the flag; left set, it would start the
    // hand-over again in the following frame.
    EXPECT_FALSE(s.script->doneAni);
    EXPECT_EQ(s.hud(), "1110111") << "HUD and clues on, objective up";
    // 1.9 s and then 0.2 s more check the panel on both sides of its 2 s display time.
    s.w.seconds(1.9);
    EXPECT_TRUE(s.objective->activeSelf());
    s.w.seconds(0.2);
    EXPECT_EQ(s.hud(), "1110101") << "objective gone after 2 s";

    // Once per event: the hand-over is not repeated in later frames.
    s.dummyCam->setActive(true);
    // The camera turned on above is a marker: a repeated hand-over would switch it off again
    // within these frames.
    s.w.frames(5);
    EXPECT_TRUE(s.dummyCam->activeSelf());
}

TEST(Level2Start, EachTriggerEntryFiresThenSendsTheSuspectAlongPath2) {
    Level2Scene s;
    s.w.seconds(2);  // the suspect has walked some way along its scene path
    // Two passes, because the second entry must repeat the whole sequence while one result
    // differs: the speed of the run.
    for (int entry = 0; entry < 2; ++entry) {
        SCOPED_TRACE(entry);
        s.script->onTriggerEntry(*s.volume);
        EXPECT_EQ(s.fire(), "11");
        EXPECT_EQ(s.anim->current(), "Gun Fire");
        // The 1.5 s clip is checked at 1.45 s and 1.55 s, so the fire has to end with the clip and
        // not at a rounder time.
        s.w.seconds(1.45);
        EXPECT_EQ(s.fire(), "11") << "firing for the clip's length (1.5 s)";
        s.w.seconds(0.1);
        EXPECT_EQ(s.fire(), "00");
        // 1.45 + 0.1 + 3.35 gives 4.9 s since the entry, just short of the 1.5 s of firing plus
        // the 3.5 s pause. The next 0.1 s reaches the 5 s mark exactly, so there is no slack for a
        // longer delay.
        s.w.seconds(3.35);
        EXPECT_NE(s.anim->current(), "female run") << "3.5 s pass before the run";
        s.w.seconds(0.1);
        EXPECT_EQ(s.anim->current(), "female run");
        EXPECT_EQ(s.follower->path.get(), s.path2.get());
        EXPECT_TRUE(s.follower->isRunning());
        EXPECT_NEAR(s.suspect->transform().position().x, 10.0f, 1e-4);
        EXPECT_LT(s.suspect->transform().position().z, 0.5f) << "from waypoint 0";
        // Written after the start: the run keeps the scene's speed, 12 waits for the next run.
        EXPECT_FLOAT_EQ(s.follower->speedValue, 12.0f);
        // A start copies speedValue into the run. The first start still finds the scene's 1 and
        // the script writes 12 after it; the second start finds that 12.
        EXPECT_FLOAT_EQ(s.follower->currentSpeed(), entry == 0 ? 1.0f : 12.0f);
        // Moves the suspect off waypoint 0 again, so the z check in the second pass has a real
        // return to prove.
        s.w.seconds(2);
    }
}

TEST(Level2Start, ASuspectWithoutPlayerOrFollowerIsLogged) {
    GameWorld w;
    auto suspect = w.make("Suspect");
    auto host = w.make("Intro");
    auto& volume = addVolume(w, host);
    auto& s = w.add<game::Level2Start>(host);
    s.suspect = suspect;
    w.frames(1);
    s.onTriggerEntry(volume);
    // Without a player the clip counts as 0 s, so the run is due after the 3.5 s pause alone, and
    // 4 s is enough to reach the missing follower.
    w.seconds(4);
    EXPECT_TRUE(w.logged("Level2Start: \"Suspect\" has no AnimationPlayer; clip \"Gun Fire\" not played"));
    EXPECT_TRUE(w.logged("Level2Start: no AnimationPlayer to time \"Gun Fire\"; it counts as 0 s"));
    EXPECT_TRUE(w.logged("Level2Start: \"Suspect\" has no PathFollower"));
}

// ---------------------------------------------------------------------------------------
// Level3Start

struct Level3Scene {
    Level3Scene() {
        anim = &addAnimationPlayer(w, suspect);
        follower = &addFollower(w, suspect);
        follower->start();
        // At x = -5, away from the scene path at x = 0, so the position shows which path is in
        // use.
        path = makePath(w, "Path", {{-5, 0, 0}, {-5, 0, 100}});
        host = w.make("Intro");
        volume = &addVolume(w, host);
        auto& s = w.add<game::Level3Start>(host);
        s.pauseObject = pause, s.boostObject = boost, s.dummyCam = dummyCam, s.MainCam = mainCam;
        s.suspect = suspect, s.policeBark = bark, s.path = path;
        dummyCam->setActive(false);
        bark->setActive(false);
        script = &s;
        w.frames(1);
    }
    // pauseObject, boostObject, "Buttons", dummyCam, MainCam, policeBark
    std::string now() const { return activeStates({pause, boost, buttons, dummyCam, mainCam, bark}); }

    GameWorld w;
    dw::ObjectRef suspect = w.make("Suspect");
    // This object is not handed to the script in the constructor. It carries the name the script
    // searches for and has to exist before the first frame.
    dw::ObjectRef pause = w.make("Pause"), boost = w.make("Boost"), buttons = w.make(game::Objects::Buttons);
    dw::ObjectRef dummyCam = w.make("DummyCam"), mainCam = w.make("MainCam"), bark = w.make("PoliceBark");
    dw::ObjectRef host;
    dw::Ref<dw::WaypointPath> path;
    dw::AnimationPlayer* anim = nullptr;
    dw::PathFollower* follower = nullptr;
    dw::Collider* volume = nullptr;
    game::Level3Start* script = nullptr;
};

TEST(Level3Start, TriggerEntrySendsTheSuspectOffAndHandsOverFiveSecondsLater) {
    Level3Scene s;
    // Just the intro camera is on: pause, boost, buttons and the gameplay camera have been
    // switched off, and the bark has not been triggered yet.
    EXPECT_EQ(s.now(), "000100");
    EXPECT_EQ(s.script->buttonsObject.get(), s.buttons.get()) << "\"Buttons\" found by name";
    s.w.seconds(30);
    EXPECT_EQ(s.now(), "000100") << "nothing happens before an entry";

    // The entry itself turns the bark on and raises policeWatching; the next frame sends the
    // suspect off and clears the flag. The checks before and after frames(1) keep these two steps
    // apart.
    s.script->onTriggerEntry(*s.volume);
    EXPECT_TRUE(s.bark->activeSelf());
    EXPECT_TRUE(s.script->policeWatching);
    s.w.frames(1);
    EXPECT_FALSE(s.script->policeWatching);
    EXPECT_EQ(s.anim->current(), "backpack run");
    EXPECT_EQ(s.follower->path.get(), s.path.get());
    EXPECT_NEAR(s.suspect->transform().position().x, -5.0f, 1e-4);
    EXPECT_FLOAT_EQ(s.follower->speedValue, 13.5f);
    EXPECT_FLOAT_EQ(s.follower->currentSpeed(), 1.0f) << "the running lap keeps the scene's speed";

    // 4.9 s and then 0.2 s more enclose the 5 s mark, counted from the frame that started the run.
    s.w.seconds(4.9);
    EXPECT_EQ(s.now(), "000101") << "the run is watched from the intro camera";
    s.w.seconds(0.2);
    EXPECT_EQ(s.now(), "111011");
}

TEST(Level3Start, EveryEntryRestartsTheRunAndRepeatsTheHandOver) {
    Level3Scene s;
    s.script->onTriggerEntry(*s.volume);
    // Long enough for the first hand-over at 5 s to be over. At 1 unit/s the suspect is then about
    // 6 units along, well beyond the 0.5 allowed after the restart.
    s.w.seconds(6);
    const float zBefore = s.suspect->transform().position().z;
    EXPECT_GT(zBefore, 4.0f);

    // Undoes part of the first hand-over, so the same final state later on can come just from a
    // second one.
    s.dummyCam->setActive(true);
    s.buttons->setActive(false);
    s.script->onTriggerEntry(*s.volume);
    s.w.frames(1);
    // The limit leaves room for the one frame already run: 13.5 units/s over 1/60 s is 0.225
    // units.
    EXPECT_LT(s.suspect->transform().position().z, 0.5f) << "back to waypoint 0";
    EXPECT_FLOAT_EQ(s.follower->currentSpeed(), 13.5f) << "this run takes the written speed";
    s.w.seconds(5.1);
    EXPECT_EQ(s.now(), "111011");
}

TEST(Level3Start, MissingButtonsObjectIsLogged) {
    GameWorld w;
    auto host = w.make("Intro");
    auto& volume = addVolume(w, host);
    auto& s = w.add<game::Level3Start>(host);
    // No object named "Buttons" exists in this world, and the suspect field is left empty as well,
    // so one run covers both the failed search and the empty field.
    w.frames(1);
    s.onTriggerEntry(volume);
    w.seconds(5.1);
    EXPECT_TRUE(w.logged("Level3Start.buttonsObject is empty; activation ignored"));
    EXPECT_TRUE(w.logged("Level3Start.suspect is empty; no path follower used"));
}

// ---------------------------------------------------------------------------------------
// Level4Start

// A runner of the intro: the people's clips and a follower disabled in the scene that starts
// by itself when enabled.
dw::PathFollower& addRunner(GameWorld& w, const dw::ObjectRef& o, float x) {
    addAnimationPlayer(w, o);
    auto& f = o->add<dw::PathFollower>();
    // Callers pass a different x for each runner, so no two runners share a line: the others get
    // 1, 2, 3 and the suspect -1.
    f.path = makePath(w, "RunnerPath", {{x, 0, 0}, {x, 0, 100}});
    f.startWhenEnabled = true;
    // Disabled before a frame has run, otherwise startWhenEnabled would set the runner off by
    // itself and running() would be true without the script's doing.
    f.setEnabled(false);
    return f;
}

struct Level4Scene {
    // The default counts cover the highest elements the short-list test sees reported, index 2 of
    // others and index 7 of policeMen. Smaller counts leave gaps on purpose.
    explicit Level4Scene(size_t otherCount = 3, size_t policeCount = 8) {
        for (size_t i = 0; i < otherCount; ++i) {
            others.push_back(w.make("Other" + std::to_string(i)));
            addRunner(w, others.back(), float(i + 1));
        }
        for (size_t i = 0; i < policeCount; ++i) policeMen.push_back(w.make("Police" + std::to_string(i)));
        addRunner(w, suspect, -1);
        host = w.make("Intro");
        host->setActive(false);  // fields are set before the script's load, as the scene loader does
        auto& s = w.add<game::Level4Start>(host);
        s.dummyCam = dummyCam, s.mainCam = mainCam, s.pause = pause, s.boost = boost, s.player = dog;
        s.policeSiren = siren, s.mainSuspect = suspect, s.others = others, s.policeMen = policeMen;
        dummyCam->setActive(false);
        script = &s;
        // Comes after the fields are filled, because the script's load already works with them;
        // the first frame then sets up the intro.
        host->setActive(true);
        w.frames(1);
    }
    // dummyCam, mainCam, "Controls", pause, boost, player, policeSiren
    std::string now() const { return activeStates({dummyCam, mainCam, controls, pause, boost, dog, siren}); }
    std::string police() const { return activeStates(policeMen); }
    // find() is used unchecked here and in running(), so both are meant for objects that went
    // through addRunner, the others and the suspect. The police have neither component.
    const std::string& clipOf(const dw::ObjectRef& o) const { return o->find<dw::AnimationPlayer>()->current(); }
    bool running(const dw::ObjectRef& o) const { return o->find<dw::PathFollower>()->isRunning(); }

    GameWorld w;
    dw::ObjectRef dummyCam = w.make("DummyCam"), mainCam = w.make("MainCam");
    // The controls are not assigned to the script, which has to find them by this name on load;
    // hence they are made before the host is activated.
    dw::ObjectRef controls = w.make(game::Objects::Controls), pause = w.make("Pause"), boost = w.make("Boost");
    dw::ObjectRef dog = w.make(game::Objects::GermanShepherd), siren = w.make("PoliceSiren");
    dw::ObjectRef suspect = w.make("Suspect");
    std::vector<dw::ObjectRef> others, policeMen;
    dw::ObjectRef host;
    game::Level4Start* script = nullptr;
};

TEST(Level4Start, IntroThenRunnersAtHalfThenHandOverAtTheEnd) {
    Level4Scene s;
    EXPECT_EQ(s.now(), "1000000");
    EXPECT_EQ(s.police(), "00000000");
    EXPECT_EQ(s.clipOf(s.suspect), "backpack idle");
    for (const auto& o : s.others) EXPECT_EQ(s.clipOf(o), "idle");
    EXPECT_EQ(s.script->buttons.get(), s.controls.get()) << "\"Controls\" found on load";

    // Until the end of the animation the controls are switched off in every frame.
    s.controls->setActive(true);
    s.w.frames(1);
    EXPECT_FALSE(s.controls->activeSelf());

    // The handlers are called in the order in which the animation plays. This one changes clips
    // and enables the followers, and startWhenEnabled does the rest.
    EXPECT_EQ(callHandler(s.w, s.host, "doneAnimatingHalf"), 1);
    EXPECT_TRUE(s.w.logged("Entered in Animating"));
    EXPECT_EQ(s.clipOf(s.suspect), "backpack run");
    EXPECT_TRUE(s.running(s.suspect));
    for (const auto& o : s.others) {
        EXPECT_EQ(s.clipOf(o), "run");
        EXPECT_TRUE(s.running(o));
    }

    EXPECT_EQ(callHandler(s.w, s.host, "spwanPoliceSound"), 1);
    EXPECT_TRUE(s.siren->activeSelf());

    EXPECT_EQ(callHandler(s.w, s.host, "doneAnimatingFull"), 1);
    // The last digit is the siren, on since its own event above; the hand-over switches on the
    // other five and the intro camera off.
    EXPECT_EQ(s.now(), "0111111");
    EXPECT_EQ(s.police(), "11111111");
    for (const auto& o : s.others) EXPECT_EQ(s.clipOf(o), "idle");
    // Before the end a single frame was enough to switch the controls off, so three frames with
    // them still on show that this has stopped.
    s.w.frames(3);
    EXPECT_TRUE(s.controls->activeSelf()) << "after the end the controls stay";
}

TEST(Level4Start, ShortListsAreLoggedAndTheRestStillRuns) {
    // Two others and five police leave element 2 of the first list and elements 5 to 7 of the
    // second without an object. The lines are already logged after the constructor's first frame.
    Level4Scene s(2, 5);
    EXPECT_TRUE(s.w.logged("Level4Start.others has no element 2 (it holds 2); skipped"));
    EXPECT_TRUE(s.w.logged("Level4Start.policeMen has no element 7 (it holds 5); skipped"));
    callHandler(s.w, s.host, "doneAnimatingHalf");
    // Element 1 is the last one that exists, so the missing element after it has not kept it from
    // starting.
    EXPECT_TRUE(s.running(s.others[1]));
    callHandler(s.w, s.host, "doneAnimatingFull");
    EXPECT_EQ(s.police(), "11111");
    EXPECT_EQ(s.now(), "0111110") << "the siren waits for its own event";
}

// ---------------------------------------------------------------------------------------
// Level6Start

struct Level6Scene {
    explicit Level6Scene(size_t hudCount = 4) {
        for (auto* list : {&females, &males})
            for (int i = 0; i < 2; ++i) {
                // The walkers share one name; the tests reach them through these lists, not by a
                // search.
                list->push_back(w.make("Walker"));
                addAnimationPlayer(w, list->back());
            }
        addAnimationPlayer(w, suspect);
        for (size_t i = 0; i < hudCount; ++i) hud.push_back(w.make("Hud" + std::to_string(i)));
        // Panel and intro camera start off while the main and runner cameras start on, so the 0100
        // after the first frame needs the script to change three of the four.
        objective->setActive(false);
        dummyCam->setActive(false);
        host = w.make("Intro");
        host->setActive(false);  // fields are set before the script's load, as the scene loader does
        auto& s = w.add<game::Level6Start>(host);
        s.females = females, s.males = males, s.suspect = suspect, s.mainCamera = mainCam;
        s.dummyCamera = dummyCam, s.runnerCamera = runnerCam, s.objective = objective, s.canvas_stuff = hud;
        host->setActive(true);
        w.frames(1);
    }
    // mainCamera, dummyCamera, runnerCamera, objective
    std::string now() const { return activeStates({mainCam, dummyCam, runnerCam, objective}); }

    GameWorld w;
    std::vector<dw::ObjectRef> females, males, hud;
    dw::ObjectRef suspect = w.make("Suspect"), mainCam = w.make("MainCamera"), dummyCam = w.make("DummyCamera");
    dw::ObjectRef runnerCam = w.make("RunnerCamera"), objective = w.make("Objective");
    dw::ObjectRef host;
};

TEST(Level6Start, ThirtySecondsOfPassersByThenObjectiveThenOkShowsTheHud) {
    Level6Scene s;
    EXPECT_EQ(s.now(), "0100");
    EXPECT_EQ(activeStates(s.hud), "0000");
    for (const auto& o : s.females) EXPECT_EQ(o->find<dw::AnimationPlayer>()->current(), "walk");
    for (const auto& o : s.males) EXPECT_EQ(o->find<dw::AnimationPlayer>()->current(), "walk");
    EXPECT_EQ(s.suspect->find<dw::AnimationPlayer>()->current(), "backpack idle");

    // During the wait the first HUD element is switched off in every frame; the others are not.
    s.hud[0]->setActive(true);
    s.hud[1]->setActive(true);
    s.w.frames(1);
    EXPECT_EQ(activeStates(s.hud), "0100");
    // Switched off again, so that the 1111 after OK shows the handler turning on the whole list
    // and not a leftover from this check.
    s.hud[1]->setActive(false);

    // With the two frames already run this is about 29.83 s, and the next 0.3 s leads to about
    // 30.13 s, on either side of the 30 s mark.
    s.w.seconds(29.8);
    EXPECT_EQ(s.now(), "0100");
    s.w.seconds(0.3);
    EXPECT_EQ(s.now(), "1001");
    s.hud[0]->setActive(true);
    s.w.frames(1);
    EXPECT_TRUE(s.hud[0]->activeSelf()) << "after the wait it is left alone";
    s.hud[0]->setActive(false);

    EXPECT_EQ(callHandler(s.w, s.host, "ok"), 1);
    EXPECT_EQ(s.now(), "1000");
    EXPECT_EQ(activeStates(s.hud), "1111");
}

TEST(Level6Start, PauseHoldsTheThirtySeconds) {
    Level6Scene s;
    s.w.seconds(20);
    s.w.e.time.timeScale = 0;
    // Twenty seconds' worth of frames. Had they counted, the wait would be at 40 s and the panel
    // already up; with them left out, 20 + 10.1 s just passes 30 s.
    s.w.frames(1200);
    EXPECT_EQ(s.now(), "0100");
    s.w.e.time.timeScale = 1;
    s.w.seconds(10.1);
    EXPECT_EQ(s.now(), "1001");
}

TEST(Level6Start, AnEmptyHudListIsLoggedOnce) {
    Level6Scene s(0);
    // The script reaches for element 0 in each frame of the wait, so eleven frames would give
    // eleven lines if the report were not limited to one.
    s.w.frames(10);
    EXPECT_EQ(s.w.loggedCount("Level6Start.canvas_stuff has no element 0 (it holds 0); skipped"), 1u);
    s.w.seconds(30.1);
    callHandler(s.w, s.host, "ok");
    EXPECT_EQ(s.now(), "1000");
}

// ---------------------------------------------------------------------------------------
// Level7Gameplay

TEST(Level7Gameplay, HudHiddenUntilOkAndThePanelComesWithTheAnimationEvent) {
    struct Case {
        const char* name;
        size_t items;
    };
    // The empty list is a valid setup: both sides of the items checks are then empty strings, and
    // the panel and camera must still follow their events.
    for (const Case& k : {Case{"three items", 3}, Case{"no items", 0}}) {
        SCOPED_TRACE(k.name);
        GameWorld w;
        std::vector<dw::ObjectRef> items;
        for (size_t i = 0; i < k.items; ++i) items.push_back(w.make("Item" + std::to_string(i)));
        auto objective = w.make("Objective"), cam = w.make("Cam");
        objective->setActive(false);
        auto host = w.make("Intro");
        auto& s = w.add<game::Level7Gameplay>(host);
        s.items = items, s.Objective = objective, s.Cam = cam;
        w.frames(1);
        EXPECT_EQ(activeStates(items), std::string(k.items, '0'));
        // Longer than the fixed waits of 2 to 5 s in other intros, so a timer of that kind would
        // show up here.
        w.seconds(20);
        EXPECT_FALSE(objective->activeSelf()) << "the panel waits for the event";

        EXPECT_EQ(callHandler(w, host, "DoneAnim"), 1);
        EXPECT_TRUE(objective->activeSelf());
        // The camera was made active and stays so while the panel is up; OK takes both away and
        // brings the items back.
        EXPECT_TRUE(cam->activeSelf());

        EXPECT_EQ(callHandler(w, host, "OkPressed"), 1);
        EXPECT_EQ(activeStates(items), std::string(k.items, '1'));
        EXPECT_FALSE(objective->activeSelf());
        EXPECT_FALSE(cam->activeSelf());
    }
}

}  // namespace
