// The input state scripts read: touches and their phases over frames, keys that went down
// against keys held, the primary button, and the axes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"

namespace {

constexpr double kStep = 1.0 / 60;

// The part of a touch the tests compare. Equality is exact, which holds here because the
// coordinates are small whole numbers.
struct Seen {
    int finger;
    dw::TouchPhase phase;
    dw::Vec2 position;
    dw::Vec2 delta;
    bool operator==(const Seen&) const = default;
};

// Lets gtest print a readable touch when a comparison fails. The phase is used as an index into
// names, so that array must keep the order of TouchPhase.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
    static const char* names[] = {"Began", "Moved", "Stationary", "Ended", "Cancelled"};
    return os << "{" << s.finger << " " << names[static_cast<int>(s.phase)] << " (" << s.position.x << ","
              << s.position.y << ") d(" << s.delta.x << "," << s.delta.y << ")}";
}

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { e.log.setEcho(false); }
    std::vector<Seen> touches() const {
        std::vector<Seen> out;
        for (const dw::Touch& t : in.touches()) out.push_back({t.fingerId, t.phase, t.position, t.deltaPosition});
        return out;
    }
    dw::Engine e;
    // Declared after e, since members are initialised in that order and this reference comes from
    // a system added to e.
    dw::Input& in = e.addSystem<dw::Input>({dw::Phase::SampleInput});
};

using P = dw::TouchPhase;

// Rows share one Input and build on each other: fingers put down in one row are still down in the
// next, so rows can't be moved or run alone.
TEST_F(InputTest, TouchPhasesOverFrames) {
    struct Frame {
        std::function<void(dw::Input&)> act;  // what the fingers do before the frame
        std::vector<Seen> expected;
    };
    const std::vector<Frame> frames = {
        {[](dw::Input& i) {
             i.touchDown(3, {100, 50});
         },
         {{3, P::Began, {100, 50}, {0, 0}}}},
        {[](dw::Input&) {}, {{3, P::Stationary, {100, 50}, {0, 0}}}},
        {[](dw::Input& i) {
             i.touchMove(3, {110, 40});
         },
         {{3, P::Moved, {110, 40}, {10, -10}}}},
        {[](dw::Input& i) {
             // Finger 3 did not move in this frame, so it falls back to Stationary with no delta.
             // Touches are listed in the order they went down.
             i.touchDown(5, {700, 400});
         },
         {{3, P::Stationary, {110, 40}, {0, 0}}, {5, P::Began, {700, 400}, {0, 0}}}},
        {[](dw::Input& i) {
             // The delta runs from the place at the last frame: 700 to 680 is -20 and 400 to 410
             // is 10. The last move alone would give (-10, 10).
             i.touchMove(5, {690, 400});
             i.touchMove(5, {680, 410});  // two moves in one frame add up
             // A lift brings its own position, so an ending touch can still have a delta: 120 -
             // 110 = 10. It is listed for this frame and gone in the next.
             i.touchUp(3, {120, 40});
         },
         {{3, P::Ended, {120, 40}, {10, 0}}, {5, P::Moved, {680, 410}, {-20, 10}}}},
        {[](dw::Input& i) {
             // The third argument marks the touch as cancelled, not ended; it too is listed for
             // one last frame.
             i.touchUp(5, {680, 410}, true);
         },
         {{5, P::Cancelled, {680, 410}, {0, 0}}}},
        {[](dw::Input&) {}, {}},
        // Down and moved in the frame it began: still began, where it is now.
        {[](dw::Input& i) {
             // The delta counts from the point of contact, 12 - 10 = 2, even though the phase
             // stays Began.
             i.touchDown(0, {10, 10});
             i.touchMove(0, {12, 10});
         },
         {{0, P::Began, {12, 10}, {2, 0}}}},
        // The same finger down again after its end: a new touch.
        {[](dw::Input& i) {
             i.touchUp(0, {12, 10});
         },
         {{0, P::Ended, {12, 10}, {0, 0}}}},
        {[](dw::Input& i) {
             i.touchDown(0, {30, 30});
         },
         {{0, P::Began, {30, 30}, {0, 0}}}},
        // Down and up within one frame: seen once, ended.
        {[](dw::Input& i) {
             i.touchDown(8, {50, 60});
             i.touchUp(8, {50, 60});
         },
         {{0, P::Stationary, {30, 30}, {0, 0}}, {8, P::Ended, {50, 60}, {0, 0}}}},
        // Moves and lifts of a finger that is not down change nothing.
        {[](dw::Input& i) {
             i.touchMove(9, {1, 1});
             i.touchUp(9, {1, 1});
         },
         {{0, P::Stationary, {30, 30}, {0, 0}}}},
    };
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        frames[f].act(in);
        e.frame(kStep);
        EXPECT_EQ(touches(), frames[f].expected);
        EXPECT_EQ(in.touchCount(), static_cast<int>(frames[f].expected.size()));
    }
    // Covers the stray move and lift of finger 9 too: they are ignored without a log line.
    EXPECT_TRUE(e.log.lines().empty());
}

