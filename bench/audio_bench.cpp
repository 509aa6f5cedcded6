// What a sound costs the frame that first plays it, side by side with what making it costs.
//   Synthesise/<sound>/<threads>  making the samples from the text, on one thread (what every
//                          first play paid before) and on as many as help
//   FirstPlay/<sound>/...  the first ask of a new process for a clip:
//     Samples        with no warning: the sound is made there and then
//     Length         what the headless program asks: the description only
//     Prepared       prepared at load, asked for after a 30 ms stand-in for the rest of the load
//     FromDiskCache  made by an earlier run and read back from the disk cache
// Each iteration gives the sound a text of its own (a comment), so the process's cache of made
// sounds never answers.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/audio/SoundCache.h"
#include "engine/audio/SoundDescription.h"
#include "engine/core/Log.h"

namespace {

namespace fs = std::filesystem;

fs::path soundsFolder() {
    const char* data = std::getenv("DOGWATCH_DATA");
    fs::path base = data && *data ? data : DOGWATCH_DATA_DIR;
    return base / "assets" / "sounds";
}

std::string textOf(const std::string& sound) {
    std::ifstream in(soundsFolder() / (sound + ".sound"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const char* const kSounds[] = {"menu_music", "gameplay_music", "howl", "bark"};

// Second argument: threads (1, as every sound was made before; 0, as many as help). Real time,
// since the threads' work is not the calling thread's CPU time.
void BM_Synthesise(benchmark::State& state) {
    const std::string text = textOf(kSounds[state.range(0)]);
    const unsigned threads = static_cast<unsigned>(state.range(1));
    dw::Log log;
    log.setEcho(false);
    for (auto _ : state) {
        dw::sound::Description d;
        dw::sound::parse(text, "bench.sound", log, d);
        std::vector<float> samples = dw::sound::render(d, threads);
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetLabel(std::string(kSounds[state.range(0)]) + (threads == 1 ? "/one thread" : "/threads"));
}
BENCHMARK(BM_Synthesise)->ArgsProduct({{0, 1, 2, 3}, {1, 0}})->Unit(benchmark::kMillisecond)->UseRealTime();

enum Way { Samples, Length, Prepared, FromDiskCache };
const char* const kWays[] = {"Samples", "Length", "Prepared", "FromDiskCache"};

void BM_FirstPlay(benchmark::State& state) {
    const std::string sound = kSounds[state.range(0)];
    const Way way = static_cast<Way>(state.range(1));
    const std::string text = textOf(sound);
    const fs::path dir = fs::temp_directory_path() / ("dogwatch-audio-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sounds");
    dw::setSoundCacheFolder(way == FromDiskCache ? dir / "cache" : fs::path());
    dw::Log log;
    log.setEcho(false);
    static int counter = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string body = text + "\n# " + std::to_string(::getpid()) + " " + std::to_string(++counter) + "\n";
        std::ofstream(dir / "sounds" / (sound + ".sound"), std::ios::trunc) << body;
        if (way == FromDiskCache) {
            dw::AudioClip made = dw::synthesise(body, "bench.sound", log);
            std::string why;
            dw::SoundCache(dir / "cache").write(dw::SoundCache::keyOf(body), made.sampleRate, made.samples, why);
        }
        dw::ClipLibrary library(dir / "sounds", log);
        if (way == Prepared) {
            library.prepare(sound);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        state.ResumeTiming();
        const dw::AudioClip* clip =
            library.get(sound, way == Length ? dw::ClipLibrary::Need::Length : dw::ClipLibrary::Need::Samples);
        benchmark::DoNotOptimize(clip);
    }
    dw::setSoundCacheFolder({});
    fs::remove_all(dir);
    state.SetLabel(sound + "/" + kWays[way]);
}
BENCHMARK(BM_FirstPlay)
    ->ArgsProduct({{0, 1, 3}, {Samples, Length, Prepared, FromDiskCache}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
