// Scripted input timelines: parsing every action (and every mistake, by line), writing events
// back as text, and playing them into the input state at their times and frames.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/ads/RecordingAdMediation.h"
#include "engine/core/Engine.h"
#include "engine/core/Script.h"
#include "engine/input/Input.h"
#include "engine/input/Timeline.h"
#include "engine/ui/Ui.h"

namespace {

constexpr double kStep = 1.0 / 60;

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "  " + l + "\n";
    return s;
}

// ---------------------------------------------------------------- parsing

TEST(TimelineParse, EveryAction) {
    struct Case {
        std::string line;
        std::function<void(const dw::TimelineEvent&)> check;
    };
    using E = dw::TimelineEvent;
    const std::vector<Case> cases = {
        {"t 1.50 touch down 0 400 240",
         [](const E& e) {
             EXPECT_FALSE(e.byFrame);
             EXPECT_DOUBLE_EQ(e.time, 1.5);
             EXPECT_EQ(e.action, "touch");
             EXPECT_EQ(e.verb, "down");
             EXPECT_EQ(e.finger, 0);
             EXPECT_EQ(e.position, dw::Vec2(400, 240));
             EXPECT_TRUE(e.hasPosition);
             EXPECT_EQ(e.target, "");
         }},
        {"t 2 touch move 3 -5.5 10",
         [](const E& e) {
             EXPECT_EQ(e.verb, "move");
             EXPECT_EQ(e.finger, 3);
             EXPECT_EQ(e.position, dw::Vec2(-5.5f, 10));
         }},
        {"t 2 touch up 3 7 8",
         [](const E& e) {
             EXPECT_EQ(e.verb, "up");
             EXPECT_TRUE(e.hasPosition);
         }},
        {"t 2 touch up 3",
         [](const E& e) {
             EXPECT_EQ(e.verb, "up");
             EXPECT_FALSE(e.hasPosition);
         }},
        {"t 2 touch cancel 1",
         [](const E& e) {
             EXPECT_EQ(e.verb, "cancel");
             EXPECT_FALSE(e.hasPosition);
         }},
        {"t 1 touch down 1 on JoyStick",
         [](const E& e) {
             EXPECT_EQ(e.target, "JoyStick");
             EXPECT_EQ(e.finger, 1);
         }},
        {"f 120 axis Horizontal 0.5",
         [](const E& e) {
             EXPECT_TRUE(e.byFrame);
             EXPECT_EQ(e.frame, 120u);
             EXPECT_EQ(e.action, "axis");
             EXPECT_EQ(e.name, "Horizontal");
             EXPECT_FLOAT_EQ(e.value, 0.5f);
             EXPECT_EQ(e.verb, "");
         }},
        {"f 1 axis Vertical clear",
         [](const E& e) {
             EXPECT_EQ(e.verb, "clear");
             EXPECT_EQ(e.name, "Vertical");
         }},
        {"t 3.0 key down Escape",
         [](const E& e) {
             EXPECT_EQ(e.action, "key");
             EXPECT_EQ(e.verb, "down");
             EXPECT_EQ(e.name, "Escape");
         }},
        {"t 3.2 key up Back",
         [](const E& e) {
             EXPECT_EQ(e.verb, "up");
             EXPECT_EQ(e.name, "Back");
         }},
        {"t 4 click OK",
         [](const E& e) {
             EXPECT_EQ(e.action, "click");
             EXPECT_EQ(e.target, "OK");
         }},
        {"t 4 click Play  Again", [](const E& e) { EXPECT_EQ(e.target, "Play Again"); }},
        // Names with spaces: quoted (kept as written) or the rest of the line.
        {"t 1 touch down 0 on \"Mission 2\"",
         [](const E& e) {
             EXPECT_EQ(e.target, "Mission 2");
             EXPECT_EQ(e.finger, 0);
         }},
        {"t 1 touch down 0 on Mission 2", [](const E& e) { EXPECT_EQ(e.target, "Mission 2"); }},
        {"t 1 touch up 3 on  \"Play  Again\"  # the end screen's", [](const E& e) { EXPECT_EQ(e.target, "Play  Again"); }},
        {"t 4 click \"Mission 2\"", [](const E& e) { EXPECT_EQ(e.target, "Mission 2"); }},
        {"t 4 release \"on\"", [](const E& e) { EXPECT_EQ(e.target, "on"); }},
        {"t 4 click Canvas/Panel/OK # the dialog's", [](const E& e) { EXPECT_EQ(e.target, "Canvas/Panel/OK"); }},
        {"t 4 press Boost",
         [](const E& e) {
             EXPECT_EQ(e.action, "press");
             EXPECT_EQ(e.target, "Boost");
         }},
        {"t 4 release Boost",
         [](const E& e) {
             EXPECT_EQ(e.action, "release");
             EXPECT_EQ(e.target, "Boost");
         }},
        {"t 5 pointer 100 200",
         [](const E& e) {
             EXPECT_EQ(e.action, "pointer");
             EXPECT_EQ(e.position, dw::Vec2(100, 200));
         }},
        {"t 5 button down",
         [](const E& e) {
             EXPECT_EQ(e.action, "button");
             EXPECT_EQ(e.verb, "down");
         }},
        {"  t   0   button   up  ",
         [](const E& e) {
             EXPECT_EQ(e.verb, "up");
             EXPECT_DOUBLE_EQ(e.time, 0);
         }},
        {"f 300 screen 1024 600",
         [](const E& e) {
             EXPECT_EQ(e.action, "screen");
             EXPECT_EQ(e.screen, (dw::ScreenSize{1024, 600}));
             EXPECT_TRUE(dw::isBetweenFrames(e));
         }},
        {"t 7 ad close",
         [](const E& e) {
             EXPECT_EQ(e.action, "ad");
             EXPECT_EQ(e.verb, "close");
             EXPECT_TRUE(dw::isBetweenFrames(e));
         }},
        {"f 8 app pause",
         [](const E& e) {
             EXPECT_EQ(e.action, "app");
             EXPECT_EQ(e.verb, "pause");
         }},
        {"f 8 app resume", [](const E& e) { EXPECT_EQ(e.verb, "resume"); }},
        // Written back whole however long: a long name once cut the value off the line.
        {"t 0.5 axis " + std::string(300, 'H') + " 0.25",
         [](const E& e) {
             EXPECT_EQ(e.name, std::string(300, 'H'));
             EXPECT_FLOAT_EQ(e.value, 0.25f);
         }},
        {"t 1e60 screen 10 38", [](const E& e) { EXPECT_DOUBLE_EQ(e.time, 1e60); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const dw::Timeline tl = dw::parseTimeline("# a comment\n\n" + c.line + "\n", "in.txt");
        ASSERT_TRUE(tl.errors.empty()) << joined(tl.errors);
        ASSERT_EQ(tl.events.size(), 1u);
        EXPECT_EQ(tl.events[0].line, 3);
        c.check(tl.events[0]);

        // Written back as text, it reads as the same event.
        const std::string text = dw::formatEvent(tl.events[0]);
        const dw::Timeline again = dw::parseTimeline(text, "again.txt");
        ASSERT_TRUE(again.errors.empty()) << text << "\n" << joined(again.errors);
        ASSERT_EQ(again.events.size(), 1u) << text;
        c.check(again.events[0]);
    }
}

TEST(TimelineParse, HeadersGiveTheStepAndTheScreen) {
    const dw::Timeline none = dw::parseTimeline("t 1 click OK\n", "in.txt");
    EXPECT_FALSE(none.step);
    EXPECT_FALSE(none.screen);
    EXPECT_FALSE(dw::isBetweenFrames(none.events.at(0)));

    const dw::Timeline both = dw::parseTimeline("screen 640 360\nstep 0.02\nscreen 1280 720\n", "in.txt");
    EXPECT_TRUE(both.errors.empty()) << joined(both.errors);
    EXPECT_TRUE(both.events.empty()) << "headers are no events";
    EXPECT_EQ(both.screen, (dw::ScreenSize{1280, 720})) << "the last one counts";

    // A frame rate written to five figures or more is that rate exactly; other steps are as written.
    struct Case {
        const char* text;
        double step;
    };
    const std::vector<Case> cases = {
        {"0.0166667", 1.0 / 60}, {"0.016667", 1.0 / 60},         {"0.016666666666666666", 1.0 / 60},
        {"0.0333333", 1.0 / 30}, {"0.001", 1.0 / 1000},          {"0.02", 0.02},
        {"0.01667", 0.01667},    {"0.015", 0.015},               {"0.0001234", 0.0001234},
        {"1", 1.0},              {"0.3", 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const dw::Timeline tl = dw::parseTimeline(std::string("step ") + c.text + "\n", "in.txt");
        ASSERT_TRUE(tl.step);
        EXPECT_EQ(*tl.step, c.step);
    }
}

TEST(TimelineParse, MistakesAreReportedWithTheirLines) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"x 1 click OK", "a line starts with t SECONDS, f FRAME, step SECONDS or screen WIDTH HEIGHT"},
        {"t -1 click OK", "expected a time in seconds after t"},
        {"t soon click OK", "expected a time in seconds after t"},
        {"f 0 click OK", "expected a frame number from 1 after f"},
        {"f -3 click OK", "expected a frame number from 1 after f"},
        {"t 1", "missing action"},
        {"t 1 jump", "unknown action \"jump\""},
        {"t 1 touch press 0 1 2", "touch: expected touch down|move|up|cancel FINGER (X Y | on NAME)"},
        {"t 1 touch down 0", "touch: expected"},
        {"t 1 touch move 0", "touch: expected"},
        {"t 1 touch down x 1 2", "touch: expected"},
        {"t 1 touch down 0 1", "touch: expected"},
        {"t 1 touch down 0 on", "touch: expected"},
        {"t 1 touch down 0 left 2", "touch: expected"},
        {"t 1 touch down 0 on \"Mission 2", "touch: expected"},  // no closing quote
        {"t 1 touch down 0 on \"\"", "touch: expected"},
        {"t 1 touch down 0 on \"Mission 2\" 3", "touch: expected"},
        {"t 1 click \"Play", "click: expected a button's object name"},
        {"t 1 axis Horizontal", "axis: expected axis NAME VALUE|clear"},
        {"t 1 axis Horizontal lots", "axis: expected"},
        {"t 1 key down Banana", "key: expected key down|up NAME"},
        {"t 1 key tap Space", "key: expected"},
        {"t 1 click", "click: expected a button's object name"},
        {"t 1 press # nothing", "press: expected a button's object name"},
        {"t 1 pointer 5", "pointer: expected pointer X Y"},
        {"t 1 button press", "button: expected button down|up"},
        {"step 0", "step: expected a positive number of seconds up to 1"},
        {"step 2", "step: expected"},
        {"step fast", "step: expected"},
        {"screen 800", "screen: expected screen WIDTH HEIGHT, whole pixels from 1 to 16384"},
        {"screen 0 480", "screen: expected"},
        {"screen 800 20000", "screen: expected"},
        {"screen 800.5 480", "screen: expected"},
        {"screen 800 480 60", "screen: expected"},
        {"t 1 screen 800 -480", "screen: expected"},
        {"t 1 screen wide 480", "screen: expected"},
        {"t 1 ad", "ad: expected ad close"},
        {"t 1 ad open", "ad: expected ad close"},
        {"t 1 ad close now", "ad: expected ad close"},
        {"t 1 app", "app: expected app pause|resume"},
        {"t 1 app quit", "app: expected app pause|resume"},
        {"t 1 app pause 2", "app: expected app pause|resume"},
        // Infinities and NaN are no times, steps or places, whichever library reads them.
        {"t inf click OK", "expected a time in seconds after t"},
        {"t nan click OK", "expected a time in seconds after t"},
        {"t 1e999 click OK", "expected a time in seconds after t"},
        {"step nan", "step: expected"},
        {"step -inf", "step: expected"},
        {"t 1 touch down 0 10 nan", "touch: expected"},
        {"t 1 touch down 0 10 inf", "touch: expected"},
        {"t 1 pointer nan 5", "pointer: expected pointer X Y"},
        {"t 1 pointer 5 -inf", "pointer: expected pointer X Y"},
        {"t 1 axis Horizontal nan", "axis: expected"},
    };
    // All in one file, each after a good line: every mistake is found, at its own line.
    std::string text;
    for (const auto& c : cases) text += "t 0 click Fine\n" + c.first + "\n";
    const dw::Timeline tl = dw::parseTimeline(text, "input.txt");
    EXPECT_EQ(tl.events.size(), cases.size());
    ASSERT_EQ(tl.errors.size(), cases.size()) << joined(tl.errors);
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].first);
        const std::string prefix = "input.txt:" + std::to_string(2 * i + 2) + ": " + cases[i].second;
        EXPECT_EQ(tl.errors[i].rfind(prefix, 0), 0u) << tl.errors[i];
    }
}

