/*
 * Checks the physics world through its public calls alone: bodies are added, moved by pose or
 * velocity, and stepped by 1/60 s, then the lists of trigger entries and collision starts returned
 * by the step are compared with exact expected lists. The lists hold beginnings only, so a lasting
 * overlap must give an empty list, and a test has to step once with the bodies apart before a
 * second arrival can count. Tests built on the fixture share its silent log and zero gravity. The
 * random walk and the determinism scene build worlds of their own. Expected pairs are written in
 * id order, so the order in which a test adds its bodies matters.
 */
#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>
#include <btBulletCollisionCommon.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace dw {

// Found by the test framework through the types' namespace.
static std::ostream& operator<<(std::ostream& os, const TriggerEntry& e) {
    return os << "(trigger " << e.trigger << ", other " << e.other << ")";
}
static std::ostream& operator<<(std::ostream& os, const CollisionStart& c) {
    return os << "(" << c.a << ", " << c.b << ")";
}

namespace {

const char* shapeName(ShapeKind k) {
    switch (k) {
        case ShapeKind::Box: return "Box";
        case ShapeKind::Sphere: return "Sphere";
        case ShapeKind::Capsule: return "Capsule";
    }
    // Reached only by a value outside the enumerators. Leaving out a default case lets compilers
    // warn when a new kind is added and not named here.
    return "?";
}

const char* motionName(Motion m) {
    switch (m) {
        case Motion::Static: return "Static";
        case Motion::Kinematic: return "Kinematic";
        case Motion::Dynamic: return "Dynamic";
    }
    return "?";
}

class PhysicsWorldTest : public ::testing::Test {
protected:
    // Gravity is zero so that a dynamic body stays where a test puts it and overlaps depend on the
    // given positions alone. Tests that need falling set gravity themselves.
    PhysicsWorldTest() : world(&log) {
        log.setEcho(false);
        world.setGravity(Vec3(0.0f));
    }

    // Adds a body with the identity rotation and the remaining fields at their defaults, and
    // returns the id that the expected lists are written with. Static and solid is the default, so
    // a plain call makes a wall or floor.
    int body(const ShapeDesc& shape, const Vec3& pos, Motion motion = Motion::Static, bool trigger = false) {
        BodyDesc d;
        d.shape = shape;
        d.motion = motion;
        d.trigger = trigger;
        d.pose.position = pos;
        return world.addBody(d);
    }
    // The size is given in half extents: a half of 0.3 makes a box 0.6 m wide, reaching 0.3 m to
    // each side of its position.
    int box(const Vec3& pos, const Vec3& half, Motion motion = Motion::Static, bool trigger = false) {
        return body(ShapeDesc::box(half), pos, motion, trigger);
    }
    // With the default half extents the zone reaches from -1 to 1 on each axis around its
    // position, which many distances below are chosen against.
    int trigger(const Vec3& pos, const Vec3& half = Vec3(1.0f)) { return box(pos, half, Motion::Static, true); }
    // Sets the pose directly, without sweeping, and also resets the rotation: glm's constructor
    // takes w first, so this is the identity. Any overlap that results is reported by the next
    // step.
    void moveTo(int id, const Vec3& pos) { world.setPose(id, pos, Quat(1, 0, 0, 0)); }

    // Must stay declared before the world, which is given its address. Members are built in this
    // order and destroyed in reverse, so the log outlives the world.
    Log log;
    PhysicsWorld world;
};

// ---- trigger entries ----------------------------------------------------------------------

struct EntryCase {
    ShapeKind shape;
    Motion motion;
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << shapeName(c.shape) << " " << motionName(c.motion); }

class TriggerEntryTest : public PhysicsWorldTest, public ::testing::WithParamInterface<EntryCase> {};

// Follows one body through out, in, moving inside, out and in again, once per shape and motion.
// With the zone ending at x = 1 and the body reaching 0.3 m to each side, x = 5 is clear of it and
// x = 0.5 is well inside.
TEST_P(TriggerEntryTest, ReportedOncePerOverlapStartAndAgainAfterLeaving) {
    const EntryCase c = GetParam();
    const int t = trigger(Vec3(0.0f));
    ShapeDesc shape = c.shape == ShapeKind::Box      ? ShapeDesc::box(Vec3(0.3f))
                      : c.shape == ShapeKind::Sphere ? ShapeDesc::sphere(0.3f)
                                                     : ShapeDesc::capsule(0.3f, 1.2f);
    const int other = body(shape, Vec3(5, 0, 0), c.motion);

    EXPECT_TRUE(world.step(1.0 / 60).triggerEntries.empty());
    moveTo(other, Vec3(0.5f, 0, 0));
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t, other}}));
    for (int i = 0; i < 10; ++i) {
        // Goes from x = 0.5 down to 0.05 by changing the pose each time, so an entry must not be
        // renewed merely because the body was moved.
        moveTo(other, Vec3(0.5f - 0.05f * float(i), 0, 0));  // moving about inside
        EXPECT_TRUE(world.step(1.0 / 60).triggerEntries.empty()) << "step " << i;
    }
    moveTo(other, Vec3(5, 0, 0));
    EXPECT_TRUE(world.step(1.0 / 60).triggerEntries.empty());
    // At y = 0.9 the centre is still inside, but the shape sticks out: the box spans 0.6 to 1.2
    // while the zone ends at 1.
    moveTo(other, Vec3(0, 0.9f, 0));  // overlapping only at the edge
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t, other}}));
    // The overlap still lasts in this step, and it must not count as a collision even when the
    // other body is dynamic.
    EXPECT_TRUE(world.step(1.0 / 60).collisionStarts.empty());
}