TEST_F(InputTest, TouchByIndexOutOfRangeLogsOneLineAndGivesADefaultTouch) {
    // Finger 4, because a default touch has fingerId 0 and a finger 0 could not be told from a
    // miss.
    in.touchDown(4, {200, 100});
    e.frame(kStep);
    EXPECT_EQ(in.touch(0).fingerId, 4);
    for (int index : {1, -1, 7}) {
        SCOPED_TRACE(index);
        // Emptied for each index, so the count below belongs to this call alone.
        e.log.clear();
        const dw::Touch t = in.touch(index);
        EXPECT_EQ(t.fingerId, 0);
        EXPECT_EQ(t.position, dw::Vec2(0, 0));
        ASSERT_EQ(e.log.lines().size(), 1u);
        EXPECT_EQ(e.log.lines()[0], "input: touch " + std::to_string(index) + " asked for, 1 present");
    }
}

// keyDown is true only in the frame where the key goes from up to held; key stays true until the
// release. Rows carry the key's state over to the next.
TEST_F(InputTest, KeysThatWentDownAgainstKeysHeld) {
    struct Frame {
        std::function<void(dw::Input&)> act;
        bool held, wentDown;
    };
    const std::vector<Frame> frames = {
        {[](dw::Input&) {}, false, false},
        {[](dw::Input& i) { i.setKey(dw::Key::Space, true); }, true, true},
        {[](dw::Input&) {}, true, false},
        {[](dw::Input& i) { i.setKey(dw::Key::Space, true); }, true, false},  // a repeat is no new press
        {[](dw::Input& i) { i.setKey(dw::Key::Space, false); }, false, false},
        // Down and up before one frame (a back key's down and up arrive together): seen once.
        {[](dw::Input& i) {
             // The early release is held back: both calls give true for this frame, and the key
             // reads as up from the next one.
             i.setKey(dw::Key::Space, true);
             i.setKey(dw::Key::Space, false);
         },
         true, true},
        {[](dw::Input&) {}, false, false},
    };
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        frames[f].act(in);
        e.frame(kStep);
        EXPECT_EQ(in.key(dw::Key::Space), frames[f].held);
        EXPECT_EQ(in.keyDown(dw::Key::Space), frames[f].wentDown);
        EXPECT_FALSE(in.key(dw::Key::Escape));
    }
}

TEST_F(InputTest, PrimaryButtonDownHeldAndUp) {
    struct Frame {
        std::function<void(dw::Input&)> act;
        bool held, down, up;
    };
    const std::vector<Frame> frames = {
        {[](dw::Input& i) { i.setPrimaryButton(true); }, true, true, false},
        {[](dw::Input&) {}, true, false, false},
        {[](dw::Input& i) { i.setPrimaryButton(false); }, false, false, true},
        {[](dw::Input&) {}, false, false, false},
        {[](dw::Input& i) {
             // Down and up are spread over two frames, so a script sees the press first and the
             // release a frame later, never both at once.
             i.setPrimaryButton(true);
             i.setPrimaryButton(false);
         },
         true, true, false},  // a click quicker than a frame
        {[](dw::Input&) {}, false, false, true},
    };
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        frames[f].act(in);
        e.frame(kStep);
        EXPECT_EQ(in.primaryButton(), frames[f].held);
        EXPECT_EQ(in.primaryButtonDown(), frames[f].down);
        EXPECT_EQ(in.primaryButtonUp(), frames[f].up);
    }
}

