#include "app/common/WindowGame.h"

#include "app/common/Controls.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <regex>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <thread>

#include "app/common/ArgChecks.h"
#include "app/common/Autoplay.h"
#include "engine/ads/AdMediation.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundCache.h"
#include "engine/desktop/SdlAudioBackend.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"

namespace app {

namespace {
// Taken while the program initialises its statics, before main.
const std::chrono::steady_clock::time_point kProgramStart = std::chrono::steady_clock::now();
}  // namespace

namespace {
// The load's thread leaves its share of the heap behind with pages freed but kept; they go
// back to the system before the frames start.
void releaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}
}  // namespace

double WindowGame::msSinceProgramStart() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - kProgramStart).count();
}

// ---------------------------------------------------------------- the command line

std::optional<int> parseWindowArgs(int argc, char** argv, WindowOptions& o) {
    CLI::App cli{"dogwatch: the game in a window."};
    cli.set_version_flag("--version", std::string("dogwatch ") + DOGWATCH_VERSION);
    cli.footer(controlsHelp());
    std::string platform = "other", size, prefs, data, record, shot;
    std::string shotAt, benchFrames;
    cli.add_option("--scene", o.scene, "scene of the build to start with (default: the build's first)");
    auto* pf = cli.add_option("--prefs", prefs, "preference store file (also DOGWATCH_PREFS)");
    cli.add_option("--platform", platform, "android, iphone or other")
        ->check(CLI::IsMember({"android", "iphone", "other"}));
    auto* sz = cli.add_option("--size", size, "window size in window units, WxH (default 1280x720)");
    cli.add_flag("--fullscreen", o.fullscreen, "start in full screen");
    cli.add_flag("--hidden", o.hidden, "keep the window hidden (tests)");
    cli.add_flag("--autoplay", o.autoplay, "a bot presses the buttons a player would press and steers the dog");
    auto* dd = cli.add_option("--data", data, "folder holding scenes/ and assets/");
    auto* rec = cli.add_option("--record", record,
                               "write the player's input as an input timeline for dogwatch-sim --input");
    auto* sa = cli.add_option("--screenshot-at", shotAt, "write the frame at this game time, then quit");
    auto* sf = cli.add_option("--screenshot", shot, "the PNG file --screenshot-at writes");
    sa->needs(sf);
    sf->needs(sa);
    auto* bf = cli.add_option("--bench-frames", benchFrames,
                              "play this many frames without vsync, print the median and 99th-percentile frame time");
    try {
        cli.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        const int code = cli.exit(e);
        return code == 0 ? 0 : kWindowBadArguments;
    }
    if (*sz) {
        static const std::regex pattern("([0-9]{2,5})x([0-9]{2,5})");
        std::smatch m;
        if (!std::regex_match(size, m, pattern)) {
            std::fprintf(stderr, "--size: expected WIDTHxHEIGHT, such as 1280x720\n");
            return kWindowBadArguments;
        }
        o.width = std::stoi(m[1].str());
        o.height = std::stoi(m[2].str());
        if (o.width < 64 || o.height < 64 || o.width > 16384 || o.height > 16384) {
            std::fprintf(stderr, "--size: each side from 64 to 16384\n");
            return kWindowBadArguments;
        }
        o.sizeGiven = true;
    }
    constexpr const char* me = "dogwatch";
    if ((*pf && !pathArg(me, "--prefs", prefs)) || (*dd && !pathArg(me, "--data", data)) ||
        (*rec && !pathArg(me, "--record", record)) || (*sf && !pathArg(me, "--screenshot", shot)))
        return kWindowBadArguments;
    if (*pf) o.app.prefsPath = prefs;
    if (*dd) o.app.dataDir = data;
    if (*rec) o.recordFile = record;
    if (*sa) {
        o.screenshotAt = finiteNumberArg(me, "--screenshot-at", shotAt, 0, true, 1e6);
        if (!o.screenshotAt) return kWindowBadArguments;
        o.screenshotFile = shot;
    }
    if (*bf) {
        o.benchFrames = wholeNumberArg(me, "--bench-frames", benchFrames, 1, 10'000'000);
        if (!o.benchFrames) return kWindowBadArguments;
    }
    o.app.platform = *dw::Device::parsePlatform(platform);
    return std::nullopt;
}