INSTANTIATE_TEST_SUITE_P(Colliders, TriggerEntryTest,
                         ::testing::Values(EntryCase{ShapeKind::Box, Motion::Static},
                                           EntryCase{ShapeKind::Sphere, Motion::Kinematic},
                                           EntryCase{ShapeKind::Capsule, Motion::Dynamic},
                                           EntryCase{ShapeKind::Box, Motion::Dynamic},
                                           EntryCase{ShapeKind::Capsule, Motion::Static}),
                         [](const auto& info) {
                             // The framework needs names that are unique and made of letters and
                             // digits, so the two words are joined without a separator, as in
                             // BoxStatic.
                             return std::string(shapeName(info.param.shape)) + motionName(info.param.motion);
                         });

// More pairs in contact at once than the collision pools are made for: the rest come from the
// heap, and every one is still reported.
TEST_F(PhysicsWorldTest, MoreContactsThanThePoolsHoldAreAllReported) {
    // Each of the 600 rounds adds one box touching the floor and one inside the zone, so 1200
    // pairs begin in a single step.
    constexpr int kBoxes = 600;
    const int floor = box(Vec3(0, -1, 0), Vec3(100, 1, 100));
    const int zone = trigger(Vec3(0, 5, 0), Vec3(100, 1, 100));
    std::vector<int> resting, passing;
    for (int i = 0; i < kBoxes; ++i) {
        // Lays out 20 rows of 30: x runs from -30 to 28 and z from -20 to 18. Neighbours are 2 m
        // apart and only 0.4 m wide, so no box touches another and the expected counts are exact.
        const float x = static_cast<float>(i % 30) * 2.0f - 30.0f, z = static_cast<float>(i / 30) * 2.0f - 20.0f;
        // Reaches down to y = -0.1, 10 cm into the floor whose top is at 0, so the contact exists
        // in the very first step. Its top at 0.3 stays far below the zone, which begins at 4.
        resting.push_back(box(Vec3(x, 0.1f, z), Vec3(0.2f), Motion::Dynamic));
        passing.push_back(box(Vec3(x, 5.0f, z), Vec3(0.2f), Motion::Kinematic));
    }
    const auto result = world.step(1.0 / 60);
    EXPECT_EQ(result.triggerEntries.size(), size_t(kBoxes));
    size_t onFloor = 0;
    for (const CollisionStart& c : result.collisionStarts) onFloor += (c.a == floor || c.b == floor);
    EXPECT_EQ(onFloor, size_t(kBoxes));
    // The right count could still hide one id reported twice and another missing, so each one is
    // looked up.
    for (int id : passing) EXPECT_NE(std::find(result.triggerEntries.begin(), result.triggerEntries.end(), TriggerEntry{zone, id}),
                                     result.triggerEntries.end()) << id;
}

// The ids rise in the order t1, a, t2, b. Entries are expected sorted by trigger first and by the
// other body second, which puts b's entry before a's although a was added earlier.
TEST_F(PhysicsWorldTest, EntriesOfOneStepComeSortedAndTriggersSeeEachOtherBothWays) {
    const int t1 = trigger(Vec3(0, 0, 0));
    const int a = box(Vec3(10, 0, 0), Vec3(0.2f), Motion::Kinematic);
    const int t2 = trigger(Vec3(10, 0, 0), Vec3(0.5f));  // already around a
    const int b = box(Vec3(0.2f, 0, 0), Vec3(0.2f), Motion::Kinematic);  // already in t1
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t1, b}, {t2, a}}));

    // The smaller zone now spans x from 0 to 1, inside t1, and covers b. Two triggers give two
    // entries, one from each side. The pair of t1 and b is missing from the list because it began
    // in the step before.
    moveTo(t2, Vec3(0.5f, 0, 0));  // now over t1, b, but no longer a
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t1, t2}, {t2, t1}, {t2, b}}));
}

TEST_F(PhysicsWorldTest, BodiesSharingAUserValueEnterATriggerOnceAsAGroup) {
    const int t = trigger(Vec3(0.0f));
    // A body with a nonzero user value belongs to the group of all bodies with that value, while 0
    // means no group. The parts are kinematic, so they stay where they are put.
    const auto grouped = [&](const Vec3& at, bool isTrigger, uint64_t user) {
        BodyDesc d;
        d.shape = ShapeDesc::box(Vec3(0.2f));
        d.motion = Motion::Kinematic;
        d.trigger = isTrigger;
        d.user = user;
        d.pose.position = at;
        return world.addBody(d);
    };
    // A dog: a solid part and a trigger part in one hierarchy; a loner without a group.
    const int solid = grouped(Vec3(5, 0, 0), false, 7);
    // Hides the fixture's helper of the same name for the rest of this test. It lies 0.5 m from
    // the solid part, leaving a gap of 0.1 m, so the two parts never overlap and add no entry of
    // their own.
    const int box = grouped(Vec3(5, 0, 0.5f), true, 7);
    const int loner = grouped(Vec3(-5, 0, 0), false, 0);
    // Takes note of everyone being outside, so that the arrivals below are seen as changes.
    world.step(1.0 / 60);

    moveTo(solid, Vec3(0.5f, 0, 0));
    moveTo(box, Vec3(0.5f, 0, 0.5f));
    // One entry for the group (its lowest id); the part that is itself a trigger still
    // hears of the zone's arrival.
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t, solid}, {box, t}}));

    // One part leaves and comes back while the other stays: no new arrival.
    moveTo(box, Vec3(5, 0, 0.5f));
    EXPECT_TRUE(world.step(1.0 / 60).triggerEntries.empty());
    moveTo(box, Vec3(0.5f, 0, 0.5f));
    // The zone gives no entry because the solid part kept the group inside. The returning part
    // does give one: seen from it, the zone has no group and has newly arrived.
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{box, t}}));

    // The parts hand over: the solid leaves in the step the box arrives; still one stay.
    moveTo(box, Vec3(5, 0, 0.5f));
    // After this step only the solid part is inside, which sets up the exchange.
    world.step(1.0 / 60);
    moveTo(solid, Vec3(5, 0, 0));
    moveTo(box, Vec3(0.5f, 0, 0.5f));
    // Membership is judged for the group at each step, so one part replacing another within a
    // single step leaves no gap and the zone reports nothing.
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{box, t}}));

    // All out, then back in: a new arrival. Bodies without a group count one by one.
    moveTo(box, Vec3(5, 0, 0.5f));
    // The group has no part inside during this step, and that ends its stay.
    world.step(1.0 / 60);
    moveTo(box, Vec3(0.5f, 0, 0.5f));
    moveTo(loner, Vec3(-0.5f, 0, 0));
    // The group is now named by its trigger part, since the solid one, although it has the lower
    // id, is still outside at x = 5.
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t, box}, {t, loner}, {box, t}}));
}

