// Turning and facing, bit for bit: rotate() and forward() take shorter ways for the common
// cases (a turn about the vertical alone, the +z axis), and must land on exactly the bits of
// the general quaternion products, zeros' signs included (an angle read back from a -0 is
// not the one read from a +0, and replays compare poses to the bit).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace {

using dw::Quat;
using dw::Vec3;

std::string bitsOf(float f) {
    std::ostringstream s;
    s << f << " [" << std::hex << dw::floatBits(f) << "]";
    return s.str();
}

// Quaternions (parts in glm's order, x y z w) and vectors alike.
template <typename V>
::testing::AssertionResult SameBits(const char* ae, const char* be, const V& a, const V& b) {
    for (int i = 0; i < V::length(); ++i)
        if (dw::floatBits(a[i]) != dw::floatBits(b[i]))
            return ::testing::AssertionFailure() << ae << " and " << be << " differ in part " << i << ": "
                                                 << bitsOf(a[i]) << " vs " << bitsOf(b[i]);
    return ::testing::AssertionSuccess();
}

// The general product a turn stands for: the rotation times the turn's quaternion, brought
// back to unit by one Newton step (or in full when far off).
Quat plainTurn(const Quat& p, const Vec3& turn) {
    if (turn.x == 0 && turn.y == 0 && turn.z == 0) return p;
    const Quat q = p * dw::eulerToQuat(turn);
    const float d = glm::dot(q, q);
    return std::abs(d - 1.0f) < 1e-4f ? q * ((3.0f - d) * 0.5f) : glm::normalize(q);
}

// Rotations to start from: signed zeros where a yaw-only rotation has its zeros, half turns
// (w of zero), tilts that make every part non-zero, and random ones.
std::vector<Quat> startRotations() {
    const float n0 = -0.0f;
    std::vector<Quat> out = {
        Quat(1, 0, 0, 0),   Quat(-1, 0, 0, 0),  Quat(1, n0, 0, 0),  Quat(1, 0, 0, n0),  Quat(1, n0, 0, n0),
        Quat(n0, 0, 1, 0),  Quat(0, 0, -1, 0),  Quat(0, n0, 1, n0), Quat(0, 1, 0, 0),   Quat(0, 0, 0, 1),
        Quat(n0, n0, n0, 1), dw::eulerToQuat({0, 180, 0}), dw::eulerToQuat({30, 0, 0}), dw::eulerToQuat({0, 0, -45}),
        dw::eulerToQuat({10, 20, 30}), dw::eulerToQuat({0, 90, 0}), glm::normalize(Quat(1, 1e-20f, 0, 0)),
    };
    std::mt19937 rng(7);
    std::normal_distribution<float> g;
    for (int i = 0; i < 12; ++i) out.push_back(glm::normalize(Quat(g(rng), g(rng), g(rng), g(rng))));
    return out;
}

TEST(CoreTurns, EveryTurnLandsOnThePlainProductsBits) {
    const float n0 = -0.0f;
    const float tiny = std::numeric_limits<float>::denorm_min();
    const Vec3 turns[] = {
        {0, 10, 0},  {0, -0.25f, 0}, {0, 179, 0},   {0, 1e-30f, 0}, {0, tiny, 0}, {n0, 10, 0}, {0, 10, n0},
        {0, 400, 0},  // a half turn past 180: its quaternion's w is negative
        {0, -720, 0}, {3, 10, 0},     {0, 0, 5},     {2, 0, 0},      {1, 2, 3},
    };
    for (const Quat& start : startRotations()) {
        for (const Vec3& turn : turns) {
            SCOPED_TRACE("start " + bitsOf(start.w) + " " + bitsOf(start.x) + " " + bitsOf(start.y) + " " +
                         bitsOf(start.z) + ", turn " + bitsOf(turn.x) + " " + bitsOf(turn.y) + " " + bitsOf(turn.z));
            dw::Engine e;
            e.log.setEcho(false);
            dw::Transform& t = e.create("O")->transform();
            t.setLocalRotation(start);
            Quat want = t.localRotation();
            for (int step = 0; step < 40; ++step) {
                t.rotate(turn);
                want = plainTurn(want, turn);
                ASSERT_PRED_FORMAT2(SameBits, t.localRotation(), want) << "step " << step;
            }
        }
    }
}

