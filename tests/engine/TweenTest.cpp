/*
 * Drives tweens through a whole engine, frame by frame, and checks the transforms they write
 * against values worked out by hand. A test creates objects, hands them to the manager and then
 * advances time; nothing moves until frames run. The frame steps are binary fractions (1/16, 1/8,
 * 1/4), so times add up without rounding and checks fall on the intended instant. The easing
 * curves are tested apart from the engine, as plain functions of progress.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/paths/WaypointPath.h"
#include "engine/tween/TweenManager.h"

using namespace dw;

namespace {

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override { e.log.setEcho(false); }
    void run(double seconds, double step) {
        // Rounded, not truncated: a quotient a hair below a whole number would otherwise lose a
        // frame. For example 0.5 s at 1/16 gives 8 frames.
        const int n = static_cast<int>(std::lround(seconds / step));
        for (int i = 0; i < n; ++i) e.frame(step);
    }
    // Must stay declared before the manager below, since members are initialised in declaration
    // order and that reference is obtained from this engine.
    Engine e;
    TweenManager& tweens = e.addSystem<TweenManager>({Phase::SampleInput});
};

// In-out-back by its textbook formula, overshoot 1.70158 * 1.525.
double inOutBack(double t) {
    // At t = 0.25 this gives 0.25 * (3.5949 * 0.5 - 2.5949) / 2, about -0.0997, so a scale going
    // from 1 to 1.4 is then near 0.960, below its start.
    const double s = 1.70158 * 1.525;
    if (t < 0.5) return std::pow(2 * t, 2) * ((s + 1) * 2 * t - s) / 2;
    return (std::pow(2 * t - 2, 2) * ((s + 1) * (t * 2 - 2) + s) + 2) / 2;
}

TEST_F(TweenTest, InOutBackScaleWithADelayAtItsQuarterPoints) {
    ObjectRef block = e.create("Block");
    // The odd z of 3 shows whether a two-component target leaves the third axis alone.
    block->transform().setLocalScale({1, 1, 3});
    TweenOptions o;
    o.ease = Ease::InOutBack;
    o.delay = 0.5;
    tweens.scaleTo(block, {1.4f, 1.4f}, 1.0, o);

    const double step = 1.0 / 16;
    run(0.5, step);  // the delay
    EXPECT_EQ(block->transform().localScale(), Vec3(1, 1, 3));
    // Each pass runs another quarter second, so t is the progress since the delay ended, not the
    // length of that pass.
    for (double t : {0.25, 0.5, 0.75, 1.0}) {
        SCOPED_TRACE(t);
        run(0.25, step);
        const float expected = static_cast<float>(1 + 0.4 * inOutBack(t));
        EXPECT_NEAR(block->transform().localScale().x, expected, 1e-5);
        EXPECT_NEAR(block->transform().localScale().y, expected, 1e-5);
        EXPECT_EQ(block->transform().localScale().z, 3);  // z keeps its value
    }
    EXPECT_LT(inOutBack(0.25), 0);  // the curve dips below the start first
    EXPECT_EQ(tweens.count(), 0u);
}

TEST_F(TweenTest, ALaterTweenStartsFromTheValueWhenItsDelayEndsAndWins) {
    // The loading blocks' pulse: grow for 1 s, and from 0.5 s shrink back over 1 s.
    ObjectRef block = e.create("Block");
    TweenOptions grow;
    grow.ease = Ease::InOutBack;
    TweenOptions back = grow;
    back.delay = 0.5;
    tweens.scaleTo(block, {1.4f, 1.4f}, 1.0, grow);
    // Both tweens write the same scale from 0.5 s to 1 s. This one has to take its start when its
    // delay ends: had it taken 1 at creation, it would go from 1 to 1 and never show the 1.1
    // expected below.
    tweens.scaleTo(block, {1, 1}, 1.0, back);
    const double step = 1.0 / 16;
    run(0.5, step);
    // Half way through the ease the curve is at 0.5: 1 + 0.4 * 0.5 = 1.2.
    EXPECT_NEAR(block->transform().localScale().x, 1.2f, 1e-5);
    run(0.5, step);  // back is half way from 1.2 to 1
    EXPECT_NEAR(block->transform().localScale().x, 1.1f, 1e-5);
    run(0.5, step);
    EXPECT_NEAR(block->transform().localScale().x, 1.0f, 1e-6);
    EXPECT_EQ(tweens.count(), 0u);
}

TEST_F(TweenTest, EndlessPathTweenRestartsFromThePathsBeginning) {
    ObjectRef cube = e.create("Cube");
    auto& path = cube->add<WaypointPath>();
    path.points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}};  // 20 units: 1 unit per second over 20 s
    TweenOptions o;
    // A negative count repeats without end, so the completion callback must not run however long
    // the test goes on.
    o.loops = -1;
    bool completed = false;
    o.onComplete = [&] { completed = true; };
    TweenHandle h = tweens.moveAlongPath(*cube, path, 20.0, o);

    const double step = 0.25;
    run(5, step);
    EXPECT_NEAR(glm::distance(cube->transform().position(), Vec3(5, 0, 0)), 0, 1e-4);
    // The cube faces along its path: a yaw of 90 degrees on the leg towards +x, 0 on the leg
    // towards +z.
    EXPECT_NEAR(cube->transform().eulerAngles().y, 90, 1e-3);
    run(10, step);
    // At 15 s it has covered 15 units: the 10 of the first leg and 5 of the second.
    EXPECT_NEAR(glm::distance(cube->transform().position(), Vec3(10, 0, 5)), 0, 1e-4);
    EXPECT_NEAR(cube->transform().eulerAngles().y, 0, 1e-3);
    run(10, step);  // 25 s: 5 s into the second run
    EXPECT_NEAR(glm::distance(cube->transform().position(), Vec3(5, 0, 0)), 0, 1e-4);
    // 225 s in all is eleven full runs of 20 s and 5 s more, hence the same point again, with a
    // wider tolerance.
    run(200, step);
    EXPECT_TRUE(tweens.isActive(h));
    EXPECT_FALSE(completed);
    EXPECT_NEAR(glm::distance(cube->transform().position(), Vec3(5, 0, 0)), 0, 1e-3);
}

TEST_F(TweenTest, CompletionKillAndCountedLoops) {
    ObjectRef a = e.create("A");
    ObjectRef b = e.create("B");
    int doneA = 0, doneB = 0;
    TweenOptions oa;
    oa.onComplete = [&] { ++doneA; };
    oa.loops = 2;
    TweenOptions ob;
    ob.onComplete = [&] { ++doneB; };
    TweenHandle ha = tweens.scaleTo(a, {2, 2}, 1.0, oa);
    TweenHandle hb = tweens.scaleTo(b, {2, 2}, 1.0, ob);
    run(0.5, 0.125);
    tweens.kill(hb);
    run(1.0, 0.125);
    EXPECT_EQ(doneA, 0);  // one run of two done
    // 1.5 s in, the second run is half done. It began again at 1, not at the 2 the first run
    // reached, so the scale is 1.5.
    EXPECT_NEAR(a->transform().localScale().x, 1.5f, 1e-6);
    run(0.5, 0.125);
    EXPECT_EQ(doneA, 1);
    EXPECT_EQ(a->transform().localScale(), Vec3(2, 2, 1));
    EXPECT_FALSE(tweens.isActive(ha));
    EXPECT_EQ(doneB, 0);  // killed tweens do not complete
    // The kill at 0.5 s leaves the scale where it was, neither put back to 1 nor moved on to 2.
    EXPECT_NEAR(b->transform().localScale().x, 1.5f, 1e-6);
}

TEST_F(TweenTest, GameTimeHoldsAtTimeScaleZeroUnlessATweenIgnoresIt) {
    ObjectRef held = e.create("Held");
    ObjectRef unscaled = e.create("Unscaled");
    TweenOptions o;
    o.ignoreTimeScale = true;
    tweens.scaleTo(held, {3, 3}, 1.0);
    tweens.scaleTo(unscaled, {3, 3}, 1.0, o);
    // Set after both tweens were made, so the scale has to be heeded while they run, not just when
    // they start.
    e.time.timeScale = 0;
    run(0.5, 0.125);
    EXPECT_EQ(held->transform().localScale().x, 1);
    EXPECT_EQ(unscaled->transform().localScale().x, 2);
}

TEST_F(TweenTest, TweensOfDestroyedObjectsAreDroppedSilently) {
    ObjectRef gone = e.create("Gone");
    ObjectRef kept = e.create("Kept");
    // Keeps this object through clearScene below, so one tween loses its target and the other must
    // carry on undisturbed.
    kept->setSurvivesLoads(true);
    bool called = false;
    TweenOptions o;
    o.onComplete = [&] { called = true; };
    tweens.scaleTo(gone, {2, 2}, 1.0, o);
    tweens.scaleTo(kept, {2, 2}, 1.0);
    run(0.25, 0.125);
    e.clearScene();
    run(0.25, 0.125);
    EXPECT_EQ(tweens.count(), 1u);
    EXPECT_FALSE(called);
    EXPECT_NEAR(kept->transform().localScale().x, 1.5f, 1e-6);
    EXPECT_TRUE(e.log.lines().empty());

    // An empty handle is reported once and makes no tween.
    EXPECT_FALSE(tweens.scaleTo(ObjectRef(), {2, 2}, 1.0));
    // The log was empty just before, so this single line comes from the refused call.
    EXPECT_EQ(e.log.lines().size(), 1u);
}

TEST(EaseTest, CurvesStartAtZeroEndAtOneAndMatchKnownPoints) {
    // Covers the curves only while the enum's values are contiguous from 0 and InOutBounce is the
    // last; one added after it would go untested.
    for (int i = 0; i <= static_cast<int>(Ease::InOutBounce); ++i) {
        const Ease c = static_cast<Ease>(i);
        SCOPED_TRACE(easeName(c));
        EXPECT_NEAR(ease(c, 0), 0, 1e-6);
        EXPECT_NEAR(ease(c, 1), 1, 1e-6);
        EXPECT_EQ(parseEase(easeName(c)), c);
    }
    struct Case {
        Ease e;
        float t, value;
    };
    // The bounce entries sit where the first arc lands: 7.5625 * (1 / 2.75)^2 = 1, and InBounce
    // mirrors that to 0. Back and elastic values may leave the range 0 to 1; only t is clamped, so
    // InQuad at 3 gives 1, not 9.
    const Case cases[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},         {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f},    {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},      {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::InSine, 0.5f, 0.29289322f},   {Ease::OutSine, 0.5f, 0.70710678f},
        {Ease::InOutSine, 0.5f, 0.5f},       {Ease::InBack, 0.5f, -0.0876975f},
        {Ease::OutBack, 0.5f, 1.0876975f},   {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::OutBounce, 1 / 2.75f, 1.0f},  {Ease::InBounce, 1 - 1 / 2.75f, 0.0f},
        {Ease::OutElastic, 0.5f, 1.015625f}, {Ease::InElastic, 0.5f, -0.015625f},
        {Ease::Linear, -2.0f, 0.0f},         {Ease::InQuad, 3.0f, 1.0f},  // t is clamped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(easeName(c.e)) + " at " + std::to_string(c.t));
        EXPECT_NEAR(ease(c.e, c.t), c.value, 1e-5);
    }
    // Names are also accepted with an "ease" prefix, with hyphens or in capitals; an unknown name
    // gives no value instead of a default curve.
    EXPECT_EQ(parseEase("easeInOutBack"), Ease::InOutBack);
    EXPECT_EQ(parseEase("in-out-back"), Ease::InOutBack);
    EXPECT_EQ(parseEase("LINEAR"), Ease::Linear);
    EXPECT_EQ(parseEase("wobble"), std::nullopt);
}

}  // namespace
