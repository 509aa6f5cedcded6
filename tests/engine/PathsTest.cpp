#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Script.h"
#include "engine/paths/Paths.h"

using namespace dw;

namespace {

// Steps and speeds chosen so that every distance is exact in binary floating point:
// 4 units/s at 1/8 s per frame is 0.5 units per frame.
constexpr double kStep = 0.125;

class EndListener : public Script {
public:
    static constexpr const char* kType = "EndListener";
    static void bind(Binding<EndListener>& b) { b.handler("Arrived", &EndListener::Arrived); }
    void Arrived() { ++arrivals; }
    int arrivals = 0;
};

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        e.log.setEcho(false);
        registerPathTypes(e.registry);
        e.registry.add<EndListener>(EndListener::kType);
        line = makePath("Line", {{0, 0, 0}, {10, 0, 0}});
        corner = makePath("Corner", {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
        runner = e.create("Runner");
    }

    Ref<WaypointPath> makePath(const std::string& name, std::vector<Vec3> points) {
        ObjectRef o = e.create(name);
        o->add<WaypointPath>().points = std::move(points);
        return o->get<WaypointPath>();
    }

    PathFollower& follower(const Ref<WaypointPath>& path, float speed = 4, const char* loop = "none") {
        PathFollower& f = runner->add<PathFollower>();
        f.path = path;
        f.speedValue = speed;
        f.loopMode = loop;
        return f;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kStep);
    }
    Vec3 pos() { return runner->transform().position(); }
    float yaw() { return runner->transform().eulerAngles().y; }

    Engine e;
    Ref<WaypointPath> line, corner;
    ObjectRef runner;
};

TEST_F(PathsTest, StartPlacesOnTheFirstPointAndMovesAtSpeedFacingTheWay) {
    runner->transform().setPosition({50, 0, 50});
    PathFollower& f = follower(corner);
    f.start();
    EXPECT_EQ(pos(), Vec3(0, 0, 0));
    EXPECT_NEAR(yaw(), 90, 1e-3);  // facing +x, the first segment
    EXPECT_TRUE(f.isRunning());

    frames(4);
    EXPECT_EQ(pos(), Vec3(2, 0, 0));
    EXPECT_EQ(f.currentWaypointIndex(), 0);

    frames(18);  // 11 units in: past the corner by one
    EXPECT_EQ(pos(), Vec3(10, 0, 1));
    EXPECT_EQ(f.currentWaypointIndex(), 1);
    EXPECT_NEAR(yaw(), 0, 1e-3);  // now facing +z
}

TEST_F(PathsTest, StopHoldsWhereItIsAndTheNextStartBeginsAgainAtTheFirstPoint) {
    PathFollower& f = follower(corner);
    f.start();
    frames(24);  // 12 units: on the second segment
    ASSERT_EQ(f.currentWaypointIndex(), 1);
    f.stop();
    const Vec3 stoppedAt = pos();
    frames(5);
    EXPECT_EQ(pos(), stoppedAt);
    EXPECT_FALSE(f.isRunning());
    EXPECT_EQ(f.currentWaypointIndex(), 0);

    f.start();
    EXPECT_EQ(pos(), Vec3(0, 0, 0));
    frames(1);
    EXPECT_EQ(pos(), Vec3(0.5f, 0, 0));
}

TEST_F(PathsTest, PauseHoldsAndResumeGoesOnFromThere) {
    PathFollower& f = follower(line);
    f.start();
    frames(4);
    f.pause();
    frames(10);
    EXPECT_EQ(pos(), Vec3(2, 0, 0));
    EXPECT_TRUE(f.isPaused());
    EXPECT_TRUE(f.isRunning());
    f.resume();
    frames(2);
    EXPECT_EQ(pos(), Vec3(3, 0, 0));
}

TEST_F(PathsTest, ZeroTimeScaleHoldsTheFollower) {
    PathFollower& f = follower(line);
    f.start();
    frames(2);
    e.time.timeScale = 0;
    frames(30);
    EXPECT_EQ(pos(), Vec3(1, 0, 0));
    e.time.timeScale = 1;
    frames(2);
    EXPECT_EQ(pos(), Vec3(2, 0, 0));
}