// Two bodies differ only in their gravity flag and are switched between kinematic and dynamic ten
// times. The switch must bring back each body's own setting and not the world's gravity for both.
TEST_F(PhysicsWorldTest, AKinematicBodyMadeDynamicKeepsItsGravitySetting) {
    world.setGravity(Vec3(0, -9.81f, 0));
    BodyDesc d;
    d.shape = ShapeDesc::box(Vec3(0.3f));
    d.motion = Motion::Kinematic;
    d.useGravity = false;
    d.pose.position = Vec3(0, 3, 0);
    const int floating = world.addBody(d);
    d.useGravity = true;
    d.pose.position = Vec3(5, 3, 0);
    const int falling = world.addBody(d);
    for (int round = 0; round < 10; ++round) {
        world.setKinematic(floating, true);
        world.setKinematic(falling, true);
        world.step(1.0 / 60);
        world.setKinematic(floating, false);
        world.setKinematic(falling, false);
        // Even if every round starts from rest, six ticks of 1/60 s drop a body by 9.81 / 3600 *
        // 21, about 0.057 m. Ten rounds make about 0.57 m, well past the 0.2 m asked for below.
        for (int i = 0; i < 6; ++i) world.step(1.0 / 60);
    }
    EXPECT_NEAR(world.pose(floating).position.y, 3.0f, 1e-4f);
    EXPECT_LT(world.pose(falling).position.y, 2.8f);
}

TEST_F(PhysicsWorldTest, StaticPairsCanBeLeftOut) {
    const int t = trigger(Vec3(0.0f));
    const int wall = box(Vec3(0.5f, 0, 0), Vec3(0.2f));  // static, inside from the start
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t, wall}}));

    // Turns off pairs of a static body with a static trigger. A kinematic body and a character
    // must still be reported, as the next list shows.
    world.setStaticTriggerPairs(false);
    moveTo(wall, Vec3(5, 0, 0));
    // A step with the wall outside ends the first overlap, so its return would be a new entry if
    // static pairs were still looked at.
    world.step(1.0 / 60);
    moveTo(wall, Vec3(0.5f, 0, 0));
    const int k = box(Vec3(-0.5f, 0, 0), Vec3(0.2f), Motion::Kinematic);
    const int ch = world.addCharacter(0.2f, 0.8f, Vec3(0, 0.5f, 0));
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t, k}, {t, ch}}));

    world.setStaticTriggerPairs(true);  // the static pair is seen again, as a new overlap
    // Nothing moved here. Only the wall is listed, because the kinematic body and the character
    // were already inside when the setting changed.
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t, wall}}));
}

TEST_F(PhysicsWorldTest, DisabledBodiesNeverFireAndEndTheirOverlapsSilently) {
    const int t = trigger(Vec3(0.0f));
    const int k = box(Vec3(5, 0, 0), Vec3(0.3f), Motion::Kinematic);

    world.setEnabled(k, false);
    // A disabled body can still be moved. Being placed inside the zone gives no entry until it is
    // enabled.
    moveTo(k, Vec3(0.0f));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(world.step(1.0 / 60).triggerEntries.empty());

    world.setEnabled(k, true);  // enabled inside: a fresh entry
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t, k}}));

    // Disabling either side ends the overlap without a report, so enabling the trigger again gives
    // a fresh entry although the other body never moved.
    world.setEnabled(t, false);  // the trigger itself
    EXPECT_TRUE(world.step(1.0 / 60).triggerEntries.empty());
    world.setEnabled(t, true);
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t, k}}));

    // A disabled dynamic body neither collides nor moves.
    world.setGravity(Vec3(0, -9.81f, 0));
    const int floor = box(Vec3(20, -1, 0), Vec3(5, 1, 5));
    // Its bottom is at y = -0.05, 5 cm inside the floor. If it were simulated while disabled, it
    // would fall or be pushed out, and the exact comparison of its position would fail.
    const int d = box(Vec3(20, 0.25f, 0), Vec3(0.3f), Motion::Dynamic);
    world.setEnabled(d, false);
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(world.step(1.0 / 60).collisionStarts.empty());
    EXPECT_EQ(world.pose(d).position, Vec3(20, 0.25f, 0));
    world.setEnabled(d, true);
    EXPECT_EQ(world.step(1.0 / 60).collisionStarts, (std::vector<CollisionStart>{{floor, d}}));
}

// ---- collisions ---------------------------------------------------------------------------

struct CollisionCase {
    Motion a;
    Motion b;
    // Whether a collision start is expected for this pair. It is true in the rows where at least
    // one side is dynamic.
    bool reports;
};
void PrintTo(const CollisionCase& c, std::ostream* os) { *os << motionName(c.a) << "-" << motionName(c.b); }

class CollisionTableTest : public PhysicsWorldTest, public ::testing::WithParamInterface<CollisionCase> {};

