// Timed sequences and delayed calls: when they resume, what holds them, what ends them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Script.h"

namespace {

// Drives an engine in fixed steps of 1/60 s and checks in which frame numbers coroutine sequences
// and delayed calls wake up. Timeline supplies the coroutines and handlers, which append to its
// event list; World supplies a fresh engine with that script registered. A test starts sequences,
// runs frames, perhaps changing the time scale or stopping something in between, then compares the
// recorded frames, the scheduler's count and the log lines. At time scale 1, a wait of s seconds
// should take s * 60 frames, rounded up, which is where the expected numbers come from.
constexpr double kStep = 1.0 / 60;

// Whatever a test does between two calls of this happens between frames: after run(e, 50) on a new
// engine, frame 50 is over and frame 51 has not begun.
void run(dw::Engine& e, int frames) {
    for (int i = 0; i < frames; ++i) e.frame(kStep);
}

// A script that notes what its sequences do, with the frame number and game time.
class Timeline : public dw::Script {
public:
    static constexpr const char* kType = "Timeline";
    // The two clocks differ on purpose: the frame number keeps counting at time scale 0, while
    // game time stands still.
    struct Event {
        std::string what;
        uint64_t frame;
        double time;
    };
    std::vector<Event> events;

    void note(std::string what) { events.push_back({std::move(what), engine().time.frame, engine().time.time}); }

    // Labels are compared whole, so "w" does not pick up "w.start". The result is empty if nothing
    // was noted under that label.
    std::vector<uint64_t> framesOf(const std::string& what) const {
        std::vector<uint64_t> out;
        for (const auto& ev : events)
            if (ev.what == what) out.push_back(ev.frame);
        return out;
    }
    std::vector<std::string> order() const {
        std::vector<std::string> out;
        for (const auto& ev : events) out.push_back(ev.what);
        return out;
    }

    // Notes "<label>.start", then "<label>" after each wait.
    dw::Sequence waits(std::string label, std::vector<double> seconds) {
        // This part runs before the first suspension. Label and waits are taken by value because
        // the coroutine outlives the call that made it; references to the caller's temporaries
        // would dangle after the first wait.
        note(label + ".start");
        for (double s : seconds) {
            co_await dw::seconds(s);
            note(label);
        }
    }
    dw::Sequence frames(std::string label, int count) {
        // Unlike waits(), this notes nothing before its first suspension, so the first entry
        // belongs to the frame after the start.
        for (int i = 0; i < count; ++i) {
            co_await dw::nextFrame();
            note(label);
        }
    }
    dw::Sequence untilFlag(std::string label, const bool* flag) {
        // The lambda copies the pointer, not the bool, so later changes to the flag are seen. The
        // flag must stay alive as long as the sequence can still test it.
        co_await dw::until([flag] { return *flag; });
        note(label);
    }
    // Stops every sequence of its own name, itself included, then waits.
    dw::Sequence stopsItself(std::string name) {
        note(name + ".before");
        // The coroutine is running when it stops its own name, so the code carries on to the next
        // co_await; the stop shows in that it is not resumed from there, and ".after" is not
        // noted.
        stopSequences(name);
        co_await dw::seconds(0.5);
        note(name + ".after");
    }
    // Runs every 2 s by starting a fresh copy of itself under its name.
    dw::Sequence blink() {
        co_await dw::seconds(2);
        note("blink");
        // Stop first, then start: the fresh copy has the same name, so the opposite order would
        // end it too. The new copy runs only to its own two-second wait before start() returns, so
        // the calls do not nest deeper with every round.
        stopSequences("blink");
        start("blink", blink());
    }
    dw::Sequence throwsAfter(double s) {
        // With s at 0 the wait is skipped and the throw comes in the first step, inside start().
        // With a positive s it comes later, while a frame is running.
        if (s > 0) co_await dw::seconds(s);
        throw std::runtime_error("broken step");
    }