// ---------------------------------------------------------------- playing

class TimelinePlay : public ::testing::Test {
protected:
    void SetUp() override { e.log.setEcho(false); }
    void play(const std::string& text, dw::TimelineSource::Locator locate = nullptr) {
        dw::Timeline tl = dw::parseTimeline(text, "play.txt");
        ASSERT_TRUE(tl.errors.empty()) << joined(tl.errors);
        source = std::make_shared<dw::TimelineSource>(e, std::move(tl), std::move(locate));
        in.setSource(source);
    }
    // The frame (from 1) in which `test` first holds, within `limit` frames.
    int frameWhen(const std::function<bool()>& test, int limit = 400) {
        for (int i = 0; i < limit; ++i) {
            e.frame(kStep);
            if (test()) return static_cast<int>(e.time.frame);
        }
        return -1;
    }
    dw::Engine e;
    dw::Input& in = e.addSystem<dw::Input>({dw::Phase::SampleInput});
    std::shared_ptr<dw::TimelineSource> source;
};

TEST_F(TimelinePlay, EventsHappenInTheFirstFrameThatReachesThem) {
    struct Case {
        const char* line;
        dw::Key key;
        int frame;
    };
    const std::vector<Case> cases = {
        {"t 0 key down W", dw::Key::W, 1},      {"t 0.001 key down W", dw::Key::W, 1},
        {"t 0.0167 key down W", dw::Key::W, 2},  // just past frame 1's 1/60 s
        {"t 0.5 key down W", dw::Key::W, 30},    // 30 steps of 1/60 add up to 0.5 within rounding
        {"t 1 key down W", dw::Key::W, 60},     {"t 2.5 key down W", dw::Key::W, 150},
        {"f 1 key down W", dw::Key::W, 1},      {"f 77 key down W", dw::Key::W, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dw::Engine fresh;
        dw::Input& i = fresh.addSystem<dw::Input>({dw::Phase::SampleInput});
        i.setSource(std::make_shared<dw::TimelineSource>(fresh, dw::parseTimeline(c.line, "one.txt"), nullptr));
        int at = -1;
        for (int f = 0; f < 300 && at < 0; ++f) {
            fresh.frame(kStep);
            if (i.keyDown(c.key)) at = static_cast<int>(fresh.time.frame);
        }
        EXPECT_EQ(at, c.frame);
    }
}

TEST_F(TimelinePlay, TouchesAxesKeysAndPressesOverTime) {
    play(
        "t 0 touch down 2 100 100\n"
        "t 0.1 touch move 2 110 100\n"
        "t 0.2 touch up 2\n"  // lifted where it is
        "f 10 axis Horizontal 0.5\n"
        "f 20 axis Horizontal clear\n"
        "t 0.5 key down Space\n"
        "t 0.75 key up Space\n"
        "t 1 click OK\n"
        "t 1 touch down 1 on Knob\n",
        [](const std::string& name) -> std::optional<dw::Vec2> {
            if (name == "Knob") return dw::Vec2(60, 70);
            return std::nullopt;
        });
    struct Seen {
        int frame;
        std::function<void()> check;
    };
    const std::vector<Seen> expected = {
        {1,
         [&] {
             ASSERT_EQ(in.touchCount(), 1);
             EXPECT_EQ(in.touch(0).phase, dw::TouchPhase::Began);
         }},
        {5, [&] { EXPECT_EQ(in.touch(0).phase, dw::TouchPhase::Stationary); }},
        {6,
         [&] {
             EXPECT_EQ(in.touch(0).phase, dw::TouchPhase::Moved);
             EXPECT_EQ(in.touch(0).position, dw::Vec2(110, 100));
         }},
        {9, [&] { EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.0f); }},
        {10, [&] { EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.5f); }},
        {12,
         [&] {
             ASSERT_EQ(in.touchCount(), 1);
             EXPECT_EQ(in.touch(0).phase, dw::TouchPhase::Ended);
             EXPECT_EQ(in.touch(0).position, dw::Vec2(110, 100));
         }},
        {13, [&] { EXPECT_EQ(in.touchCount(), 0); }},
        {20, [&] { EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0.0f); }},
        {29, [&] { EXPECT_FALSE(in.key(dw::Key::Space)); }},
        {30, [&] { EXPECT_TRUE(in.keyDown(dw::Key::Space)); }},
        {44, [&] { EXPECT_TRUE(in.key(dw::Key::Space)); }},
        {45, [&] { EXPECT_FALSE(in.key(dw::Key::Space)); }},
        {59,
         [&] {
             EXPECT_TRUE(in.pendingPresses().empty());
             EXPECT_FALSE(source->finished());
         }},
        {60,
         [&] {
             ASSERT_EQ(in.pendingPresses().size(), 1u);
             EXPECT_EQ(in.pendingPresses()[0], (std::pair<std::string, std::string>{"click", "OK"}));
             ASSERT_EQ(in.touchCount(), 1);
             EXPECT_EQ(in.touch(0).fingerId, 1);
             EXPECT_EQ(in.touch(0).position, dw::Vec2(60, 70));
             EXPECT_TRUE(source->finished());
         }},
    };
    for (const Seen& s : expected) {
        while (static_cast<int>(e.time.frame) < s.frame) e.frame(kStep);
        SCOPED_TRACE("frame " + std::to_string(s.frame));
        s.check();
    }
    EXPECT_TRUE(e.log.lines().empty()) << joined(e.log.lines());
}