// Runs one row of the motion table. The boxes begin 2 m apart, so the first step must be empty
// whatever the motions are.
TEST_P(CollisionTableTest, ReportsOnlyWithADynamicBody) {
    const CollisionCase c = GetParam();
    const int a = box(Vec3(0.0f), Vec3(0.5f), c.a);
    const int b = box(Vec3(3, 0, 0), Vec3(0.5f), c.b);
    EXPECT_TRUE(world.step(1.0 / 60).collisionStarts.empty());
    moveTo(b, Vec3(0.95f, 0, 0));  // into a by 5 cm
    const StepResult r = world.step(1.0 / 60);
    if (c.reports) {
        // The first of the pair is the body with the lower id, whichever of the two is dynamic.
        EXPECT_EQ(r.collisionStarts, (std::vector<CollisionStart>{{a, b}}));
    } else {
        EXPECT_TRUE(r.collisionStarts.empty());
    }
    EXPECT_TRUE(r.triggerEntries.empty());
}

INSTANTIATE_TEST_SUITE_P(Motions, CollisionTableTest,
                         ::testing::Values(CollisionCase{Motion::Static, Motion::Static, false},
                                           CollisionCase{Motion::Static, Motion::Kinematic, false},
                                           CollisionCase{Motion::Kinematic, Motion::Static, false},
                                           CollisionCase{Motion::Kinematic, Motion::Kinematic, false},
                                           CollisionCase{Motion::Static, Motion::Dynamic, true},
                                           CollisionCase{Motion::Dynamic, Motion::Kinematic, true},
                                           CollisionCase{Motion::Dynamic, Motion::Dynamic, true}),
                         [](const auto& info) {
                             return std::string(motionName(info.param.a)) + motionName(info.param.b);
                         });

// Drops a ball from y = 3 onto a floor with its top at 0, then takes it through kinematic and
// back. The fall of 2.5 m takes about 0.7 s, so the 3 s of the loop leave time to come to rest at
// its radius, 0.5.
TEST_F(PhysicsWorldTest, FallingBodyLandsReportsOnceAndIsReadBack) {
    world.setGravity(Vec3(0, -9.81f, 0));
    const int floor = box(Vec3(0, -1, 0), Vec3(10, 1, 10));
    const int ball = body(ShapeDesc::sphere(0.5f), Vec3(0, 3, 0), Motion::Dynamic);
    std::vector<CollisionStart> starts;
    for (int i = 0; i < 180; ++i) {
        StepResult r = world.step(1.0 / 60);
        starts.insert(starts.end(), r.collisionStarts.begin(), r.collisionStarts.end());
        const BodyPose p = world.pose(ball);
        // Writing back the pose just read must not disturb the motion: if it stopped the ball or
        // began its contact anew, the checks on landing and on the single start would fail.
        world.setPose(ball, p.position, p.rotation, p.scale);  // what the engine's sync does
    }
    EXPECT_EQ(starts, (std::vector<CollisionStart>{{floor, ball}}));  // resting does not flicker
    EXPECT_NEAR(world.pose(ball).position.y, 0.5f, 0.02f);
    EXPECT_NEAR(world.velocity(ball).y, 0.0f, 0.05f);

    // A kinematic body ignores gravity, so it must stay at exactly y = 5 for 30 steps. Made
    // dynamic again, it falls about 1.2 m in half a second, which brings it below 4.
    world.setKinematic(ball, true);
    moveTo(ball, Vec3(0, 5, 0));
    for (int i = 0; i < 30; ++i) world.step(1.0 / 60);
    EXPECT_EQ(world.pose(ball).position, Vec3(0, 5, 0));
    world.setKinematic(ball, false);
    for (int i = 0; i < 30; ++i) world.step(1.0 / 60);
    EXPECT_LT(world.pose(ball).position.y, 4.0f);
}

TEST_F(PhysicsWorldTest, ScaleAndCentreOffsetPlaceTheShape) {
    BodyDesc d;
    d.shape = ShapeDesc::box(Vec3(0.5f), Vec3(0, 0, 2));  // the box sits 2 m in front
    d.trigger = true;
    const int t = world.addBody(d);
    const int probe = box(Vec3(0, 0, 2), Vec3(0.1f), Motion::Kinematic);
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t, probe}}));

    // The shape spans z from 1.5 to 2.5, while the probe at the origin reaches only to 0.1.
    moveTo(probe, Vec3(0, 0, 0));  // the body's own position is outside the shape
    EXPECT_TRUE(world.step(1.0 / 60).triggerEntries.empty());

    // Turned a quarter about y, the offset points along +x; scaled by 2 it is 4 m out.
    const Quat quarter = glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0));
    world.setPose(t, Vec3(0.0f), quarter, Vec3(2.0f));
    // The scale acts on both the size and the offset: the shape now spans x from 3 to 5. At its
    // former size it would end at 4.5, short of the probe, which begins at 4.7.
    moveTo(probe, Vec3(4.8f, 0, 0));  // inside the doubled box only
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t, probe}}));
}

// ---- characters ---------------------------------------------------------------------------

struct WallCase {
    // Also used as the test's name, so it must be unique among the cases and hold only letters and
    // digits.
    const char* name;
    float wallHalfThickness;
    Vec3 move;
};
void PrintTo(const WallCase& c, std::ostream* os) { *os << c.name; }

class CharacterWallTest : public PhysicsWorldTest, public ::testing::WithParamInterface<WallCase> {};