    // Delayed calls land here.
    void Bark() { note("Bark"); }
    void Count(int n) { note("Count" + std::to_string(n)); }
    // These strings are the names invoke() is given. Count is bound although it takes an int, so
    // that a test can ask for a known handler that a delayed call has no argument for.
    static void bind(dw::Binding<Timeline>& b) {
        b.handler("Bark", &Timeline::Bark);
        b.handler("Count", &Timeline::Count);
    }
};

struct World {
    dw::Engine e;
    World() {
        // Without echo the log still collects its lines, and the tests read them back through
        // log.lines().
        e.log.setEcho(false);
        e.registry.add<Timeline>(Timeline::kType);
    }
    Timeline& add(const char* name = "T") { return e.create(name)->add<Timeline>(); }
};

using Frames = std::vector<uint64_t>;
using Order = std::vector<std::string>;

// ---------------------------------------------------------------- start and seconds()

TEST(CoreSequences, FirstStepRunsInsideStart) {
    World w;
    Timeline& t = w.add();
    t.start(t.waits("a", {1}));
    ASSERT_EQ(t.events.size(), 1u);
    EXPECT_EQ(t.events[0].what, "a.start");
    // Frame 0 means that no frame has run yet, so the note can only have come from within start().
    EXPECT_EQ(t.events[0].frame, 0u);
    EXPECT_EQ(w.e.scheduler.count(), 1u);
}

struct SecondsCase {
    const char* name;
    int framesBeforeStart;
    std::vector<double> waits;
    Frames expected;  // frames in which each wait ends
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failures
// instead of the raw bytes of the struct.
void PrintTo(const SecondsCase& c, std::ostream* os) { *os << c.name; }

class CoreSequenceSeconds : public ::testing::TestWithParam<SecondsCase> {};

TEST_P(CoreSequenceSeconds, EndsInTheFirstFrameWhoseGameTimeReachesTheEnd) {
    const SecondsCase& c = GetParam();
    World w;
    Timeline& t = w.add();
    run(w.e, c.framesBeforeStart);
    t.start(t.waits("w", c.waits));
    // Thirty frames past the last expected one leave room for a late or surplus wake-up to show.
    // For OneSecondStartedLater that is 7 + 97 frames, well beyond frame 67.
    run(w.e, static_cast<int>(c.expected.empty() ? 10 : c.expected.back() + 30));
    EXPECT_EQ(t.framesOf("w"), c.expected);
    EXPECT_EQ(w.e.scheduler.count(), 0u);
}

// Expected frames are the start frame plus seconds * 60 rounded up, and at least one: 0.02 s is
// 1.2 steps and ends in frame 2, 0.01 s and 0 s both end in frame 1. Tenths started after frame 3
// end at 3 + 6, 3 + 12 and so on to 63. Neither 0.1 nor 1/60 is exact in binary, so rounding
// errors that pile up over a chain of waits could push an end one frame late.
INSTANTIATE_TEST_SUITE_P(
    Cases, CoreSequenceSeconds,
    ::testing::Values(SecondsCase{"OneSecond", 0, {1}, {60}},
                      SecondsCase{"OneSecondStartedLater", 7, {1}, {67}},
                      SecondsCase{"HalfSecond", 0, {0.5}, {30}},
                      SecondsCase{"OneStep", 0, {kStep}, {1}},
                      SecondsCase{"ZeroIsTheNextFrame", 0, {0}, {1}},
                      SecondsCase{"LessThanAStep", 0, {0.01}, {1}},
                      SecondsCase{"JustOverAStep", 0, {0.02}, {2}},
                      SecondsCase{"InARow", 0, {1, 1, 0.5}, {60, 120, 150}},
                      SecondsCase{"TenthsAddUpWithoutDrift", 3, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1},
                                  {9, 15, 21, 27, 33, 39, 45, 51, 57, 63}},
                      SecondsCase{"LongWait", 0, {25}, {1500}}),
    [](const ::testing::TestParamInfo<SecondsCase>& info) { return std::string(info.param.name); });

TEST(CoreSequences, WaitStartedInsideAFrameCountsFromThatFramesTime) {
    class Starter : public Timeline {
    public:
        void everyFrame() override {
            // The frame number has already moved on when everyFrame runs, so the wait starts at
            // frame 10 and ends 60 frames later, in frame 70.
            if (engine().time.frame == 10) start(waits("w", {1}));
        }
    };
    World w;
    auto& t = w.e.create("S")->add<Starter>();
    run(w.e, 100);
    EXPECT_EQ(t.framesOf("w.start"), Frames{10});
    EXPECT_EQ(t.framesOf("w"), Frames{70});
    ASSERT_EQ(t.events.size(), 2u);
    EXPECT_NEAR(t.events[1].time, 70 * kStep, 1e-9);
}

TEST(CoreSequences, WaitsHoldAtTimeScaleZeroAndResumeAfter) {
    World w;
    Timeline& t = w.add();
    t.start(t.waits("w", {1}));
    run(w.e, 30);
    w.e.time.timeScale = 0;
    run(w.e, 100);
    EXPECT_TRUE(t.framesOf("w").empty());
    w.e.time.timeScale = 1;
    run(w.e, 40);
    // Thirty frames of the second pass before the pause, 100 frames add nothing, and the other 30
    // follow: 30 + 100 + 30 = 160.
    EXPECT_EQ(t.framesOf("w"), Frames{160});

    // At half speed a second lasts twice as many frames.
    t.start(t.waits("half", {1}));
    // Changing the scale after start() still affects the whole wait, since no frame ran in
    // between. The start is at frame 170 (30 + 100 + 40).
    w.e.time.timeScale = 0.5;
    run(w.e, 130);
    EXPECT_EQ(t.framesOf("half"), Frames{170 + 120});
}

TEST(CoreSequences, MixedWaitsStartedAtDifferentMomentsEachEndOnTime) {
    // A long wait is pending while shorter ones of every kind come and go, started from
    // outside the frame, from everyFrame and from other sequences.
    class Mixer : public Timeline {
    public:
        bool flag = false;
        void everyFrame() override {
            const uint64_t f = engine().time.frame;
            if (f == 100) start(waits("b", {0.5}));
            // The condition stays false for 50 frames. The flag is set in everyFrame of frame 200
            // and the sequence sees it in that same frame.
            if (f == 150) start(untilFlag("c", &flag));
            if (f == 200) flag = true;
            if (f == 300) start(frames("d", 3));
            if (f == 400) start(chain());
        }
        dw::Sequence chain() {
            co_await dw::seconds(0.25);  // frame 415
            note("e");
            // Started from inside a running sequence, the new one counts from frame 415 and lives
            // on after chain() has ended. Its last wait is 0.05 * 60 = 3 frames, hence 417 + 3 =
            // 420.
            start(waits("f", {0, 1.0 / 60, 0.05}));  // 416, 417, 420
        }
    };
    World w;
    auto& t = w.e.create("M")->add<Mixer>();
    t.start(t.waits("a", {10, 0.5}));
    run(w.e, 50);
    t.start(t.waits("g", {5}));  // from outside, between frames 50 and 51: frame 350
    run(w.e, 700);
    EXPECT_EQ(t.framesOf("a"), (Frames{600, 630}));
    EXPECT_EQ(t.framesOf("b"), Frames{130});
    EXPECT_EQ(t.framesOf("c"), Frames{200});
    EXPECT_EQ(t.framesOf("d"), (Frames{301, 302, 303}));
    EXPECT_EQ(t.framesOf("e"), Frames{415});
    EXPECT_EQ(t.framesOf("f"), (Frames{416, 417, 420}));
    EXPECT_EQ(t.framesOf("g"), Frames{350});
    EXPECT_EQ(w.e.scheduler.count(), 0u);
}

// ---------------------------------------------------------------- nextFrame() and until()

TEST(CoreSequences, NextFrameResumesOncePerFrameEvenWhenPaused) {
    World w;
    Timeline& t = w.add();
    run(w.e, 5);
    t.start(t.frames("f", 4));
    EXPECT_TRUE(t.events.empty());
    run(w.e, 1);
    w.e.time.timeScale = 0;
    run(w.e, 10);
    // Frame 6 ran at normal speed and 7 to 9 at time scale 0, so this kind of wait does not depend
    // on game time. The loop count of 4 ends it there.
    EXPECT_EQ(t.framesOf("f"), (Frames{6, 7, 8, 9}));
}

TEST(CoreSequences, UntilResumesInTheFrameItsConditionHolds) {
    // A script's everyFrame sets the flag in frame 10: the sequence phase of that frame sees it.
    class Flagger : public Timeline {
    public:
        bool flag = false;
        void everyFrame() override {
            if (engine().time.frame == 10) flag = true;
        }
    };
    World w;
    auto& t = w.e.create("F")->add<Flagger>();
    t.start(t.untilFlag("u", &t.flag));
    run(w.e, 30);
    EXPECT_EQ(t.framesOf("u"), Frames{10});

    // Set between frames, the condition is seen in the next frame, also at time scale 0.
    bool outside = false;
    // The sequence holds a pointer to this local, so it has to end before the test does. The flag
    // is set after frame 35 and seen in frame 36.
    t.start(t.untilFlag("v", &outside));
    w.e.time.timeScale = 0;
    run(w.e, 5);
    outside = true;
    run(w.e, 5);
    EXPECT_EQ(t.framesOf("v"), Frames{36});
}

// ---------------------------------------------------------------- stopping

TEST(CoreSequences, StopSequencesByNameEndsThemMidWait) {
    World w;
    Timeline& t = w.add();
    t.start("a", t.waits("a1", {1}));
    // A second start under a name already in use does not replace the first: both run, and one
    // stopSequences("a") ends both.
    t.start("a", t.waits("a2", {2}));
    t.start("b", t.waits("b", {1}));
    t.start(t.waits("unnamed", {1}));
    EXPECT_EQ(t.runningSequences("a"), 2u);
    run(w.e, 30);
    t.stopSequences("a");
    EXPECT_EQ(t.runningSequences("a"), 0u);
    EXPECT_EQ(t.runningSequences("b"), 1u);
    t.stopSequences("nothing by this name");
    run(w.e, 200);
    EXPECT_TRUE(t.framesOf("a1").empty());
    EXPECT_TRUE(t.framesOf("a2").empty());
    EXPECT_EQ(t.framesOf("b"), Frames{60});
    EXPECT_EQ(t.framesOf("unnamed"), Frames{60});
    EXPECT_EQ(w.e.scheduler.count(), 0u);
}

TEST(CoreSequences, SequenceThatStopsItsOwnNameDoesNotResume) {
    World w;
    Timeline& t = w.add();
    Timeline& other = w.add("Other");
    other.start("loop", other.waits("other", {1}));  // same name, other script: untouched
    t.start("loop", t.waits("older", {1}));          // same name, same script: stopped too
    run(w.e, 10);
    // The name is passed twice, once to label the sequence and once for the coroutine to stop. The
    // stop happens within start(), so the count is already 0 on the next line.
    t.start("loop", t.stopsItself("loop"));
    EXPECT_EQ(t.runningSequences("loop"), 0u);
    run(w.e, 120);
    EXPECT_EQ(t.order(), (Order{"older.start", "loop.before"}));
    EXPECT_EQ(other.framesOf("other"), Frames{60});
    EXPECT_TRUE(w.e.log.lines().empty());
}

TEST(CoreSequences, SelfStopAfterAWaitEndsTheSequenceToo) {
    class Stopper : public Timeline {
    public:
        dw::Sequence sequence() {
            co_await dw::seconds(1);
            note("woke");
            // Here the stop comes after the scheduler has resumed the sequence, not during its
            // first step. The name must match the one given to start() below.
            stopSequences("s");
            co_await dw::nextFrame();
            note("after");
        }
    };
    World w;
    auto& t = w.e.create("S")->add<Stopper>();
    t.start("s", t.sequence());
    run(w.e, 120);
    EXPECT_EQ(t.order(), Order{"woke"});
    EXPECT_EQ(w.e.scheduler.count(), 0u);
}

TEST(CoreSequences, RestartingItselfEveryTwoSecondsFor60Seconds) {
    World w;
    Timeline& t = w.add();
    t.start("blink", t.blink());
    for (int i = 0; i < 3600; ++i) {
        w.e.frame(kStep);
        // Checked after every frame because stopping and restarting happen in the same step: a gap
        // would show as 0 and a leftover old copy as 2. Over 3600 frames, one blink per 120 frames
        // gives the 30 events expected below.
        ASSERT_EQ(t.runningSequences("blink"), 1u) << "frame " << w.e.time.frame;
    }
    ASSERT_EQ(t.events.size(), 30u);
    for (size_t i = 0; i < t.events.size(); ++i) {
        EXPECT_EQ(t.events[i].frame, 120 * (i + 1)) << i;
        EXPECT_NEAR(t.events[i].time, 2.0 * static_cast<double>(i + 1), 1e-9) << i;
    }
    EXPECT_EQ(w.e.scheduler.count(), 1u);
}

TEST(CoreSequences, StopAllSequencesEndsEveryOneOfTheScript) {
    World w;
    Timeline& t = w.add();
    Timeline& other = w.add("Other");
    t.start("a", t.waits("a", {1}));
    t.start(t.frames("f", 100));
    other.start(other.waits("o", {1}));
    run(w.e, 2);
    t.stopAllSequences();
    run(w.e, 100);
    EXPECT_TRUE(t.framesOf("a").empty());
    EXPECT_EQ(t.framesOf("f"), (Frames{1, 2}));
    EXPECT_EQ(other.framesOf("o"), Frames{60});
}

// ---------------------------------------------------------------- order and lifetime

TEST(CoreSequences, ResumeInStartOrderNotSceneOrder) {
    // Notes go to the shared log, so the log shows the order across scripts.
    class Teller : public Timeline {
    public:
        dw::Sequence tell(std::string label, double s) {
            co_await dw::seconds(s);
            log(label);
        }
        dw::Sequence tellEachFrame(std::string label, int count) {
            for (int i = 0; i < count; ++i) {
                co_await dw::nextFrame();
                // The sequence wakes in every frame but logs in frame 30 alone, the frame in which
                // the half-second waits end, so its place among them can be compared.
                if (engine().time.frame == 30) log(label);
            }
        }
    };
    World w;
    auto& a = w.e.create("A")->add<Teller>();  // earlier in the scene
    auto& b = w.e.create("B")->add<Teller>();
    // Its 29 earlier wake-ups must not cost it its place: if each new wait sent it to the back of
    // the queue, "a0" would come last in frame 30. B's first sequence also precedes A's second,
    // although A comes first in the scene.
    a.start(a.tellEachFrame("a0", 40));  // started first, wakes every frame
    b.start(b.tell("b1", 0.5));
    a.start(a.tell("a1", 0.5));
    b.start(b.tell("b2", 0.5));
    a.start(a.tell("a2", 0.5));
    run(w.e, 29);
    EXPECT_TRUE(w.e.log.lines().empty());
    run(w.e, 1);
    EXPECT_EQ(w.e.log.lines(), (Order{"a0", "b1", "a1", "b2", "a2"}));
}

TEST(CoreSequences, DeactivationKeepsThemDestructionEndsThem) {
    World w;
    Timeline& kept = w.add("Kept");
    Timeline& doomed = w.add("Doomed");
    // Handles are taken before the destruction because they can still be asked afterwards whether
    // the object exists. The doomed script itself is not touched again once its object is gone.
    auto keptObj = kept.gameObject();
    auto doomedObj = doomed.gameObject();
    kept.start(kept.waits("kept", {1, 1}));
    doomed.start(doomed.waits("doomed", {1}));
    doomed.invoke("Bark", 1);
    run(w.e, 10);
    keptObj->setActive(false);
    doomedObj->destroy();
    run(w.e, 1);
    EXPECT_TRUE(doomedObj.empty());
    EXPECT_EQ(w.e.scheduler.count(), 1u);
    run(w.e, 200);
    EXPECT_EQ(kept.framesOf("kept"), (Frames{60, 120})) << "an inactive object's sequences still run";
    EXPECT_EQ(w.e.scheduler.count(), 0u);
    EXPECT_TRUE(w.e.log.lines().empty());
}

TEST(CoreSequences, DestroyingItsOwnObjectEndsTheSequenceAtTheFrameEnd) {
    class Suicidal : public Timeline {
    public:
        dw::Sequence sequence() {
            co_await dw::seconds(0.5);
            note("destroying");
            // Destruction does not cut the running step short: the coroutine goes on to its next
            // co_await, and the object is gone when frame 30 has finished.
            object().destroy();
            co_await dw::nextFrame();
            note("after");  // never: the object is gone by the next frame
        }
    };
    World w;
    auto& s = w.e.create("S")->add<Suicidal>();
    auto obj = s.gameObject();
    s.start(s.sequence());
    run(w.e, 29);
    ASSERT_FALSE(obj.empty());
    run(w.e, 1);
    EXPECT_TRUE(obj.empty());
    run(w.e, 10);
    EXPECT_EQ(w.e.scheduler.count(), 0u);
}

TEST(CoreSequences, AThrowingSequenceEndsWithOneLineAndTheGameGoesOn) {
    World w;
    Timeline& t = w.add();
    t.start("now", t.throwsAfter(0));
    // The exception does not reach the caller of start(); by the time it returns, the error is a
    // line in the log.
    EXPECT_EQ(w.e.log.lines().size(), 1u);
    t.start("later", t.throwsAfter(0.5));
    t.start(t.waits("fine", {1}));
    run(w.e, 60);
    ASSERT_EQ(w.e.log.lines().size(), 2u);
    EXPECT_NE(w.e.log.lines()[0].find("now"), std::string::npos) << w.e.log.lines()[0];
    EXPECT_NE(w.e.log.lines()[1].find("later"), std::string::npos) << w.e.log.lines()[1];
    EXPECT_NE(w.e.log.lines()[1].find("Timeline"), std::string::npos) << w.e.log.lines()[1];
    // The other sequence throws in frame 30, halfway through this wait, and must not disturb it.
    EXPECT_EQ(t.framesOf("fine"), Frames{60});
}

// ---------------------------------------------------------------- delayed calls

TEST(CoreInvoke, FiresOnceAfterTheDelayInGameTimeHeldWhilePaused) {
    World w;
    Timeline& t = w.add();
    t.invoke("Bark", 1.5);
    EXPECT_TRUE(t.isInvoking("Bark"));
    run(w.e, 89);
    EXPECT_TRUE(t.events.empty());
    run(w.e, 1);
    EXPECT_EQ(t.framesOf("Bark"), Frames{90});
    EXPECT_FALSE(t.isInvoking("Bark"));
    run(w.e, 200);
    EXPECT_EQ(t.framesOf("Bark"), Frames{90}) << "once";

    // Paused for 50 frames in the middle of the delay.
    t.invoke("Bark", 1.5);
    run(w.e, 45);
    w.e.time.timeScale = 0;
    run(w.e, 50);
    EXPECT_EQ(t.framesOf("Bark").size(), 1u);
    w.e.time.timeScale = 1;
    run(w.e, 60);
    // The second call is made at frame 290 (89 + 1 + 200). It needs 90 frames of running time, and
    // the 50 paused ones come on top, giving 430.
    EXPECT_EQ(t.framesOf("Bark"), (Frames{90, 290 + 90 + 50}));
    EXPECT_TRUE(w.e.log.lines().empty());
}

TEST(CoreInvoke, SeveralPendingCallsFireInDueOrderAndCancelStopsThem) {
    World w;
    Timeline& t = w.add();
    t.invoke("Bark", 1);
    t.invoke("Bark", 0.5);
    t.invoke("Bark", 2);
    // Calls to the same handler stay pending side by side and are due in frames 60, 30 and 120.
    // After 70 frames just the last is left for cancelInvoke to remove.
    run(w.e, 70);
    EXPECT_EQ(t.framesOf("Bark"), (Frames{30, 60}));
    t.cancelInvoke("Bark");
    EXPECT_FALSE(t.isInvoking("Bark"));
    run(w.e, 100);
    EXPECT_EQ(t.framesOf("Bark"), (Frames{30, 60}));
}

TEST(CoreInvoke, UnknownHandlerOrOneThatNeedsAnArgumentLogsOneLine) {
    for (const char* handler : {"Howl", "Count", ""}) {
        SCOPED_TRACE(handler);
        World w;
        Timeline& t = w.add();
        t.invoke(handler, 0.5);
        // The call is due in frame 30; running on to frame 120 shows that the failure is logged
        // once and not again in later frames.
        run(w.e, 120);
        EXPECT_TRUE(t.events.empty());
        ASSERT_EQ(w.e.log.lines().size(), 1u);
        EXPECT_NE(w.e.log.lines()[0].find("Timeline"), std::string::npos) << w.e.log.lines()[0];
        EXPECT_NE(w.e.log.lines()[0].find(std::string("\"") + handler + "\""), std::string::npos)
            << w.e.log.lines()[0];
    }
}

// Invokes its own handler again from inside it.
class Repeater : public Timeline {
public:
    // This kType and the bind() below hide the ones inherited from Timeline, so the class is
    // registered under its own name with its own handler.
    static constexpr const char* kType = "Repeater";
    void Again() {
        note("Again");
        // The note above is already counted here, so calls one to four schedule another and the
        // fifth does not. Each delay counts from the frame of the current call: 60, 120, up to
        // 300.
        if (events.size() < 5) invoke("Again", 1);
    }
    static void bind(dw::Binding<Repeater>& b) { b.handler("Again", &Repeater::Again); }
};

TEST(CoreInvoke, HandlerThatInvokesAgainRunsAtTheRightTimes) {
    World w;
    w.e.registry.add<Repeater>(Repeater::kType);
    auto& r = w.e.create("R")->add<Repeater>();
    r.invoke("Again", 1);
    // A sixth call would fall in frame 360, so 400 frames are enough to show that the chain has
    // ended.
    run(w.e, 400);
    EXPECT_EQ(r.framesOf("Again"), (Frames{60, 120, 180, 240, 300}));
}

}  // namespace