// A rotation set from outside between turns, and turns that change between yaw and others:
// each step must follow the rotation it finds, not one it kept.
TEST(CoreTurns, RotationsSetBetweenTurnsAreFollowed) {
    dw::Engine e;
    e.log.setEcho(false);
    dw::Transform& t = e.create("O")->transform();
    struct Step {
        enum { Turn, Set } kind;
        Vec3 v;
    };
    const Step steps[] = {
        {Step::Turn, {0, 5, 0}},  {Step::Turn, {0, 5, 0}},  {Step::Set, {20, 0, 0}}, {Step::Turn, {0, 5, 0}},
        {Step::Set, {0, 90, 0}},  {Step::Turn, {0, 5, 0}},  {Step::Turn, {4, 0, 0}}, {Step::Turn, {0, 5, 0}},
        {Step::Set, {0, 0, 0}},   {Step::Turn, {0, -7, 0}}, {Step::Turn, {0, 5, 0}}, {Step::Set, {0, 180, 0}},
        {Step::Turn, {0, 5, 0}},
    };
    Quat want = t.localRotation();
    for (const Step& s : steps) {
        if (s.kind == Step::Set) {
            t.setLocalEulerAngles(s.v);
            want = t.localRotation();
            continue;
        }
        t.rotate(s.v);
        want = plainTurn(want, s.v);
        ASSERT_PRED_FORMAT2(SameBits, t.localRotation(), want);
    }
}

TEST(CoreTurns, ForwardIsTheGeneralProductsBits) {
    const float n0 = -0.0f;
    const float tiny = std::numeric_limits<float>::denorm_min();
    std::vector<Quat> qs = startRotations();
    // Not unit, or with parts whose products underflow: forward() is asked of world
    // rotations too, which are products of their own.
    for (const Quat& q : {Quat(2, n0, 3, n0), Quat(n0, n0, n0, n0), Quat(0, 0, 0, 0), Quat(1, tiny, tiny, n0),
                          Quat(n0, tiny, -tiny, tiny), Quat(1e-30f, 1e-25f, n0, 1e-20f), Quat(0.5f, -0.5f, 0.5f, -0.5f),
                          // sums of two -0 products, which the general product turns into +0
                          Quat(1, 0, n0, -1), Quat(1, 0, n0, 1), Quat(-1, n0, 0, -1)})
        qs.push_back(q);
    for (const Quat& q : qs) {
        SCOPED_TRACE(bitsOf(q.w) + " " + bitsOf(q.x) + " " + bitsOf(q.y) + " " + bitsOf(q.z));
        EXPECT_PRED_FORMAT2(SameBits, dw::forwardOf(q), q * Vec3(0, 0, 1));
    }
}

// Under a parent, forward() is the world rotation's, and moving along it moves in the world.
TEST(CoreTurns, AChildTurnsAndMovesInTheWorld) {
    dw::Engine e;
    e.log.setEcho(false);
    dw::Object& parent = *e.create("P").get();
    parent.transform().setLocalEulerAngles({0, 90, 0});
    parent.transform().setLocalPosition({1, 0, 0});
    dw::Object& child = *e.create("C", &parent).get();
    dw::Transform& t = child.transform();
    Quat local = t.localRotation();
    Vec3 world = t.position();
    for (int step = 0; step < 30; ++step) {
        t.rotate({0, 3, 0});
        local = plainTurn(local, {0, 3, 0});
        ASSERT_PRED_FORMAT2(SameBits, t.localRotation(), local);
        const Vec3 fwd = t.forward();
        ASSERT_PRED_FORMAT2(SameBits, fwd, t.rotation() * Vec3(0, 0, 1));
        t.translate(fwd * 0.5f);
        world += fwd * 0.5f;
        ASSERT_LT(glm::length(t.position() - world), 1e-4f) << "step " << step;
    }
    // 30 steps of 3 degrees under a parent turned 90: facing the world's -z.
    EXPECT_LT(glm::length(t.forward() - Vec3(0, 0, -1)), 1e-5f);
}

}  // namespace