TEST_F(TimelinePlay, EventsOutOfOrderInTheFileStillComeWhenDue) {
    play(
        "t 2 key down A\n"
        "t 1 key down W\n"
        "f 30 key down S\n"
        "t 0.25 key down D\n"
        "f 10 key down Enter\n");
    EXPECT_EQ(frameWhen([&] { return in.keyDown(dw::Key::Enter); }), 10);
    EXPECT_EQ(frameWhen([&] { return in.keyDown(dw::Key::D); }), 15);
    EXPECT_EQ(frameWhen([&] { return in.keyDown(dw::Key::S); }), 30);
    EXPECT_EQ(frameWhen([&] { return in.keyDown(dw::Key::W); }), 60);
    EXPECT_FALSE(source->finished());
    EXPECT_EQ(frameWhen([&] { return in.keyDown(dw::Key::A); }), 120);
    EXPECT_TRUE(source->finished());
}

TEST_F(TimelinePlay, EventsDueInOneFrameGoInTheOrderOfTheirLines) {
    struct Case {
        std::string text;
        dw::Vec2 position;
    };
    const std::vector<Case> cases = {
        {"t 1 touch down 3 5 5\nf 60 touch move 3 6 6\n", {6, 6}},
        {"f 60 touch move 3 6 6\nt 1 touch down 3 5 5\n", {5, 5}},  // the move came before the finger
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        dw::Engine fresh;
        dw::Input& i = fresh.addSystem<dw::Input>({dw::Phase::SampleInput});
        i.setSource(std::make_shared<dw::TimelineSource>(fresh, dw::parseTimeline(c.text, "one.txt"), nullptr));
        for (int f = 0; f < 60; ++f) fresh.frame(kStep);
        ASSERT_EQ(i.touchCount(), 1);
        EXPECT_EQ(i.touch(0).phase, dw::TouchPhase::Began);
        EXPECT_EQ(i.touch(0).position, c.position);
    }
}

