// The window's costs, side by side in one run: the program's cold start to its first
// presented frame of MainMenu (beside a bare window opened and swapped once, in a process of
// its own, so the share of the system's OpenGL stack shows), the frame time of Level1 and of
// the ten-level screen in a hidden window, and the font baked at sizes the menus use. The
// window benchmarks need an X display (run under `xvfb-run -a`); without one they say so and
// are skipped.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "app/common/WindowGame.h"
#include "engine/render/Font.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kNoDisplay = "no X display to open a window on (run under xvfb-run -a)";

// Taken while the benchmark initialises its statics: the bare window's start.
const Clock::time_point kProcessStart = Clock::now();

// Given as the only argument, this benchmark is the bare window: SDL's video, a hidden
// window of OpenGL 3.3 core at 1280x720, its context, one clear and one swap, and the same
// line the window program prints at its first frame.
constexpr const char* kBareWindowFlag = "--bare-window";
constexpr const char* kFirstFrameLine = "bench: first frame presented ";

int bareWindow() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bare window: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        std::fprintf(stderr, "bare window: %s\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        return 1;
    }
    SDL_GL_SetSwapInterval(0);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
    std::printf("%s%.1f ms after the start\n", kFirstFrameLine,
                std::chrono::duration<double, std::milli>(Clock::now() - kProcessStart).count());
    std::fflush(stdout);
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

bool displayUsable() {
    static const bool usable = [] {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) return false;
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return true;
    }();
    return usable;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double percentile99(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(v.size())))];
}

// The window program next to this benchmark's folder (both are in the build folder).
fs::path windowProgram() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self.parent_path().parent_path() / "dogwatch";
}

struct Launch {
    double toFirstFrameMs = -1;  // from the spawn to the line on its output; -1: never came
    double inProgramMs = -1;     // what the program counted from its own start
    // The program's own steps, when its line gives them (-1 otherwise): the window open, and
    // from its first scene being ready to that first frame shown (the driver builds its code
    // for each program and state met there).
    double windowOpenMs = -1;
    double firstDrawMs = -1;
};

// A number after `label` in the line, or -1.
double numberAfter(const std::string& line, const std::string& label) {
    const size_t at = line.find(label);
    return at == std::string::npos ? -1 : std::strtod(line.c_str() + at + label.size(), nullptr);
}