// ---------------------------------------------------------------- start and end

WindowGame::WindowGame(const WindowOptions& options) : options_(options), window_(&log_) {
    // The graphics driver loads while SDL's video, the game, its sound and its controllers
    // start. Video goes first: the driver's load holds the dynamic loader's lock, which the
    // sound and controller starts wait for and video's hardly touches. Should video fail
    // here, opening the window tries again and says why.
    dw::Window::loadDriverAlongside();
    window_.startVideo(1);
    log_.setEcho(options_.app.echoLog);
    const bool unattended = options_.screenshotAt || options_.benchFrames;
    automated_ = unattended || !options_.followFocus;
    // Recordings and automated runs play exactly one fixed frame per turn.
    if (options_.recordFile || automated_) fixedStep_ = kFixedStep;
    // Made sounds are kept beside the preference store: a later start reads them back.
    if (!options_.app.memoryPrefs) dw::setSoundCacheFolder(screenshotFolder(options_.app) / "sound-cache");
    app_ = std::make_unique<App>(options_.app);
    engine().service<dw::AudioSystem>().setBackend(std::make_unique<dw::SdlAudioBackend>(engine().log));
    engine().log.setClock(&engine().time.time);
    input_ = std::make_shared<SdlInput>(engine(), log_);
    builder_ = std::make_unique<FrameBuilder>(engine());
    bench_.gameReadyMs = msSinceProgramStart();
}

WindowGame::~WindowGame() {
    if (started_) stop();
    // The game's objects go before the window and its context.
    bot_.reset();
    engine().service<dw::Input>().setSource(nullptr);
    renderer_.reset();
    app_.reset();
    input_.reset();
    window_.close();
    dw::Window::waitForDriver();
}

bool WindowGame::start() {
    if (started_) return true;
    started_ = true;
    if (!app_->ready()) {
        log_.write("window: no scenes found (give --data DIR, the folder holding scenes/)");
        status_ = kWindowBadArguments;
        return false;
    }
    engine().service<dw::Input>().setSource(input_);
    // Web pages open in the browser; a store link (market://, itms-apps://) has nothing on
    // a desktop to open it and stays a log line. Unattended runs open nothing.
    if (!automated_)
        app_->device().opener = [this](const std::string& url) {
            const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
            if (!web) return true;
            if (SDL_OpenURL(url.c_str()) == 0) return true;
            log_.write(std::string("window: the browser did not open: ") + SDL_GetError());
            return false;
        };

    // The first scene loads on a thread of its own while this one opens the window and starts
    // the renderer, which touch nothing of the game's; the game is left alone here until the
    // load is back. It loads for the screen the window is asked for; the window's real
    // drawable is set before the first frame. A recording starts with the screen it has, and
    // a full screen's size is not known before it opens, so those load after the window; so
    // does the page, which has one thread.
#ifdef __EMSCRIPTEN__
    const bool loadAlongside = false;
#else
    const bool loadAlongside = !options_.recordFile && !options_.fullscreen;
#endif
    std::thread loader;
    bool loaded = false;
    std::exception_ptr loadFailure;
    if (loadAlongside) {
        input_->setGeometry(options_.width, options_.height, options_.width, options_.height);
        engine().service<dw::Input>().setScreenSize(std::clamp(options_.width, 1, dw::kMaxScreenSide),
                                                    std::clamp(options_.height, 1, dw::kMaxScreenSide));
        loader = std::thread([this, &loaded, &loadFailure] {
            try {
                loaded = app_->loadFirstScene(options_.scene);
            } catch (...) {
                loadFailure = std::current_exception();
            }
        });
    }
    // Every way out of here waits for the load first.
    struct Join {
        std::thread& thread;
        ~Join() {
            if (thread.joinable()) thread.join();
        }
    } join{loader};

    dw::WindowConfig config;
    config.title = "Dogwatch";
    config.width = options_.width;
    config.height = options_.height;
    config.fullscreen = options_.fullscreen;
    config.hidden = options_.hidden;
    config.vsync = options_.vsync && !options_.benchFrames;
    config.resizable = true;
    if (!window_.open(config)) {
        status_ = kWindowFailed;
        return false;
    }
    bench_.windowOpenMs = msSinceProgramStart();
    renderer_ = std::make_unique<dw::Renderer>(&log_);
    if (!renderer_->init()) {
        log_.write("window: the renderer could not start");
        status_ = kWindowFailed;
        return false;
    }
    bench_.rendererMs = msSinceProgramStart();
    if (loader.joinable()) loader.join();
    if (loadFailure) std::rethrow_exception(loadFailure);
    if (loadAlongside) releaseFreedMemory();
    updateGeometry();

    if (options_.recordFile) {
        record_.open(*options_.recordFile, std::ios::out | std::ios::trunc);
        if (!record_) {
            log_.write("window: cannot write the recording \"" + *options_.recordFile + "\"");
            status_ = kWindowBadArguments;
            return false;
        }
        input_->setRecording(true);
        char step[64];
        std::snprintf(step, sizeof step, "%.17g", kFixedStep);
        record_ << "# Dogwatch input, recorded in the window. Replay: dogwatch-sim --input FILE --scene "
                << (options_.scene.empty() ? app_->scenes().buildList().front().name : options_.scene)
                << " --frames N (N: the frame count at the end)\n"
                << "step " << step << "\n"
                << "screen " << W_ << " " << H_ << "\n";
        record_.flush();
    }

    if (!loadAlongside) loaded = app_->loadFirstScene(options_.scene);
    if (!loaded) {
        status_ = kWindowBadArguments;
        return false;
    }
    bench_.sceneMs = msSinceProgramStart();
    if (options_.autoplay) bot_ = std::make_unique<Autoplay>(engine());
    return true;
}

