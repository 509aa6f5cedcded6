// The missing-person level: the opening (intro camera, the first panel after 2 s held by a
// pause, OK), the scent spot (the dog's first arrival only: sniff, HUD and arrow hidden, the
// second panel), the second OK with the dog-sense button, and the trail view toggle; empty
// fields; and the two scripts played from a scene file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/SpriteRenderer.h"
#include "game/missions/Level6Missing.h"
#include "game/missions/MissingPersonScript.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

using testing_support::GameWorld;
using testing_support::callHandler;
using testing_support::activeStates;

// Each expected string has one digit per object, 1 for active: camera and panel first, then the
// three HUD objects. The HUD goes dark in the script's first frame, the panel joins the camera
// after 2 s of game time, and OK swaps the pair for the HUD.
TEST(Level6Missing, TheFirstPanelOpensAfterTwoSecondsAndOkHandsOver) {
    GameWorld w;
    std::vector<dw::ObjectRef> hud = {w.make("Joystick"), w.make("Boost"), w.make("Pause")};
    dw::ObjectRef cam = w.make("Intro Cam"), objective = w.make("Objective");
    objective->setActive(false);
    auto host = w.make("Opening");
    auto& s = w.add<game::Level6Missing>(host);
    s.items = hud, s.Cam = cam, s.Objective = objective;
    w.frames(1);
    EXPECT_EQ(activeStates({cam, objective}) + " " + activeStates(hud), "10 000");
    w.seconds(1);
    // With time scaled to 0, 300 frames would be 5 s at 1/60 s a frame, far past the 2 s; the
    // panel staying shut shows that the wait counts game time, not frames.
    w.e.time.timeScale = 0;
    w.frames(300);
    EXPECT_FALSE(objective->activeSelf()) << "a pause holds the 2 s";
    w.e.time.timeScale = 1;
    // Only running time adds up: 1 + 0.9 = 1.9 s is still short, and the next 0.2 s makes 2.1 s.
    // The margin on both sides keeps the test independent of the exact frame in which the panel
    // opens.
    w.seconds(0.9);
    EXPECT_FALSE(objective->activeSelf());
    w.seconds(0.2);
    EXPECT_EQ(activeStates({cam, objective}) + " " + activeStates(hud), "11 000");
    EXPECT_FALSE(w.logged("Level6Missing: control goes to the dog"));
    EXPECT_EQ(callHandler(w, host, "OkPressed"), 1);
    EXPECT_EQ(activeStates({cam, objective}) + " " + activeStates(hud), "00 111");
    EXPECT_TRUE(w.logged("Level6Missing: the intro starts"));
    EXPECT_TRUE(w.logged("Level6Missing: control goes to the dog"));
}

// The scent spot built in code, already one frame in. The objects come from the member
// initialisers, which run before the constructor body that wires them to the script.
struct SpotScene {
    explicit SpotScene(bool footAtLoad = false) {
        testing_support::addAnimationPlayer(w, dog, "GermanShepherd");
        dog->setTag(game::Tags::Player);
        dogCollider = &dog->add<dw::CharacterController>();
        host = w.make("Scent Spot");
        host->add<dw::BoxCollider>().isTrigger = true;
        host->add<dw::SpriteRenderer>().setEnabled(false);
        auto& s = w.add<game::MissingPersonScript>(host);
        // The script's own dog field is left unset here, so a test can check that the script finds
        // the dog by itself.
        s.Objective = objective, s.Items = hud, s.dogsense = sense, s.arrow = arrow, s.foot = foot, s.light = light;
        objective->setActive(false);
        foot->setActive(footAtLoad);
        script = &s;
        w.frames(1);
    }
    // The marker is a sprite on the spot itself, so it is switched through the component's enabled
    // flag while the object stays active; activeStates could not show it.
    bool marker() const { return host->find<dw::SpriteRenderer>()->enabled(); }
    // Panel, dog-sense button, arrow, footprints, light, marker sprite; then the HUD.
    std::string now() const {
        // For example "001010 11" means arrow and light on, panel, button, footprints and marker
        // off, and both HUD objects on.
        return activeStates({objective, sense, arrow, foot, light}) + (marker() ? '1' : '0') + " " + activeStates(hud);
    }