TEST_F(TimelinePlay, ATouchOnAMissingElementLogsAndAHeldFingerIsStillLifted) {
    bool knobThere = true;
    play(
        "f 1 touch down 0 on Knob\n"
        "f 2 touch up 0 on Knob\n"     // the knob is gone by then: lifted where it was
        "f 3 touch down 1 on Knob\n",  // nothing to touch: no touch at all
        [&](const std::string&) -> std::optional<dw::Vec2> {
            if (knobThere) return dw::Vec2(20, 30);
            return std::nullopt;
        });
    e.frame(kStep);
    ASSERT_EQ(in.touchCount(), 1);
    knobThere = false;
    e.frame(kStep);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).phase, dw::TouchPhase::Ended);
    EXPECT_EQ(in.touch(0).position, dw::Vec2(20, 30));
    e.frame(kStep);
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_EQ(e.log.count("input: no screen element \"Knob\" to touch"), 2u) << joined(e.log.lines());
}

TEST_F(TimelinePlay, ALiftWithNoPositionFromAFreshSourceIsWhereTheFingerIs) {
    // The window plays each frame's events through a source of their own.
    in.touchDown(6, {300, 200});
    e.frame(kStep);
    dw::TimelineSource(e, dw::parseTimeline("f 1 touch up 6\nf 1 touch up 9\n", "window"), nullptr).sample(in);
    e.frame(kStep);
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).phase, dw::TouchPhase::Ended);
    EXPECT_EQ(in.touch(0).position, dw::Vec2(300, 200));
    EXPECT_EQ(in.touch(0).deltaPosition, dw::Vec2(0, 0));
}