void WindowGame::stop() {
    if (stopped_) return;
    stopped_ = true;
    engine().appQuit();
    if (record_.is_open()) writeRecording(true);
}

int WindowGame::run() {
    if (!start()) return status_;
    while (frame()) {
    }
    return status_;
}

// ---------------------------------------------------------------- one turn

bool WindowGame::overlayShowing() const {
    const dw::AdMediation* ads = app_->engine().findService<dw::AdMediation>();
    return ads && ads->overlay().kind != dw::AdOverlay::None;
}

void WindowGame::updateGeometry() {
    const glm::ivec2 px = window_.drawableSize();
    const glm::ivec2 units = window_.windowSize();
    const int w = std::clamp(px.x, 1, dw::kMaxScreenSide), h = std::clamp(px.y, 1, dw::kMaxScreenSide);
    if (w != W_ || h != H_) {
        dw::TimelineEvent e;
        e.action = "screen";
        e.screen = {w, h};
        input_->recordBetweenFrames(e);
    }
    W_ = w;
    H_ = h;
    input_->setGeometry(units.x, units.y, W_, H_);
    engine().service<dw::Input>().setScreenSize(W_, H_);
}

void WindowGame::setBackground(bool on) {
    if (on == background_) return;
    background_ = on;
    if (on) input_->releaseAll();
    dw::TimelineEvent e;
    e.action = "app";
    e.verb = on ? "pause" : "resume";
    input_->recordBetweenFrames(e);
    // Sound holds and the scripts hear of it within this turn.
    engine().appPause(on);
    clockStarted_ = false;  // no giant step on the way back
}

void WindowGame::toggleFullscreen() { window_.toggleFullscreen(); }