// A wall whose face is at x = 1; the character (radius 0.5) starts at the origin.
TEST_P(CharacterWallTest, SlidesAlongAndNeverCrosses) {
    const WallCase c = GetParam();
    // The centre is shifted by the half thickness so that the near face stays at x = 1 for each
    // case. The wall is long enough in z for the longest slide.
    box(Vec3(1.0f + c.wallHalfThickness, 0, 0), Vec3(c.wallHalfThickness, 5, 500));
    const int ch = world.addCharacter(0.5f, 2.0f, Vec3(0.0f));
    // The whole distance is asked for in one call. In the thin wall cases the end point lies far
    // beyond a wall only 4 cm thick, so checking for overlap at the end alone would miss it.
    const Vec3 p = world.moveCharacter(ch, c.move);
    // With the face at x = 1 and a radius of 0.5 the centre may not go past 0.5. It may stop up to
    // 5 cm short, while the motion along the wall must be kept almost in full.
    EXPECT_LE(p.x, 0.5f);
    EXPECT_GT(p.x, 0.45f);  // it went up to the wall
    EXPECT_NEAR(p.z, c.move.z, 0.03f);
    EXPECT_NEAR(p.y, c.move.y, 1e-4f);
    // The pose is up to date as soon as the move returns, without a step.
    EXPECT_EQ(world.pose(ch).position, p);
    // Pushing on into the wall changes nothing across the wall.
    for (int i = 0; i < 5; ++i) EXPECT_LE(world.moveCharacter(ch, Vec3(c.move.x, 0, 0)).x, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Walls, CharacterWallTest,
                         ::testing::Values(WallCase{"Diagonal", 0.5f, Vec3(2, 0, 2)},
                                           WallCase{"Shallow", 0.5f, Vec3(3, 0, 0.5f)},
                                           WallCase{"Steep", 0.5f, Vec3(0.6f, 0, 8)},
                                           WallCase{"BigStepThinWall", 0.02f, Vec3(200, 0, 0)},
                                           WallCase{"BigDiagonalThinWall", 0.02f, Vec3(100, 0, 100)},
                                           WallCase{"Rising", 0.5f, Vec3(2, 1, -2)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsWorldTest, CharacterSlidesAlongATurnedWallAndStopsInACorner) {
    // A wall turned 45 degrees: moving along +x the character is deflected along the wall.
    const Quat turn = glm::angleAxis(glm::radians(45.0f), Vec3(0, 1, 0));
    BodyDesc d;
    d.shape = ShapeDesc::box(Vec3(0.5f, 5, 50));
    d.pose.position = Vec3(3, 0, 0);
    d.pose.rotation = turn;
    const int wall = world.addBody(d);
    const int ch = world.addCharacter(0.5f, 2.0f, Vec3(0.0f));
    const Vec3 p = world.moveCharacter(ch, Vec3(6, 0, 0));
    // Points out of the face on the side where the character starts, so the distance below is
    // positive there and would shrink if the character entered the wall.
    const Vec3 normal = turn * Vec3(-1, 0, 0);
    const float distance = glm::dot(p - Vec3(3, 0, 0), normal);  // from the wall's middle plane
    // Half the wall's thickness plus the character's radius, 0.5 + 0.5, is the smallest distance
    // from the middle plane at which the two do not overlap.
    EXPECT_GE(distance, 1.0f - 1e-3f);
    EXPECT_LT(distance, 1.05f);
    EXPECT_GT(glm::dot(p, turn * Vec3(0, 0, 1)), 0.5f) << "slid along the wall";

    // A second wall closing the corner: the character stays out of both.
    world.removeBody(wall);
    world.removeBody(ch);
    box(Vec3(2, 0, 0), Vec3(0.5f, 5, 5));   // face at x = 1.5
    box(Vec3(0, 0, 2), Vec3(5, 5, 0.5f));   // face at z = 1.5
    const int c2 = world.addCharacter(0.5f, 2.0f, Vec3(-1, 0, -1));
    // The push repeats against both walls, so a small error in each move would add up and show.
    // Faces at 1.5 less the radius of 0.5 give the limit of 1.0.
    for (int i = 0; i < 20; ++i) {
        const Vec3 q = world.moveCharacter(c2, Vec3(1.5f, 0, 1.0f));
        ASSERT_LE(q.x, 1.0f);
        ASSERT_LE(q.z, 1.0f);
    }
    EXPECT_GT(world.pose(c2).position.x, 0.95f);
    EXPECT_GT(world.pose(c2).position.z, 0.95f);
}

TEST_F(PhysicsWorldTest, CharacterSlidesOverSeamsBetweenCrates) {
    // A wall of two crates meeting at z = 0, and a floor of tiles 1 m wide.
    box(Vec3(1.5f, 1, -1.5f), Vec3(0.5f, 1, 1.5f));
    box(Vec3(1.5f, 1, 1.5f), Vec3(0.5f, 1, 1.5f));
    for (int i = 0; i < 12; ++i) box(Vec3(0, -0.5f, float(i) - 5.5f), Vec3(2, 0.5f, 0.5f));
    // The capsule is 2 m high and its centre is at y = 1, so its feet are level with the tops of
    // the tiles.
    const int ch = world.addCharacter(0.5f, 2.0f, Vec3(0, 1.0f, -2.5f));
    world.setCharacterGravity(ch, 9.81f);
    for (int i = 0; i < 30; ++i) {
        world.moveCharacter(ch, Vec3(0.1f, 0, 0.1f));  // into the wall and along it
        world.step(1.0 / 60);
    }
    const Vec3 p = world.pose(ch).position;
    // Thirty moves of 0.1 m lead from z = -2.5 to 0.5, across the seam in the wall at 0 and
    // several between tiles. Catching on an edge would leave it short, and hopping over one would
    // show in the height.
    EXPECT_NEAR(p.z, 0.5f, 0.03f);
    EXPECT_LE(p.x, 0.5f);
    EXPECT_GT(p.x, 0.45f);
    EXPECT_NEAR(p.y, 1.0f, 0.03f);
    EXPECT_TRUE(world.characterGrounded(ch));
}

TEST_F(PhysicsWorldTest, CharacterPassesTriggersAndDisabledWallsAndReportsEntry) {
    const int t = trigger(Vec3(0.0f));
    const int wall = box(Vec3(3, 0, 0), Vec3(0.5f, 5, 5));
    const int ch = world.addCharacter(0.4f, 1.8f, Vec3(-5, 0, 0));
    EXPECT_TRUE(world.step(1.0 / 60).triggerEntries.empty());

    // The comparison is exact: a move that meets nothing solid must end at the start plus the
    // asked distance.
    EXPECT_EQ(world.moveCharacter(ch, Vec3(5, 0, 0)), Vec3(0.0f));  // not stopped by the trigger
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t, ch}}));
    EXPECT_TRUE(world.step(1.0 / 60).triggerEntries.empty());

    world.setEnabled(wall, false);
    EXPECT_EQ(world.moveCharacter(ch, Vec3(6, 0, 0)), Vec3(6, 0, 0));
    EXPECT_TRUE(world.step(1.0 / 60).triggerEntries.empty());  // left the trigger
    world.setEnabled(wall, true);
    // Coming from behind, it meets the face at x = 3.5 and stops a radius before it. That is still
    // clear of the zone, so the step after it reports nothing.
    EXPECT_GE(world.moveCharacter(ch, Vec3(-6, 0, 0)).x, 3.5f + 0.4f);  // stopped at the wall's back
    EXPECT_TRUE(world.step(1.0 / 60).triggerEntries.empty());
}

