// The level-complete screen: gameplay sound off, the rotating "Ads" counter, the
// level-complete advertisement, the ten-level progress and the completion count.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "game/frontend/ObjectiveComp.h"
#include "tests/game/MenuTestSupport.h"

namespace {

using game::ObjectiveComp;
using menus_test::GameWorld;
namespace Keys = game::Keys;

// Stands for a key that is not stored, in both directions: set() skips the write for it, and get()
// returns it as the default. A test can thus tell a missing key from a stored 0.
constexpr int kAbsent = INT_MIN;

struct Completion {
    explicit Completion(bool withAds = true) {
        if (withAds) menus_test::addAdsManager(w);
        sound = w.make(game::Objects::GameplaySound);
        canvas = w.make("LevelComplete");
        // Hidden before the script is added, so the frame below passes without running it. Tests
        // can then store their keys first, and open() starts the script with them in place.
        canvas->setActive(false);
        script = &w.add<ObjectiveComp>(canvas);
        w.frames(1);
    }
    void set(const char* key, int value) {
        if (value != kAbsent) w.prefs().setInt(key, value);
    }
    // The capture sequence shows the canvas; its script runs on its first frame.
    void open() {
        canvas->setActive(true);
        w.frames(1);
    }
    int get(const char* key) { return w.prefs().getInt(key, kAbsent); }

    GameWorld w;
    dw::ObjectRef sound, canvas;
    ObjectiveComp* script = nullptr;
};

TEST(LevelComplete, FirstCompletionOnAFreshInstall) {
    Completion c;
    c.set(Keys::SelectedLevel, 1);
    c.open();
    EXPECT_FALSE(c.sound->activeSelf());
    EXPECT_TRUE(c.w.logged("Interstitial = GamePlay"));
    EXPECT_EQ(c.get(Keys::Ads), 1);
    // Nothing was stored, so the progress starts from its default of 1 and becomes 2, while the
    // completion count starts from 0 and becomes 1.
    EXPECT_EQ(c.get(Keys::LevelsUnlocked), 2);
    EXPECT_EQ(c.get(Keys::LevelsCount), 1);
    EXPECT_EQ(c.script->previousLevelCount, 0);
    EXPECT_EQ(c.script->finalLevelCount, 1);
    // Comparing with the last line also fixes the order: the count is reported after the
    // advertisement has been dealt with.
    EXPECT_EQ(c.w.e.log.lines().back(), "final level count-------1");
    EXPECT_EQ(menus_test::adRequests(c.w), 1u);
}

TEST(LevelComplete, TheAdsCounterPicksTheLineAndGrows) {
    struct Case {
        int ads;
        const char* line;
        int stored;
    };
    // The rows fit a remainder by five: 7 leaves 2, 9 leaves 4, and 10 or a missing key leaves 0,
    // whose line carries no number. The stored counter itself keeps growing and is not wrapped.
    const Case cases[] = {{kAbsent, "Interstitial = GamePlay", 1},
                          {7, "Interstitial = GamePlay2", 8},
                          {9, "Interstitial = GamePlay4", 10},
                          {10, "Interstitial = GamePlay", 11}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ads);
        Completion c;
        c.set(Keys::Ads, k.ads);
        c.open();
        // Matches part of a line, since GamePlay2 and GamePlay4 count too. One match therefore
        // means that a single line of this family was logged.
        EXPECT_EQ(c.w.loggedCount("Interstitial = GamePlay"), 1u);
        EXPECT_TRUE(c.w.logged(k.line));
        EXPECT_EQ(c.get(Keys::Ads), k.stored);
    }
}