TEST_F(PathsTest, ChangeSpeedActsAtOnceButAWrittenSpeedValueWaitsForTheNextLap) {
    {
        PathFollower& f = follower(line, 4, "loop");
        f.start();
        frames(2);
        f.changeSpeed(8);
        frames(1);
        EXPECT_EQ(pos(), Vec3(2, 0, 0));  // 1 + 1 at the new speed
        EXPECT_EQ(f.speedValue, 8);
    }
    runner = e.create("Runner2");
    PathFollower& f = follower(line, 4, "loop");
    f.start();
    frames(2);
    f.speedValue = 8;  // as the mission scripts do, just after a start
    frames(1);
    EXPECT_EQ(pos(), Vec3(1.5f, 0, 0));  // still 0.5 per frame
    EXPECT_EQ(f.currentSpeed(), 4);
    frames(17);  // arrives at the end on frame 20
    ASSERT_EQ(pos(), Vec3(10, 0, 0));
    frames(1);  // the new lap takes up the written value
    EXPECT_EQ(pos(), Vec3(1, 0, 0));
    EXPECT_EQ(f.currentSpeed(), 8);

    // A written value is taken at a start as well.
    f.stop();
    f.speedValue = 2;
    f.start();
    frames(1);
    EXPECT_EQ(pos(), Vec3(0.25f, 0, 0));
}

