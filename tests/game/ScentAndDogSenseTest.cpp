// The dog's detective abilities: the sniff held for the "Sniff" clip's length (a second
// request, the first wait to end), the clue that fires once on any collider while `player` is
// the dog (buttons hidden while it sniffs, the 2 s message, the markers swapped), dog sense
// swapping the directional light for two spotlights, pauses, empty fields, and the clue and
// dog-sense prefabs played in a level.
#include <gtest/gtest.h>

#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "game/dog/DogSenseScript.h"
#include "game/dog/HideClue.h"
#include "game/dog/Sniffer.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

using testing_support::GameWorld;
using testing_support::callHandler;

// The tag matters as much as the name: HideClue fires only while its `player` carries the Player
// tag. The dog starts on "run" so that a change to "Sniff" or "idle" can be told from the clip it
// had before.
dw::ObjectRef makeDog(GameWorld& w) {
    auto dog = w.make(game::Objects::GermanShepherd);
    dog->setTag(game::Tags::Player);
    testing_support::addAnimationPlayer(w, dog, "GermanShepherd");
    dog->find<dw::AnimationPlayer>()->play("run");
    return dog;
}

// Gives the whole log as one string, one entry to a line, to be appended to a failure message.
std::string allLines(GameWorld& w) {
    std::string s;
    for (const auto& l : w.e.log.lines()) s += "\n  " + l;
    return s;
}

// Needs an object that has an AnimationPlayer, since the result of find is dereferenced unchecked.
std::string clipOf(const dw::ObjectRef& o) { return o->find<dw::AnimationPlayer>()->current(); }

// ---------------------------------------------------------------------------------------
// Sniffer

struct SniffScene {
    // The world and the dog are built by their member initializers before this body runs, so the
    // dog can be handed to the sniffer here.
    SniffScene() {
        host = w.make("Nose");
        auto& s = w.add<game::Sniffer>(host);
        s.playerObject = dog;
        sniffer = &s;
        w.frames(1);
    }
    // The dog is set running again every frame, as a controller would: only the sniff's
    // per-frame request keeps it on "Sniff".
    void run(double seconds) {
        const double end = w.e.time.time + seconds;
        // The 1e-9 absorbs rounding in the summed frame times, which could otherwise add a frame
        // at the end. A span that is no whole number of frames is rounded up.
        while (w.e.time.time + 1e-9 < end) {
            // Played before the frame, so the clip read after the frame is "run" unless the
            // sniffer asked for its own during it.
            dog->find<dw::AnimationPlayer>()->play("run");
            w.frames(1);
        }
    }
    GameWorld w;
    dw::ObjectRef dog = makeDog(w);
    dw::ObjectRef host;
    game::Sniffer* sniffer = nullptr;
};

TEST(Sniffer, HoldsTheDogOnSniffForTheClipsLength) {
    SniffScene s;
    ASSERT_FLOAT_EQ(s.dog->find<dw::AnimationPlayer>()->length("Sniff"), 1.2f);
    s.run(0.5);
    EXPECT_EQ(clipOf(s.dog), "run") << "nothing is asked before sniffObject";
    EXPECT_EQ(callHandler(s.w, s.host, "sniffObject"), 1);
    // 1.18 s lies just inside the clip's 1.2 s, and the 0.05 s that follow lead just past it. The
    // two samples pin the end of the wait to within a few frames.
    s.run(1.18);
    EXPECT_TRUE(s.sniffer->snif);
    EXPECT_EQ(clipOf(s.dog), "Sniff");
    s.run(0.05);
    EXPECT_FALSE(s.sniffer->snif);
    s.run(0.5);
    EXPECT_EQ(clipOf(s.dog), "run") << "after one clip length the sniff asks for nothing";
}

TEST(Sniffer, ASecondRequestEndsWithTheFirstWait) {
    SniffScene s;
    callHandler(s.w, s.host, "sniffObject");
    s.run(0.6);
    callHandler(s.w, s.host, "sniffObject");
    // The waits overlap: the first runs from 0 to 1.2 s, the second from 0.6 to 1.8 s. At about
    // 1.23 s the first has ended and cleared the flag they share, although the second still runs.
    s.run(0.62);
    EXPECT_FALSE(s.sniffer->snif) << "the first wait to end clears the sniff";
    callHandler(s.w, s.host, "sniffObject");  // the second wait is still running
    // The third request, made at about 1.23 s, would last to about 2.43 s by itself. The second
    // wait ends at 1.8 s and clears the flag before this check at about 1.87 s.
    s.run(0.62);
    EXPECT_FALSE(s.sniffer->snif) << "the older wait cut the third sniff short";
}

