// The bot chases along the trail its goal leaves: round a block, not into it; and it drives a
// route's points first. The scenes use the game's own dog and HUD prefabs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "SimSupport.h"
#include "engine/core/Object.h"
#include "engine/core/Script.h"

namespace {

namespace fs = std::filesystem;

// A data folder of its own: the game's assets and prefabs, and one scene written by the test.
struct CornerData {
    fs::path dir = fs::temp_directory_path() / ("dogwatch-bot-" + std::to_string(::getpid()));
    explicit CornerData(const std::string& scene) {
        fs::create_directories(dir / "scenes");
        fs::create_directory_symlink(simtest::sourceDir() / "assets", dir / "assets");
        fs::create_directory_symlink(simtest::sourceDir() / "scenes" / "prefabs", dir / "scenes" / "prefabs");
        std::ofstream(dir / "scenes" / "build.yaml") << "scenes:\n  - {name: Corner, file: Corner.yaml}\n";
        std::ofstream(dir / "scenes" / "Corner.yaml") << scene;
    }
    ~CornerData() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

// The runner goes up the west side of a block, along its north side and down its east side;
// the dog starts south-west of the block, and the runner is faster than the dog, so that
// straight at him is soon through the block.
std::string cornerScene(const std::string& hints) {
    return "settings: {sky: day}\nhints: " + hints + R"(
objects:
  - name: Ground
    position: [10, -0.05, 20]
    components:
      - {type: BoxCollider, size: [80, 0.1, 80]}
  - name: Block
    position: [10, 1.5, 18]
    components:
      - {type: BoxCollider, size: [12, 3, 36]}
  - name: Runner Route
    components:
      - {type: WaypointPath, points: [[0, 0, 6], [0, 0, 40], [20, 0, 40], [20, 0, 8]]}
  - name: Scout Route
    components:
      - {type: WaypointPath, points: [[-6, 0, 0], [-6, 0, 10]]}
  - name: Runner
    position: [0, 0, 6]
    components:
      - {type: PathFollower, path: Runner Route, speed: 14, startWhenEnabled: true}
  - prefab: prefabs/GermanShepherd.yaml
    position: [0, 0, -4]
  - prefab: prefabs/LevelHUD.yaml
  - name: Watcher
    components: [{type: Tracker}]
)";
}

struct Track {
    double reachedAt = -1;   // first time the dog was within 3 m of the runner at his end
    float closestToBlock = 1e9f;
    bool visitedScout = false;
};

// Watches the dog after every frame and writes what it sees into the test's Track.
class Tracker : public dw::Script {
public:
    static constexpr const char* kType = "Tracker";
    static void bind(dw::Binding<Tracker>&) {}
    static inline Track* out = nullptr;

    void afterFrame() override {
        dw::ObjectRef dog = engine().find("GermanShepherd"), runner = engine().find("Runner");
        if (!dog || !runner || !out || out->reachedAt >= 0) return;
        Track& t = *out;
        const dw::Vec3 d = dog->transform().position(), r = runner->transform().position();
        // Distance from the dog's centre to the block's footprint (x 4..16, z 0..36).
        const float dx = std::max({4.0f - d.x, 0.0f, d.x - 16.0f});
        const float dz = std::max({0.0f - d.z, 0.0f, d.z - 36.0f});
        t.closestToBlock = std::min(t.closestToBlock, std::hypot(dx, dz));
        if (std::hypot(d.x + 6, d.z - 10) < 3) t.visitedScout = true;
        if (t.reachedAt < 0 && std::hypot(r.x - 20, r.z - 8) < 0.5f && std::hypot(d.x - r.x, d.z - r.z) < 3)
            t.reachedAt = engine().time.time;
    }
};

Track chase(const std::string& hints) {
    CornerData data(cornerScene(hints));
    app::SimOptions o;
    o.app.dataDir = data.dir.string();
    o.app.memoryPrefs = true;
    o.app.echoLog = false;
    o.scene = "Corner";
    o.autoplay = true;
    o.maxSeconds = 40;
    Track t;
    Tracker::out = &t;
    app::App game(o.app);
    game.engine().registry.add<Tracker>(Tracker::kType);
    app::runSimulation(o, &game);
    Tracker::out = nullptr;
    return t;
}

TEST(Autoplay, FollowsTheGoalsTrailRoundABlock) {
    const Track t = chase("{goal: [Nobody, Runner]}");
    EXPECT_GT(t.reachedAt, 0) << "the dog never caught up with the runner";
    EXPECT_GT(t.closestToBlock, 0.8f) << "the dog pressed against the block " << t.closestToBlock << " at " << t.reachedAt;
    EXPECT_FALSE(t.visitedScout);
}

TEST(Autoplay, DrivesTheRouteBeforeTheGoal) {
    const Track t = chase("{goal: [Runner], route: [Scout Route]}");
    EXPECT_TRUE(t.visitedScout);
    EXPECT_GT(t.reachedAt, 0);
}

}  // namespace