TEST(LevelComplete, OpensTheNextLevelOnlyForLevelsUpToNine) {
    struct Case {
        int selected;
        int unlockedBefore;
        int unlockedAfter;
    };
    const Case cases[] = {
        {1, kAbsent, 2},   // default 1, plus one
        {9, 9, 10},
        {10, 10, 10},      // the last level opens nothing
        {10, kAbsent, kAbsent},
        {kAbsent, 4, 5},   // no "Selected Level" reads 0
        {5, 10, 11},       // not compared with the progress
        {3, 7, 8},         // a replay counts too
        {11, 10, 10},
    };
    // In the trace a missing key shows up as -2147483648, the value of kAbsent.
    for (const Case& k : cases) {
        SCOPED_TRACE("selected " + std::to_string(k.selected) + ", unlocked " + std::to_string(k.unlockedBefore));
        Completion c;
        c.set(Keys::SelectedLevel, k.selected);
        c.set(Keys::LevelsUnlocked, k.unlockedBefore);
        c.open();
        EXPECT_EQ(c.get(Keys::LevelsUnlocked), k.unlockedAfter);
    }
}

TEST(LevelComplete, CompletingLevel3TwiceRaisesTheProgressByTwo) {
    Completion c;
    c.set(Keys::SelectedLevel, 3);
    c.set(Keys::LevelsUnlocked, 3);
    c.open();
    // The replay: the level scene is loaded again with a fresh level-complete canvas.
    c.sound->setActive(true);
    // A new canvas starts out active, so its script runs in the next frame without open(). The
    // stored keys live on in the same world, which takes the progress from 3 to 4 and then to 5.
    c.w.add<ObjectiveComp>(c.w.make("LevelComplete"));
    c.w.frames(1);
    EXPECT_EQ(c.get(Keys::LevelsUnlocked), 5);
    EXPECT_EQ(c.get(Keys::LevelsCount), 2);
    EXPECT_EQ(c.w.e.log.lines().back(), "final level count-------2");
}

TEST(LevelComplete, RunsOnceWhenTheCanvasIsShownAgain) {
    Completion c;
    c.set(Keys::SelectedLevel, 2);
    c.open();
    c.canvas->setActive(false);
    c.w.frames(1);
    // The same component is shown a second time, unlike the replay above with its new one, so the
    // three counters must keep the values of a single run.
    c.open();
    EXPECT_EQ(c.get(Keys::LevelsCount), 1);
    EXPECT_EQ(c.get(Keys::LevelsUnlocked), 2);
    EXPECT_EQ(c.get(Keys::Ads), 1);
}

TEST(LevelComplete, TheFirstLevelCompleteAdIsSkippedWhenTheRuleSaysSo) {
    Completion c;
    // Stored after the ad manager's first frame, so the rule has to take effect when the ad is
    // asked for. It is used up by one skip and reads 0 afterwards.
    c.set(Keys::skipFirstGamePlay, 1);
    c.open();
    EXPECT_TRUE(c.w.logged("** Game Play First Ad Skiped **"));
    EXPECT_EQ(menus_test::adRequests(c.w), 0u);
    EXPECT_EQ(c.get(Keys::skipFirstGamePlay), 0);
}

TEST(LevelComplete, WithoutAnAdManagerOrGameplaySoundTheProgressStillMoves) {
    // Built by hand because Completion creates the gameplay sound. The canvas stays active, so the
    // single frame below already runs the script.
    GameWorld w;
    auto canvas = w.make("LevelComplete");
    auto& script = w.add<ObjectiveComp>(canvas);
    w.frames(1);
    EXPECT_TRUE(w.logged(std::string(game::AdsManager::kUnavailableLine)));
    EXPECT_TRUE(w.logged("find(\"Gameplay sound\") found nothing"));
    EXPECT_EQ(w.prefs().getInt(Keys::LevelsUnlocked, -1), 2);
    EXPECT_EQ(w.prefs().getInt(Keys::Ads, -1), 1);
    EXPECT_EQ(script.finalLevelCount, 1);
}

TEST(LevelComplete, CountsStopAtTheTopOfTheRange) {
    Completion c;
    // Level 1 is one that opens the next level, so the progress really tries to grow. Adding 1 to
    // INT_MAX would overflow a signed int, which is undefined; both counts must stay where they
    // are.
    c.set(Keys::SelectedLevel, 1);
    c.set(Keys::LevelsUnlocked, INT_MAX);
    c.set(Keys::LevelsCount, INT_MAX);
    c.open();
    EXPECT_EQ(c.get(Keys::LevelsUnlocked), INT_MAX);
    EXPECT_EQ(c.get(Keys::LevelsCount), INT_MAX);
}

}  // namespace
