// Scene loads side by side in one run: for every scene of the build, its load (and first frame)
// in a new process, with and without the sounds made first, and its load in a process that
// has loaded it before. And the game's YAML files read by the engine's document and by
// yaml-cpp alone, the rigs and clips apart from the scenes and prefabs.
//
// A new process is a new process: the benchmark starts itself again with `--one-load NAME`,
// the child makes a game, loads the scene once and prints what it took; start-up of the child
// (linking, the game's types) is not counted, only the load and its first frame.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <yaml-cpp/yaml.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/common/App.h"
#include "bench/BenchGame.h"
#include "engine/audio/AudioClip.h"
#include "engine/yaml/YamlDoc.h"

extern char** environ;

namespace {

using bench::kStep;
using bench::makeGame;

// Makes every sound of the game, so that a load that follows finds them made.
void makeSounds(app::App& game) {
    dw::Log quiet;
    quiet.setEcho(false);
    dw::ClipLibrary sounds(game.scenes().assetDir() / "sounds", quiet);
    for (const std::string& name : sounds.names()) sounds.get(name);
}

// The child: one load of `name` in this fresh process; prints its seconds.
int oneLoad(const std::string& name, bool soundsFirst) {
    auto game = makeGame();
    const int index = game->scenes().indexOf(name);
    if (index < 0) return 2;
    if (soundsFirst) makeSounds(*game);
    const auto t0 = std::chrono::steady_clock::now();
    if (!game->scenes().loadNow(index)) return 3;
    game->engine().frame(kStep);
    const auto t1 = std::chrono::steady_clock::now();
    std::printf("%.9f\n", std::chrono::duration<double>(t1 - t0).count());
    return 0;
}

// Runs the child and reads its seconds; negative when it failed.
double loadInNewProcess(const std::string& name, bool soundsFirst) {
    int out[2];
    if (pipe(out) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::string self = "/proc/self/exe";
    std::vector<std::string> args = {self, "--one-load", name};
    if (soundsFirst) args.push_back("--sounds-first");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    close(out[0]);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::strtod(text.c_str(), nullptr);
}

void BM_LoadNewProcess(benchmark::State& state, const std::string& name, bool soundsFirst) {
    for (auto _ : state) {
        const double s = loadInNewProcess(name, soundsFirst);
        if (s < 0) {
            state.SkipWithError("the load failed in the child");
            return;
        }
        state.SetIterationTime(s);
    }
}

// Loaded before in this process: what a player meets on a second visit.
void BM_LoadWarm(benchmark::State& state, const std::string& name) {
    auto game = makeGame();
    auto& sm = game->scenes();
    const int index = sm.indexOf(name);
    dw::Engine& e = game->engine();
    sm.loadNow(index);
    e.frame(kStep);
    for (auto _ : state) {
        sm.loadNow(index);
        e.frame(kStep);
    }
}

// The texts of every .yaml file under the data folder's `dirs`.
std::vector<std::string> yamlTexts(std::initializer_list<const char*> dirs) {
    namespace fs = std::filesystem;
    const fs::path data = app::findDataDir(std::nullopt);
    std::vector<std::string> texts;
    for (const char* dir : dirs)
        for (fs::recursive_directory_iterator it(data / dir), end; it != end; ++it)
            if (it->is_regular_file() && it->path().extension() == ".yaml") {
                std::ifstream in(it->path(), std::ios::binary);
                texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
    return texts;
}

void readYaml(benchmark::State& state, const std::vector<std::string>& texts, bool fast) {
    size_t bytes = 0;
    for (const auto& t : texts) bytes += t.size();
    for (auto _ : state)
        for (const auto& t : texts) {
            if (fast) benchmark::DoNotOptimize(dw::YamlDoc::parse(t).nodeCount());
            else benchmark::DoNotOptimize(YAML::Load(t).size());
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--one-load") == 0)
        return oneLoad(argv[2], argc >= 4 && std::strcmp(argv[3], "--sounds-first") == 0);
    {
        auto game = makeGame();
        for (const auto& entry : game->scenes().buildList()) {
            const std::string& n = entry.name;
            benchmark::RegisterBenchmark(("BM_LoadNewProcess/" + n).c_str(), BM_LoadNewProcess, n, true)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(5);
            benchmark::RegisterBenchmark(("BM_LoadNewProcessWithSound/" + n).c_str(), BM_LoadNewProcess, n, false)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
            benchmark::RegisterBenchmark(("BM_LoadWarm/" + n).c_str(), BM_LoadWarm, n)->Unit(benchmark::kMillisecond);
        }
    }
    static const auto anim = yamlTexts({"assets/rigs", "assets/clips"});
    static const auto scenes = yamlTexts({"scenes"});
    for (const bool fast : {true, false}) {
        const std::string reader = fast ? "/document" : "/yaml-cpp";
        benchmark::RegisterBenchmark(("BM_ReadYaml/rigs+clips" + reader).c_str(), readYaml, anim, fast)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_ReadYaml/scenes+prefabs" + reader).c_str(), readYaml, scenes, fast)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