TEST(Sniffer, APauseHoldsTheSniffAndAMissingDogIsLogged) {
    SniffScene s;
    callHandler(s.w, s.host, "sniffObject");
    s.w.frames(10);
    s.w.e.time.timeScale = 0;
    // 300 frames would be far more than the clip's length if they counted; at a time scale of 0
    // the wait does not advance. The 10 frames before and the 1.1 s after add up to about 1.27 s,
    // past the 1.2 s.
    s.w.frames(300);
    s.w.e.time.timeScale = 1;
    EXPECT_TRUE(s.sniffer->snif);
    s.w.seconds(1.1);
    EXPECT_FALSE(s.sniffer->snif);

    GameWorld w;
    // A second world whose sniffer has no dog. With the length taken as 0 s the sniff lasts a
    // single frame, so the complaint about the empty field comes once in 3 frames.
    auto host = w.make("Nose");
    w.add<game::Sniffer>(host);
    w.frames(1);
    callHandler(w, host, "sniffObject");
    w.frames(3);
    EXPECT_TRUE(w.logged("Sniffer: no AnimationPlayer to time \"Sniff\"; it counts as 0 s"));
    EXPECT_EQ(w.loggedCount("Sniffer.playerObject is empty; clip \"Sniff\" not played"), 1u) << "one frame of sniff" << allLines(w);
}

// A scene's button asks the dog to sniff: the dog of the prefab holds "Sniff" for 1.2 s while
// its controller would set it idling.
TEST(Sniffer, ASceneButtonMakesThePrefabDogSniff) {
    GameWorld w;
    ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText("objects:\n"
                                                         "  - prefab: prefabs/GermanShepherd.yaml\n"
                                                         "  - name: Nose\n"
                                                         "    components: [{type: Sniffer, playerObject: GermanShepherd}]\n"
                                                         "  - name: Sniff Button\n"
                                                         "    components: [{type: Button, target: Nose, onClick: sniffObject}]\n",
                                                         "Level8", 1));
    w.frames(1);
    dw::ObjectRef dog = w.e.find(game::Objects::GermanShepherd);
    auto* player = dog->find<dw::AnimationPlayer>();
    ASSERT_TRUE(w.e.find("Sniff Button")->find<dw::Button>()->click());
    for (int i = 0; i < 70; ++i) {  // 1.17 s
        // Stands in for the controller: it asks for "idle" ahead of the frame, and the sniffer's
        // request during the frame has to win.
        player->play("idle");
        w.frames(1);
        ASSERT_EQ(player->current(), "Sniff") << "frame " << i;
    }
    // Brings the total to about 1.27 s, past the clip's 1.2 s, so the "idle" asked for next is
    // left standing.
    w.seconds(0.1);
    player->play("idle");
    w.frames(1);
    EXPECT_EQ(player->current(), "idle");
}

// ---------------------------------------------------------------------------------------
// HideClue

struct ClueScene {
    // The runner's marker, the message and the sound start switched off, because the clue's job is
    // to turn them on; the rest start active. The first state is therefore "110010 run".
    ClueScene() {
        host = w.make("Clue");
        host->add<dw::BoxCollider>().isTrigger = true;
        auto& s = w.add<game::HideClue>(host);
        s.clue = clue, s.cluePointer = cluePointer, s.runnerPointer = runnerPointer, s.clueText = text;
        s.player = dog, s.buttons = buttons, s.sounds = sounds;
        runnerPointer->setActive(false);
        text->setActive(false);
        sounds->setActive(false);
        script = &s;
        w.frames(1);
    }
    // Calls the trigger handler directly, so no movement or overlap is needed, and the effect can
    // be read before another frame runs. Each call makes a new object with its own collider.
    void enter(const std::string& who) {
        auto o = w.make(who);
        script->onTriggerEntry(o->add<dw::SphereCollider>());
    }
    // Clue, its marker, the runner's marker, the message, the buttons, the sound; the dog's clip.
    std::string now() const {
        // For example, "110001 Sniff" means that the clue and its marker are on, the runner's
        // marker, the message and the buttons are off, the sound is on and the dog sniffs.
        std::string s;
        for (const auto& o : {clue, cluePointer, runnerPointer, text, buttons, sounds}) s += o->activeSelf() ? '1' : '0';
        return s + " " + clipOf(dog);
    }