// Starts a program, waits for its "first frame presented" line, then for its end.
Launch launchToFirstFrame(const fs::path& program, const std::vector<std::string>& arguments) {
    Launch result;
    int out[2];
    if (pipe(out) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const std::string programText = program.string();
    std::vector<std::string> args = {programText};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const auto start = Clock::now();
    const int spawned = posix_spawn(&pid, programText.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return result;
    }
    std::string text;
    char buffer[4096];
    const std::string marker = kFirstFrameLine;
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
        const size_t at = text.find(marker);
        const size_t end = at == std::string::npos ? at : text.find('\n', at);
        if (end != std::string::npos) {
            result.toFirstFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            result.inProgramMs = std::strtod(text.c_str() + at + marker.size(), nullptr);
            const std::string line = text.substr(at, end - at);
            result.windowOpenMs = numberAfter(line, "window open ");
            const double scene = numberAfter(line, "scene ");
            if (scene >= 0) result.firstDrawMs = result.inProgramMs - scene;
            break;
        }
    }
    while (read(out[0], buffer, sizeof buffer) > 0) {
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
}

// The program's start to its first frame of MainMenu, as a player meets it: a fresh process,
// the files in the system's cache (one untimed launch first) and a preference store there.
// Beside the medians: when the window was open, how long the first frame took from the scene
// being ready (on a software driver mostly the machine code it builds for each program met,
// which its disk cache keeps only in part), and the start over the bare window's.
void BM_WindowColdStart(benchmark::State& state) {
    if (!displayUsable()) {
        state.SkipWithError(kNoDisplay);
        return;
    }
    const fs::path program = windowProgram();
    std::error_code ec;
    if (program.empty() || !fs::exists(program, ec)) {
        state.SkipWithError("the window program is not built next to the benchmarks");
        return;
    }
    std::string folderTemplate = (fs::temp_directory_path(ec) / "dogwatch-window-bench-XXXXXX").string();
    const char* folder = mkdtemp(folderTemplate.data());
    if (!folder) {
        state.SkipWithError("cannot make a temporary folder");
        return;
    }
    const fs::path prefs = fs::path(folder) / "prefs.sqlite";
    const std::vector<std::string> game = {"--scene", "MainMenu", "--hidden", "--bench-frames", "1",
                                           "--prefs", prefs.string()};
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    const std::vector<std::string> bare = {kBareWindowFlag};
    launchToFirstFrame(program, game);
    launchToFirstFrame(self, bare);
    // The two take turns, so that both meet the machine in the same state.
    std::vector<double> wall, inside, bareWall, bareInside, windowOpen, firstDraw;
    for (auto _ : state) {
        const Launch b = launchToFirstFrame(self, bare);
        const Launch l = launchToFirstFrame(program, game);
        if (l.toFirstFrameMs < 0) {
            state.SkipWithError("the program did not report its first frame");
            break;
        }
        state.SetIterationTime(l.toFirstFrameMs / 1000.0);
        wall.push_back(l.toFirstFrameMs);
        inside.push_back(l.inProgramMs);
        if (l.windowOpenMs >= 0) windowOpen.push_back(l.windowOpenMs);
        if (l.firstDrawMs >= 0) firstDraw.push_back(l.firstDrawMs);
        if (b.toFirstFrameMs >= 0) {
            bareWall.push_back(b.toFirstFrameMs);
            bareInside.push_back(b.inProgramMs);
        }
    }
    fs::remove_all(folder, ec);
    state.counters["median_ms"] = median(wall);
    state.counters["in_program_ms"] = median(inside);
    state.counters["bare_median_ms"] = median(bareWall);
    state.counters["bare_in_program_ms"] = median(bareInside);
    state.counters["window_open_ms"] = median(windowOpen);
    state.counters["first_draw_ms"] = median(firstDraw);
    // The machine's speed moves both; their ratio much less.
    if (median(bareWall) > 0) state.counters["over_bare"] = median(wall) / median(bareWall);
}
BENCHMARK(BM_WindowColdStart)->UseManualTime()->Iterations(11)->Unit(benchmark::kMillisecond);

// Whole turns of the window's loop on a scene at 1280x720 (events, the game's frame, the
// frame built, drawn and swapped), after two seconds of warm-up past its first loads.
void BM_WindowFrame(benchmark::State& state, const std::string& scene) {
    if (!displayUsable()) {
        state.SkipWithError(kNoDisplay);
        return;
    }
    app::WindowOptions options;
    options.scene = scene;
    options.hidden = true;
    options.followFocus = false;
    options.vsync = false;
    options.app.memoryPrefs = true;
    options.app.echoLog = false;
    auto game = std::make_unique<app::WindowGame>(options);
    if (!game->start()) {
        state.SkipWithError(("the window did not start on " + scene).c_str());
        return;
    }
    for (int i = 0; i < 120; ++i)
        if (!game->frame()) {
            state.SkipWithError("the game stopped during the warm-up");
            return;
        }
    std::vector<double> turns;
    turns.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!game->frame()) {
            state.SkipWithError("the game stopped");
            break;
        }
        turns.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    state.counters["median_ms"] = median(turns);
    state.counters["p99_ms"] = percentile99(turns);
}
BENCHMARK_CAPTURE(BM_WindowFrame, Level1, std::string("Level1"))->Iterations(240)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WindowFrame, LevelSelectionScroll, std::string("LevelSelectionScroll"))
    ->Iterations(240)
    ->Unit(benchmark::kMillisecond);

// One glyph atlas of the font at a size, laid out and with a menu button's glyphs drawn (the
// menus make a handful of these for their first frame), and with every glyph drawn.
void BM_FontBake(benchmark::State& state) {
    dw::Font font;
    const std::string path = dw::findFontFile("", nullptr);
    if (path.empty() || !font.load(path, nullptr)) {
        state.SkipWithError("no font (DejaVuSans.ttf) to bake");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    std::vector<int> slots;
    if (state.range(1)) {
        for (int slot = 0; slot < 191; ++slot) slots.push_back(slot);
    } else {
        dw::glyphSlotsOf("CLASSIC MISSIONS", slots);
    }
    for (auto _ : state) {
        dw::GlyphAtlas atlas = font.bake(size);
        for (int slot : slots) dw::pasteGlyph(atlas, font.drawGlyph(atlas, slot));
        benchmark::DoNotOptimize(atlas.pixels.data());
    }
}
BENCHMARK(BM_FontBake)
    ->ArgNames({"pixels", "every_glyph"})
    ->ArgsProduct({{20, 36, 102}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == kBareWindowFlag) return bareWindow();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
