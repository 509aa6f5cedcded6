// One frame of a street scene's walkers: 100 path followers on looping paths.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "engine/core/Engine.h"
#include "engine/paths/Paths.h"

namespace {

void BM_HundredPathFollowersOneFrame(benchmark::State& state) {
    dw::Engine e;
    e.log.setEcho(false);
    dw::ObjectRef route = e.create("Route");
    auto& path = route->add<dw::WaypointPath>();
    for (int i = 0; i < 12; ++i) {
        const float a = static_cast<float>(i) * 0.5236f;  // a ring of 12 points
        path.points.push_back(dw::Vec3(40 * std::cos(a), 0, 40 * std::sin(a)));
    }
    for (int i = 0; i < 100; ++i) {
        dw::ObjectRef walker = e.create("Walker " + std::to_string(i));
        auto& f = walker->add<dw::PathFollower>();
        f.path = route->get<dw::WaypointPath>();
        f.speedValue = 3.0f + static_cast<float>(i % 7);
        f.loopMode = i % 2 ? "loop" : "pingpong";
        f.setCurrentWaypointIndex(i % 12);
        f.start();
    }
    e.frame(1.0 / 60);  // first-frame hooks out of the way
    for (auto _ : state) e.frame(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_HundredPathFollowersOneFrame);

}  // namespace

BENCHMARK_MAIN();
