// Both campaigns played by the bot through the menus from a fresh store: the ten missions of
// the ten-level screen in order, and the six of the six-level screen with their unlock keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <unistd.h>

#include "SimSupport.h"

namespace {

// The scene names the shipped build list holds (commented-out entries are not there yet).
std::set<std::string> builtScenes() {
    std::ifstream in(simtest::sourceDir() / "scenes" / "build.yaml");
    const std::regex entry(R"(^\s*-\s*\{\s*name:\s*([^,]+?)\s*,)");
    std::set<std::string> names;
    std::smatch m;
    for (std::string line; std::getline(in, line);)
        if (std::regex_search(line, m, entry)) names.insert(m[1]);
    return names;
}

bool allBuilt(const std::string& prefix, int count) {
    const std::set<std::string> built = builtScenes();
    for (int i = 1; i <= count; ++i)
        if (!built.count(prefix + std::to_string(i))) return false;
    return true;
}

struct Store {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("dogwatch-campaign-" + std::to_string(::getpid()) + ".sqlite");
    Store() { clear(); }
    ~Store() { clear(); }
    void clear() {
        std::error_code ec;
        for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + s, ec);
    }
};

app::SimResult playFrom(const std::string& scene, const Store& store, app::SimOptions o) {
    o.app.echoLog = false;
    o.app.prefsPath = store.path.string();
    o.scene = scene;
    o.autoplay = true;
    o.dumpPrefs = true;
    return app::runSimulation(o);
}

bool dumpHas(const app::SimResult& r, const std::string& line) {
    return std::find(r.prefsDump.begin(), r.prefsDump.end(), line) != r.prefsDump.end();
}

TEST(Campaign, TheTenMissionsInOrderThroughTheMenus) {
    if (!allBuilt("Level", 10)) GTEST_SKIP() << "not every mission is in the build yet";
    Store store;
    app::SimOptions o;
    o.untilLog = "final level count-------10";
    o.maxSeconds = 3600;
    const app::SimResult r = playFrom("Loading", store, o);
    EXPECT_EQ(r.status, app::kConditionMet);
    EXPECT_TRUE(dumpHas(r, "\"Levels Unlocked\" = 10")) << simtest::joined(r.prefsDump);
    EXPECT_TRUE(dumpHas(r, "\"LevelsCount\" = 10")) << simtest::joined(r.prefsDump);
}

TEST(Campaign, TheSixMissionsOfTheSixLevelScreenUnlockEachOther) {
    if (!allBuilt("level ", 6)) GTEST_SKIP() << "not every six-level mission is in the build yet";
    Store store;
    app::SimOptions o;
    o.untilScene = "level select";
    o.maxSeconds = 3600;
    const app::SimResult r = playFrom("BusSelectionScene", store, o);
    EXPECT_EQ(r.status, app::kConditionMet);
    for (int level = 2; level <= 6; ++level)
        EXPECT_TRUE(dumpHas(r, "\"Level_" + std::to_string(level) + "_Unlocked\" = \"true\""))
            << "level " << level << "\n" << simtest::joined(r.prefsDump);
}

}  // namespace