    GameWorld w;
    // The dog and the objects below are made from the world, so `w` has to stay declared above
    // them.
    dw::ObjectRef dog = makeDog(w);
    dw::ObjectRef clue = w.make("Clue Object"), cluePointer = w.make("Clue Pointer");
    dw::ObjectRef runnerPointer = w.make("Runner Pointer"), text = w.make("Clue Text");
    dw::ObjectRef buttons = w.make("Buttons"), sounds = w.make("Sniff Sound");
    dw::ObjectRef host;
    game::HideClue* script = nullptr;
};

TEST(HideClue, TheDogSniffsThenTheMessageShowsForTwoSecondsThenTheMarkersSwap) {
    ClueScene s;
    EXPECT_EQ(s.now(), "110010 run");
    s.enter("Suspect");  // any collider, while the dog is `player`
    EXPECT_EQ(s.now(), "110001 Sniff");
    // Times count from the entry. The sniff ends at 1.2 s and the message 2 s later at 3.2 s, so
    // the samples sit 0.02 s on either side of both changes.
    const struct {
        double t;
        const char* state;
    } steps[] = {{1.18, "110001 Sniff"}, {1.22, "110100 idle"}, {3.18, "110100 idle"}, {3.22, "001010 idle"}};
    double at = 0;
    for (const auto& st : steps) {
        // The table holds absolute times, so the world is moved on by the difference: from 1.18 to
        // 1.22 that is 0.04 s.
        s.w.seconds(st.t - at);
        at = st.t;
        EXPECT_EQ(s.now(), st.state) << "at " << st.t << " s";
    }
}

TEST(HideClue, ItFiresOnceAndOnlyWhilePlayerIsTheDog) {
    ClueScene s;
    // What counts is the tag of `player`, not who enters: an object named like the dog is refused
    // here, and "Paw" is accepted once the tag is back. The refused entry does not use up the
    // clue.
    s.dog->setTag("Untagged");
    s.enter(game::Objects::GermanShepherd);
    EXPECT_EQ(s.script->counter, 0) << "`player` is not rooted in a Player tag";
    s.dog->setTag(game::Tags::Player);
    s.enter("Paw");
    EXPECT_EQ(s.script->counter, 1);
    s.w.seconds(3.3);
    s.enter(game::Objects::GermanShepherd);
    EXPECT_EQ(s.script->counter, 1);
    EXPECT_EQ(s.now(), "001010 idle") << "a re-entry changes nothing";
}

TEST(HideClue, APauseHoldsTheSniffAndTheMessage) {
    ClueScene s;
    s.enter("Paw");
    s.w.seconds(0.5);
    s.w.e.time.timeScale = 0;
    s.w.frames(300);
    s.w.e.time.timeScale = 1;
    // Only running time adds up: 0.5 + 0.68 = 1.18 s is still the sniff, 1.9 s more makes 3.08 s,
    // within the message, and 0.14 s more makes 3.22 s, past the swap at 3.2 s.
    s.w.seconds(0.68);
    EXPECT_EQ(s.now(), "110001 Sniff");
    s.w.seconds(1.9);
    EXPECT_EQ(s.now(), "110100 idle");
    s.w.seconds(0.14);
    EXPECT_EQ(s.now(), "001010 idle");
}

TEST(HideClue, WithoutADogItWaitsAndSaysSo) {
    GameWorld w;
    auto host = w.make("Clue");
    auto& s = w.add<game::HideClue>(host);
    w.frames(1);
    s.onTriggerEntry(w.make("Paw")->add<dw::SphereCollider>());
    // The counter stays at 0, so the failed entry does not spend the clue's single firing.
    EXPECT_EQ(s.counter, 0);
    EXPECT_TRUE(w.logged("HideClue.player is empty; the clue waits for a dog")) << allLines(w);
}

// ---------------------------------------------------------------------------------------
// DogSenseScript

TEST(DogSenseScript, EachPressSwapsTheDirectionalLightForTheTwoSpotlights) {
    GameWorld w;
    dw::ObjectRef spot1 = w.make("Spotlight 1"), spot2 = w.make("Spotlight 2"), sun = w.make("Sun");
    auto host = w.make(game::Objects::DogSense);
    auto& s = w.add<game::DogSenseScript>(host);
    s.spotlight1 = spot1, s.spotlight2 = spot2, s.directionalLight = sun;
    w.frames(1);
    // The digits stand for spotlight 1, spotlight 2 and the directional light, followed by the
    // script's counter: "110 2" is dog sense on, "001 0" is off.
    auto lights = [&] {
        return std::string() + (spot1->activeSelf() ? '1' : '0') + (spot2->activeSelf() ? '1' : '0') +
               (sun->activeSelf() ? '1' : '0') + " " + std::to_string(s.cl);
    };
    // The spotlights were made active and are off after one frame, so the script sets the starting
    // state itself.
    EXPECT_EQ(lights(), "001 0") << "dog sense starts off";
    // Two full rounds, to show that the counter returns to 0 and does not climb past 2.
    const char* presses[] = {"110 2", "001 0", "110 2", "001 0"};
    for (const char* expected : presses) {
        EXPECT_EQ(callHandler(w, host, "dogSensePressed"), 1);
        EXPECT_EQ(lights(), expected);
    }
}

