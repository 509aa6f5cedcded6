// The headless program: stop conditions and exit statuses, frame limits, the preference dump,
// its command line, and the built program itself run as a child process.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/Input.h"
#include "tests/e2e/SimSupport.h"

namespace fs = std::filesystem;

namespace {

using simtest::contains;
using simtest::joined;

// A folder of the test's own in the temporary folder, removed at the end.
struct TempDir {
    // The name joins the process id and the running test's name, so test programs running at once
    // keep apart. It must be built inside a test, since current_test_info() is null outside one,
    // and a test should hold just one: a second would get the same path and empty the first.
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = fs::temp_directory_path() / ("dogwatch-sim-" + std::to_string(::getpid()) + "-" + info->name());
        // A folder left by an earlier process that had the same id is cleared first, so no stale
        // file can stand in for one the test forgot to write.
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() {
        // The overload with an error code doesn't throw when the folder can't be removed; an
        // exception leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    // Writes or overwrites one file and gives its full path. The stream is a temporary that closes
    // at the end of its statement, so the text is on disk before the caller hands the path to a
    // run.
    fs::path write(const std::string& name, const std::string& text) const {
        std::ofstream(path / name) << text;
        return path / name;
    }
    fs::path path;
};

// The recorded input shared by the chase tests. Their expected frame numbers (270 for the arrival,
// 330 for the scene change) depend on it, so a change to its timing moves them too.
std::string timeline() { return (simtest::fixtureData() / "chase.timeline").string(); }

// Runs a table of option sets through simtest::run and compares status, frame count, final scene
// and one log fragment. Each case changes only what it is about, on top of the quiet fixture
// options.
TEST(SimRun, StopConditionsLimitsAndExitStatuses) {
    TempDir tmp;
    // The first line is valid and the second is not, so the expected message "bad.timeline:2:"
    // also proves that mistakes are reported with the right line number.
    const std::string badTimeline = tmp.write("bad.timeline", "t 0.5 click Go\nt 1 jump\n").string();
    // A step of 0.05 s is three times the usual 1/60 s, so the frame count alone tells which step
    // a run used: 20 frames a second instead of 60.
    const std::string coarse = tmp.write("coarse.timeline", "step 0.05\nt 0.5 click Go\n").string();
    // This folder exists but holds nothing. It serves as a data folder without a build list, and
    // as the place of a timeline file that isn't there.
    const std::string noBuild = (tmp.path / "empty").string();
    fs::create_directories(noBuild);

    struct Case {
        const char* what;
        // Applied to fresh options just before the run. The lambdas that take the file paths hold
        // references to this test's locals, so the table must not outlive them.
        std::function<void(app::SimOptions&)> set;
        int status;
        long long frames;    // frames run; -1: not checked
        // Empty for a run refused before it starts, as no scene has become current by then.
        std::string scene;   // scene at the end
        std::string logged;  // a fragment of a log line, or empty
    };
    // Where no step is given a frame lasts 1/60 s, so limits in seconds turn into frames by
    // multiplying by 60: 1.5 s is 90 frames. Runs that only have a limit end with kConditionMet;
    // kTimeRanOut needs a condition that wasn't reached.
    const std::vector<Case> cases = {
        {"no stop condition: the default number of frames", [](app::SimOptions&) {}, app::kConditionMet,
         app::kDefaultFrames, "Chase", "relay: keeper ready in Chase"},
        {"--frames", [](app::SimOptions& o) { o.frames = 45; }, app::kConditionMet, 45, "Chase", ""},
        {"--max-seconds", [](app::SimOptions& o) { o.maxSeconds = 1.5; }, app::kConditionMet, 90, "Chase", ""},
        {"--max-seconds at another step",
         [](app::SimOptions& o) {
             o.maxSeconds = 1;
             o.step = 0.05;
         },
         app::kConditionMet, 20, "Chase", ""},
        {"the timeline's step", [&](app::SimOptions& o) {
             // No step is set in the options, so the timeline's 0.05 s applies: one second is 20
             // frames, and the click at 0.5 s still falls inside the run.
             o.inputFile = coarse;
             o.maxSeconds = 1;
         },
         app::kConditionMet, 20, "Chase", "relay: runner starts"},
        {"--step over the timeline's",
         [&](app::SimOptions& o) {
             // The same timeline with a step of its own in the options: 1 / 0.025 gives 40 frames,
             // where the timeline's step would give 20.
             o.inputFile = coarse;
             o.maxSeconds = 1;
             o.step = 0.025;
         },
         app::kConditionMet, 40, "Chase", "relay: runner starts"},
        {"--until-active, reached",
         [](app::SimOptions& o) {
             o.inputFile = timeline();
             o.untilActive = "Finish";
         },
         app::kConditionMet, 270, "Chase", "relay: runner arrived at (10.00, 0.00, 10.00)"},
        {"--until-scene, reached",
         [](app::SimOptions& o) {
             // The scene changes 60 frames after the arrival at frame 270. That second is the
             // delay between Relay's Arrived and its Leave, which loads the next scene.
             o.inputFile = timeline();
             o.untilScene = "End";
         },
         app::kConditionMet, 330, "End", "relay: runner leaves for End"},
        {"--until-log, reached",
         [](app::SimOptions& o) {
             // One frame later than the scene change at 330: a surviving Relay notices the new
             // scene by comparing load counts in everyFrame, and so logs the line in the frame
             // after.
             o.inputFile = timeline();
             o.untilLog = "lives on into End";
         },
         app::kConditionMet, 331, "End", "relay: end ready in End"},
        {"--until-active of an object active from the start", [](app::SimOptions& o) { o.untilActive = "Patrol"; },
         app::kConditionMet, 1, "Chase", ""},
        {"--until-scene of the scene started with", [](app::SimOptions& o) { o.untilScene = "Chase"; },
         app::kConditionMet, 1, "Chase", ""},
        {"--autoplay presses the button the scene's hints name",
         [](app::SimOptions& o) {
             // The bot decides when to press, so the frame count is left unchecked (-1). The ten
             // seconds only keep a bot that never presses from running on to the default limit.
             o.autoplay = true;
             o.untilActive = "Finish";
             o.maxSeconds = 10;
         },
         app::kConditionMet, -1, "Chase", "relay: runner starts"},
        {"no click: the frames run out first",
         [](app::SimOptions& o) {
             // Nothing clicks here, so the runner never starts. This case and the next reach the
             // same 120 frames by different limits: a frame count here, two seconds of game time
             // there.
             o.untilActive = "Finish";
             o.frames = 120;
         },
         app::kTimeRanOut, 120, "Chase", ""},
        {"no click: the game time runs out first",
         [](app::SimOptions& o) {
             o.untilScene = "End";
             o.maxSeconds = 2;
         },
         app::kTimeRanOut, 120, "Chase", ""},
        {"a condition and no limit: the default for conditions", [](app::SimOptions& o) { o.untilLog = "never said"; },
         app::kTimeRanOut, app::kDefaultConditionFrames, "Chase", ""},
        {"the empty scene name: the build's first",
         [](app::SimOptions& o) {
             o.scene = "";
             o.frames = 1;
         },
         app::kConditionMet, 1, "Chase", ""},
        {"an unknown scene", [](app::SimOptions& o) { o.scene = "Nope"; }, app::kBadArguments, 0, "",
         "scene \"Nope\" is not in the build list"},
        {"a scene with problems", [](app::SimOptions& o) { o.scene = "Broken"; }, app::kBadArguments, 0, "",
         "Broken.yaml:4: type: unknown component or script \"NoSuchThing\""},
        {"a timeline with mistakes", [&](app::SimOptions& o) { o.inputFile = badTimeline; }, app::kBadArguments, 0, "",
         "bad.timeline:2: unknown action \"jump\""},
        {"a timeline that cannot be read", [&](app::SimOptions& o) { o.inputFile = noBuild + "/none.timeline"; },
         app::kBadArguments, 0, "", "input: cannot read the timeline"},
        {"a data folder without a build list", [&](app::SimOptions& o) { o.app.dataDir = noBuild; }, app::kBadArguments,
         0, "", "cannot read the build list"},
        {"a step of 0", [](app::SimOptions& o) { o.step = 0; }, app::kBadArguments, 0, "", "the step must be above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::SimOptions o = simtest::options();
        // Options are built anew for each case, so a setting made by one case can't reach the
        // next.
        c.set(o);
        const simtest::Run r = simtest::run(o);
        EXPECT_EQ(r.result.status, c.status) << joined(r.log);
        if (c.frames >= 0) {
            EXPECT_EQ(r.result.framesRun, c.frames);
        }
        EXPECT_EQ(r.scene, c.scene);
        if (!c.logged.empty()) {
            EXPECT_TRUE(contains(r.log, c.logged)) << joined(r.log);
        }
        // No case asks for a dump, so the list must stay empty, in runs that were refused as well.
        EXPECT_TRUE(r.result.prefsDump.empty());
    }
}

TEST(SimRun, TheScreenIsTheFlagsElseTheTimelinesAndFollowsItsEvents) {
    TempDir tmp;
    struct Case {
        const char* what;
        std::string timeline;  // empty: none
        std::optional<dw::ScreenSize> flag;
        int status;
        // The refused size expects 800 by 480, the same as the case that sets nothing: a bad size
        // must be turned down before it reaches the input service.
        dw::ScreenSize end;  // the input's screen after the run
    };
    const std::vector<Case> cases = {
        {"neither", "", std::nullopt, app::kConditionMet, {800, 480}},
        {"the timeline's", "screen 1024 600\n", std::nullopt, app::kConditionMet, {1024, 600}},
        {"--size", "", dw::ScreenSize{640, 360}, app::kConditionMet, {640, 360}},
        {"--size over the timeline's", "screen 1024 600\n", dw::ScreenSize{640, 360}, app::kConditionMet, {640, 360}},
        {"resized on the way", "screen 1024 600\nf 5 screen 300 200\n", dw::ScreenSize{640, 360}, app::kConditionMet,
         {300, 200}},
        {"no screen at all", "", dw::ScreenSize{0, 480}, app::kBadArguments, {800, 480}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        app::SimOptions o = simtest::options();
        // Ten frames are enough for the resize at frame 5 to happen before the run ends.
        o.frames = 10;
        // Each case overwrites the same file, which works because a run has finished with it
        // before the next case begins.
        if (!c.timeline.empty()) o.inputFile = tmp.write("screen.timeline", c.timeline).string();
        o.screen = c.flag;
        dw::ScreenSize end;
        // The size is copied out in the inspect callback because the game, and the input service
        // with it, is gone once run() returns.
        const simtest::Run r = simtest::run(o, nullptr, [&](dw::Engine& e) {
            end = {e.service<dw::Input>().screenWidth(), e.service<dw::Input>().screenHeight()};
        });
        EXPECT_EQ(r.result.status, c.status) << joined(r.log);
        EXPECT_EQ(end, c.end) << end.width << "x" << end.height;
        if (c.status == app::kBadArguments) {
            EXPECT_TRUE(contains(r.log, "dogwatch-sim: each side of the screen must be from 1 to 16384 pixels"))
                << joined(r.log);
        }
    }
}

// Hears the game go to the background and back.
class PauseHeard : public dw::System {
public:
    // Keeps a reference to the engine that owns it, to read the frame number at the moment of each
    // event.
    explicit PauseHeard(dw::Engine& e) : engine_(e) {}
    void appPause(bool paused) override {
        heard.push_back(std::string(paused ? "pause" : "resume") + " after frame " + std::to_string(engine_.time.frame));
    }
    std::vector<std::string> heard;

private:
    dw::Engine& engine_;
};

TEST(SimRun, AdAndAppEventsOfATimelineComeBetweenTheFramesAsInTheWindow) {
    TempDir tmp;
    app::SimOptions o = simtest::options();
    // An event for frame 10 is delivered before that frame runs, so the listener still reads frame
    // 9. In the same way the ad event for frame 20 is logged at the time of frame 19: 19 / 60 =
    // 0.317 s.
    o.inputFile = tmp.write("away.timeline", "f 10 app pause\nf 10 app resume\nf 20 ad close\n").string();
    o.frames = 30;
    std::vector<std::string> heard;
    // The system is added for the AppPause phase before the run starts, and its list is copied out
    // at the end, while the engine still holds it.
    const simtest::Run r = simtest::run(
        o, [](dw::Engine& e) { e.addSystem<PauseHeard>({dw::Phase::AppPause}); },
        [&](dw::Engine& e) { heard = e.service<PauseHeard>().heard; });
    EXPECT_EQ(r.result.status, app::kConditionMet);
    EXPECT_EQ(heard, (std::vector<std::string>{"pause after frame 9", "resume after frame 9"}));
    // With nothing showing the ad service says so, at the game time of frame 19.
    EXPECT_TRUE(contains(r.log, "[    0.317] ads: close overlay ignored: nothing is showing")) << joined(r.log);
}

// With a time scale of 0 the game clock never reaches the limit, so a second limit counted in
// frames has to end the run. Without it this test would hang.
TEST(SimRun, MaxSecondsEndsEvenWhenGameTimeStandsStill) {
    app::SimOptions o = simtest::options();
    o.maxSeconds = 1;
    const simtest::Run r = simtest::run(o, [](dw::Engine& e) { e.time.timeScale = 0; });
    EXPECT_EQ(r.result.status, app::kConditionMet);
    // The 60 is the number of frames that one second takes at the default step. The sum must come
    // to the 1200 frames named in the log line below.
    EXPECT_EQ(r.result.framesRun, 60 * app::kMaxSecondsFrameFactor + app::kDefaultFrames);
    EXPECT_DOUBLE_EQ(r.gameTime, 0.0);
    EXPECT_TRUE(contains(r.log, "dogwatch-sim: game time stood at 0.000 s after 1200 frames; stopped"))
        << joined(r.log);
}

// One value is stored by the test before the run and the other by Relay when the runner arrives.
// Running until the scene "End" makes sure the arrival has been counted.
TEST(SimRun, DumpPrefsGivesEveryStoredValueAtTheEnd) {
    app::SimOptions o = simtest::options();
    o.inputFile = timeline();
    o.untilScene = "End";
    o.dumpPrefs = true;
    const simtest::Run r =
        simtest::run(o, [](dw::Engine& e) { e.findService<dw::Prefs>()->setString("player", "Rex"); });
    ASSERT_EQ(r.result.status, app::kConditionMet);
    // "player" was stored first but is listed second, so the dump doesn't follow the order of
    // storing. Numbers are printed bare and strings in quotes.
    EXPECT_EQ(r.result.prefsDump, (std::vector<std::string>{"\"arrivals\" = 1", "\"player\" = \"Rex\""}));
}

TEST(SimRun, AListenerOfTheLogKeepsHearingItDuringARun) {
    app::SimOptions o = simtest::options();
    o.inputFile = timeline();
    // Waiting for a log line makes the run watch the log itself. This is the case in which it
    // could displace a listener that was set earlier.
    o.untilLog = "relay: runner arrived";
    std::vector<std::string> heard;
    // The listener writes to a local of this test, which outlives the game inside run(). The
    // inspect callback checks that the listener is still in place after the run.
    const simtest::Run r = simtest::run(
        o, [&](dw::Engine& e) { e.log.onLine = [&](const std::string& line) { heard.push_back(line); }; },
        [&](dw::Engine& e) { EXPECT_TRUE(static_cast<bool>(e.log.onLine)); });
    EXPECT_EQ(r.result.status, app::kConditionMet);
    EXPECT_TRUE(contains(heard, "relay: runner arrived"));
}

TEST(SimRun, TheSameRunTwicePrintsTheSameLog) {
    app::SimOptions o = simtest::options();
    o.inputFile = timeline();
    o.autoplay = true;
    // 400 frames go past frame 330, where the timeline alone reaches "End", so the comparison
    // takes in a scene change and not just the chase.
    o.frames = 400;
    const simtest::Run first = simtest::run(o);
    const simtest::Run second = simtest::run(o);
    // Guards the comparisons below, which two empty logs would also pass.
    EXPECT_GE(first.log.size(), 5u) << joined(first.log);
    EXPECT_EQ(first.log, second.log);
    // The hash adds what the log can't show: each object's path, active flags and rounded
    // position.
    EXPECT_EQ(first.hash, second.hash);
}

// ---------------------------------------------------------------- the command line

// The flags as typed after the program's name.
std::string typed(const std::vector<std::string>& args) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    return line;
}

// The flags parsed as if typed after the program's name: where the parse stopped, and what it
// wrote to stderr (what it wrote to stdout is swallowed).
std::pair<std::optional<int>, std::string> parseTyped(const std::vector<std::string>& args,
                                                      app::SimOptions& o) {
    // The parser takes writable char pointers, so the arguments are copied here. The pointers in
    // argv lead into these strings, and words must not change after they are taken.
    std::vector<std::string> words = {"dogwatch-sim"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    // Both streams are captured around this call alone. Each capture has to be fetched afterwards,
    // even the unused one, because fetching restores the stream and a second capture can't begin
    // before that.
    const std::optional<int> stop = app::parseSimArgs(static_cast<int>(argv.size()), argv.data(), o);
    ::testing::internal::GetCapturedStdout();
    return {stop, ::testing::internal::GetCapturedStderr()};
}

TEST(SimArgs, FlagsAndMistakes) {
    TempDir tmp;
    // The file has to exist: the parser refuses an input path that names nothing, as the
    // "missing.timeline" case shows.
    const std::string input = tmp.write("in.timeline", "t 1 click Go\n").string();
    struct Case {
        std::vector<std::string> args;
        // No value means that parsing succeeded and the program would go on to its run.
        std::optional<int> stop;  // exit status when the program stops at once
        std::function<void(const app::SimOptions&)> check;
    };
    const std::vector<Case> cases = {
        {{},
         std::nullopt,
         [](const app::SimOptions& o) {
             // With no flags the optional settings must stay unset, not be filled with defaults,
             // since the run tells "not given" from "given" when it chooses between a flag and the
             // timeline.
             EXPECT_EQ(o.scene, "");
             EXPECT_FALSE(o.frames);
             EXPECT_FALSE(o.maxSeconds);
             EXPECT_FALSE(o.untilLog || o.untilActive || o.untilScene || o.inputFile);
             EXPECT_FALSE(o.autoplay || o.dumpPrefs);
             EXPECT_FALSE(o.step) << "the timeline's step, else 1/60";
             EXPECT_FALSE(o.screen);
             EXPECT_EQ(o.app.platform, dw::Device::Platform::Other);
         }},
        {{"--scene",        "Level1",
          "--frames",       "30",
          "--max-seconds",  "2.5",
          "--until-log",    "two words",
          "--until-active", "Level Complete",
          "--until-scene",  "MainMenu",
          "--input",        input,
          "--autoplay",     "--prefs",
          "p.sqlite",       "--dump-prefs",
          "--platform",     "android",
          "--step",         "0.02",
          "--data",         "somewhere",
          "--size",         "1024x600"},
         std::nullopt,
         [&](const app::SimOptions& o) {
             EXPECT_EQ(o.scene, "Level1");
             EXPECT_EQ(o.frames, 30);
             EXPECT_EQ(o.maxSeconds, 2.5);
             EXPECT_EQ(o.untilLog, "two words");
             EXPECT_EQ(o.untilActive, "Level Complete");
             EXPECT_EQ(o.untilScene, "MainMenu");
             EXPECT_EQ(o.inputFile, input);
             EXPECT_TRUE(o.autoplay);
             EXPECT_EQ(o.app.prefsPath, "p.sqlite");
             EXPECT_TRUE(o.dumpPrefs);
             EXPECT_EQ(o.app.platform, dw::Device::Platform::Android);
             // The fallback of 0 can't hide a missing step, as it differs from the expected 0.02.
             EXPECT_DOUBLE_EQ(o.step.value_or(0), 0.02);
             EXPECT_EQ(o.app.dataDir, "somewhere");
             EXPECT_EQ(o.screen, (dw::ScreenSize{1024, 600}));
         }},
        {{"--platform", "iphone"},
         std::nullopt,
         [](const app::SimOptions& o) { EXPECT_EQ(o.app.platform, dw::Device::Platform::IPhone); }},
        {{"--frames", "0"}, app::kBadArguments, nullptr},
        {{"--frames", "many"}, app::kBadArguments, nullptr},
        {{"--max-seconds", "-1"}, app::kBadArguments, nullptr},
        {{"--platform", "windows"}, app::kBadArguments, nullptr},
        {{"--step", "2"}, app::kBadArguments, nullptr},
        {{"--step", "0"}, app::kBadArguments, nullptr},
        {{"--size", "1x16384"},
         std::nullopt,
         [](const app::SimOptions& o) { EXPECT_EQ(o.screen, (dw::ScreenSize{1, 16384})); }},
        {{"--size", "800"}, app::kBadArguments, nullptr},
        {{"--size", "800x"}, app::kBadArguments, nullptr},
        {{"--size", "0x480"}, app::kBadArguments, nullptr},
        {{"--size", "800x16385"}, app::kBadArguments, nullptr},
        {{"--size", "-800x480"}, app::kBadArguments, nullptr},
        {{"--input", (tmp.path / "missing.timeline").string()}, app::kBadArguments, nullptr},
        {{"--bogus"}, app::kBadArguments, nullptr},
        {{"--scene"}, app::kBadArguments, nullptr},
        {{"stray"}, app::kBadArguments, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(typed(c.args));
        app::SimOptions o;
        const auto [stop, err] = parseTyped(c.args, o);
        EXPECT_EQ(stop, c.stop) << err;
        // A refusal must say something on stderr. A stop with status 0 would be exempt from this.
        if (c.stop && *c.stop != 0) {
            EXPECT_FALSE(err.empty());
        }
        if (c.check) c.check(o);
    }
}

// Values the flag parser would take or word poorly: each is refused with one short line
// naming the flag, and the program stops with status 2.
TEST(SimArgs, OutOfRangeNonFiniteAndEmptyValuesAreRefusedInOneLine) {
    // Each case gives a flag with a poor value and the start of the line expected for it. The
    // values cover numbers too large for their type, such as 1e400, non-finite ones, both sides of
    // the ranges, and empty text.
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const std::vector<Case> cases = {
        {{"--frames", "99999999999999999999"}, "--frames: expected a whole number from 1 to 1000000000"},
        {{"--frames", "1000000001"}, "--frames: expected a whole number from 1 to"},
        {{"--frames", "0"}, "--frames: expected a whole number from 1 to"},
        {{"--frames", "-5"}, "--frames: expected a whole number"},
        {{"--frames", "1e3"}, "--frames: expected a whole number"},
        {{"--frames", ""}, "--frames: expected a whole number"},
        {{"--max-seconds", "nan"}, "--max-seconds: expected a number above 0"},
        {{"--max-seconds", "inf"}, "--max-seconds: expected a number above 0"},
        {{"--max-seconds", "1e400"}, "--max-seconds: expected a number above 0"},
        {{"--max-seconds", "0"}, "--max-seconds: expected a number above 0"},
        {{"--max-seconds", "2000000"}, "--max-seconds: expected a number above 0 and at most 1e+06"},
        {{"--step", "nan"}, "--step: expected a number from 0.0001 to 1"},
        {{"--step", "0.00001"}, "--step: expected a number from 0.0001 to 1"},
        {{"--prefs", ""}, "--prefs: expected a path, not an empty one"},
        {{"--data", ""}, "--data: expected a path, not an empty one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(typed(c.args));
        app::SimOptions o;
        const auto [stop, err] = parseTyped(c.args, o);
        EXPECT_EQ(stop, app::kBadArguments);
        // Only the beginning is compared, so a case may leave out the end of the message. The two
        // checks after it keep the whole output to a single line of fewer than 160 characters.
        EXPECT_NE(err.find("dogwatch-sim: " + c.said), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_LT(err.size(), 160u) << err;
    }
    // The largest values taken are taken.
    std::vector<std::string> words = {"dogwatch-sim", "--frames", "1000000000", "--max-seconds", "1e6", "--step", "1"};
    // Both ends of a range matter: these values sit exactly on the upper limits, while 1000000001
    // frames is refused above.
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    app::SimOptions o;
    EXPECT_EQ(app::parseSimArgs(static_cast<int>(argv.size()), argv.data(), o), std::nullopt);
    EXPECT_EQ(o.frames, app::kMaxFrames);
    EXPECT_EQ(o.maxSeconds, 1e6);
    EXPECT_EQ(o.step, 1.0);
}

// ---------------------------------------------------------------- the built program

struct Child {
    // Stays -1 when the program couldn't be started or didn't exit normally, which no expected
    // status equals.
    int status = -1;
    std::string out;
};

// Makes one shell word of any text. Within single quotes only the quote itself is special, so it
// is written as a closed quote, an escaped one and a reopened one: it's becomes 'it'\''s'. An
// empty argument still yields a word.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char ch : s) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return q + "'";
}

// Runs the program through the shell and collects its standard output. Every argument is quoted,
// so spaces and quotes in paths or log fragments arrive unchanged.
Child runProgram(const std::vector<std::string>& args) {
    std::string cmd = quoted((fs::path(DOGWATCH_BUILD_DIR) / "dogwatch-sim").string());
    for (const auto& a : args) cmd += " " + quoted(a);
    // Only standard output is compared, so error text is dropped. The empty standard input keeps
    // the child from reading the test program's own.
    cmd += " 2>/dev/null </dev/null";
    Child c;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return c;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) c.out.append(buf, n);
    // The output is read to its end before this call waits for the child; waiting first could
    // block for good if the child filled the pipe.
    const int raw = ::pclose(p);
    c.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return c;
}

TEST(SimProgram, ExitStatusesAndWhatItPrints) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "desktop only: runs the program as processes (popen), which node's build cannot";
#endif
    const fs::path program = fs::path(DOGWATCH_BUILD_DIR) / "dogwatch-sim";
    if (!fs::exists(program)) GTEST_SKIP() << "build the dogwatch-sim target first";
    TempDir tmp;
    const std::string prefs = (tmp.path / "prefs.sqlite").string();
    {
        // This inner block destroys the store before any child process opens the same file. The
        // log is declared first because the store is given it and must be destroyed before it.
        dw::Log quiet;
        quiet.setEcho(false);
        dw::Prefs store(prefs, quiet);
        store.setInt("best", 7);
        store.setString("player", "Rex");
    }
    // Every case uses the same preference file, and each runs twice. The dump case therefore also
    // relies on the runs before it leaving just the two values stored above.
    const std::vector<std::string> base = {"--data", simtest::fixtureData().string(), "--prefs", prefs};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> all = base;
        all.insert(all.end(), more.begin(), more.end());
        return all;
    };
    const std::string lap = "PathFollower on \"Patrol\": no script of this object has the handler \"Lap\"";

    struct Case {
        const char* what;
        std::vector<std::string> args;
        // The exit status as the shell sees it: 0 when the run reached its condition or its limit,
        // 2 when it was refused, 3 when a condition was not met in time.
        int status;
        std::vector<std::string> printed;  // fragments of standard output
        std::function<void(const std::string&)> check = nullptr;
    };
    // Counts occurrences, moving on by one character after each match, so overlapping ones would
    // count too.
    auto count = [](const std::string& out, const std::string& what) {
        size_t n = 0;
        for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1)) ++n;
        return n;
    };
    const std::vector<Case> cases = {
        // Laps of 8 units at 4 units a second, each with a frame's rest at its end: two in 5 s.
        {"frames",
         with({"--scene", "Plain", "--frames", "300"}),
         0,
         {"] " + lap},
         [&](const std::string& out) { EXPECT_EQ(count(out, lap), 2u); }},
        {"until a log line",
         with({"--scene", "Plain", "--until-log", "handler \"Lap\""}),
         0,
         {lap},
         [&](const std::string& out) {
             // It stops in the frame of the line: that line is the only and last one printed.
             EXPECT_EQ(count(out, "\n"), 1u);
             EXPECT_EQ(count(out, lap), 1u);
         }},
        {"time ran out", with({"--scene", "Plain", "--until-active", "Nobody", "--frames", "30"}), 3, {}},
        {"a timeline",
         with({"--scene", "Plain", "--input", timeline(), "--frames", "40"}),
         0,
         {"ui: no active button \"Go\"; click ignored"}},
        {"dump prefs",
         with({"--scene", "Plain", "--frames", "1", "--dump-prefs"}),
         0,
         {"\"best\" = 7\n\"player\" = \"Rex\"\n"}},
        {"an unknown scene", with({"--scene", "Nope"}), 2, {"scene \"Nope\" is not in the build list"}},
        {"a script only the tests have", with({"--scene", "Chase"}), 2, {"unknown component or script \"Relay\""}},
        {"a bad flag", with({"--frames", "0"}), 2, {}},
        {"a bad size", with({"--size", "800by480"}), 2, {}},
        {"an endless input", with({"--scene", "Plain", "--input", "/dev/zero"}), 2,
         {"input: the timeline \"/dev/zero\" is larger than"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Child first = runProgram(c.args);
        EXPECT_EQ(first.status, c.status) << first.out;
        for (const auto& f : c.printed) EXPECT_NE(first.out.find(f), std::string::npos) << f << "\nin:\n" << first.out;
        if (c.check) c.check(first.out);
        // The same run prints the same, to the byte.
        EXPECT_EQ(runProgram(c.args).out, first.out);
    }
}

}  // namespace
