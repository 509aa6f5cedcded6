/*
 * Turns a command line into SimOptions and then plays the game by them in a plain loop, without a
 * window. parseSimArgs either fills the options or hands back an exit status, and runSimulation
 * takes the filled options with a new App or one the caller lends. Setup order matters there: the
 * log listener goes in first, then the step, screen and input source are settled, and only then
 * does the first scene load. After that each turn checks the limits, feeds input, plays one frame
 * and tests the stop conditions.
 */
#include "app/common/Sim.h"

#include "app/common/ComponentList.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include "app/common/ArgChecks.h"
#include "app/common/Autoplay.h"
#include "engine/input/Input.h"
#include "engine/input/Timeline.h"

namespace app {

// An empty result means the run should go ahead; a value is the exit status to end with. The scene
// and the two plain flags are bound straight to the options, so they may already be changed when a
// later check fails.
std::optional<int> parseSimArgs(int argc, char** argv, SimOptions& o) {
    CLI::App cli{"dogwatch-sim: plays Dogwatch scenes headless, with a fixed step, and prints the game's log."};
    cli.set_version_flag("--version", std::string("dogwatch-sim ") + DOGWATCH_VERSION);
    std::string platform = "other";
    // Numbers are taken as text so that the checks after the parse can word their own errors.
    std::string frames, maxSeconds, step;
    std::string untilLog, untilActive, untilScene, input, prefs, data, size;
    cli.add_option("--scene", o.scene, "scene of the build to start with (default: the build's first)");
    auto* fr = cli.add_option("--frames", frames,
                              "number of frames to play (default " + std::to_string(kDefaultFrames) + ", or " +
                                  std::to_string(kDefaultConditionFrames) + " with a stop condition)");
    auto* ms = cli.add_option("--max-seconds", maxSeconds, "stop after this much game time");
    auto* ul = cli.add_option("--until-log", untilLog, "stop when a log line contains TEXT");
    auto* ua = cli.add_option("--until-active", untilActive, "stop when an object of this name is active");
    auto* us = cli.add_option("--until-scene", untilScene, "stop when this scene is loaded");
    auto* in = cli.add_option("--input", input, "scripted input timeline file")->check(CLI::ExistingFile);
    cli.add_flag("--autoplay", o.autoplay, "a bot plays like a person");
    auto* pf = cli.add_option("--prefs", prefs, "preference store file");
    cli.add_flag("--dump-prefs", o.dumpPrefs, "print every stored preference at the end");
    cli.add_option("--platform", platform, "android, iphone or other")->check(CLI::IsMember({"android", "iphone", "other"}));
    auto* st = cli.add_option("--step", step, "fixed real step in seconds (default: the input timeline's, else 1/60)");
    dw::ScreenSize screen;
    auto* sz = cli.add_option("--size", size, "screen size in pixels, WxH (default: the input timeline's, else 800x480)")
                   ->check(CLI::Validator(
                       [&screen](std::string& text) -> std::string {
                           // The validator also stores the size it reads. Five digits at most keep
                           // std::stoi in range (99999 at the highest), and valid() then applies
                           // the real limit. An empty string tells CLI11 the text is accepted.
                           static const std::regex pattern("([0-9]{1,5})x([0-9]{1,5})");
                           std::smatch m;
                           if (std::regex_match(text, m, pattern)) {
                               screen = {std::stoi(m[1].str()), std::stoi(m[2].str())};
                               if (screen.valid()) return {};
                           }
                           return "expected WIDTHxHEIGHT in pixels, each side from 1 to " +
                                  std::to_string(dw::kMaxScreenSide) + ", such as 1280x720";
                       },
                       "WxH", "screen size"));
    auto* dd = cli.add_option("--data", data, "folder holding scenes/ and assets/");
    bool listComponentsWanted = false;
    cli.add_flag("--list-components", listComponentsWanted,
                 "print every component a scene may carry, with its fields and handlers, and exit");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // exit() prints the help, version or error text and gives 0 for the first two. Every other
        // CLI11 code becomes kBadArguments, so callers see one status for a bad command line.
        const int code = cli.exit(e);
        return code == 0 ? 0 : kBadArguments;
    }
    // Answered before the number and path checks, so a bad --frames value beside it goes
    // unreported.
    if (listComponentsWanted) {
        std::fputs(listComponents().c_str(), stdout);
        return 0;
    }
    // Numbers and paths are checked here, each with one line on what was expected.
    constexpr const char* me = "dogwatch-sim";
    if (*fr) {
        o.frames = wholeNumberArg(me, "--frames", frames, 1, kMaxFrames);
        if (!o.frames) return kBadArguments;
    }
    if (*ms) {
        o.maxSeconds = finiteNumberArg(me, "--max-seconds", maxSeconds, 0, false, kMaxGameSeconds);
        if (!o.maxSeconds) return kBadArguments;
    }
    if (*st) {
        o.step = finiteNumberArg(me, "--step", step, 1e-4, true, 1.0);
        if (!o.step) return kBadArguments;
    }
    if ((*pf && !pathArg(me, "--prefs", prefs)) || (*dd && !pathArg(me, "--data", data))) return kBadArguments;
    // Set only when the flag was given: runSimulation takes a present value as a condition to wait
    // for.
    if (*ul) o.untilLog = untilLog;
    if (*ua) o.untilActive = untilActive;
    if (*us) o.untilScene = untilScene;
    if (*in) o.inputFile = input;
    if (*pf) o.app.prefsPath = prefs;
    if (*dd) o.app.dataDir = data;
    // The dereference relies on the IsMember check above, which lets through just these three
    // names; a name added there must be known to parsePlatform too.
    o.app.platform = *dw::Device::parsePlatform(platform);
    if (*sz) o.screen = screen;
    return std::nullopt;
}

