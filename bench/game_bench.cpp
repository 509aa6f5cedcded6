// The game's own costs, side by side in one run: a headless frame of Level1 and of towns two,
// four and eight times its size; the load of every scene of the build; the bot's share of a
// frame.
#include <benchmark/benchmark.h>
#include <yaml-cpp/yaml.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/common/App.h"
#include "bench/BenchGame.h"
#include "app/common/Autoplay.h"

namespace {

using bench::kStep;
using bench::makeGame;

// Level1 with its town repeated `copies` times side by side, 400 units apart along x.
std::string levelWithTowns(app::App& game, int copies) {
    const auto file = game.scenes().sceneDir() / "Level1.yaml";
    YAML::Node scene = YAML::LoadFile(file.string());
    YAML::Node objects = scene["objects"];
    YAML::Node town;
    for (size_t i = 0; i < objects.size(); ++i) {
        YAML::Node o = objects[i];
        if (o["name"] && o["name"].as<std::string>() == "Town") town = o;
    }
    if (!town) return {};
    for (int k = 1; k < copies; ++k) {
        YAML::Node copy = YAML::Clone(town);
        copy["name"] = "Town " + std::to_string(k + 1);
        YAML::Node pos(YAML::NodeType::Sequence);
        pos.SetStyle(YAML::EmitterStyle::Flow);
        pos.push_back(400.0f * k);
        pos.push_back(0.0f);
        pos.push_back(0.0f);
        copy["position"] = pos;
        objects.push_back(copy);
    }
    std::stringstream out;
    out << scene;
    return out.str();
}

// A game playing Level1 with state.range(0) towns; none (and the benchmark skipped) when the
// level does not load.
std::unique_ptr<app::App> loadTowns(benchmark::State& state) {
    auto game = makeGame();
    const std::string text = levelWithTowns(*game, static_cast<int>(state.range(0)));
    if (text.empty() || !game->scenes().loadText(text, "Level1", game->scenes().indexOf("Level1"))) {
        state.SkipWithError("Level1 did not load");
        return nullptr;
    }
    return game;
}

void BM_Level1Frame(benchmark::State& state) {
    auto game = loadTowns(state);
    if (!game) return;
    dw::Engine& e = game->engine();
    for (int i = 0; i < 30; ++i) e.frame(kStep);  // past the first frames and their loads
    for (auto _ : state) e.frame(kStep);
    state.counters["objects"] = static_cast<double>(e.objectCount());
}
BENCHMARK(BM_Level1Frame)->ArgName("towns")->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

void stepWithBot(app::Autoplay& bot, dw::Engine& e) {
    bot.drive();
    e.frame(kStep);
}

// The same frame with the bot steering: the difference is what the bot costs.
void BM_Level1FrameWithBot(benchmark::State& state) {
    auto game = loadTowns(state);
    if (!game) return;
    dw::Engine& e = game->engine();
    app::Autoplay bot(e);
    for (int i = 0; i < 30; ++i) stepWithBot(bot, e);
    for (auto _ : state) stepWithBot(bot, e);
}
BENCHMARK(BM_Level1FrameWithBot)->ArgName("towns")->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

// A frame of a menu: its keys' focus is worked out every frame (which buttons count, which is
// on top at each one's centre).
void BM_MenuFrame(benchmark::State& state, const std::string& name) {
    auto game = makeGame();
    const int index = game->scenes().indexOf(name);
    if (index < 0) {
        state.SkipWithError("not in the build list");
        return;
    }
    game->scenes().loadNow(index);
    dw::Engine& e = game->engine();
    for (int i = 0; i < 30; ++i) e.frame(kStep);
    for (auto _ : state) e.frame(kStep);
}
BENCHMARK_CAPTURE(BM_MenuFrame, MainMenu, std::string("MainMenu"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MenuFrame, LevelSelectionScroll, std::string("LevelSelectionScroll"))
    ->Unit(benchmark::kMicrosecond);

// The bot's own share: the time is only drive()'s (the frames it steers run untimed), and
// `share` is that time over the frame's, both taken in the same run.
void BM_BotDrive(benchmark::State& state) {
    auto game = loadTowns(state);
    if (!game) return;
    dw::Engine& e = game->engine();
    app::Autoplay bot(e);
    for (int i = 0; i < 30; ++i) stepWithBot(bot, e);
    using Clock = std::chrono::steady_clock;
    double botSeconds = 0, frameSeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        bot.drive();
        const auto t1 = Clock::now();
        e.frame(kStep);
        const auto t2 = Clock::now();
        const double drive = std::chrono::duration<double>(t1 - t0).count();
        botSeconds += drive;
        frameSeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(drive);
    }
    state.counters["share"] = frameSeconds > 0 ? botSeconds / frameSeconds : 0;
}
BENCHMARK(BM_BotDrive)->ArgName("towns")->Arg(1)->Arg(8)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A scene's load and its first frame, in a process that has started (and has loaded the
// scene before: what a player meets on the second visit, and every visit once files are
// cached).
void BM_SceneLoad(benchmark::State& state, const std::string& name) {
    auto game = makeGame();
    auto& sm = game->scenes();
    const int index = sm.indexOf(name);
    if (index < 0) {
        state.SkipWithError("not in the build list");
        return;
    }
    dw::Engine& e = game->engine();
    for (auto _ : state) {
        sm.loadNow(index);
        e.frame(kStep);
    }
}

// The first load of a scene in a fresh process: what the player waits for at start-up.
void BM_SceneFirstLoad(benchmark::State& state, const std::string& name) {
    for (auto _ : state) {
        state.PauseTiming();
        auto game = makeGame();
        const int index = game->scenes().indexOf(name);
        state.ResumeTiming();
        if (index >= 0) {
            game->scenes().loadNow(index);
            game->engine().frame(kStep);
        }
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}

const bool registered = [] {
    auto game = makeGame();
    for (const auto& entry : game->scenes().buildList()) {
        benchmark::RegisterBenchmark(("BM_SceneLoad/" + entry.name).c_str(), BM_SceneLoad, entry.name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_SceneFirstLoad/" + entry.name).c_str(), BM_SceneFirstLoad, entry.name)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3);
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
