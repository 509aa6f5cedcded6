// Colliders, rigid bodies and the character controller as the game uses them: real scene
// objects in a real engine, driven by Engine::frame at the fixed step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/common/App.h"
#include "engine/core/Engine.h"
#include "engine/core/Script.h"
#include "engine/paths/Paths.h"
#include "engine/physics/Collider.h"

using namespace dw;

namespace {

constexpr double kStep = 1.0 / 60.0;

// What a script saw of the other side of a trigger entry or a collision.
struct Seen {
    std::string name;
    std::string rootTag;
    Object* object = nullptr;
    Collider* collider = nullptr;
    uint64_t frame = 0;
};

class Recorder : public Script {
public:
    static constexpr const char* kType = "PhysicsRecorder";
    void onTriggerEntry(Collider& other) override {
        entries.push_back({other.name(), other.rootTag(), &other.object(), &other, engine().time.frame});
    }
    void onCollision(const Collision& c) override {
        collisions.push_back({c.other ? c.other->name() : std::string("(none)"),
                              c.otherCollider ? c.otherCollider->rootTag() : std::string(), c.other.get(),
                              c.otherCollider, engine().time.frame});
    }
    std::vector<Seen> entries;
    std::vector<Seen> collisions;
};

// Moves a character controller by a set displacement in the every-frame hook of one frame.
class MoveOnFrame : public Script {
public:
    static constexpr const char* kType = "MoveOnFrame";
    uint64_t onFrame = 0;
    Vec3 by{0.0f};
    void everyFrame() override {
        if (engine().time.frame == onFrame)
            if (auto* cc = object().find<CharacterController>()) cc->move(by);
    }
};

// One world with the engine's services, and objects built the way the scene loader builds
// them: every field set before the object joins the world.
struct Arena {
    static app::AppOptions quiet() {
        app::AppOptions o;
        o.memoryPrefs = true;
        o.echoLog = false;
        return o;
    }
    app::App app{quiet()};
    Engine& e = app.engine();

    ObjectRef spawn(const std::string& name, const Vec3& pos, const std::function<void(Object&)>& build = {},
                    Object* parent = nullptr) {
        auto o = e.makeDetached(name);
        o->transform().setLocalPosition(pos);
        if (build) build(*o);
        if (parent) o->transform().setParent(&parent->transform(), false);
        e.addToWorld(o);
        return o->ref();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kStep);
    }
};

void kinematicBody(Object& o) { o.add<RigidBody>().isKinematic = true; }

// A 2 m trigger cube at the origin with a recorder.
Recorder& addZone(Arena& a, const std::string& name = "Zone") {
    Recorder* rec = nullptr;
    a.spawn(name, Vec3(0.0f), [&](Object& o) {
        auto& box = o.add<BoxCollider>();
        box.isTrigger = true;
        box.size = Vec3(2.0f);
        rec = &o.add<Recorder>();
    });
    return *rec;
}

enum class DogBody { SolidKinematic, TriggerKinematic, Character };

struct Dog {
    ObjectRef root;  // tagged "Player", no collider of its own
    ObjectRef body;  // the child that carries the collider and a recorder
    Recorder* rec = nullptr;
    Collider* collider = nullptr;
};

Dog addDog(Arena& a, DogBody kind, const Vec3& at) {
    Dog d;
    d.root = a.spawn("Dog", at, [](Object& o) { o.setTag("Player"); });
    d.body = a.spawn(
        "Body", Vec3(0, 0.5f, 0),
        [&](Object& o) {
            if (kind == DogBody::Character) {
                d.collider = &o.add<CharacterController>();
            } else {
                auto& s = o.add<SphereCollider>();
                s.radius = 0.4f;
                s.isTrigger = kind == DogBody::TriggerKinematic;
                d.collider = &s;
                kinematicBody(o);
            }
            d.rec = &o.add<Recorder>();
        },
        d.root.get());
    return d;
}

