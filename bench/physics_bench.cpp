// Cost of one physics step in a level-sized world: 200 solid static boxes, 20 triggers and
// a character that walks about (moving, sliding along boxes, entering and leaving triggers).
// Each iteration is one frame: move the character, then step. Target: under 30 us.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace {

using dw::BodyDesc;
using dw::PhysicsWorld;
using dw::Quat;
using dw::ShapeDesc;
using dw::Vec3;

struct Level {
    dw::Log log;
    PhysicsWorld world{&log};
    std::vector<int> bodies;
    int character = 0;
    int frame = 0;
    int entries = 0;
    float walked = 0.0f;
    Vec3 heading{1, 0, 0};

    Level() {
        log.setEcho(false);
        // Ground, then a 14 x 14 block of crates and pillars with lanes between them (199 more).
        BodyDesc ground;
        ground.shape = ShapeDesc::box(Vec3(40, 0.5f, 40));
        ground.pose.position = Vec3(0, -0.5f, 0);
        bodies.push_back(world.addBody(ground));
        for (int i = 0; i < 199; ++i) {
            const int gx = i % 14, gz = i / 14;
            BodyDesc d;
            const float h = 0.5f + float((i * 7) % 5) * 0.4f;
            d.shape = ShapeDesc::box(Vec3(0.6f + float(i % 3) * 0.2f, h, 0.6f + float(i % 2) * 0.3f));
            d.pose.position = Vec3(float(gx) * 4.0f - 26.0f, h, float(gz) * 4.0f - 26.0f);
            d.pose.rotation = glm::angleAxis(glm::radians(float((i * 37) % 90)), Vec3(0, 1, 0));
            bodies.push_back(world.addBody(d));
        }
        for (int i = 0; i < 20; ++i) {
            BodyDesc t;
            t.trigger = true;
            t.shape = ShapeDesc::box(Vec3(1.0f, 1.5f, 1.0f));
            t.pose.position = Vec3(float(i % 5) * 8.0f - 16.0f, 1.5f, float(i / 5) * 8.0f - 12.0f);  // on the lanes
            bodies.push_back(world.addBody(t));
        }
        character = world.addCharacter(0.4f, 1.8f, Vec3(0, 0.91f, 0));
    }

    // One frame of walking at 6 m/s, turning every two seconds and heading home when far out.
    void frameStep() {
        if (frame % 120 == 0) {
            const float a = float(frame / 120) * 2.39996f;  // golden angle: every way in turn
            heading = Vec3(std::cos(a), 0, std::sin(a));
            const Vec3 p = world.pose(character).position;
            if (std::abs(p.x) > 24.0f || std::abs(p.z) > 24.0f) heading = glm::normalize(Vec3(-p.x, 0, -p.z));
        }
        ++frame;
        const Vec3 before = world.pose(character).position;
        walked += glm::length(world.moveCharacter(character, heading * (6.0f / 60.0f)) - before);
        entries += int(world.step(1.0 / 60.0).triggerEntries.size());
    }
};

// Argument 1: static triggers and static boxes see each other (the default); 0: they do not.
void BM_PhysicsStep_LevelWithCharacter(benchmark::State& state) {
    Level level;
    level.world.setStaticTriggerPairs(state.range(0) != 0);
    for (auto _ : state) level.frameStep();
    // Sanity: the character keeps walking (metres per frame) and meets triggers.
    state.counters["walked/frame"] = double(level.walked) / double(level.frame);
    state.counters["entries"] = double(level.entries);
}
BENCHMARK(BM_PhysicsStep_LevelWithCharacter)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The same frame with the engine's transform sync in front: every body's pose is written each
// step, unchanged, as the engine does for objects that did not move.
void BM_PhysicsStep_LevelWithCharacterAndSync(benchmark::State& state) {
    Level level;
    std::vector<dw::BodyPose> poses;
    for (int id : level.bodies) poses.push_back(level.world.pose(id));
    for (auto _ : state) {
        for (size_t i = 0; i < level.bodies.size(); ++i)
            level.world.setPose(level.bodies[i], poses[i].position, poses[i].rotation, poses[i].scale);
        level.frameStep();
    }
}
BENCHMARK(BM_PhysicsStep_LevelWithCharacterAndSync)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