TEST_F(InputTest, Axes) {
    struct Case {
        const char* what;
        std::vector<dw::Key> keys;
        // Runs after the keys are set; a nullptr in the table makes an empty function, which must
        // be tested before the call.
        std::function<void(dw::Input&)> extra;
        float horizontal, vertical;
    };
    const std::vector<Case> cases = {
        {"nothing", {}, nullptr, 0, 0},
        {"arrows", {dw::Key::Left, dw::Key::Up}, nullptr, -1, 1},
        {"letters", {dw::Key::D, dw::Key::S}, nullptr, 1, -1},
        {"opposites cancel", {dw::Key::Left, dw::Key::Right, dw::Key::A}, nullptr, 0, 0},
        {"the stick while held wins over keys",
         {dw::Key::Left},
         [](dw::Input& i) {
             // A held stick replaces both axes: vertical becomes -0.5 although no vertical key is
             // down.
             i.setStickAxes(true, {0.25f, -0.5f});
         },
         0.25f,
         -0.5f},
        {"a stick let go gives the keys back",
         {dw::Key::Left},
         [](dw::Input& i) {
             // With the first argument false the values passed are ignored, and Left gives -1
             // again.
             i.setStickAxes(false, {0.25f, -0.5f});
         },
         -1,
         0},
        {"a set axis wins over everything",
         {dw::Key::Left},
         [](dw::Input& i) {
             i.setStickAxes(true, {0.25f, -0.5f});
             // Overrides the named axis only, so vertical still comes from the stick.
             i.setAxis("Horizontal", 0.75f);
         },
         0.75f,
         -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new engine for each case, as held keys, stick and set axes would otherwise leak into
        // the next one.
        dw::Engine fresh;
        dw::Input& i = fresh.addSystem<dw::Input>({dw::Phase::SampleInput});
        // Keys for the same direction count once: Left and A together give -1, so Right brings the
        // sum to 0, not -1.
        for (dw::Key k : c.keys) i.setKey(k, true);
        if (c.extra) c.extra(i);
        fresh.frame(kStep);
        EXPECT_FLOAT_EQ(i.axis("Horizontal"), c.horizontal);
        EXPECT_FLOAT_EQ(i.axis("Vertical"), c.vertical);
        // An axis with no source reads as zero.
        EXPECT_FLOAT_EQ(i.axis("Jump"), 0.0f);
    }

    // Cleared, the set axis gives way again; the mouse axes follow the pointer's step.
    in.setAxis("Horizontal", 0.5f);
    // Gives the pointer a known place, so the next frame's step is measured from (100, 100).
    in.setPointer({100, 100});
    e.frame(kStep);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.5f);
    in.clearAxis("Horizontal");
    in.setPointer({130, 80});
    e.frame(kStep);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.0f);
    // A tenth of the step: 130 - 100 = 30 gives 3, and 80 - 100 = -20 gives -2. A frame without a
    // new pointer position gives 0.
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 3.0f);
    EXPECT_FLOAT_EQ(in.axis("Mouse Y"), -2.0f);
    e.frame(kStep);
    EXPECT_FLOAT_EQ(in.axis("Mouse X"), 0.0f);
}

TEST_F(InputTest, KeyNames) {
    // Walks the keys by number, so Other must stay the last enumerator and the values must have no
    // gaps.
    for (int i = 0; i <= static_cast<int>(dw::Key::Other); ++i) {
        const auto k = static_cast<dw::Key>(i);
        // Starts as Other, so for that key the comparison alone would pass even if nothing was
        // parsed; the ASSERT on the result covers it.
        dw::Key back = dw::Key::Other;
        ASSERT_TRUE(dw::parseKey(dw::keyName(k), back)) << dw::keyName(k);
        EXPECT_EQ(back, k);
    }
    dw::Key k = dw::Key::Other;
    // "Back" is accepted as a name for Escape. Names are matched with their case, so "escape" is
    // refused.
    EXPECT_TRUE(dw::parseKey("Back", k));
    EXPECT_EQ(k, dw::Key::Escape);
    EXPECT_FALSE(dw::parseKey("escape", k));
    EXPECT_FALSE(dw::parseKey("", k));
}

}  // namespace