    // The world has to stay the first member: the initialisers below call w.make, and members are
    // built in the order they are declared.
    GameWorld w;
    dw::ObjectRef dog = w.make(game::Objects::GermanShepherd);
    dw::ObjectRef objective = w.make("Objective 2"), sense = w.make(game::Objects::DogSense);
    dw::ObjectRef arrow = w.make("Arrow"), foot = w.make("Footprints"), light = w.make("Sun");
    std::vector<dw::ObjectRef> hud = {w.make("Joystick"), w.make("Boost")};
    dw::Collider* dogCollider = nullptr;
    dw::ObjectRef host;
    game::MissingPersonScript* script = nullptr;
};

TEST(MissingPersonScript, TheDogsArrivalSniffsAndOpensTheSecondPanelThenOkGivesDogSense) {
    SpotScene s;
    EXPECT_EQ(s.now(), "001010 11") << "the dog-sense button hidden from the first frame";
    EXPECT_EQ(s.script->dog.get(), s.dog.get());
    s.script->onTriggerEntry(*s.dogCollider);
    // The panel opens while the arrow and the HUD go; the light stays on, since the arrival does
    // not touch the trail view.
    EXPECT_EQ(s.now(), "100010 00");
    EXPECT_EQ(s.dog->find<dw::AnimationPlayer>()->current(), "Sniff");
    EXPECT_EQ(callHandler(s.w, s.host, "OkPressed"), 1);
    EXPECT_EQ(s.now(), "010010 11");
    s.w.seconds(5);
    EXPECT_FALSE(s.arrow->activeSelf()) << "the arrow stays hidden";
}

TEST(MissingPersonScript, OnlyTheDogsFirstArrivalCounts) {
    SpotScene s;
    auto car = s.w.make("Car");
    // The tag sits on the child only, so a check of the collider's own object would wrongly take
    // this for the dog.
    auto door = s.w.make("Door", car.get());
    door->setTag(game::Tags::Player);
    s.script->onTriggerEntry(door->add<dw::SphereCollider>());
    EXPECT_EQ(s.now(), "001010 11") << "a root not tagged Player changes nothing";

    // The reverse case: an untagged child under the tagged dog does count, because the root
    // decides.
    auto paw = s.w.make("Paw", s.dog.get());
    s.script->onTriggerEntry(paw->add<dw::SphereCollider>());
    EXPECT_TRUE(s.script->once);
    // OK and the "run" clip move everything away from the arrival's result, so a second arrival
    // that took effect would show up as an open panel, a hidden HUD or a "Sniff" clip.
    callHandler(s.w, s.host, "OkPressed");
    s.dog->find<dw::AnimationPlayer>()->play("run");
    s.script->onTriggerEntry(*s.dogCollider);
    EXPECT_EQ(s.now(), "010010 11") << "a later arrival changes nothing";
    EXPECT_EQ(s.dog->find<dw::AnimationPlayer>()->current(), "run");
}

// The footprints' state picks the direction of the flip. If they start off, the first click gives
// "101": footprints and marker on, light off. If they start on, it gives "010", where only the
// footprints change because the light was already on and the marker off.
TEST(MissingPersonScript, DogSenseFlipsBetweenTheNormalViewAndTheTrailView) {
    struct Case {
        bool footAtLoad;
        const char* afterFirst;   // footprints, light, marker
        const char* afterSecond;
    };
    for (const Case& c : {Case{false, "101", "010"}, Case{true, "010", "101"}}) {
        SCOPED_TRACE(c.footAtLoad ? "footprints on at load" : "footprints off at load");
        SpotScene s(c.footAtLoad);
        auto view = [&] { return activeStates({s.foot, s.light}) + (s.marker() ? '1' : '0'); };
        EXPECT_EQ(callHandler(s.w, s.host, "SenseClicked"), 1);
        EXPECT_EQ(view(), c.afterFirst);
        callHandler(s.w, s.host, "SenseClicked");
        EXPECT_EQ(view(), c.afterSecond);
    }
}