// ---------------------------------------------------------------- triggers

TEST(PhysicsTriggers, AnEntryReachesBothObjectsOncePerOverlapWithTheOtherCollider) {
    const struct {
        const char* name;
        DogBody body;
    } cases[] = {
        {"solid sphere on a kinematic body", DogBody::SolidKinematic},
        {"trigger sphere on a kinematic body", DogBody::TriggerKinematic},
        {"character controller", DogBody::Character},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        Recorder& zone = addZone(a);
        Dog dog = addDog(a, c.body, Vec3(-5, 0, 0));
        a.frames(3);
        EXPECT_TRUE(zone.entries.empty());

        dog.root->transform().setPosition(Vec3(0.0f));
        a.frames(1);
        ASSERT_EQ(zone.entries.size(), 1u);
        ASSERT_EQ(dog.rec->entries.size(), 1u);
        // The zone sees the child collider, its object, and the tag of the dog's hierarchy.
        EXPECT_EQ(zone.entries[0].name, "Body");
        EXPECT_EQ(zone.entries[0].rootTag, "Player");
        EXPECT_EQ(zone.entries[0].object, dog.body.get());
        EXPECT_EQ(zone.entries[0].collider, dog.collider);
        EXPECT_EQ(dog.rec->entries[0].name, "Zone");
        EXPECT_EQ(dog.rec->entries[0].rootTag, "Untagged");

        a.frames(30);  // staying inside is not a new entry
        EXPECT_EQ(zone.entries.size(), 1u);
        EXPECT_EQ(dog.rec->entries.size(), 1u);

        dog.root->transform().setPosition(Vec3(-5, 0, 0));
        a.frames(3);
        dog.root->transform().setPosition(Vec3(0.3f, 0, 0));
        a.frames(3);
        EXPECT_EQ(zone.entries.size(), 2u);
        EXPECT_EQ(dog.rec->entries.size(), 2u);
        EXPECT_TRUE(zone.collisions.empty());
        EXPECT_TRUE(dog.rec->collisions.empty());
    }
}

TEST(PhysicsTriggers, ADogOfACapsuleAndATriggerBoxEntersAZoneOnce) {
    // The dog's own shape: a character capsule on the root and a trigger box on a child,
    // both under the root's kinematic body.
    Arena a;
    Recorder& zone = addZone(a);
    ObjectRef dog = a.spawn("Dog", Vec3(-5, 0, 0), [](Object& o) {
        o.setTag("Player");
        o.add<CharacterController>().center = Vec3(0, 0.5f, 0);
        auto& rb = o.add<RigidBody>();
        rb.isKinematic = true;
        rb.useGravity = false;
    });
    ObjectRef body = a.spawn("Body", Vec3(0.0f), [](Object& o) {
        auto& box = o.add<BoxCollider>();
        box.isTrigger = true;
        box.size = Vec3(0.4f, 0.6f, 1.2f);
        box.center = Vec3(0, 0.5f, 0);
    }, dog.get());
    a.frames(2);

    dog->transform().setPosition(Vec3(0.0f));
    a.frames(30);
    ASSERT_EQ(zone.entries.size(), 1u);
    EXPECT_EQ(zone.entries[0].rootTag, "Player");

    // Paused and resumed inside the zone (kinematic, then dynamic without gravity): the dog
    // stays where it is and does not arrive again.
    auto* rb = dog->find<RigidBody>();
    for (int i = 0; i < 10; ++i) {
        rb->setKinematic(true);
        a.frames(3);
        rb->setKinematic(false);
        a.frames(30);
    }
    EXPECT_EQ(zone.entries.size(), 1u);

    // Driven away and back: the box went with the dog, so it left and the dog arrives anew.
    auto* cc = dog->find<CharacterController>();
    for (int i = 0; i < 10; ++i) {
        cc->move(Vec3(-0.5f, 0, 0));
        a.frames(1);
    }
    EXPECT_LT(glm::length(body->transform().position() - dog->transform().position()), 0.01f);
    for (int i = 0; i < 10; ++i) {
        cc->move(Vec3(0.48f, 0, 0));
        a.frames(1);
    }
    EXPECT_EQ(zone.entries.size(), 2u);
}