bool WindowGame::handleWindowKey(const SDL_Event& ev) {
    if (ev.type != SDL_KEYDOWN && ev.type != SDL_KEYUP) return false;
    const SDL_Keycode sym = ev.key.keysym.sym;
    const bool down = ev.type == SDL_KEYDOWN;
    const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
    if (enter && down && (ev.key.keysym.mod & KMOD_ALT)) {
        if (!ev.key.repeat) toggleFullscreen();
        swallowEnter_ = true;
        return true;
    }
    if (enter && !down && swallowEnter_) {
        swallowEnter_ = false;
        return true;
    }
    if (sym == SDLK_F11 || sym == SDLK_F10) {
        if (down && !ev.key.repeat) {
            if (sym == SDLK_F11) toggleFullscreen();
            else screenshotWanted_ = true;
        }
        return true;
    }
    if (down && !ev.key.repeat) {
        if (sym == SDLK_F3) showFrameTime_ = !showFrameTime_;
        if (sym == SDLK_m) {
            auto& audio = engine().service<dw::AudioSystem>();
            audio.setMuted(!audio.muted());
            log_.write(audio.muted() ? "window: sound muted" : "window: sound on");
        }
    }
    return false;  // F3 and M reach the game as keys too
}

void WindowGame::handleOverlayClick(const SDL_Event& ev) {
    glm::vec2 p;
    if (ev.type == SDL_MOUSEBUTTONDOWN && ev.button.button == SDL_BUTTON_LEFT && ev.button.which != SDL_TOUCH_MOUSEID) {
        const glm::ivec2 units = window_.windowSize();
        p = {float(ev.button.x) * float(W_) / float(std::max(units.x, 1)),
             float(H_) - float(ev.button.y) * float(H_) / float(std::max(units.y, 1))};
    } else if (ev.type == SDL_FINGERDOWN) {
        p = {ev.tfinger.x * float(W_), (1.0f - ev.tfinger.y) * float(H_)};
    } else {
        return;
    }
    if (!FrameBuilder::overlayCloseRect(W_, H_).contains(p)) return;
    dw::AdMediation* ads = engine().findService<dw::AdMediation>();
    if (!ads) return;
    dw::TimelineEvent e;
    e.action = "ad";
    e.verb = "close";
    input_->recordBetweenFrames(e);
    ads->closeOverlay();
}

void WindowGame::handleEvent(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_QUIT: quit_ = true; return;
        case SDL_APP_TERMINATING: quit_ = true; return;
        case SDL_APP_WILLENTERBACKGROUND: setBackground(true); return;
        case SDL_APP_DIDENTERFOREGROUND: setBackground(false); return;
        case SDL_WINDOWEVENT:
            if (ev.window.windowID != window_.id()) return;
            switch (ev.window.event) {
                case SDL_WINDOWEVENT_CLOSE: quit_ = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    if (!automated_) setBackground(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_RESTORED:
                    if (!automated_) setBackground(false);
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: updateGeometry(); break;
                default: break;
            }
            return;
        default: break;
    }
    if (handleWindowKey(ev)) return;
    if (input_->blocked()) handleOverlayClick(ev);
    input_->handle(ev);
}

bool WindowGame::screenshotDue() const {
    if (!options_.screenshotAt) return false;
    const dw::Time& t = app_->engine().time;
    const double at = *options_.screenshotAt;
    // A game held at time scale 0 would never get there: its real clock counts then.
    return t.time + 1e-9 >= at || (t.timeScale == 0.0 && t.realTime + 1e-9 >= at);
}