namespace {
bool activeNamed(dw::Engine& e, const std::string& name) { return static_cast<bool>(e.find(name)); }
}  // namespace

// Returns before the loop leave the result at its defaults, kBadArguments with no frames run. A
// lent App stays the caller's, and o.app is then not used.
SimResult runSimulation(const SimOptions& o, App* existing) {
    SimResult result;
    // A game time that is not a finite positive number (NaN slips through the flag's check)
    // is a bad argument, and a huge one is held to what a frame count can hold.
    if (o.maxSeconds && !(std::isfinite(*o.maxSeconds) && *o.maxSeconds > 0)) return result;
    // Declared ahead of the listener guard, the bot and the timeline, so an App made here is
    // destroyed after them; the guard still writes to its log on the way out.
    std::unique_ptr<App> owned;
    App* app = existing;
    if (!app) {
        owned = std::make_unique<App>(o.app);
        app = owned.get();
    }
    dw::Engine& e = app->engine();
    e.log.setClock(&e.time.time);
    if (!app->ready()) return result;

    bool logHit = false;
    // Whoever already listens to the log keeps hearing it during the run.
    const auto listener = e.log.onLine;
    if (o.untilLog) {
        const std::string needle = *o.untilLog;
        e.log.onLine = [&logHit, needle, listener](const std::string& line) {
            if (listener) listener(line);
            if (line.find(needle) != std::string::npos) logHit = true;
        };
    }
    // Puts the earlier listener back on every way out. Without it a lent App's log would keep
    // calling a lambda that refers to logHit after this function has returned.
    struct RestoreListener {
        dw::Log& log;
        std::function<void(const std::string&)> listener;
        ~RestoreListener() { log.onLine = listener; }
    } restore{e.log, listener};

    auto& input = e.service<dw::Input>();
    std::unique_ptr<Autoplay> bot;
    std::shared_ptr<dw::TimelineSource> timeline;
    std::optional<double> timelineStep;
    std::optional<dw::ScreenSize> timelineScreen;
    if (o.inputFile) {
        dw::Timeline tl = dw::loadTimeline(*o.inputFile, *o.inputFile);
        if (!tl.errors.empty()) {
            for (const auto& err : tl.errors) e.log.write(err);
            return result;
        }
        // Read before the timeline is moved into its source below.
        timelineStep = tl.step;
        timelineScreen = tl.screen;
        timeline = std::make_shared<dw::TimelineSource>(e, std::move(tl), screenLocator(e));
    }
    // The step and the screen the flags give, else those the timeline was played at.
    const double step = o.step ? *o.step : timelineStep.value_or(kDefaultStep);
    // Repeats a range check because a timeline's step, or options built in code, never passed the
    // flag's. The negated form also refuses NaN, which fails every comparison.
    if (!(step > 0 && step <= 1)) {
        e.log.write("dogwatch-sim: the step must be above 0 and at most 1 second");
        return result;
    }
    const std::optional<dw::ScreenSize> screen = o.screen ? o.screen : timelineScreen;
    if (screen) {
        if (!screen->valid()) {
            e.log.write("dogwatch-sim: each side of the screen must be from 1 to " +
                        std::to_string(dw::kMaxScreenSide) + " pixels");
            return result;
        }
        // Before the scene loads, as the window sets its screen before its first scene.
        input.setScreenSize(screen->width, screen->height);
    }
    if (timeline) input.setSource(timeline);
    if (!app->loadFirstScene(o.scene)) return result;
    if (o.autoplay) bot = std::make_unique<Autoplay>(e);

    const bool hasCondition = o.untilLog || o.untilActive || o.untilScene;
    long long frameLimit = o.frames ? *o.frames : hasCondition ? kDefaultConditionFrames : kDefaultFrames;
    const bool byGameTime = o.maxSeconds && !o.frames;
    // For 10 s at a step of 0.5 this gives 20 * 10 + 600 = 800 frames. The cap at 1e15 is applied
    // while the value is still a double, so the cast cannot overflow.
    if (byGameTime)
        frameLimit = static_cast<long long>(std::min(std::ceil(*o.maxSeconds / step) * kMaxSecondsFrameFactor, 1e15)) +
                     kDefaultFrames;
    // logHit stays set once a line matches, and the listener is in place before the scene loads,
    // so a match during loading ends the run after its first frame.
    auto conditionMet = [&] {
        if (o.untilLog && logHit) return true;
        if (o.untilActive && activeNamed(e, *o.untilActive)) return true;
        if (o.untilScene && e.service<dw::SceneManager>().currentName() == *o.untilScene) return true;
        return false;
    };
    // The status for any end other than a met condition. A quit from the game therefore counts as
    // success when nothing was waited for, and as kTimeRanOut otherwise.
    result.status = hasCondition ? kTimeRanOut : kConditionMet;
    // Conditions are looked at after each frame: a scene's objects settle in its first frame.
    while (true) {
        if (result.framesRun >= frameLimit) {
            if (byGameTime) {
                char line[160];
                std::snprintf(line, sizeof line, "dogwatch-sim: game time stood at %.3f s after %lld frames; stopped",
                              e.time.time, result.framesRun);
                e.log.write(line);
            }
            break;
        }
        // The small margin forgives rounding: with a limit of 2, a clock at 1.9999999999 counts as
        // there and no extra frame is played. The engine's own clock is compared, not the time
        // since this call.
        if (o.maxSeconds && e.time.time + 1e-9 >= *o.maxSeconds) break;
        // What happened between the frames of the recorded session comes first.
        if (timeline) timeline->beforeFrame(step);
        if (bot) bot->drive();
        e.frame(step);
        ++result.framesRun;
        if (app->device().quitRequested()) break;
        if (hasCondition && conditionMet()) {
            result.status = kConditionMet;
            break;
        }
    }
    if (o.dumpPrefs) result.prefsDump = app->prefs().dumpLines();
    return result;
}

}  // namespace app
