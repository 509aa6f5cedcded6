// The end of the missing-person search: who may find her, what the find hides and shows, when
// the level-complete canvas opens, and a search scene with pieces missing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/physics/Collider.h"
#include "game/missions/MissingPersonFound.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

using testing_support::GameWorld;
namespace Objects = game::Objects;

// The clearing of the search built in code: the dog east of the lost person, the HUD pieces,
// the two cameras, the howl, and the script on her trigger volume.
struct Clearing {
    explicit Clearing(bool withPerson = true) {
        dog = w.make(Objects::GermanShepherd);
        dog->setTag(game::Tags::Player);
        dog->transform().setPosition({6, 0, 0});
        dogCollider = &dog->add<dw::CharacterController>();
        anim(dog, "GermanShepherd");

        if (withPerson) {
            person = w.make("Hiker");
            anim(person, "Woman");
        }
        zone = w.make("Found Zone");
        controls = w.make(Objects::Buttons);
        canvas = w.make("Gameplay Canvas");
        boost = w.make("Boost Canvas");
        complete = w.make("Level Complete");
        dogSense = w.make("Dog sense");
        foundCam = w.make("Found Camera");
        mainCam = w.make("Main Camera");
        howl = w.make("Howl Sound");
        howl->setActive(false);

        auto& s = w.add<game::MissingPersonFound>(zone);
        s.person = person, s.controls = controls, s.canVas = canvas, s.canVasboost = boost;
        s.canVasComplete = complete, s.dogsense = dogSense, s.foundCam = foundCam, s.mainCam = mainCam;
        s.dogHowl = howl, s.foundClip = "female idle";
        script = &s;
        w.frames(1);
    }

    void anim(const dw::ObjectRef& o, const std::string& rig) {
        auto c = w.e.registry.make("AnimationPlayer", w.e);
        static_cast<dw::AnimationPlayer&>(*c).rig = rig;
        o->attach(c);
    }
    std::string clipOf(const dw::ObjectRef& o) { return o->find<dw::AnimationPlayer>()->current(); }

    void enter(dw::Collider& c) {
        enteredAt = w.e.time.time;
        script->onTriggerEntry(c);
    }
    // Game time from the entry until the level-complete canvas opens (-1: not within 10 s).
    double secondsUntilComplete() {
        for (int i = 0; i < 600 && !complete->activeSelf(); ++i) w.frames(1);
        return complete->activeSelf() ? w.e.time.time - enteredAt : -1.0;
    }
    double howlSeconds() { return dog->find<dw::AnimationPlayer>()->length("Howl"); }

    GameWorld w;
    dw::ObjectRef dog, person, zone, controls, canvas, boost, complete, dogSense, foundCam, mainCam, howl;
    dw::Collider* dogCollider = nullptr;
    game::MissingPersonFound* script = nullptr;
    double enteredAt = 0;
};

TEST(MissingPersonFound, TheDogFindsHerAndHowlsForTheHandlers) {
    Clearing c;
    EXPECT_FALSE(c.foundCam->activeSelf());
    EXPECT_FALSE(c.complete->activeSelf());

    c.enter(*c.dogCollider);
    EXPECT_TRUE(c.w.logged("MissingPersonFound: the dog found \"Hiker\""));
    for (const auto& hidden : {c.controls, c.canvas, c.boost, c.dogSense, c.mainCam})
        EXPECT_FALSE(hidden->activeSelf()) << hidden->name();
    EXPECT_TRUE(c.foundCam->activeSelf());
    EXPECT_TRUE(c.howl->activeSelf());
    EXPECT_EQ(c.clipOf(c.dog), "Howl");
    EXPECT_EQ(c.clipOf(c.person), "female idle");

    // She is not a suspect: the dog stays where it found her, turned towards her (she is west).
    const dw::Vec3 at = c.dog->transform().position();
    EXPECT_NEAR(at.x, 6.0f, 1e-4f);
    EXPECT_NEAR(at.z, 0.0f, 1e-4f);
    EXPECT_LT(c.dog->transform().forward().x, -0.99f);

    ASSERT_GT(c.howlSeconds(), 0.0);
    EXPECT_NEAR(c.secondsUntilComplete(), c.howlSeconds() + 1.0, 2.0 / 60.0);
    EXPECT_FALSE(c.boost->activeSelf());
}

TEST(MissingPersonFound, OnlyTheDogsFirstArrivalFindsHer) {
    Clearing c;
    // A collider tagged "Player" under an untagged top object is not the dog.
    auto walker = c.w.make("Walker");
    auto legs = c.w.make("Legs", walker.get());
    legs->setTag(game::Tags::Player);
    auto& legBox = c.w.add<dw::BoxCollider>(legs);
    c.enter(legBox);
    c.w.seconds(5);
    EXPECT_FALSE(c.w.logged("the dog found"));
    EXPECT_TRUE(c.controls->activeSelf());
    EXPECT_FALSE(c.foundCam->activeSelf());

    c.enter(*c.dogCollider);
    const double firstEntry = c.enteredAt;
    c.w.seconds(0.5);
    c.enter(*c.dogCollider);  // the dog steps out and back in
    c.enteredAt = firstEntry;
    EXPECT_NEAR(c.secondsUntilComplete(), c.howlSeconds() + 1.0, 2.0 / 60.0);
    EXPECT_EQ(c.w.loggedCount("the dog found"), 1u);
}

TEST(MissingPersonFound, AClearingWithoutThePersonStillEndsTheLevel) {
    Clearing c(/*withPerson=*/false);
    c.enter(*c.dogCollider);
    EXPECT_TRUE(c.w.logged("MissingPersonFound: the dog found \"(no person)\""));
    EXPECT_GT(c.secondsUntilComplete(), 0.0);
}

}  // namespace
