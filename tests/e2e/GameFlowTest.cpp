// Whole play-throughs of the real scenes with the headless program's bot.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/common/Sim.h"
#include "engine/core/Log.h"
#include "engine/device/Prefs.h"
#include "support/FaultyDisk.h"

namespace {

// A preference file path in the temp directory. The process id and a counter within the process
// give each instance its own file, so cases of one test, or test programs running side by side,
// don't see each other's progress.
struct TempStore {
    std::filesystem::path path;
    TempStore() {
        static int n = 0;
        path = std::filesystem::temp_directory_path() /
               ("dogwatch-flow-" + std::to_string(::getpid()) + "-" + std::to_string(++n) + ".sqlite");
        std::filesystem::remove(path);
    }
    ~TempStore() {
        std::error_code ec;
        // SQLite may keep -wal and -shm files beside the database, so all three names go. The
        // error code matters in a destructor, where an escaping exception would end the program.
        for (const char* s : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + s, ec);
    }
};

app::SimOptions autoplay(const std::string& scene, const std::string& prefs) {
    app::SimOptions o;
    o.app.echoLog = false;
    o.app.prefsPath = prefs;
    o.scene = scene;
    o.autoplay = true;
    o.dumpPrefs = true;
    return o;
}

// Matches a whole dumped line, so the value counts too: text appears in quotes ("true"), numbers
// without.
bool dumpHas(const app::SimResult& r, const std::string& line) {
    return std::find(r.prefsDump.begin(), r.prefsDump.end(), line) != r.prefsDump.end();
}

// Matches the quoted key at the start of a line whatever its value; rfind with position 0 tests
// for a prefix. The closing quote keeps a longer key with the same beginning from matching.
bool dumpMentions(const app::SimResult& r, const std::string& key) {
    return std::any_of(r.prefsDump.begin(), r.prefsDump.end(),
                       [&](const std::string& l) { return l.rfind("\"" + key + "\"", 0) == 0; });
}

}  // namespace

TEST(GameFlow, TheBotCatchesTheSuspectOfLevel1) {
    struct Case {
        const char* scene;
        bool unlocksLevel2;
    };
    for (const Case c : {Case{"Level1", false}, Case{"level 1", true}}) {
        SCOPED_TRACE(c.scene);
        TempStore store;
        auto o = autoplay(c.scene, store.path.string());
        o.untilActive = "Level Complete";
        o.maxSeconds = 300;
        const app::SimResult r = app::runSimulation(o);
        EXPECT_EQ(r.status, app::kConditionMet);
        EXPECT_EQ(dumpHas(r, "\"Level_2_Unlocked\" = \"true\""), c.unlocksLevel2);
        // A false dumpHas would also fit a key stored with some other value, so this checks that
        // the key is absent altogether.
        if (!c.unlocksLevel2) {
            EXPECT_FALSE(dumpMentions(r, "Level_2_Unlocked"));
        }
    }
}

// The six-level screen's build names of the missions: the bot plays each to its catch, which
// stores the next level's unlock key and no other.
TEST(GameFlow, ACatchUnderASixLevelNameUnlocksTheNextLevel) {
    struct Case {
        const char* scene;
        const char* key;
    };
    for (const Case c : {Case{"level 3", "Level_4_Unlocked"}, Case{"level 4", "Level_5_Unlocked"}}) {
        SCOPED_TRACE(c.scene);
        TempStore store;
        auto o = autoplay(c.scene, store.path.string());
        o.untilActive = "Level Complete";
        o.maxSeconds = 300;
        const app::SimResult r = app::runSimulation(o);
        ASSERT_EQ(r.status, app::kConditionMet);
        // Both keys are looked up in both cases: after "level 3" Level_4_Unlocked must be "true"
        // and Level_5_Unlocked absent, and after "level 4" the reverse.
        for (const char* key : {"Level_4_Unlocked", "Level_5_Unlocked"}) {
            const bool expected = std::string(c.key) == key;
            EXPECT_EQ(dumpHas(r, "\"" + std::string(key) + "\" = \"true\""), expected) << key;
            if (!expected) {
                EXPECT_FALSE(dumpMentions(r, key)) << key;
            }
        }
    }
}

// Returns the log time of the first line containing the text, or -1 when there is none; lines()
// and times() are read by the same index.
double firstTimeOf(const dw::Log& log, const std::string& text) {
    for (size_t i = 0; i < log.lines().size(); ++i)
        if (log.lines()[i].find(text) != std::string::npos) return log.times()[i];
    return -1;
}

TEST(GameFlow, FromTheLoadingSceneToTheFirstCompletedLevel) {
    TempStore store;
    auto o = autoplay("Loading", store.path.string());
    o.untilLog = "final level count-------1";
    o.maxSeconds = 600;
    app::App game(o.app);
    const app::SimResult r = app::runSimulation(o, &game);
    ASSERT_EQ(r.status, app::kConditionMet);
    for (const char* line : {"\"Levels Unlocked\" = 2", "\"LevelsCount\" = 1", "\"Ads\" = 1", "\"Selected Level\" = 1",
                             "\"once\" = 1", "\"showAds\" = 1", "\"ShowRateDialog\" = 2"})
        EXPECT_TRUE(dumpHas(r, line)) << line;

    // The ad manager's first frame is when it checks the integration; the interstitial is
    // asked for 2 s later and the banner 4 s later.
    const dw::Log& log = game.engine().log;
    const double start = firstTimeOf(log, "ads: validate integration");
    // Rules out the -1 of a missing line before the differences below are taken from it.
    ASSERT_GE(start, 0);
    EXPECT_NEAR(firstTimeOf(log, "AdsManager LoadInterstitial") - start, 2.0, 1e-6);
    EXPECT_NEAR(firstTimeOf(log, "ads: load banner") - start, 4.0, 1e-6);
    EXPECT_TRUE(log.contains("the dog reached"));
}

// The disk fills once the level is under way: the catch still counts for the rest of the run,
// the player is told, and when space comes back the completion reaches the file.
TEST(GameFlow, ACompletionOnAFullDiskIsKeptAndSavedWhenSpaceReturns) {
    TempStore store;
    testsupport::FaultyDisk disk;
    auto o = autoplay("level 1", store.path.string());
    o.untilActive = "Level Complete";
    o.maxSeconds = 300;
    std::string noticeAtTheEnd;
    {
        app::App game(o.app);
        // Makes sure the store is backed by a file before the disk is marked full; the App has to
        // open it while writes still work.
        ASSERT_TRUE(game.prefs().persistent());
        disk.full = true;
        const app::SimResult r = app::runSimulation(o, &game);
        ASSERT_EQ(r.status, app::kConditionMet);
        EXPECT_TRUE(dumpHas(r, "\"Level_2_Unlocked\" = \"true\""));
        EXPECT_GT(disk.refusedWrites.load(), 0);
        noticeAtTheEnd = game.prefs().notice();
        EXPECT_EQ(game.engine().log.count("Progress could not be saved: disk full"), 1u);
        // Space has to return before the block ends: the App is destroyed there, and the file is
        // opened again below to see what reached it.
        disk.full = false;
    }
    EXPECT_EQ(noticeAtTheEnd, "Progress could not be saved: disk full");
    dw::Log log;
    log.setEcho(false);
    // A second Prefs reads the file afresh, so a value held only in the first one's memory would
    // not pass.
    dw::Prefs saved(store.path, log);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(saved.getString("Level_2_Unlocked"), "true");
}