TEST_F(PhysicsWorldTest, CharacterGravityIsOffUntilAskedThenLands) {
    box(Vec3(0, -1, 0), Vec3(10, 1, 10));  // ground top at y = 0
    // The last argument places the capsule's centre 1 m above the character's position. With a
    // height of 2 m the position is then the feet, and landing means y = 0.
    const int ch = world.addCharacter(0.5f, 2.0f, Vec3(0, 3, 0), Vec3(0, 1, 0));  // feet at y = 3
    for (int i = 0; i < 30; ++i) world.step(1.0 / 60);
    EXPECT_EQ(world.pose(ch).position, Vec3(0, 3, 0));
    EXPECT_FALSE(world.characterGrounded(ch));

    // A character's gravity is set apart from the world's, which is still zero here. Falling 3 m
    // takes about 0.8 s of the 2 s simulated.
    world.setCharacterGravity(ch, 9.81f);
    for (int i = 0; i < 120; ++i) world.step(1.0 / 60);
    EXPECT_NEAR(world.pose(ch).position.y, 0.0f, 0.02f);
    EXPECT_GE(world.pose(ch).position.y, 0.0f);
    EXPECT_TRUE(world.characterGrounded(ch));
    world.moveCharacter(ch, Vec3(1, 0, 0));  // walking keeps it grounded
    EXPECT_TRUE(world.characterGrounded(ch));
}

TEST_F(PhysicsWorldTest, CharacterBlocksDynamicBodiesAndTheirHitReports) {
    const int crate = box(Vec3(0.0f), Vec3(0.5f), Motion::Dynamic);
    box(Vec3(-3, -2, 0), Vec3(1.0f));  // ground below the character: never reported with it
    const int ch = world.addCharacter(0.5f, 2.0f, Vec3(-3, 0, 0));
    // The crate's face is at x = -0.5, so the centre has to stop near -1, although the move asks
    // for -0.5.
    EXPECT_LT(world.moveCharacter(ch, Vec3(2.5f, 0, 0)).x, -0.99f);  // stops at the crate

    // The character's own moves keep a skin away; a body flying into it touches.
    world.moveCharacter(ch, Vec3(-2, 0, 0));
    // About 2 m lie between the crate and the character, so at 4 m/s they meet after roughly half
    // of the 60 steps. The rest show that the contact is reported once.
    world.setVelocity(crate, Vec3(-4, 0, 0));
    std::vector<CollisionStart> starts;
    for (int i = 0; i < 60; ++i) {
        StepResult r = world.step(1.0 / 60);
        starts.insert(starts.end(), r.collisionStarts.begin(), r.collisionStarts.end());
    }
    EXPECT_EQ(starts, (std::vector<CollisionStart>{{crate, ch}}));
    EXPECT_GT(world.pose(crate).position.x, -2.5f) << "the character stands its ground";
}