bool WindowGame::frame() {
    if (!started_ && !start()) return false;
    if (stopped_ || status_ != kWindowOk || !window_.isOpen()) return false;
    const auto turnStart = std::chrono::steady_clock::now();

    // The overlay decides, before the events are taken, whether the game hears them.
    input_->setBlocked(overlayShowing());
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) handleEvent(ev);
    if (quit_) {
        stop();
        return false;
    }
    updateGeometry();

    if (background_) {
        SDL_Delay(50);
        return true;
    }

    // The game steps 1/60 s at a time whatever the display's rate: as many steps as the real
    // time since the last turn holds (none on a fast display some turns, two on a slow one),
    // so turning per frame, the log and a replay are the same on every screen.
    const double step = fixedStep_ ? *fixedStep_ : kFixedStep;
    int steps = 1;
    if (!fixedStep_) {
        if (clockStarted_) owed_ += std::clamp(std::chrono::duration<double>(turnStart - last_).count(), 0.0, kMaxStep);
        else owed_ = kFixedStep;
        steps = static_cast<int>((owed_ + 1e-6) / kFixedStep);
        owed_ = std::max(0.0, owed_ - steps * kFixedStep);
    }
    last_ = turnStart;
    clockStarted_ = true;

    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < steps; ++i) {
        if (bot_) bot_->drive();
        engine().frame(step);
        // The recording of this frame's input, as it was played.
        if (record_.is_open()) writeRecording(false);
        if (app_->device().quitRequested()) {
            stop();
            return false;
        }
    }
    const auto t1 = std::chrono::steady_clock::now();

    builder_->build(frame_, W_, H_);
    addStatus(frame_);
    const auto t2 = std::chrono::steady_clock::now();
    renderer_->draw(frame_, W_, H_);

    bool done = false;
    if (screenshotWanted_) {
        screenshotWanted_ = false;
        saveScreenshot();
    }
    if (screenshotDue()) {
        const std::vector<uint8_t> px = renderer_->readPixels(W_, H_);
        if (dw::writePng(options_.screenshotFile, W_, H_, px)) {
            log_.write("window: screenshot at " + std::to_string(engine().time.time) + " s written to " +
                       options_.screenshotFile);
        } else {
            log_.write("window: cannot write the screenshot \"" + options_.screenshotFile + "\"");
            status_ = kWindowFailed;
        }
        done = true;
    }
    window_.swap();
    const auto t3 = std::chrono::steady_clock::now();
    if (!presented_) {
        presented_ = true;
        bench_.firstFrameMs = msSinceProgramStart();
        // Printed at once, so that whoever started the program can time its start to here.
        if (options_.benchFrames) {
            std::printf("bench: first frame presented %.1f ms after the start (game ready %.1f ms, window open "
                        "%.1f ms, renderer %.1f ms, scene %.1f ms)\n",
                        bench_.firstFrameMs, bench_.gameReadyMs, bench_.windowOpenMs, bench_.rendererMs,
                        bench_.sceneMs);
            std::fflush(stdout);
        }
    }

    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    const double turn = ms(turnStart, t3);
    smoothedMs_ = smoothedMs_ == 0 ? turn : smoothedMs_ * 0.9 + turn * 0.1;
    if (options_.benchFrames) {
        turnMs_.push_back(turn);
        gameMs_.push_back(ms(t0, t1));
        buildMs_.push_back(ms(t1, t2));
        drawMs_.push_back(ms(t2, t3));
        if (static_cast<long long>(turnMs_.size()) >= *options_.benchFrames) {
            finishBench();
            done = true;
        }
    }
    if (done) {
        stop();
        return false;
    }
    return true;
}

void WindowGame::addStatus(dw::RenderFrame& frame) {
    addSaveNotice(frame);
    if (!showFrameTime_) return;
    char text[64];
    std::snprintf(text, sizeof text, "%.1f ms  (%.0f fps)", smoothedMs_, smoothedMs_ > 0 ? 1000.0 / smoothedMs_ : 0.0);
    const float s = dw::Canvas::scaleFor(W_, H_);
    dw::ScreenRect back;
    back.size = {190.0f * s, 30.0f * s};
    back.position = {8.0f * s, float(H_) - back.size.y - 8.0f * s};
    back.colour = {0, 0, 0, 0.55f};
    back.shape = dw::RectShape::Rounded;
    back.cornerRadius = 6.0f * s;
    frame.add(back);
    dw::ScreenText t;
    t.text = text;
    t.position = back.position + glm::vec2(8.0f * s, 0);
    t.size = back.size;
    t.pixelSize = 18.0f * s;
    t.colour = {1, 1, 0.6f, 1};
    t.align = dw::TextAlign::Left;
    frame.add(t);
}

// While progress cannot be written, a small strip along the bottom edge says so; it stays
// out of the way of the game's buttons and goes as soon as a write succeeds.
void WindowGame::addSaveNotice(dw::RenderFrame& frame) {
    const std::string& notice = app_->prefs().notice();
    if (notice.empty()) return;
    const float s = dw::Canvas::scaleFor(W_, H_);
    dw::ScreenRect back;
    // Wide enough for the longest notice at this size, never wider than the screen.
    back.size = {std::min(480.0f * s, float(W_) - 16.0f * s), 24.0f * s};
    back.position = {(float(W_) - back.size.x) * 0.5f, 6.0f * s};
    back.colour = {0, 0, 0, 0.5f};
    back.shape = dw::RectShape::Rounded;
    back.cornerRadius = 6.0f * s;
    frame.add(back);
    dw::ScreenText t;
    t.text = notice;
    t.position = back.position;
    t.size = back.size;
    t.pixelSize = 14.0f * s;
    t.colour = {1, 0.85f, 0.6f, 1};
    t.align = dw::TextAlign::Centre;
    frame.add(t);
}