TEST(DogSenseScript, EmptyLightsAreLoggedAndTheCounterStillToggles) {
    GameWorld w;
    auto host = w.make(game::Objects::DogSense);
    auto& s = w.add<game::DogSenseScript>(host);
    w.frames(1);
    callHandler(w, host, "dogSensePressed");
    // The counter moves between 0 and 2 even with no light to switch, so the on and off presses
    // stay in step.
    EXPECT_EQ(s.cl, 2);
    callHandler(w, host, "dogSensePressed");
    EXPECT_EQ(s.cl, 0);
    EXPECT_TRUE(w.logged("DogSenseScript.directionalLight"));
}

// ---------------------------------------------------------------------------------------
// The prefabs in a level

TEST(ScentPrefabs, TheClueAndDogSensePlayInALevel) {
    GameWorld w;
    ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText(
        "objects:\n"
        "  - name: Sun\n"
        "    components: [{type: Light, kind: directional}]\n"
        "  - prefab: prefabs/GermanShepherd.yaml\n"
        "  - prefab: prefabs/LevelHUD.yaml\n"
        "  - prefab: prefabs/Clue.yaml\n"
        "    position: [0, 0, 5]\n"
        "  - prefab: prefabs/DogSense.yaml\n"
        "    components: [{type: DogSenseScript, directionalLight: Sun}]\n"
        "  - prefab: prefabs/Footprints.yaml\n"
        "  - prefab: prefabs/PoliceLights.yaml\n",
        "Level5", 1));
    // find passes over inactive objects, so in this test a result also means that the object is
    // switched on, and an empty one that it is hidden or absent.
    auto get = [&](const char* name) { return w.e.find(name); };
    w.frames(1);
    // No complaint from either script means that the prefabs' references, and the Sun named in the
    // scene text, were resolved.
    EXPECT_FALSE(w.logged("HideClue.") || w.logged("DogSenseScript."));
    EXPECT_FALSE(get("Spotlight 1") || get("Spotlight 2") || get("Runner Pointer") || get("Clue Text"));
    ASSERT_TRUE(get("Clue Pointer") && get("Buttons"));

    // The dog walks into the clue's volume.
    auto* mover = get("GermanShepherd")->find<dw::CharacterController>();
    // Walks 0.1 a frame for at most 60 frames, 6 units in all, and stops as soon as the clue hides
    // the buttons. The bound keeps a clue that does not fire from looping for ever.
    for (int i = 0; i < 60 && get("Buttons"); ++i) {
        mover->move({0, 0, 0.1f});
        w.frames(1);
    }
    // Tells a walk that reached the clue from one that merely ran out of frames.
    ASSERT_FALSE(get("Buttons"));
    EXPECT_TRUE(get("Sniff Sound"));
    EXPECT_EQ(get("GermanShepherd")->find<dw::AnimationPlayer>()->current(), "Sniff");
    // 1.25 s is past the 1.2 s sniff, so the message is up; 2 s more makes 3.25 s, past its end at
    // 3.2 s.
    w.seconds(1.25);
    EXPECT_TRUE(get("Clue Text"));
    w.seconds(2.0);
    EXPECT_TRUE(get("Buttons") && get("Runner Pointer"));
    EXPECT_FALSE(get("Clue Pointer") || get("Clue Object") || get("Clue Text") || get("Sniff Sound"));

    // The button to click is the first child of "Dog sense", not that object itself, so the prefab
    // has to keep it in first place.
    dw::ObjectRef button = get("Dog sense")->transform().child(0)->object().ref();
    ASSERT_TRUE(button->find<dw::Button>()->click());
    EXPECT_TRUE(get("Spotlight 1") && get("Spotlight 2"));
    EXPECT_FALSE(get("Sun"));
    button->find<dw::Button>()->click();
    EXPECT_TRUE(get("Sun"));
    EXPECT_FALSE(get("Spotlight 1"));
}

}  // namespace