TEST_F(PathsTest, LoopModesAtTheEndOfThePath) {
    struct Case {
        const char* loop;
        float xAfter21, xAfter40, xAfter41;
        bool runningAfter41;
        int endEvents;  // arrivals at the last waypoint within 41 frames
    };
    const Case cases[] = {
        {"none", 10, 10, 10, false, 1},
        {"loop", 0.5f, 10, 0.5f, true, 2},
        {"pingpong", 9.5f, 0, 0.5f, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        runner = e.create(std::string("Runner ") + c.loop);
        PathFollower& f = follower(line, 4, c.loop);
        int ends = 0;
        f.onEndReached = [&](PathFollower&) { ++ends; };
        f.start();
        frames(20);
        // The last waypoint shows for a frame whatever the mode.
        EXPECT_EQ(f.currentWaypointIndex() + 1, f.waypointCount());
        EXPECT_EQ(pos(), Vec3(10, 0, 0));
        frames(1);
        EXPECT_EQ(pos().x, c.xAfter21);
        frames(19);
        EXPECT_EQ(pos().x, c.xAfter40);
        frames(1);
        EXPECT_EQ(pos().x, c.xAfter41);
        EXPECT_EQ(f.isRunning(), c.runningAfter41);
        EXPECT_EQ(f.reachedEnd(), !c.runningAfter41);
        EXPECT_EQ(ends, c.endEvents);
        f.stop();
    }
}

TEST_F(PathsTest, TheEndHandlerIsCalledByNameOnTheScriptsOfTheObject) {
    auto& listener = runner->add<EndListener>();
    PathFollower& f = follower(line);
    f.onEnd = "Arrived";
    f.start();
    frames(25);
    EXPECT_EQ(listener.arrivals, 1);

    f.onEnd = "NoSuchHandler";
    f.start();
    frames(25);
    EXPECT_EQ(e.log.count("no script of this object has the handler \"NoSuchHandler\""), 1u);
    EXPECT_EQ(listener.arrivals, 1);
}

TEST_F(PathsTest, StartWhenEnabledStartsOnTheFirstEnableOnly) {
    // Disabled in the scene, as the mission scenes have it.
    auto tree = e.makeDetached("Suspect");
    auto& f = tree->add<PathFollower>();
    f.path = corner;
    f.speedValue = 4;
    f.startWhenEnabled = true;
    f.setEnabled(false);
    tree->transform().setPosition({5, 0, 5});
    e.addToWorld(tree);
    frames(3);
    EXPECT_FALSE(f.isRunning());
    EXPECT_EQ(tree->transform().position(), Vec3(5, 0, 5));

    f.setEnabled(true);
    EXPECT_TRUE(f.isRunning());
    EXPECT_EQ(tree->transform().position(), Vec3(0, 0, 0));
    frames(4);
    EXPECT_EQ(tree->transform().position(), Vec3(2, 0, 0));

    // Disabled: it holds. Enabled again: it goes on, it does not start over.
    f.setEnabled(false);
    frames(4);
    EXPECT_EQ(tree->transform().position(), Vec3(2, 0, 0));
    f.setEnabled(true);
    frames(2);
    EXPECT_EQ(tree->transform().position(), Vec3(3, 0, 0));

    // Stopped, then enabled again: the flag has done its work, nothing starts.
    f.stop();
    f.setEnabled(false);
    f.setEnabled(true);
    EXPECT_FALSE(f.isRunning());

    // Without the flag, enabling starts nothing.
    PathFollower& g = follower(line);
    g.setEnabled(false);
    g.setEnabled(true);
    EXPECT_FALSE(g.isRunning());
}

TEST_F(PathsTest, ActiveInTheSceneWithStartWhenEnabledStartsAtLoad) {
    auto tree = e.makeDetached("Walker");
    auto& f = tree->add<PathFollower>();
    f.path = line;
    f.speedValue = 4;
    f.startWhenEnabled = true;
    e.addToWorld(tree);
    EXPECT_TRUE(f.isRunning());
    frames(2);
    EXPECT_EQ(tree->transform().position(), Vec3(1, 0, 0));
}

TEST_F(PathsTest, WaypointIndexSetBeforeAStartChoosesTheStartingPoint) {
    PathFollower& f = follower(corner);
    EXPECT_EQ(f.waypointCount(), 3);
    f.setCurrentWaypointIndex(1);
    f.start();
    EXPECT_EQ(pos(), Vec3(10, 0, 0));
    frames(2);
    EXPECT_EQ(pos(), Vec3(10, 0, 1));

    // The mission scripts' order: index 0, stop, new path, start, then a speed value.
    f.setCurrentWaypointIndex(0);
    f.stop();
    f.setPath(line);
    f.start();
    f.speedValue = 12;
    EXPECT_EQ(f.waypointCount(), 2);
    EXPECT_EQ(pos(), Vec3(0, 0, 0));
    frames(1);
    EXPECT_EQ(pos(), Vec3(0.5f, 0, 0));

    f.setCurrentWaypointIndex(7);  // out of range: clamped, logged
    EXPECT_EQ(f.currentWaypointIndex(), 1);
    EXPECT_EQ(e.log.count("waypoint 7 of 2 asked for"), 1u);
}

TEST_F(PathsTest, SetPathDuringARunStartsTheNewPathFromItsFirstPoint) {
    PathFollower& f = follower(line);
    f.start();
    frames(6);
    auto other = makePath("Other", {{0, 0, 20}, {0, 0, 30}});
    f.setPath(other);
    EXPECT_EQ(pos(), Vec3(0, 0, 20));
    frames(2);
    EXPECT_EQ(pos(), Vec3(0, 0, 21));
}

TEST_F(PathsTest, LocalPointsFollowThePathObject) {
    ObjectRef o = e.create("Moved path");
    auto& p = o->add<WaypointPath>();
    p.points = {{0, 0, 0}, {0, 0, 10}};
    p.local = true;
    o->transform().setPosition({100, 0, 0});
    PathFollower& f = follower(o->get<WaypointPath>());
    f.start();
    frames(2);
    EXPECT_EQ(pos(), Vec3(100, 0, 1));
}

TEST_F(PathsTest, MissingPathsAreLoggedNeverFatal) {
    PathFollower& f = follower(Ref<WaypointPath>());
    f.start();
    EXPECT_FALSE(f.isRunning());
    EXPECT_EQ(f.waypointCount(), 0);
    EXPECT_EQ(e.log.count("PathFollower on \"Runner\": no path; start ignored"), 1u);

    f.path = line;
    f.start();
    frames(2);
    line->object().destroy();  // gone at the end of the next frame
    frames(2);
    EXPECT_FALSE(f.isRunning());
    EXPECT_EQ(e.log.count("path is gone; stopped"), 1u);
    EXPECT_EQ(pos(), Vec3(1.5f, 0, 0));

    // A follower asked of an object without one: the miss is logged once, nothing breaks.
    ObjectRef bare = e.create("Bare");
    bare->get<PathFollower>()->start();
    EXPECT_EQ(bare->get<PathFollower>()->waypointCount(), 0);
    EXPECT_EQ(e.log.count("\"Bare\" has no PathFollower"), 2u);
    EXPECT_EQ(e.log.count("start ignored"), 1u);
}

}  // namespace
