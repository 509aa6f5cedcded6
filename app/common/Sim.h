#pragma once
// The headless program: plays scenes with a fixed step, stops on a condition, prints the log.
#include <optional>
#include <string>
#include <vector>

#include "app/common/App.h"
#include "engine/input/Timeline.h"

namespace app {

struct SimOptions {
    AppOptions app;
    std::string scene;  // empty: the build's first scene
    std::optional<long long> frames;
    std::optional<double> maxSeconds;  // game time
    std::optional<std::string> untilLog, untilActive, untilScene;
    std::optional<std::string> inputFile;
    bool autoplay = false;
    bool dumpPrefs = false;
    // --step; without it the input timeline's step, else kDefaultStep.
    std::optional<double> step;
    // --size, the screen in pixels; without it the input timeline's screen, else the input's
    // own (800 x 480). A timeline's screen events still resize it later.
    std::optional<dw::ScreenSize> screen;
};

inline constexpr double kDefaultStep = 1.0 / 60.0;

enum SimStatus { kConditionMet = 0, kBadArguments = 2, kTimeRanOut = 3 };

// A run always ends. Without --frames and --max-seconds it plays kDefaultFrames, or
// kDefaultConditionFrames when it waits for a stop condition. --max-seconds counts game time,
// which stands still while the game is paused: such a run also stops after
// kMaxSecondsFrameFactor times the frames that time would take at full speed (plus
// kDefaultFrames), with a log line.
inline constexpr long long kDefaultFrames = 600;
inline constexpr long long kDefaultConditionFrames = 36000;
inline constexpr long long kMaxSecondsFrameFactor = 10;
// The most the flags take: about 190 days of frames at 60 a second, and 11 days of game time.
inline constexpr long long kMaxFrames = 1'000'000'000;
inline constexpr double kMaxGameSeconds = 1e6;

struct SimResult {
    int status = kBadArguments;
    long long framesRun = 0;
    std::vector<std::string> prefsDump;
};

// Runs one simulation in this process. `prepare` may adjust the app before the first frame.
SimResult runSimulation(const SimOptions& options, App* existing = nullptr);

// Parses the command line; returns the exit status when it should stop (help, bad flags).
std::optional<int> parseSimArgs(int argc, char** argv, SimOptions& out);

}  // namespace app