// ---------------------------------------------------------------- between frames

// Hears the game go to the background and back, and holds the game's clock while it is away,
// as the game's pause menu does.
class PauseWatch : public dw::Script {
public:
    static constexpr const char* kType = "TimelinePauseWatch";
    static void bind(dw::Binding<PauseWatch>&) {}
    void onAppPause(bool paused) override {
        heard.push_back(std::string(paused ? "pause" : "resume") + " after frame " +
                        std::to_string(engine().time.frame));
        engine().time.timeScale = paused ? 0 : 1;
    }
    std::vector<std::string> heard;
};

TEST(TimelineBetweenFrames, ScreenAdAndAppEventsComeBeforeTheClockMovesWhenThePlayerAsks) {
    const std::string text =
        "f 3 screen 1024 600\n"
        "t 0.05 app pause\n"  // frame 3's time
        "f 3 click OK\n"
        "f 3 ad close\n"
        "f 5 app resume\n";
    using Deltas = std::vector<double>;
    struct Case {
        const char* what;
        bool ahead;  // beforeFrame is called before each frame
        std::vector<std::string> heard;
        Deltas deltas;  // each frame's game step
    };
    const std::vector<Case> cases = {
        // As in the window: away after frame 2, back after frame 4, frames 3 and 4 held.
        {"before the frame", true, {"pause after frame 2", "resume after frame 4"}, {kStep, kStep, 0, 0, kStep, kStep}},
        // Left to the input phase, each comes one frame's step late.
        {"in the input phase", false, {"pause after frame 3", "resume after frame 5"}, {kStep, kStep, kStep, 0, 0, kStep}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dw::Engine e;
        e.log.setEcho(false);
        auto ads = std::make_shared<dw::RecordingAdMediation>();
        e.setService<dw::AdMediation>(ads);
        dw::Input& in = e.addSystem<dw::Input>({dw::Phase::SampleInput});
        auto source = std::make_shared<dw::TimelineSource>(e, dw::parseTimeline(text, "between.txt"), nullptr);
        in.setSource(source);
        PauseWatch& watch = e.create("Watch")->add<PauseWatch>();
        Deltas deltas;
        for (int f = 1; f <= 6; ++f) {
            if (c.ahead) source->beforeFrame(kStep);
            if (f == 3) {
                SCOPED_TRACE("before frame 3");
                EXPECT_EQ(in.screenWidth(), c.ahead ? 1024 : 800);
                EXPECT_EQ(ads->callCount("closeOverlay"), c.ahead ? 1u : 0u);
                EXPECT_TRUE(in.pendingPresses().empty()) << "the game's input waits for its frame";
            }
            e.frame(kStep);
            deltas.push_back(e.time.deltaTime);
        }
        EXPECT_EQ(in.screenWidth(), 1024);
        EXPECT_EQ(in.screenHeight(), 600);
        EXPECT_EQ(ads->callCount("closeOverlay"), 1u) << "once, however it was applied";
        EXPECT_EQ(in.pendingPresses().size(), 1u);
        EXPECT_EQ(watch.heard, c.heard);
        EXPECT_EQ(deltas, c.deltas);
        EXPECT_TRUE(source->finished());
        EXPECT_TRUE(e.log.lines().empty()) << joined(e.log.lines());
    }
}

TEST(TimelineBetweenFrames, AnAdClosedWithNoAdServiceIsOneLineOfTheLog) {
    dw::Engine e;
    e.log.setEcho(false);
    auto source = std::make_shared<dw::TimelineSource>(e, dw::parseTimeline("f 1 ad close\n", "ads.txt"), nullptr);
    e.addSystem<dw::Input>({dw::Phase::SampleInput}).setSource(source);
    source->beforeFrame(kStep);
    e.frame(kStep);
    e.frame(kStep);
    EXPECT_EQ(e.log.lines(), (std::vector<std::string>{"input: no ad service; \"ad close\" ignored"}));
}

// ---------------------------------------------------------------- through the screen overlay

class Recorder : public dw::Script {
public:
    static constexpr const char* kType = "TimelineRecorder";
    static void bind(dw::Binding<Recorder>& b) {
        b.handler("Clicked", &Recorder::Clicked)
            .handler("Pressed", &Recorder::Pressed)
            .handler("Released", &Recorder::Released);
    }
    void Clicked() { calls.push_back("click"); }
    void Pressed() { calls.push_back("press"); }
    void Released() { calls.push_back("release"); }
    std::vector<std::string> calls;
};

TEST(TimelineButtons, EachTapOrPressIsOneCallOnTheButton) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"a tap by finger 0", "t 0.1 touch down 0 on OK\nt 0.2 touch up 0 on OK\n", {"press", "click", "release"}},
        {"a tap lifted with no position",
         "t 0.1 touch down 0 on OK\nt 0.2 touch up 0\n",
         {"press", "click", "release"}},
        {"a tap by another finger",
         "t 0.1 touch down 4 on OK\nt 0.2 touch up 4 on OK\n",
         {"press", "click", "release"}},
        {"a tap within one frame", "t 0.1 touch down 0 on OK\nt 0.1 touch up 0\n", {"press", "click", "release"}},
        {"lifted off the button", "t 0.1 touch down 0 on OK\nt 0.2 touch up 0 700 400\n", {"press", "release"}},
        {"cancelled", "t 0.1 touch down 0 on OK\nt 0.2 touch cancel 0\n", {"press", "release"}},
        {"a click by name", "t 0.1 click OK\n", {"press", "click", "release"}},
        {"a press and a release by name", "t 0.1 press OK\nt 0.3 release OK\n", {"press", "click", "release"}},
        {"the pointer's button",
         "t 0.1 pointer 150 120\nt 0.1 button down\nt 0.2 button up\n",
         {"press", "click", "release"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dw::Engine e;
        e.log.setEcho(false);
        dw::registerUiTypes(e.registry);
        e.registry.add<Recorder>(Recorder::kType);
        dw::Input& in = e.addSystem<dw::Input>({dw::Phase::SampleInput});
        e.addSystem<dw::UiSystem>({dw::Phase::SampleInput});
        in.setScreenSize(800, 480);
        dw::ObjectRef canvas = e.create("Canvas");
        canvas->add<dw::Canvas>();
        dw::ObjectRef ok = e.create("OK", canvas.get());
        dw::UiRect& r = ok->add<dw::UiRect>();
        r.anchor = r.pivot = dw::Vec3(0, 0, 0);
        r.offset = dw::Vec3(100, 100, 0);
        r.size = dw::Vec3(100, 50, 0);
        ok->add<dw::Image>();
        Recorder& rec = ok->add<Recorder>();
        dw::Button& b = ok->add<dw::Button>();
        b.onClick = "Clicked";
        b.onPress = "Pressed";
        b.onRelease = "Released";
        in.setSource(std::make_shared<dw::TimelineSource>(
            e, dw::parseTimeline(c.text, "taps.txt"), [&](const std::string& name) -> std::optional<dw::Vec2> {
                dw::Button* found = e.service<dw::UiSystem>().findButton(name);
                if (!found) return std::nullopt;
                return found->screenRect(in.screenWidth(), in.screenHeight()).centre();
            }));
        for (int f = 0; f < 30; ++f) e.frame(kStep);
        EXPECT_EQ(rec.calls, c.calls);
        EXPECT_TRUE(e.log.lines().empty()) << joined(e.log.lines());
    }
}

}  // namespace