TEST(MissingPersonScript, EmptyFieldsAndAMissingSpriteAreLoggedNotFatal) {
    GameWorld w;
    auto host = w.make("Scent Spot");
    auto& s = w.add<game::MissingPersonScript>(host);
    w.frames(1);
    // This dog arrives after the script's first frame, under another name and without an
    // AnimationPlayer, so the script has the tag but no dog to animate.
    auto dog = w.make("Dog");
    dog->setTag(game::Tags::Player);
    s.onTriggerEntry(dog->add<dw::SphereCollider>());
    EXPECT_EQ(callHandler(w, host, "OkPressed"), 1);
    EXPECT_EQ(callHandler(w, host, "SenseClicked"), 1);
    EXPECT_TRUE(w.logged("MissingPersonScript.dog"));
    EXPECT_TRUE(w.logged("MissingPersonScript: \"Scent Spot\" has no SpriteRenderer for its marker"));
}

// The opening and the spot together: the dog walks into the spot through the physics step.
TEST(MissingPersonScript, ASceneFilePlaysTheOpeningAndTheSpot) {
    GameWorld w;
    ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText(
        "objects:\n"
        "  - name: Intro Cam\n"
        "  - {name: Objective, active: false}\n"
        "  - {name: Objective 2, active: false}\n"
        "  - name: Joystick\n"
        "  - name: Arrow\n"
        "  - {name: Footprints, active: false}\n"
        "  - name: Sun\n"
        "    components: [{type: Light, kind: directional}]\n"
        "  - name: Dog sense\n"
        "  - prefab: prefabs/GermanShepherd.yaml\n"
        "  - name: Opening\n"
        "    components:\n"
        "      - {type: Level6Missing, items: [Joystick], Objective: Objective, Cam: Intro Cam}\n"
        "  - name: Scent Spot\n"
        "    position: [0, 0, 6]\n"
        "    components:\n"
        "      - {type: BoxCollider, isTrigger: true, size: [3, 2, 1]}\n"
        "      - {type: SpriteRenderer, sprite: circle, enabled: false}\n"
        "      - {type: MissingPersonScript, Objective: Objective 2, Items: [Joystick], dogsense: Dog sense,"
        " arrow: Arrow, foot: Footprints, light: Sun}\n",
        "Level6", 1));
    // The lookup returns active objects only, so an empty result for a name in the scene means it
    // is hidden.
    auto get = [&](const char* name) { return w.e.find(name); };
    w.frames(1);
    EXPECT_FALSE(get("Joystick") || get("Dog sense"));
    w.seconds(2.1);
    dw::ObjectRef opening = get("Opening");
    ASSERT_TRUE(get("Objective"));
    callHandler(w, opening, "OkPressed");
    ASSERT_TRUE(get("Joystick"));

    auto* mover = get("GermanShepherd")->find<dw::CharacterController>();
    // No handler is called for the entry here: each move is followed by a frame so that physics
    // can report the overlap. At most 80 steps of 0.1 give 8 units along z, towards the spot at z
    // = 6, and the loop ends once the panel is up.
    for (int i = 0; i < 80 && !get("Objective 2"); ++i) {
        mover->move({0, 0, 0.1f});
        w.frames(1);
    }
    ASSERT_TRUE(get("Objective 2"));
    // Both scripts list the Joystick: the opening hid it and its OK gave it back, so its absence
    // now is the spot's doing.
    EXPECT_FALSE(get("Joystick") || get("Arrow"));
    EXPECT_EQ(get("GermanShepherd")->find<dw::AnimationPlayer>()->current(), "Sniff");
    dw::ObjectRef spot = get("Scent Spot");
    callHandler(w, spot, "OkPressed");
    ASSERT_TRUE(get("Dog sense") && get("Joystick"));
    callHandler(w, spot, "SenseClicked");
    EXPECT_TRUE(get("Footprints"));
    EXPECT_FALSE(get("Sun"));
    EXPECT_TRUE(spot->find<dw::SpriteRenderer>()->enabled());
}

}  // namespace
