// Transforms and the angle helpers: y up, +z forward, +x right, degrees, Euler angles applied
// z, then x, then y; a positive yaw turns +z towards +x.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace {

using dw::Vec3;

std::string str(const Vec3& v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

::testing::AssertionResult Near(const char* ae, const char* be, const Vec3& a, const Vec3& b) {
    // The first vector is the measured one. A NaN or an infinity in it is ruled out by name, so
    // the result does not hang on how the distance comparison below treats such values.
    const bool finite = std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
    // The limit is on the distance between the two points, not on each part, and does not grow
    // with their size. The cases keep to small coordinates, where float rounding stays well below
    // 1e-4.
    if (finite && glm::length(a - b) < 1e-4f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ae << " = " << str(a) << ", expected " << be << " = " << str(b);
}
// The predicate form hands Near the source text of both arguments along with their values, so a
// failure names the expression that went wrong. The test carries on after a failure.
#define EXPECT_VEC(a, b) EXPECT_PRED_FORMAT2(Near, a, b)

// Same angle, modulo 360.
::testing::AssertionResult SameAngle(const char* ae, const char* be, float a, float b) {
    // The difference is taken around the circle, so 359.9999 and 0 count as equal, as do -45 and
    // 315. A test that cares which of these is returned has to check the range itself.
    if (std::abs(dw::deltaAngle(a, b)) < 1e-3f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ae << " = " << a << ", expected " << be << " = " << b << " (mod 360)";
}

// The defaults make the identity pose, and trailing parts may be left out of a braced list: {{1,
// 2, 3}} only moves, while {} changes nothing.
struct Pose {
    Vec3 position{0, 0, 0};
    Vec3 euler{0, 0, 0};
    Vec3 scale{1, 1, 1};
};

// Creates the object under its parent first and then sets the local values, so the pose is read
// relative to that parent. With no parent given, local and world values are the same. The
// reference is for use while the engine lives.
dw::Object& place(dw::Engine& e, const char* name, const Pose& p, dw::Object* parent = nullptr) {
    dw::Object& o = *e.create(name, parent).get();
    o.transform().setLocalPosition(p.position);
    o.transform().setLocalEulerAngles(p.euler);
    o.transform().setLocalScale(p.scale);
    return o;
}

// ---------------------------------------------------------------- world and local positions

struct ChildCase {
    const char* name;
    // Needs at least one pose: the test reads the innermost parent through a pointer that stays
    // null when the list is empty.
    std::vector<Pose> parents;  // outermost first
    Vec3 childLocal;
    Vec3 expectedWorld;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ChildCase& c, std::ostream* os) { *os << c.name; }

class CoreTransformWorld : public ::testing::TestWithParam<ChildCase> {};

TEST_P(CoreTransformWorld, LocalToWorldAndBack) {
    const ChildCase& c = GetParam();
    dw::Engine e;
    e.log.setEcho(false);
    dw::Object* parent = nullptr;
    // Each pass hangs the next pose under the one before, so the pointer ends at the innermost
    // parent, the space in which the child's local position is given.
    for (const Pose& p : c.parents) parent = &place(e, "P", p, parent);
    // The child has no turn or scale of its own, so its world position is just the local point
    // carried through the parents. That is why the parent's transformPoint must give the same
    // answer.
    dw::Object& child = place(e, "C", Pose{c.childLocal}, parent);
    EXPECT_VEC(child.transform().position(), c.expectedWorld);
    EXPECT_VEC(parent->transform().transformPoint(c.childLocal), c.expectedWorld);
    EXPECT_VEC(parent->transform().inverseTransformPoint(c.expectedWorld), c.childLocal);

    // Setting the world position gives back the local one.
    child.transform().setLocalPosition({9, 9, 9});
    // The child was moved off to (9, 9, 9) first. Otherwise it would already stand at the expected
    // place, and a setter that did nothing would pass.
    child.transform().setPosition(c.expectedWorld);
    EXPECT_VEC(child.transform().localPosition(), c.childLocal);
    EXPECT_VEC(child.transform().position(), c.expectedWorld);
}

// Scale comes first, then rotation, then the move. ScaledAndRotated: (1, 0, 0) doubles to (2, 0,
// 0), the yaw takes it to (0, 0, -2), and adding (1, 2, 3) gives (1, 2, 1). TwoLevels works from
// the inside out: (0, 0, 1) turns to (1, 0, 0), moves to (1, 0, 1), doubles to (2, 0, 2) and is
// lifted to (2, 1, 2). The case names become part of the test names, so they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreTransformWorld,
    ::testing::Values(
        ChildCase{"Moved", {{{1, 2, 3}}}, {1, 0, 0}, {2, 2, 3}},
        ChildCase{"YawTurnsForwardToRight", {{{1, 2, 3}, {0, 90, 0}}}, {0, 0, 1}, {2, 2, 3}},
        ChildCase{"YawTurnsRightToBack", {{{0, 0, 0}, {0, 90, 0}}}, {1, 0, 0}, {0, 0, -1}},
        ChildCase{"PitchTurnsForwardDown", {{{0, 0, 0}, {90, 0, 0}}}, {0, 0, 1}, {0, -1, 0}},
        ChildCase{"RollTurnsRightUp", {{{0, 0, 0}, {0, 0, 90}}}, {1, 0, 0}, {0, 1, 0}},
        ChildCase{"ScaledAndRotated", {{{1, 2, 3}, {0, 90, 0}, {2, 2, 2}}}, {1, 0, 0}, {1, 2, 1}},
        ChildCase{"NonUniformScaleBeforeRotation", {{{0, 0, 0}, {0, 90, 0}, {1, 1, 3}}}, {0, 0, 1}, {3, 0, 0}},
        ChildCase{"TwoLevels", {{{0, 1, 0}, {0, 0, 0}, {2, 2, 2}}, {{0, 0, 1}, {0, 90, 0}}}, {0, 0, 1}, {2, 1, 2}},
        ChildCase{"TwoTurns", {{{0, 0, 0}, {0, 90, 0}}, {{0, 0, 1}, {0, 90, 0}}}, {0, 0, 1}, {1, 0, -1}}),
    [](const ::testing::TestParamInfo<ChildCase>& info) { return std::string(info.param.name); });

TEST(CoreTransform, WorldRotationCombinesThroughParents) {
    dw::Engine e;
    e.log.setEcho(false);
    // The uneven scales are there to show that they leave the directions and the combined angle
    // alone: the expected axes below are still of unit length.
    dw::Object& p = place(e, "P", {{0, 0, 0}, {0, 90, 0}, {2, 3, 4}});
    dw::Object& c = place(e, "C", {{0, 0, 0}, {0, 90, 0}, {0.5f, 1, 1}}, &p);
    // Two yaws of 90 make 180, so forward ends at -z and right at -x.
    EXPECT_VEC(c.transform().forward(), Vec3(0, 0, -1));
    EXPECT_VEC(c.transform().right(), Vec3(-1, 0, 0));
    EXPECT_PRED_FORMAT2(SameAngle, c.transform().eulerAngles().y, 180.0f);

    // A world rotation set on the child is kept as seen from the world.
    c.transform().setEulerAngles({0, 45, 0});
    EXPECT_PRED_FORMAT2(SameAngle, c.transform().eulerAngles().y, 45.0f);
    // The parent already gives 90 of the 45 degrees wanted in the world, so the child must hold 45
    // - 90 = -45.
    EXPECT_PRED_FORMAT2(SameAngle, c.transform().localEulerAngles().y, -45.0f);
}

// ---------------------------------------------------------------- axes and Euler order

struct AxesCase {
    const char* name;
    Vec3 euler;
    // World directions of unit length, whatever the position and scale of the object.
    Vec3 forward, up, right;
};

void PrintTo(const AxesCase& c, std::ostream* os) { *os << c.name; }

class CoreTransformAxes : public ::testing::TestWithParam<AxesCase> {};

TEST_P(CoreTransformAxes, UpForwardRightAndDirections) {
    const AxesCase& c = GetParam();
    dw::Engine e;
    e.log.setEcho(false);
    // Position and scale are both far from neutral, so a move or a scale that leaked into a
    // direction would show at once.
    dw::Object& o = place(e, "O", {{5, 6, 7}, c.euler, {3, 3, 3}});
    const dw::Transform& t = o.transform();
    EXPECT_VEC(t.forward(), c.forward);
    EXPECT_VEC(t.up(), c.up);
    EXPECT_VEC(t.right(), c.right);
    // Directions turn but neither move nor scale.
    EXPECT_VEC(t.transformDirection({0, 0, 1}), c.forward);
    // A direction keeps the length it came with: two units in, two units out, with no normalizing
    // and no factor of 3 from the scale.
    EXPECT_VEC(t.transformDirection({0, 2, 0}), 2.0f * c.up);
    EXPECT_VEC(t.transformDirection({1, 0, 1}), c.right + c.forward);
    // Points do both.
    EXPECT_VEC(t.transformPoint({0, 0, 1}), Vec3(5, 6, 7) + 3.0f * c.forward);
}

// The combined cases tell the orders apart. RollThenPitch: the roll takes right from +x to +y, and
// the pitch then takes +y to +z, while forward goes from +z to -y. In the opposite order forward
// would end at +x instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreTransformAxes,
    ::testing::Values(
        AxesCase{"Identity", {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}},
        AxesCase{"Yaw90", {0, 90, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        AxesCase{"YawMinus90", {0, -90, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        AxesCase{"Pitch90", {90, 0, 0}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
        AxesCase{"Roll90", {0, 0, 90}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        // Orders: pitch after roll, yaw after pitch, yaw after roll, all three.
        AxesCase{"RollThenPitch", {90, 0, 90}, {0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
        AxesCase{"PitchThenYaw", {90, 90, 0}, {0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        AxesCase{"RollThenYaw", {0, 90, 90}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        AxesCase{"RollPitchYaw", {90, 90, 90}, {0, -1, 0}, {0, 0, 1}, {1, 0, 0}}),
    [](const ::testing::TestParamInfo<AxesCase>& info) { return std::string(info.param.name); });

TEST(CoreTransform, EulerAnglesReadBackInZeroTo360) {
    struct Case {
        Vec3 set, read;
    };
    // Pitch stays between -30 and 80. At plus or minus 90 yaw and roll turn about the same line,
    // many triples describe one rotation, and no single reading could be expected.
    const Case cases[] = {
        {{10, 20, 30}, {10, 20, 30}},
        {{-30, 200, 45}, {330, 200, 45}},
        {{0, -90, 0}, {0, 270, 0}},
        {{0, 450, 0}, {0, 90, 0}},
        {{80, 0, -10}, {80, 0, 350}},
    };
    for (const Case& c : cases) {
        const Vec3 got = dw::quatToEuler(dw::eulerToQuat(c.set));
        SCOPED_TRACE(str(c.set) + " read as " + str(got));
        for (int i = 0; i < 3; ++i) {
            EXPECT_PRED_FORMAT2(SameAngle, got[i], c.read[i]);
            // SameAngle would accept -30 for 330, so the range is checked apart from it. The upper
            // end is open: a full turn must read as 0, not 360.
            EXPECT_GE(got[i], 0.0f);
            EXPECT_LT(got[i], 360.0f);
        }
    }
}

// ---------------------------------------------------------------- rotate, lookAt

TEST(CoreTransform, RotateTurnsInTheObjectsOwnFrame) {
    dw::Engine e;
    e.log.setEcho(false);
    dw::Transform& t = place(e, "O", {}).transform();
    t.rotate({0, 90, 0});
    EXPECT_VEC(t.forward(), Vec3(1, 0, 0)) << "a yaw of +90 turns +z to +x";

    // Now a pitch about the object's own right (world -z): forward goes to world down,
    // where a pitch about the world x axis would leave it alone.
    t.rotate({90, 0, 0});
    EXPECT_VEC(t.forward(), Vec3(0, -1, 0));
    // The pitch carries up to where forward was, which is +x.
    EXPECT_VEC(t.up(), Vec3(1, 0, 0));

    // Many small steps add up.
    dw::Transform& u = place(e, "U", {}).transform();
    // Each step multiplies onto the result of the last, so the rounding of 90 products must still
    // fit within the tolerance.
    for (int i = 0; i < 90; ++i) u.rotate({0, 1, 0});
    EXPECT_VEC(u.forward(), Vec3(1, 0, 0));

    // Under a turned parent the own frame is still the object's, not the world's.
    dw::Object& p = place(e, "P", {{0, 0, 0}, {0, 0, 90}});
    dw::Transform& k = place(e, "K", {}, &p).transform();
    k.rotate({0, 90, 0});  // about the child's up, which is world -x
    EXPECT_VEC(k.up(), Vec3(-1, 0, 0));
    // A yaw takes forward to where the object's own right was, and the parent's roll has put that
    // right at world +y.
    EXPECT_VEC(k.forward(), Vec3(0, 1, 0));
}

TEST(CoreTransform, RotateAroundAWorldAxis) {
    dw::Engine e;
    e.log.setEcho(false);
    dw::Transform& t = place(e, "O", {{0, 0, 0}, {90, 0, 0}}).transform();  // looking down
    t.rotateAround({0, 1, 0}, 90);
    // Forward lies on the axis, so it stays put while up swings from +z to +x. A yaw of 90 in the
    // object's own frame would have sent forward to +x instead.
    EXPECT_VEC(t.forward(), Vec3(0, -1, 0));
    EXPECT_VEC(t.up(), Vec3(1, 0, 0));
    t.rotateAround({0, 0, 0}, 90);  // no axis: nothing happens
    // A zero axis has no direction to normalize. Had one been computed anyway, the NaN would fail
    // this check.
    EXPECT_VEC(t.up(), Vec3(1, 0, 0));
}

struct LookCase {
    const char* name;
    // The world up is only a hint and need not be at right angles to the line of sight.
    Vec3 from, target, worldUp;
    Vec3 forward, up;
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class CoreTransformLookAt : public ::testing::TestWithParam<LookCase> {};

TEST_P(CoreTransformLookAt, FacesTheTargetWithUpTowardsWorldUp) {
    const LookCase& c = GetParam();
    dw::Engine e;
    e.log.setEcho(false);
    // Under a turned, scaled parent: lookAt works in world space.
    dw::Object& p = place(e, "P", {{0, 0, 0}, {10, 70, 20}, {2, 2, 2}});
    dw::Transform& t = place(e, "O", {}, &p).transform();
    // The position has to be set before lookAt, since the direction runs from where the object
    // stands to the target.
    t.setPosition(c.from);
    t.lookAt(c.target, c.worldUp);
    EXPECT_VEC(t.position(), c.from);
    EXPECT_VEC(t.forward(), c.forward);
    EXPECT_VEC(t.up(), c.up);
}

// UpAndAhead shows how up follows from the hint: taking from (0, 1, 0) its part along forward
// leaves (0, 0.5, -0.5), which at unit length is (0, 0.707, -0.707).
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreTransformLookAt,
    ::testing::Values(
        LookCase{"Ahead", {0, 0, 0}, {0, 0, 5}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}},
        LookCase{"Right", {1, 1, 1}, {11, 1, 1}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
        LookCase{"Behind", {0, 0, 0}, {0, 0, -3}, {0, 1, 0}, {0, 0, -1}, {0, 1, 0}},
        LookCase{"UpAndAhead", {0, 0, 0}, {0, 5, 5}, {0, 1, 0}, {0, 0.70710678f, 0.70710678f},
                 {0, 0.70710678f, -0.70710678f}},
        LookCase{"OwnUp", {0, 0, 0}, {0, 0, 5}, {1, 0, 0}, {0, 0, 1}, {1, 0, 0}}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

TEST(CoreTransform, LookAtStraightUpOrAtItselfStaysFinite) {
    dw::Engine e;
    e.log.setEcho(false);
    dw::Transform& t = place(e, "O", {{1, 2, 3}, {0, 30, 0}}).transform();
    // The target is 10 units straight above, so forward is parallel to a vertical up, which then
    // cannot settle the roll.
    t.lookAt({1, 12, 3});
    EXPECT_VEC(t.forward(), Vec3(0, 1, 0));
    // Which way up points is left open here. It must only be of unit length and at right angles to
    // forward, which a NaN or a collapsed axis would fail.
    EXPECT_NEAR(glm::length(t.up()), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::dot(t.up(), t.forward()), 0.0f, 1e-4f);
    const Vec3 before = t.forward();
    t.lookAt({1, 2, 3});  // its own position: no direction, no change
    EXPECT_VEC(t.forward(), before);
}

// ---------------------------------------------------------------- angles

TEST(CoreAngles, LerpAngleGoesTheShortWayAcrossZero) {
    struct Case {
        float a, b, t, expected;
    };
    // The step is t times the signed short difference: from 350 to 10 that is +20, so a quarter of
    // the way is 355, and from 0 to 270 it is -90, so halfway is 315. With t outside 0 to 1 the
    // result stops at the nearer end: 2 gives 10 and -1 gives 350.
    const Case cases[] = {
        {350, 10, 0.5f, 0},     {10, 350, 0.5f, 0},     {350, 10, 0.25f, 355}, {0, 270, 0.5f, 315},
        {170, -170, 0.5f, 180}, {-10, 10, 0.5f, 0},     {720, 10, 0.5f, 5},    {350, 10, 0, 350},
        {350, 10, 1, 10},       {350, 10, 2, 10},       {350, 10, -1, 350},    {40, 40, 0.5f, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " -> " + std::to_string(c.b) + " at " + std::to_string(c.t));
        EXPECT_PRED_FORMAT2(SameAngle, dw::lerpAngle(c.a, c.b, c.t), c.expected);
    }
    // SameAngle is itself built on deltaAngle, so its sign and size are checked directly here. An
    // exact half turn comes out as +180, as 540 against 0 shows.
    EXPECT_FLOAT_EQ(dw::deltaAngle(350, 10), 20);
    EXPECT_FLOAT_EQ(dw::deltaAngle(10, 350), -20);
    EXPECT_FLOAT_EQ(dw::deltaAngle(0, 540), 180);
}

// ---------------------------------------------------------------- hierarchy

TEST(CoreTransform, ChildByIndexAndOutOfRange) {
    dw::Engine e;
    e.log.setEcho(false);
    dw::Object& p = place(e, "P", {});
    dw::Object& a = place(e, "A", {}, &p);
    dw::Object& b = place(e, "B", {}, &p);
    ASSERT_EQ(p.transform().childCount(), 2);
    EXPECT_EQ(p.transform().child(0), &a.transform());
    EXPECT_EQ(p.transform().child(1), &b.transform());
    // An index below zero, one just past the end and one far past it must each give null, so
    // callers may probe without asking for the count first.
    for (int i : {-1, 2, 100}) EXPECT_EQ(p.transform().child(i), nullptr) << i;
    EXPECT_EQ(a.transform().child(0), nullptr);
    EXPECT_EQ(&b.transform().root(), &p.transform());
}

TEST(CoreTransform, RootTagIsTheTagOfTheTop) {
    dw::Engine e;
    e.log.setEcho(false);
    dw::Object& top = place(e, "Top", {});
    top.setTag("Player");
    dw::Object& mid = place(e, "Mid", {}, &top);
    mid.setTag("Body");
    dw::Object& leaf = place(e, "Leaf", {}, &mid);
    // The tag in the middle differs from the top one, so a lookup that stopped at the direct
    // parent would be caught.
    EXPECT_EQ(leaf.transform().rootTag(), "Player");
    EXPECT_EQ(top.transform().rootTag(), "Player");
    EXPECT_EQ(leaf.path(), "Top/Mid/Leaf");
}

TEST(CoreTransform, SetParentKeepsTheWorldPose) {
    struct Case {
        const char* name;
        Pose from, to;  // old and new parent
        Pose child;     // local pose under the old parent
    };
    // In ScaledParents the child stands at world (2, 2, 2). To stay there under the new parent its
    // local position must become (-2, 2, -2): subtract (1, 1, 1), undo the half turn, divide by
    // 0.5. The scales are even along all axes, since an uneven scale above a turn can shear, which
    // position, rotation and scale cannot express.
    const Case cases[] = {
        {"MovedParents", {{1, 0, 0}}, {{0, 0, 5}}, {{0, 1, 0}}},
        {"TurnedParents", {{0, 0, 0}, {0, 90, 0}}, {{2, 0, 0}, {30, -45, 10}}, {{1, 2, 3}, {0, 10, 0}}},
        {"ScaledParents", {{0, 0, 0}, {0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {0, 180, 0}, {0.5f, 0.5f, 0.5f}},
         {{1, 1, 1}, {20, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dw::Engine e;
        e.log.setEcho(false);
        dw::Object& from = place(e, "From", c.from);
        dw::Object& to = place(e, "To", c.to);
        dw::Transform& t = place(e, "C", c.child, &from).transform();
        // Copies taken before the move; every later comparison in the world is against these.
        const Vec3 pos = t.position(), fwd = t.forward(), up = t.up();

        t.setParent(&to.transform());
        EXPECT_EQ(t.parent(), &to.transform());
        // Both ends of the link must change: the old parent lets go of the child and the new one
        // lists it.
        EXPECT_EQ(from.transform().childCount(), 0);
        EXPECT_EQ(to.transform().child(0), &t);
        EXPECT_VEC(t.position(), pos);
        EXPECT_VEC(t.forward(), fwd);
        EXPECT_VEC(t.up(), up);

        t.setParent(nullptr);
        EXPECT_EQ(t.parent(), nullptr);
        EXPECT_VEC(t.position(), pos);
        // Without a parent there is nothing left to convert, so the local position must equal the
        // world one.
        EXPECT_VEC(t.localPosition(), pos);
        EXPECT_VEC(t.forward(), fwd);

        // Without keeping the world pose, the local pose is kept instead.
        t.setLocalPosition({1, 2, 3});
        // Here the world pose is meant to jump, to wherever the new parent carries the unchanged
        // local point.
        t.setParent(&to.transform(), false);
        EXPECT_VEC(t.localPosition(), Vec3(1, 2, 3));
        EXPECT_VEC(t.position(), to.transform().transformPoint({1, 2, 3}));
    }
}

TEST(CoreTransform, ParentingUnderOwnDescendantIsRefusedWithOneLine) {
    dw::Engine e;
    e.log.setEcho(false);
    dw::Object& a = place(e, "A", {});
    dw::Object& b = place(e, "B", {}, &a);
    // Accepting this would close a loop with no top, and a climb from parent to parent would never
    // end.
    a.transform().setParent(&b.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    EXPECT_EQ(b.transform().parent(), &a.transform());
    a.transform().setParent(&a.transform());
    EXPECT_EQ(a.transform().parent(), nullptr);
    // One line for each of the two refusals. Turning the echo off does not stop lines from being
    // recorded.
    EXPECT_EQ(e.log.lines().size(), 2u);
}

// ---------------------------------------------------------------- cached world poses

// World poses are kept once read; every change above or on an object must reach what is read
// next. Each case reads the grandchild's pose, changes something, and compares with a pose
// built from scratch with the same local values.
struct ChangeCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table must not capture; all they work on
    // comes in through the four arguments.
    void (*change)(dw::Object& top, dw::Object& mid, dw::Object& leaf, dw::Object& other);
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class CoreTransformCache : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(CoreTransformCache, AChangeAboveReachesTheWorldPoseReadNext) {
    dw::Engine e;
    e.log.setEcho(false);
    dw::Object& top = place(e, "Top", {{1, 0, 0}, {0, 30, 0}, {1, 2, 1}});
    dw::Object& mid = place(e, "Mid", {{0, 1, 2}, {10, 0, 0}}, &top);
    dw::Object& leaf = place(e, "Leaf", {{0, 0, 1}, {0, 0, 20}}, &mid);
    dw::Object& other = place(e, "Other", {{5, 5, 5}, {0, 90, 0}, {2, 2, 2}});
    const uint64_t before = leaf.transform().worldStamp();
    (void)leaf.transform().position();
    (void)mid.transform().rotation();
    // Reading must not count as a change, or whoever compares stamps would recompute for nothing.
    EXPECT_EQ(leaf.transform().worldStamp(), before) << "nothing changed yet";

    GetParam().change(top, mid, leaf, other);

    // The same hierarchy made afresh from the local values now held.
    dw::Engine fresh;
    fresh.log.setEcho(false);
    dw::Object* parent = nullptr;
    std::vector<dw::Object*> chain;
    // The climb starts after the change, so it follows the parents the leaf has now, perhaps Other
    // or no Top at all. Inserting at the front puts the outermost first, the order in which the
    // copies need their parents.
    for (dw::Object* o = &leaf; o; o = o->parent()) chain.insert(chain.begin(), o);
    for (dw::Object* o : chain) {
        dw::Object& copy = *fresh.create(o->name(), parent).get();
        copy.transform().setLocalPosition(o->transform().localPosition());
        // The quaternion is copied as it is, since a trip through Euler angles would add rounding
        // of its own.
        copy.transform().setLocalRotation(o->transform().localRotation());
        copy.transform().setLocalScale(o->transform().localScale());
        parent = &copy;
    }
    // The last copy made is the leaf's. No world pose was read in this engine before, so nothing
    // stale can be in what it returns.
    const dw::Transform& want = parent->transform();
    const dw::Transform& got = leaf.transform();
    EXPECT_VEC(got.position(), want.position());
    EXPECT_VEC(got.forward(), want.forward());
    EXPECT_VEC(got.up(), want.up());
    EXPECT_VEC(got.lossyScale(), want.lossyScale());
    // A correct pose is not enough: the stamp must move too, as it is how a caller can tell that
    // the pose changed.
    EXPECT_NE(got.worldStamp(), before);
}

// The two setParent cases pass false on purpose. Keeping the world pose would leave the leaf where
// it was, and a stale pose would go unnoticed.
INSTANTIATE_TEST_SUITE_P(
    Changes, CoreTransformCache,
    ::testing::Values(
        ChangeCase{"TopMoved", [](auto& top, auto&, auto&, auto&) { top.transform().setPosition({3, 4, 5}); }},
        ChangeCase{"TopTurned", [](auto& top, auto&, auto&, auto&) { top.transform().rotate({0, 45, 0}); }},
        ChangeCase{"TopScaled", [](auto& top, auto&, auto&, auto&) { top.transform().setLocalScale({3, 1, 1}); }},
        ChangeCase{"MidMovedInTheWorld",
                   [](auto&, auto& mid, auto&, auto&) { mid.transform().setPosition({-2, 0, 7}); }},
        ChangeCase{"MidTurnedInTheWorld",
                   [](auto&, auto& mid, auto&, auto&) { mid.transform().setEulerAngles({0, 0, 80}); }},
        ChangeCase{"MidLooksAtAPoint",
                   [](auto&, auto& mid, auto&, auto&) { mid.transform().lookAt({10, 0, 10}); }},
        ChangeCase{"LeafOwnRotation",
                   [](auto&, auto&, auto& leaf, auto&) { leaf.transform().setLocalEulerAngles({0, 70, 0}); }},
        ChangeCase{"MidUnderAnotherTopKeepingItsLocalPose",
                   [](auto&, auto& mid, auto&, auto& other) { mid.transform().setParent(&other.transform(), false); }},
        ChangeCase{"MidMadeATopKeepingItsLocalPose",
                   [](auto&, auto& mid, auto&, auto&) { mid.transform().setParent(nullptr, false); }},
        ChangeCase{"TopMovedAfterMidWasRead",
                   [](auto& top, auto& mid, auto&, auto&) {
                       top.transform().setPosition({0, 3, 0});
                       (void)mid.transform().position();  // mid fresh again, the leaf not yet read
                       // The leaf was never read after the first move, while mid was. This second
                       // move must still reach the leaf through mid, giving the pose for a top at
                       // height 6 and not 3.
                       top.transform().setPosition({0, 6, 0});
                   }}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

TEST(CoreTransform, RotateByZeroAnglesLeavesThePoseAndItsStampAlone) {
    dw::Engine e;
    e.log.setEcho(false);
    dw::Object& p = place(e, "P", {{0, 0, 0}, {0, 30, 0}});
    dw::Object& c = place(e, "C", {{0, 0, 1}, {12, 0, 0}}, &p);
    const dw::Quat q = c.transform().localRotation();
    const uint64_t stamp = c.transform().worldStamp();
    c.transform().rotate({0, 0, 0});
    // Compared exactly, not nearly: even a product with the identity, brought back to unit length,
    // could change the last bits.
    EXPECT_EQ(c.transform().localRotation(), q);
    EXPECT_EQ(c.transform().worldStamp(), stamp);
    // A real turn must move the stamp, which shows that the check above did not pass merely
    // because the stamp never changes.
    c.transform().rotate({0, 0, 15});
    EXPECT_NE(c.transform().worldStamp(), stamp);
}

}  // namespace

namespace {

// rotate() keeps the quaternion of the last turn it was given: every turn, repeated or not,
// must land where the plain product of its own quaternion lands (a stale one is off by the
// difference of two turns, far more than rounding).
TEST(CoreTransform, RepeatedAndChangingTurnsLandWhereEachTurnLeads) {
    dw::Engine e;
    e.log.setEcho(false);
    dw::Transform& t = place(e, "O", {}).transform();
    // The table mixes repeats, a return to an earlier turn, and turns equal as numbers but not as
    // bits, such as a z of 0 and of -0.
    const Vec3 turns[] = {{0, 0.5f, 0}, {0, 0.5f, 0}, {0, 0.75f, 0}, {0, 0.5f, 0},  // back to an old turn
                          {3, 0, 0},    {3, 0, -0.0f}, {0, 0, 0},   {-0.0f, 0, 0}, {1, 2, 3}, {1, 2, 3}};
    dw::Quat expected = t.localRotation();
    for (const Vec3& turn : turns) {
        SCOPED_TRACE("turn " + str(turn));
        // A -0 equals 0 in this comparison, so {-0.0f, 0, 0} counts as no turn and the expected
        // rotation stays as it was.
        const bool zero = turn.x == 0 && turn.y == 0 && turn.z == 0;
        // The turn is multiplied on the right, which makes it a turn in the object's own frame.
        // Swapping the factors would turn about the parent's axes.
        if (!zero) expected = glm::normalize(expected * dw::eulerToQuat(turn));
        t.rotate(turn);
        const dw::Quat got = t.localRotation();
        // Parts are compared one by one, so the sign counts as well: the negated quaternion is the
        // same rotation but would fail.
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(got[i], expected[i], 1e-6f) << "component " << i;
    }
}

// Turning step by step for an hour of frames keeps the rotation a unit quaternion (rounding
// must not pile up) and lands where the same angle in one turn lands.
TEST(CoreTransform, ManySmallTurnsStayUnitAndAddUp) {
    dw::Engine e;
    e.log.setEcho(false);
    dw::Transform& t = place(e, "O", {}).transform();
    // The constructor takes w first, so this is a small yaw of about 0.11 degrees.
    t.setLocalRotation(glm::normalize(dw::Quat(1.0f, 0.0f, 1e-3f, 0.0f)));  // not a round start
    const dw::Quat start = t.localRotation();
    constexpr int kSteps = 216000;  // an hour at 60 frames a second
    for (int i = 0; i < kSteps; ++i) t.rotate({0, 0.25f, 0});  // 54,000 degrees: 150 turns
    const dw::Quat got = t.localRotation();
    // The dot product of a quaternion with itself is its squared length, so this limit allows the
    // length itself to be off by about half as much.
    EXPECT_NEAR(glm::dot(got, got), 1.0f, 1e-5f);
    const Vec3 want = start * Vec3(0, 0, 1);
    // The dot product of two unit directions is the cosine of the angle between them, so 1e-3
    // allows about 2.5 degrees of drift over all the steps. Comparing directions also leaves the
    // quaternion's sign out of it.
    EXPECT_NEAR(glm::dot(got * Vec3(0, 0, 1), want), 1.0f, 1e-3f) << "150 whole turns end where they began";
}

}  // namespace
