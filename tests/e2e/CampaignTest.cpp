// Both campaigns played by the bot through the menus from a fresh store: the ten missions of
// the ten-level screen in order, and the six of the six-level screen with their unlock keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <unistd.h>

#include "SimSupport.h"

namespace {

// Preference file for one campaign, removed before and after it so that no progress carries over.
// The process id in the name keeps test programs running side by side apart.
struct Store {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("dogwatch-campaign-" + std::to_string(::getpid()) + ".sqlite");
    Store() { clear(); }
    ~Store() { clear(); }
    void clear() {
        std::error_code ec;
        // SQLite may keep -wal and -shm files beside the database. The error code stops a failed
        // removal from throwing out of the destructor.
        for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + s, ec);
    }
};

// Takes the options by value: the caller sets where to stop, and the settings both campaigns share
// are filled in here.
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
    Store store;
    app::SimOptions o;
    o.untilLog = "final level count-------10";
    o.maxSeconds = 3600;
    const app::SimResult r = playFrom("Loading", store, o);
    EXPECT_EQ(r.status, app::kConditionMet);
    // After one completed level the flow test finds 2 unlocked and a count of 1; after the tenth
    // both are 10.
    EXPECT_TRUE(dumpHas(r, "\"Levels Unlocked\" = 10")) << simtest::joined(r.prefsDump);
    EXPECT_TRUE(dumpHas(r, "\"LevelsCount\" = 10")) << simtest::joined(r.prefsDump);
}

TEST(Campaign, TheSixMissionsOfTheSixLevelScreenUnlockEachOther) {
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
