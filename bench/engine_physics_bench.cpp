// One whole engine frame of a level's physics: 200 solid boxes, 20 trigger volumes and one
// character controller moved by a script every frame, through the collider components.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/common/App.h"
#include "engine/core/Script.h"
#include "engine/physics/Collider.h"

namespace {

class Walker : public dw::Script {
public:
    static constexpr const char* kType = "Walker";
    dw::CharacterController* controller = nullptr;
    int step = 0;
    // Asks for 0.1 units per frame while the heading turns 0.01 rad, so unhindered the path is a
    // circle of radius 0.1 / 0.01 = 10 units, closed after about 628 frames. The controller is
    // used unchecked and must be set before the first frame.
    void everyFrame() override {
        ++step;
        const float a = step * 0.01f;
        controller->move(dw::Vec3(std::cos(a), 0, std::sin(a)) * 0.1f);
    }
};

class Counter : public dw::Script {
public:
    static constexpr const char* kType = "Counter";
    int* entries = nullptr;
    void onTriggerEntry(dw::Collider&) override { ++*entries; }
};

void BM_EnginePhysicsFrame(benchmark::State& state) {
    app::AppOptions opts;
    opts.memoryPrefs = true;
    opts.echoLog = false;
    app::App game(opts);
    dw::Engine& e = game.engine();
    for (int i = 0; i < 200; ++i) {
        auto box = e.makeDetached("Box");
        // The integer division picks the row and the remainder the column: i = 45 is column 5, row
        // 2, at x = -20, z = -12.
        box->transform().setLocalPosition(dw::Vec3((i % 20) * 4.0f - 40, 0.5f, (i / 20) * 4.0f - 20));
        box->add<dw::BoxCollider>().size = dw::Vec3(1.5f, 1, 1.5f);
        e.addToWorld(box);
    }
    int entries = 0;
    for (int i = 0; i < 20; ++i) {
        auto t = e.makeDetached("Trigger");
        // These stand midway between the box rows at z = 0 and z = 4; the dog starts inside the
        // one with i = 10.
        t->transform().setLocalPosition(dw::Vec3(i * 4.0f - 40, 0.5f, 2));
        auto& c = t->add<dw::BoxCollider>();
        c.isTrigger = true;
        c.size = dw::Vec3(3, 2, 3);
        t->add<Counter>().entries = &entries;
        e.addToWorld(t);
    }
    auto dog = e.makeDetached("GermanShepherd");
    dog->transform().setLocalPosition(dw::Vec3(0, 0.6f, 2));
    auto& cc = dog->add<dw::CharacterController>();
    dog->add<Walker>().controller = &cc;
    e.addToWorld(dog);
    for (auto _ : state) e.frame(1.0 / 60.0);
    // A total over the run, not a rate, so it depends on the iteration count.
    state.counters["entries"] = entries;
}
BENCHMARK(BM_EnginePhysicsFrame);

}  // namespace

BENCHMARK_MAIN();
