#pragma once
// The game in a window (the `dogwatch` program): the same App as the headless program, with
// SDL input, real sound and the OpenGL renderer.
//
// The loop, once per turn: take the window's events (the player's input goes to SdlInput,
// the rest is the window's business), play the game in fixed 1/60 s frames, as many as the
// real time since the last turn holds (at most 0.1 s of it; exactly one per turn while
// recording, benchmarking, shooting a screenshot at a game time or not following focus), build the RenderFrame
// from the latest state, draw it, swap. The game asking to quit (Device::requestQuit) ends
// the loop after that frame. http and https links open in the system's browser.
//
// Window keys: F11 and Alt+Enter toggle full screen (that Enter never reaches the game), F10
// saves a numbered screenshot (dogwatch-0001.png, ...) into the game's data folder (the
// folder of the preference store), F3 shows the frame time, M mutes. These keys are not
// recorded, except F3 and M, which the game sees as keys too.
//
// Going to the background (focus lost, minimised, the system's will-enter-background) calls
// engine.appPause(true) at once, holds the sound, lets go of everything held and stops
// playing frames until the game comes back, which calls appPause(false). Runs that shoot a
// screenshot or measure frame times (or are told not to follow focus) ignore focus. Closing the window calls engine.appQuit().
//
// While the ad network shows an interstitial or a rewarded video, it covers the screen and
// the game gets no input; a click or touch on its close button calls closeOverlay().
//
// --record writes the timeline the game was played with, at any window size: the step and
// the screen as headers, then each frame's input, and what happened between frames (the
// drawable resized, an ad closed, the game sent to the background and back) for the frame
// after, where the headless program applies it before the frame (TimelineSource::beforeFrame).
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SDL.h>

#include "app/common/App.h"
#include "app/common/FrameBuilder.h"
#include "app/common/SdlInput.h"
#include "engine/core/Log.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

namespace app {

struct WindowOptions {
    AppOptions app;       // `window` is switched on by the game
    std::string scene;    // empty: the build's first scene
    int width = 1280;     // window units
    int height = 720;
    bool sizeGiven = false;
    bool fullscreen = false;
    bool hidden = false;
    bool vsync = true;                      // false: frames as fast as they draw (benchmarks)
    bool followFocus = true;                // false: play on when the window loses focus (tests)
    std::optional<std::string> recordFile;  // --record
    std::optional<double> screenshotAt;     // --screenshot-at (seconds of game time)
    std::string screenshotFile;             // --screenshot
    std::optional<long long> benchFrames;   // --bench-frames
    bool autoplay = false;                  // --autoplay: the bot plays, as in dogwatch-sim
};

enum WindowStatus { kWindowOk = 0, kWindowFailed = 1, kWindowBadArguments = 2 };

// Parses the command line; returns the exit status when the program should stop at once
// (--help, --version, bad flags).
std::optional<int> parseWindowArgs(int argc, char** argv, WindowOptions& out);

struct BenchFigures {
    long long frames = 0;
    // The start, in ms: from the program's start to the window open, the renderer started,
    // the first scene loaded and the first frame presented (each counted from the program's
    // start).
    double gameReadyMs = 0;  // the game, its sound and its controllers made, before the window
    double windowOpenMs = 0, rendererMs = 0, sceneMs = 0, firstFrameMs = 0;
    double peakMiB = 0;   // the process' peak resident memory (0 where unknown)
    double medianMs = 0;  // whole turns of the loop
    double p99Ms = 0;
    double gameMs = 0;    // medians of the parts: the engine's frame,
    double buildMs = 0;   // the scene to a RenderFrame,
    double drawMs = 0;    // drawing and swapping
};

class Autoplay;

class WindowGame {
public:
    static constexpr double kMaxStep = 0.1;
    static constexpr double kFixedStep = 1.0 / 60.0;

    explicit WindowGame(const WindowOptions& options);
    ~WindowGame();
    WindowGame(const WindowGame&) = delete;
    WindowGame& operator=(const WindowGame&) = delete;

    App& app() { return *app_; }
    dw::Engine& engine() { return app_->engine(); }
    dw::Log& windowLog() { return log_; }
    dw::Window& window() { return window_; }
    SdlInput& input() { return *input_; }

    // Opens the window and the renderer and loads the first scene. False, with a line in
    // the window's log, when any of it fails (status() tells which exit status).
    bool start();
    // One turn of the loop. False once the game should stop (closed, done).
    bool frame();
    // start(), then turns until the end. The exit status.
    int run();
    // The end of the session: engine.appQuit() (once) and the recording's last line. frame()
    // calls it when the game stops; the destructor when nobody did.
    void stop();
    int status() const { return status_; }

    bool inBackground() const { return background_; }
    // The game sent to the background and back, as the system's events do; for a platform
    // that hears of it outside the event queue (a web page's hidden tab), between turns.
    void setBackground(bool on);
    bool showsFrameTime() const { return showFrameTime_; }
    bool overlayShowing() const;
    const dw::RenderFrame& lastFrame() const { return frame_; }
    // The last frame drawn, read back (RGBA, rows from the top).
    std::vector<uint8_t> readPixels();
    const BenchFigures& bench() const { return bench_; }

    // Milliseconds since the program started (its static initialisation, so the loading of
    // the program and its libraries before that is not counted).
    static double msSinceProgramStart();

    // The folder screenshots go to: the folder of the preference store.
    static std::filesystem::path screenshotFolder(const AppOptions& options);
    // dogwatch-NNNN.png numbered one past the highest there is in the folder.
    static std::filesystem::path nextScreenshotPath(const std::filesystem::path& folder);
    // Writes the frame drawn last as the next numbered screenshot; its path, empty on failure.
    std::filesystem::path saveScreenshot();

private:
    void handleEvent(const SDL_Event& ev);
    bool handleWindowKey(const SDL_Event& ev);
    void handleOverlayClick(const SDL_Event& ev);
    void toggleFullscreen();
    void updateGeometry();
    void draw();
    void addStatus(dw::RenderFrame& frame);
    void addSaveNotice(dw::RenderFrame& frame);
    bool screenshotDue() const;
    void writeRecording(bool last);
    void finishBench();

    WindowOptions options_;
    dw::Log log_;  // the window's own lines; the game's go to the engine's log
    std::unique_ptr<App> app_;
    dw::Window window_;
    std::unique_ptr<dw::Renderer> renderer_;
    std::shared_ptr<SdlInput> input_;
    std::unique_ptr<FrameBuilder> builder_;
    std::unique_ptr<Autoplay> bot_;
    dw::RenderFrame frame_;
    int W_ = 0, H_ = 0;  // drawable pixels

    bool started_ = false;
    bool quit_ = false;
    bool stopped_ = false;
    int status_ = kWindowOk;
    bool background_ = false;
    bool automated_ = false;  // plays on regardless of focus (screenshot, benchmark, tests)
    std::optional<double> fixedStep_;
    bool showFrameTime_ = false;
    bool screenshotWanted_ = false;
    bool swallowEnter_ = false;  // the Enter of Alt+Enter: its release does not reach the game either

    std::chrono::steady_clock::time_point last_;
    bool clockStarted_ = false;
    double owed_ = 0;  // real time not yet played, under one fixed step
    double smoothedMs_ = 0;

    std::ofstream record_;
    bool presented_ = false;  // the first frame has been swapped to the screen
    std::vector<double> turnMs_, gameMs_, buildMs_, drawMs_;
    BenchFigures bench_;
};

}  // namespace app