// Walks a character about a field of turned boxes, spheres and capsules on a large floor,
// with gravity, jumps and the odd long stride, and checks after every frame with Bullet's
// penetration solver (an independent route from the sweeps) that it is inside nothing.
TEST(PhysicsWorldCharacter, RandomWalkNeverEntersASolid) {
    Log log;
    log.setEcho(false);
    PhysicsWorld world(&log);
    // A fixed seed makes a failing frame repeatable with the same build. The field may differ
    // between toolchains, since the distribution's method and the order in which arguments are
    // evaluated are left to the implementation.
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f), u01(0.0f, 1.0f);
    // A second copy of each body in Bullet's own types, kept outside the world so that the check
    // does not depend on how the world stores its shapes.
    struct Solid {
        std::unique_ptr<btConvexShape> shape;
        btTransform transform;
    };
    std::vector<Solid> solids;
    // Adds a solid to the world and to the list used for checking. The last argument must describe
    // the same geometry as the first, and it is owned by the list from here on.
    auto add = [&](const ShapeDesc& shape, const Vec3& pos, const Quat& rot, btConvexShape* same) {
        BodyDesc d;
        d.shape = shape;
        d.pose.position = pos;
        d.pose.rotation = rot;
        world.addBody(d);
        // Bullet takes the quaternion's w last, while glm's constructor takes it first, so the
        // parts are passed by name.
        solids.push_back({std::unique_ptr<btConvexShape>(same),
                          btTransform(btQuaternion(rot.x, rot.y, rot.z, rot.w), btVector3(pos.x, pos.y, pos.z))});
    };
    add(ShapeDesc::box(Vec3(300, 1, 300)), Vec3(0, -1, 0), Quat(1, 0, 0, 0), new btBoxShape(btVector3(300, 1, 300)));
    for (int i = 0; i < 45; ++i) {
        const Vec3 pos(u(rng) * 10, u01(rng) * 2, u(rng) * 10);
        // Adding 1.5 keeps the axis's y part at 0.5 or more, so the vector never has zero length
        // and can be normalised.
        const Quat rot = glm::angleAxis(u(rng) * 3.1f, glm::normalize(Vec3(u(rng), u(rng) + 1.5f, u(rng))));
        if (i % 3 == 0) {
            const Vec3 h(0.2f + u01(rng) * 2, 0.2f + u01(rng) * 2, 0.05f + u01(rng));
            add(ShapeDesc::box(h), pos, rot, new btBoxShape(btVector3(h.x, h.y, h.z)));
        } else if (i % 3 == 1) {
            const float r = 0.2f + u01(rng);
            add(ShapeDesc::sphere(r), pos, rot, new btSphereShape(r));
        } else {
            const float r = 0.2f + u01(rng) * 0.5f, h = 2 * r + u01(rng) * 2;
            // Bullet measures a capsule between the centres of its two round ends, without the
            // caps, so the total height loses twice the radius. The height above starts from 2 *
            // r, which keeps this from going negative.
            add(ShapeDesc::capsule(r, h), pos, rot, new btCapsuleShape(r, h - 2 * r));
        }
    }
    // High above the field: solids are centred no higher than y = 2 and reach less than 4 m from
    // their centres, so the character starts clear of them.
    const int ch = world.addCharacter(0.4f, 1.8f, Vec3(0, 12, 0));
    world.setCharacterGravity(ch, 9.81f);
    // The character's own shape in Bullet's terms: a height of 1.8 less two radii of 0.4 leaves
    // 1.0.
    btCapsuleShape capsule(0.4f, 1.0f);
    Vec3 heading(1, 0, 0);
    float walked = 0.0f;
    for (int f = 0; f < 3000; ++f) {
        // Picks a new level direction every 60 frames. The small offset gives a usable direction
        // even if both draws are zero.
        if (f % 60 == 0) heading = glm::normalize(Vec3(u(rng), 0, u(rng)) + Vec3(1e-3f, 0, 0));
        // The first 5 of every 500 frames stride at 30 m/s, which is 0.5 m a frame and more than
        // the capsule's radius. The usual step is 0.1 m.
        const float speed = f % 500 < 5 ? 30.0f : 6.0f;
        const Vec3 before = world.pose(ch).position;
        world.moveCharacter(ch, heading * speed / 60.0f + Vec3(0, f % 97 == 0 ? 1.5f : 0.0f, 0));
        world.step(1.0 / 60);
        const Vec3 p = world.pose(ch).position;
        walked += glm::length(p - before);
        // Puts a character that leaves the field back above its middle. The distance is added up
        // before this and measured afresh next frame, so the jump does not count as walking, and
        // the check below still uses the position before it.
        if (glm::length(Vec3(p.x, 0, p.z)) > 12.0f) world.setPose(ch, Vec3(0, 12, 0), Quat(1, 0, 0, 0));
        const btTransform at(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z));
        for (size_t i = 0; i < solids.size(); ++i) {
            btGjkEpaSolver2::sResults r;
            const bool inside = btGjkEpaSolver2::Penetration(&capsule, at, solids[i].shape.get(),
                                                             solids[i].transform, btVector3(1, 0, 0), r);
            // A negative distance is the depth of penetration. Touching and up to 1 mm of overlap
            // are allowed, which leaves room for the solver's rounding.
            ASSERT_FALSE(inside && r.distance < -1e-3f)
                << "frame " << f << ": " << -r.distance << " m into solid " << i << " at " << p.x << ", "
                << p.y << ", " << p.z;
        }
    }
    // Unhindered walking would cover about 300 m in 3000 frames. Without this check, a character
    // that never moved would pass the test too.
    EXPECT_GT(walked, 200.0f) << "the character got stuck";
}

// ---- removal, unknown ids -----------------------------------------------------------------

TEST_F(PhysicsWorldTest, RemovedBodyStopsReporting) {
    const int t = trigger(Vec3(0.0f));
    const int k = box(Vec3(0.0f), Vec3(0.2f), Motion::Kinematic);
    const int d = box(Vec3(0.5f, 0, 0), Vec3(0.2f), Motion::Dynamic);
    // Its top at y = -0.15 is 5 cm above the bottoms of both small boxes. Only the dynamic one
    // gives a collision start, as the other is kinematic against static. The floor also lies
    // partly in the zone and so has an entry of its own.
    const int floor = box(Vec3(0.5f, -0.35f, 0), Vec3(1, 0.2f, 1));
    StepResult r = world.step(1.0 / 60);
    EXPECT_EQ(r.triggerEntries, (std::vector<TriggerEntry>{{t, k}, {t, d}, {t, floor}}));
    EXPECT_EQ(r.collisionStarts, (std::vector<CollisionStart>{{d, floor}}));

    world.removeBody(k);
    world.removeBody(d);
    EXPECT_FALSE(world.has(k));
    EXPECT_EQ(world.bodyCount(), 2u);
    // Removal must leave no trace: there is no report for the ended pairs, and the entry of the
    // remaining floor is not repeated.
    for (int i = 0; i < 5; ++i) {
        r = world.step(1.0 / 60);
        EXPECT_TRUE(r.triggerEntries.empty());
        EXPECT_TRUE(r.collisionStarts.empty());
    }
    const int again = box(Vec3(0.0f), Vec3(0.2f), Motion::Kinematic);
    EXPECT_GT(again, d) << "ids are not reused";
    EXPECT_EQ(world.step(1.0 / 60).triggerEntries, (std::vector<TriggerEntry>{{t, again}}));
}

