// Loading a scene that includes one large prefab a thousand times: the prefab is read and
// parsed once, and the load stops at its byte bound instead of building every copy.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Engine.h"
#include "engine/scene/SceneLoader.h"

namespace {

void BM_ThousandIncludesOfALargePrefab(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("dogwatch-scene-bench-" + std::to_string(getpid()));
    fs::create_directories(dir / "prefabs");
    // 4 MB, the largest file a scene may include: one object padded with a comment, or (1)
    // dense with children, where parsing the file once is most of the time.
    const size_t prefabBytes = 4 * 1024 * 1024;
    std::string prefab = "name: Block\nchildren:\n";
    if (state.range(0) == 1)
        while (prefab.size() + 40 < prefabBytes) prefab += "  - name: Part\n    position: [1, 2, 3]\n";
    prefab += std::string(prefabBytes - prefab.size(), '#');
    std::ofstream(dir / "prefabs" / "Block.yaml") << prefab;
    std::string scene = "objects:\n";
    for (int i = 0; i < 1000; ++i) scene += "  - prefab: prefabs/Block.yaml\n";

    dw::Engine e;
    e.log.setEcho(false);
    for (auto _ : state) {
        dw::LoadedScene r = dw::SceneLoader(e, dir).loadText(scene, "many.yaml");
        benchmark::DoNotOptimize(r.errors.size());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ThousandIncludesOfALargePrefab)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