std::vector<uint8_t> WindowGame::readPixels() {
    if (!renderer_) return {};
    return renderer_->readPixels(W_, H_);
}

// ---------------------------------------------------------------- screenshots

std::filesystem::path WindowGame::screenshotFolder(const AppOptions& options) {
    const std::filesystem::path prefs = dw::Prefs::defaultPath(options.prefsPath ? &*options.prefsPath : nullptr);
    std::filesystem::path folder = prefs.parent_path();
    if (folder.empty()) folder = ".";
    return folder;
}

std::filesystem::path WindowGame::nextScreenshotPath(const std::filesystem::path& folder) {
    static const std::regex pattern("dogwatch-([0-9]{4,9})\\.png");
    long long highest = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::smatch m;
        const std::string name = entry.path().filename().string();
        if (std::regex_match(name, m, pattern)) highest = std::max(highest, std::stoll(m[1].str()));
    }
    char name[64];
    std::snprintf(name, sizeof name, "dogwatch-%04lld.png", highest + 1);
    return folder / name;
}

std::filesystem::path WindowGame::saveScreenshot() {
    if (!renderer_) return {};
    const std::filesystem::path folder = screenshotFolder(options_.app);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const std::filesystem::path path = nextScreenshotPath(folder);
    if (std::filesystem::exists(path, ec) || !dw::writePng(path.string(), W_, H_, renderer_->readPixels(W_, H_))) {
        log_.write("window: cannot write the screenshot \"" + path.string() + "\"");
        return {};
    }
    log_.write("window: screenshot saved to " + path.string());
    return path;
}

// ---------------------------------------------------------------- recording and benchmark

void WindowGame::writeRecording(bool last) {
    for (const std::string& line : input_->takeRecordedLines()) record_ << line << "\n";
    if (last) {
        record_ << "# frames " << engine().time.frame << "\n";
        record_.close();
        return;
    }
    record_.flush();
}

namespace {
// VmHWM of /proc/self/status, where there is one.
double peakResidentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
    return 0;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, static_cast<size_t>(std::ceil(p * double(v.size())) - 1));
    return v[i];
}
}  // namespace

void WindowGame::finishBench() {
    bench_.frames = static_cast<long long>(turnMs_.size());
    bench_.medianMs = percentile(turnMs_, 0.5);
    bench_.p99Ms = percentile(turnMs_, 0.99);
    bench_.gameMs = percentile(gameMs_, 0.5);
    bench_.buildMs = percentile(buildMs_, 0.5);
    bench_.drawMs = percentile(drawMs_, 0.5);
    std::printf("bench: %lld frames at %dx%d: median %.2f ms, 99th percentile %.2f ms\n", bench_.frames, W_, H_,
                bench_.medianMs, bench_.p99Ms);
    std::printf("bench: medians: game %.2f ms, scene to frame %.2f ms, drawing %.2f ms\n", bench_.gameMs,
                bench_.buildMs, bench_.drawMs);
    const dw::RenderStats& st = renderer_->stats();
    bench_.peakMiB = peakResidentMiB();
    if (bench_.peakMiB > 0) std::printf("bench: peak memory %.1f MiB\n", bench_.peakMiB);
    std::printf("bench: last frame: %d meshes, %d triangles, %d shadows, %d screen items, %d draw calls; "
                "lights: %zu directional, %zu point, %zu spot\n",
                st.meshes, st.triangles, st.shadows, st.screenItems, st.drawCalls, frame_.directionalLights.size(),
                frame_.pointLights.size(), frame_.spotLights.size());
    std::fflush(stdout);
}

}  // namespace app
