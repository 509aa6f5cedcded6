// One engine frame with N scripted objects: every object turns and moves a little in
// everyFrame and runs a sequence that waits half a second in a loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Script.h"

namespace {

constexpr double kStep = 1.0 / 60;

class Wanderer : public dw::Script {
public:
    static constexpr const char* kType = "Wanderer";
    float turnSpeed = 30;  // degrees per second
    float speed = 2;       // units per second
    uint64_t pulses = 0;

    void onFirstFrame() override { start("pulse", pulse()); }
    void everyFrame() override {
        const float dt = static_cast<float>(deltaTime());
        transform().rotate({0, turnSpeed * dt, 0});
        transform().translate(transform().forward() * (speed * dt));
    }

private:
    dw::Sequence pulse() {
        for (;;) {
            co_await dw::seconds(0.5);
            ++pulses;
        }
    }
};

void BM_CoreFrame(benchmark::State& state) {
    dw::Engine e;
    e.log.setEcho(false);
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto o = e.create("Wanderer" + std::to_string(i));
        o->transform().setLocalPosition({static_cast<float>(i % 40), 0, static_cast<float>(i / 40)});
        auto& w = o->add<Wanderer>();
        w.turnSpeed = 10.0f + static_cast<float>(i % 7);
    }
    e.frame(kStep);  // first frames: the sequences start
    for (auto _ : state) e.frame(kStep);
    state.SetItemsProcessed(state.iterations() * n);
    state.counters["sequences"] = static_cast<double>(e.scheduler.count());
}
BENCHMARK(BM_CoreFrame)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