TEST(PhysicsTriggers, ADisabledColliderOrAnInactiveObjectNeverFires) {
    // Each case switches one thing off before the dog walks in, then back on while it stays.
    const struct {
        const char* name;
        std::function<void(Object& zone, Dog& dog, bool on)> set;
    } cases[] = {
        {"zone collider disabled", [](Object& z, Dog&, bool on) { z.find<BoxCollider>()->setEnabled(on); }},
        {"zone object inactive", [](Object& z, Dog&, bool on) { z.setActive(on); }},
        {"dog collider disabled", [](Object&, Dog& d, bool on) { d.collider->setEnabled(on); }},
        {"dog's parent inactive", [](Object&, Dog& d, bool on) { d.root->setActive(on); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        Recorder& zone = addZone(a);
        Dog dog = addDog(a, DogBody::SolidKinematic, Vec3(-5, 0, 0));
        Object& zoneObject = zone.object();
        a.frames(1);

        c.set(zoneObject, dog, false);
        dog.root->transform().setPosition(Vec3(0.0f));
        a.frames(10);
        EXPECT_TRUE(zone.entries.empty());
        EXPECT_TRUE(dog.rec->entries.empty());

        // Switched back on inside the zone: a fresh overlap, reported at the next frame.
        c.set(zoneObject, dog, true);
        a.frames(1);
        EXPECT_EQ(zone.entries.size(), 1u);
        EXPECT_EQ(dog.rec->entries.size(), 1u);
    }
}

TEST(PhysicsTriggers, NothingIsReportedAtTimeScaleZeroAndTheEntryComesWhenTimeRunsAgain) {
    Arena a;
    Recorder& zone = addZone(a);
    Dog dog = addDog(a, DogBody::SolidKinematic, Vec3(-5, 0, 0));
    ObjectRef ball = a.spawn("Ball", Vec3(10, 5, 0), [](Object& o) { o.add<SphereCollider>(); o.add<RigidBody>(); });
    a.frames(1);
    const float ballY = ball->transform().position().y;

    a.e.time.timeScale = 0.0;
    dog.root->transform().setPosition(Vec3(0.0f));
    a.frames(20);
    EXPECT_TRUE(zone.entries.empty());
    EXPECT_TRUE(dog.rec->entries.empty());
    EXPECT_EQ(ball->transform().position().y, ballY);  // the simulation holds too

    a.e.time.timeScale = 1.0;
    a.frames(1);
    ASSERT_EQ(zone.entries.size(), 1u);
    EXPECT_EQ(zone.entries[0].frame, a.e.time.frame);
    EXPECT_EQ(dog.rec->entries.size(), 1u);
    EXPECT_LT(ball->transform().position().y, ballY);
}

TEST(PhysicsTriggers, ACharacterMovedIntoATriggerIsReportedAtTheNextFrame) {
    Arena a;
    Recorder& zone = addZone(a);
    Recorder* dogRec = nullptr;
    MoveOnFrame* mover = nullptr;
    a.spawn("Dog", Vec3(-5, 0, 0), [&](Object& o) {
        o.setTag("Player");
        o.add<CharacterController>().center = Vec3(0, 0.5f, 0);
        dogRec = &o.add<Recorder>();
        mover = &o.add<MoveOnFrame>();
    });
    mover->onFrame = 5;
    mover->by = Vec3(5, 0, 0);  // straight through the trigger's side into its middle

    a.frames(5);
    EXPECT_TRUE(zone.entries.empty());
    a.frames(1);
    ASSERT_EQ(zone.entries.size(), 1u);
    EXPECT_EQ(zone.entries[0].frame, 6u);
    EXPECT_EQ(zone.entries[0].rootTag, "Player");
    ASSERT_EQ(dogRec->entries.size(), 1u);
    EXPECT_EQ(dogRec->entries[0].name, "Zone");
}

TEST(PhysicsTriggers, ATriggerCarriedAlongAPathWithoutARigidBodyStillMeetsTheDog) {
    Arena a;
    ObjectRef route = a.spawn("Route", Vec3(0.0f), [](Object& o) {
        o.add<WaypointPath>().points = {Vec3(10, 0.5f, 0), Vec3(0, 0.5f, 0)};
    });
    Recorder* suspect = nullptr;
    a.spawn("Suspect", Vec3(10, 0.5f, 0), [&](Object& o) {
        auto& box = o.add<BoxCollider>();
        box.isTrigger = true;
        box.size = Vec3(1, 2, 1);
        auto& f = o.add<PathFollower>();
        f.path = route->get<WaypointPath>();
        f.speedValue = 5.0f;
        f.startWhenEnabled = true;
        suspect = &o.add<Recorder>();
    });
    Recorder* dog = nullptr;
    a.spawn("Dog", Vec3(0.0f), [&](Object& o) {
        o.setTag("Player");
        o.add<CharacterController>().center = Vec3(0, 0.5f, 0);
        dog = &o.add<Recorder>();
    });

    a.frames(60);  // the suspect is still 5 m away
    EXPECT_TRUE(dog->entries.empty());
    a.frames(120);  // it arrives at the dog and stays
    ASSERT_EQ(suspect->entries.size(), 1u);
    EXPECT_EQ(suspect->entries[0].name, "Dog");
    EXPECT_EQ(suspect->entries[0].rootTag, "Player");
    ASSERT_EQ(dog->entries.size(), 1u);
    EXPECT_EQ(dog->entries[0].name, "Suspect");
}

// ---------------------------------------------------------------- collisions

enum class Body { Static, Kinematic, Dynamic };

void addBody(Object& o, Body b) {
    if (b == Body::Kinematic) kinematicBody(o);
    if (b == Body::Dynamic) o.add<RigidBody>();
}

TEST(PhysicsCollisions, TwoSolidCollidersReportOnlyWhenOneHasADynamicBody) {
    // A ball comes down onto a slab: a dynamic ball falls, any other is moved down by its
    // transform until it is well inside the slab.
    const struct {
        const char* name;
        Body slab, ball;
        bool reported;
    } cases[] = {
        {"static slab, kinematic ball", Body::Static, Body::Kinematic, false},
        {"kinematic slab, static ball", Body::Kinematic, Body::Static, false},
        {"kinematic slab, kinematic ball", Body::Kinematic, Body::Kinematic, false},
        {"static slab, dynamic ball", Body::Static, Body::Dynamic, true},
        {"kinematic slab, dynamic ball", Body::Kinematic, Body::Dynamic, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        Recorder* slab = nullptr;
        Recorder* ball = nullptr;
        a.spawn("Slab", Vec3(0.0f), [&](Object& o) {
            o.add<BoxCollider>().size = Vec3(4, 1, 4);  // top at y = 0.5
            addBody(o, c.slab);
            slab = &o.add<Recorder>();
        });
        ObjectRef ballObject = a.spawn("Ball", Vec3(0, 1.2f, 0), [&](Object& o) {
            o.add<SphereCollider>().radius = 0.5f;
            addBody(o, c.ball);
            ball = &o.add<Recorder>();
        });
        for (int i = 0; i < 90; ++i) {
            if (c.ball != Body::Dynamic && i < 20) ballObject->transform().translate(Vec3(0, -0.05f, 0));
            a.frames(1);
        }
        const size_t expected = c.reported ? 1u : 0u;
        ASSERT_EQ(slab->collisions.size(), expected);
        ASSERT_EQ(ball->collisions.size(), expected);
        EXPECT_TRUE(slab->entries.empty());
        if (c.reported) {
            EXPECT_EQ(slab->collisions[0].name, "Ball");
            EXPECT_EQ(slab->collisions[0].object, ballObject.get());
            EXPECT_EQ(slab->collisions[0].collider, ballObject->find<SphereCollider>());
            EXPECT_EQ(ball->collisions[0].name, "Slab");
            EXPECT_EQ(slab->collisions[0].frame, ball->collisions[0].frame);
            // The simulated ball is read back into its transform: it rests on the slab.
            EXPECT_NEAR(ballObject->transform().position().y, 1.0f, 0.05f);
        }
    }
}

// ---------------------------------------------------------------- character controller

TEST(PhysicsCharacter, SlidesAlongAWallAndNeverPassesThroughIt) {
    // A thin wall across z = 3 (its near face at z = 2.95); the dog heads for it at 45 degrees.
    const struct {
        const char* name;
        int moves;
        Vec3 each;
    } cases[] = {
        {"small steps, one a frame", 240, Vec3(0.05f, 0, 0.05f)},
        {"one long diagonal step", 1, Vec3(12, 0, 12)},
        {"one long step straight at it", 1, Vec3(0, 0, 40)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Arena a;
        Recorder* wall = nullptr;
        a.spawn("Wall", Vec3(0, 1, 3), [&](Object& o) {
            o.add<BoxCollider>().size = Vec3(40, 2, 0.1f);
            wall = &o.add<Recorder>();
        });
        CharacterController* cc = nullptr;
        ObjectRef dog = a.spawn("Dog", Vec3(0.0f), [&](Object& o) {
            cc = &o.add<CharacterController>();
            cc->center = Vec3(0, 0.5f, 0);
        });
        a.frames(1);
        float maxZ = 0;
        for (int i = 0; i < c.moves; ++i) {
            const Vec3 p = cc->move(c.each);
            EXPECT_EQ(p, dog->transform().position());
            maxZ = std::max(maxZ, p.z);
            a.frames(1);
        }
        EXPECT_LE(maxZ, 2.95f - cc->radius + 1e-3f);
        EXPECT_GT(maxZ, 2.95f - cc->radius - 0.05f);  // it did reach the wall
        const Vec3 wanted = c.each * static_cast<float>(c.moves);
        EXPECT_NEAR(dog->transform().position().x, wanted.x, 0.5f);  // the sideways part survives
        EXPECT_TRUE(wall->collisions.empty());

        // Back away from it freely.
        const Vec3 before = dog->transform().position();
        cc->move(Vec3(0, 0, -1));
        EXPECT_NEAR(dog->transform().position().z, before.z - 1.0f, 1e-3f);
    }
}

TEST(PhysicsCharacter, ItsOwnChildCollidersNeverBlockIt) {
    // The dog's body box sits around the controller's capsule, as in the dog's prefab; a
    // stranger's box at the same spot does block.
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "own child box" : "another object's box");
        Arena a;
        CharacterController* cc = nullptr;
        ObjectRef dog = a.spawn("Dog", Vec3(0.0f), [&](Object& o) {
            cc = &o.add<CharacterController>();
            cc->center = Vec3(0, 0.5f, 0);
        });
        a.spawn("Body", own ? Vec3(0, 0.5f, 0.6f) : Vec3(0, 0.5f, 1.2f),
                [](Object& o) {
                    o.add<BoxCollider>().size = Vec3(0.6f, 0.6f, 0.6f);
                    kinematicBody(o);
                },
                own ? dog.get() : nullptr);
        a.frames(1);
        for (int i = 0; i < 20; ++i) {
            cc->move(Vec3(0, 0, 0.1f));
            a.frames(1);
        }
        if (own) {
            EXPECT_NEAR(dog->transform().position().z, 2.0f, 1e-3f);
            EXPECT_NEAR(dog->transform().position().x, 0.0f, 1e-3f);  // no sideways drift
        } else {
            EXPECT_LT(dog->transform().position().z, 0.9f);
        }
    }
}

// ---------------------------------------------------------------- poses pushed to the world

// Bodies that are not simulated are pushed to the world only when their transform changed:
// every kind of change, on the object or above it, between two steps must still arrive.
struct PushCase {
    const char* name;
    void (*build)(Object& holder, Object& box);  // before the box joins the world
    void (*change)(Object& holder, Object& box);
    Vec3 expected;  // where the box's centre is after the change
};

void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }

class PhysicsPoses : public ::testing::TestWithParam<PushCase> {};

TEST_P(PhysicsPoses, AMovedBodyIsFoundWhereItNowIs) {
    const PushCase& c = GetParam();
    Arena a;
    ObjectRef holder = a.spawn("Holder", Vec3(0.0f));
    ObjectRef box = a.spawn(
        "Box", Vec3(0.0f), [&](Object& o) { o.add<BoxCollider>().size = Vec3(1.0f); }, holder.get());
    if (c.build) c.build(*holder, *box);
    a.frames(2);
    c.change(*holder, *box);
    a.frames(1);
    auto& world = a.e.service<PhysicsSystem>().world();
    const Vec3 above = c.expected + Vec3(0, 5, 0);
    const auto hit = world.raycast(above, c.expected);
    ASSERT_TRUE(hit) << "nothing at the new place";
    EXPECT_NEAR(hit->point.y, c.expected.y + 0.5f, 1e-3f);
    EXPECT_FALSE(world.raycast(Vec3(0, 5, 0), Vec3(0.0f))) << "still at the old place";
}

INSTANTIATE_TEST_SUITE_P(
    Changes, PhysicsPoses,
    ::testing::Values(
        PushCase{"StaticMovedItself", nullptr,
                 [](Object&, Object& box) { box.transform().setPosition({6, 0, 0}); }, {6, 0, 0}},
        PushCase{"StaticCarriedByItsParent", nullptr,
                 [](Object& holder, Object&) { holder.transform().setLocalPosition({0, 0, 6}); }, {0, 0, 6}},
        PushCase{"StaticTurnedAboutItsParent",
                 [](Object&, Object& box) { box.transform().setLocalPosition({0, 0, 4}); },
                 [](Object& holder, Object&) { holder.transform().rotate({0, 90, 0}); }, {4, 0, 0}},
        PushCase{"KinematicMoved", [](Object&, Object& box) { kinematicBody(box); },
                 [](Object&, Object& box) { box.transform().setPosition({-6, 0, 0}); }, {-6, 0, 0}},
        PushCase{"KinematicUnderAMovedParent", [](Object&, Object& box) { kinematicBody(box); },
                 [](Object& holder, Object&) { holder.transform().setPosition({0, 0, -6}); }, {0, 0, -6}},
        PushCase{"ReparentedUnderAMovedObject", nullptr,
                 [](Object& holder, Object& box) {
                     auto far = holder.engine().create("Far");
                     far->transform().setPosition({8, 0, 8});
                     box.transform().setParent(&far->transform(), false);
                 },
                 {8, 0, 8}}),
    [](const ::testing::TestParamInfo<PushCase>& info) { return std::string(info.param.name); });

// A dynamic body made kinematic takes the pose its transform is given from then on.
TEST(PhysicsPoses, ABodyMadeKinematicFollowsItsTransformAgain) {
    Arena a;
    ObjectRef box = a.spawn("Box", Vec3(0, 3, 0), [](Object& o) {
        o.add<BoxCollider>().size = Vec3(1.0f);
        o.add<RigidBody>().useGravity = false;
    });
    a.frames(3);
    box->get<RigidBody>()->setKinematic(true);
    box->transform().setPosition({0, 3, 9});
    a.frames(1);
    const auto hit = a.e.service<PhysicsSystem>().world().raycast(Vec3(0, 8, 9), Vec3(0, 3, 9));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.y, 3.5f, 1e-3f);
}

}  // namespace