TEST_F(PhysicsWorldTest, UnknownIdsWriteOneLineAndChangeNothing) {
    const int k = box(Vec3(0.0f), Vec3(0.2f), Motion::Kinematic);
    world.removeBody(k);
    // A body that exists, used at the end to show that none of the calls with unknown ids touched
    // it.
    const int wall = box(Vec3(2, 0, 0), Vec3(0.5f));
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"removeBody", [&] { world.removeBody(k); }},
        {"setEnabled", [&] { world.setEnabled(0, false); }},
        {"setPose", [&] { world.setPose(-3, Vec3(1.0f), Quat(1, 0, 0, 0)); }},
        {"pose", [&] { EXPECT_EQ(world.pose(99).position, Vec3(0.0f)); }},
        {"setKinematic", [&] { world.setKinematic(k, true); }},
        {"moveCharacter", [&] { EXPECT_EQ(world.moveCharacter(k, Vec3(1.0f)), Vec3(0.0f)); }},
        {"user", [&] { EXPECT_EQ(world.user(1234567), 0u); }},
    };
    // The ids are one already removed and several that were never handed out. Each call must write
    // a single line naming itself, and those that return something must give zero.
    for (const auto& [name, call] : calls) {
        log.clear();
        call();
        EXPECT_EQ(log.lines().size(), 1u) << name;
        EXPECT_TRUE(log.contains(name)) << name;
    }
    EXPECT_EQ(world.pose(wall).position, Vec3(2, 0, 0));
    log.clear();
    // Here the id is known but belongs to a box, so the message is a different one and the box
    // must stay in place.
    world.moveCharacter(wall, Vec3(1.0f));  // not a character
    EXPECT_TRUE(log.contains("not a character"));
    EXPECT_EQ(world.pose(wall).position, Vec3(2, 0, 0));
}

// ---- queries, determinism -----------------------------------------------------------------

TEST_F(PhysicsWorldTest, RaycastFindsTheClosestSolidAndTriggersOnlyWhenAsked) {
    const int t = trigger(Vec3(2, 0, 0), Vec3(0.5f));
    const int near = box(Vec3(5, 0, 0), Vec3(0.5f));
    box(Vec3(8, 0, 0), Vec3(0.5f));
    auto hit = world.raycast(Vec3(0.0f), Vec3(10, 0, 0));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id, near);
    // The distance is in metres along the ray and not a fraction of it: the near face is at 5 -
    // 0.5.
    EXPECT_NEAR(hit->distance, 4.5f, 1e-3f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-3f);
    hit = world.raycast(Vec3(0.0f), Vec3(10, 0, 0), true);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id, t);
    world.setEnabled(near, false);
    // With the nearer box disabled, the ray goes on to the one whose face is at x = 7.5.
    EXPECT_NE(world.raycast(Vec3(0.0f), Vec3(10, 0, 0))->id, near);
    // The second argument also limits the reach: a ray ending at x = 4 passes only the trigger,
    // which is not counted unless asked for.
    EXPECT_FALSE(world.raycast(Vec3(0.0f), Vec3(4, 0, 0)));
}

struct Trace {
    std::vector<TriggerEntry> entries;
    std::vector<CollisionStart> collisions;
    std::vector<float> numbers;
};

// Builds a fresh world on every call and records all it reports, so two calls share no state.
// Boxes and balls dropped in a narrow column give many contacts, and a character walks through a
// row of zones beside them.
Trace runScene() {
    Log log;
    log.setEcho(false);
    PhysicsWorld w(&log);
    BodyDesc floor;
    floor.shape = ShapeDesc::box(Vec3(20, 1, 20));
    floor.pose.position = Vec3(0, -1, 0);
    w.addBody(floor);
    std::vector<int> crates;
    for (int i = 0; i < 12; ++i) {
        BodyDesc d;
        d.shape = i % 2 ? ShapeDesc::sphere(0.4f) : ShapeDesc::box(Vec3(0.4f));
        d.motion = Motion::Dynamic;
        // The heights are 1 m apart while x and z repeat within a small area, so the bodies fall
        // onto one another and the result is sensitive to the order of solving.
        d.pose.position = Vec3(float(i % 3) * 0.5f, 1.0f + float(i), float(i % 4) * 0.3f);
        d.pose.rotation = glm::angleAxis(float(i), glm::normalize(Vec3(1, 2, 3)));
        crates.push_back(w.addBody(d));
    }
    for (int i = 0; i < 4; ++i) {
        BodyDesc t;
        t.shape = ShapeDesc::box(Vec3(1.0f));
        t.trigger = true;
        // The zones lie at x = -4, -1, 2 and 5 with gaps of 1 m between them. The character is
        // asked for 0.07 m in each of 240 frames, 16.8 m in all from x = -8, enough to pass the
        // whole row.
        t.pose.position = Vec3(float(i) * 3.0f - 4.0f, 1, 4);
        w.addBody(t);
    }
    const int ch = w.addCharacter(0.4f, 1.8f, Vec3(-8, 0.95f, 4));
    Trace trace;
    for (int f = 0; f < 240; ++f) {
        // Sways 0.4 m to one side and back every 40 frames, so the path is not a straight line.
        w.moveCharacter(ch, Vec3(0.07f, 0, f % 40 < 20 ? -0.02f : 0.02f));
        StepResult r = w.step(1.0 / 60);
        trace.entries.insert(trace.entries.end(), r.triggerEntries.begin(), r.triggerEntries.end());
        trace.collisions.insert(trace.collisions.end(), r.collisionStarts.begin(), r.collisionStarts.end());
    }
    for (int id : crates) {
        const BodyPose p = w.pose(id);
        trace.numbers.insert(trace.numbers.end(), {p.position.x, p.position.y, p.position.z, p.rotation.w});
    }
    const Vec3 c = w.pose(ch).position;
    trace.numbers.insert(trace.numbers.end(), {c.x, c.y, c.z});
    return trace;
}

TEST(PhysicsWorldDeterminism, SameCallsGiveTheSameResults) {
    const Trace a = runScene();
    const Trace b = runScene();
    // Two empty records would be equal as well, so the scene must first prove that it produced
    // something to compare.
    EXPECT_FALSE(a.entries.empty());
    EXPECT_FALSE(a.collisions.empty());
    EXPECT_EQ(a.entries, b.entries);
    EXPECT_EQ(a.collisions, b.collisions);
    EXPECT_EQ(a.numbers, b.numbers);  // bit for bit
}

}  // namespace
}  // namespace dw
