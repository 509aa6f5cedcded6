// Every game a process runs starts from the launch state, whatever the game before it left.
#include <gtest/gtest.h>

#include <memory>

#include "game/ads/AdsManager.h"
#include "game/ads/IronsourceAdsManager.h"
#include "game/ads/UserPrefs.h"
#include "game/state/GameConstants.h"
#include "game/state/LaunchState.h"
#include "game/state/Names.h"
#include "game/state/StaticVariables.h"
#include "support/GameWorld.h"

namespace {

using game::GameConstants;
using game::StaticVariables;
using testing_support::GameWorld;
namespace Keys = game::Keys;

// What a played game leaves behind: a level chosen, a pause, a score, the ad flags and the
// ad managers registered.
void leaveAGameBehind(GameWorld& w) {
    GameConstants::sceneToLoad = "Level1";
    GameConstants::wasInGamePlay = true;
    GameConstants::AdShowTime = 3;
    GameConstants::isGameOver = 1;
    StaticVariables::game_Pause = true;
    StaticVariables::soundsEnabled = false;
    StaticVariables::mScore = 40;
    StaticVariables::currentLevel = 5;
    game::IronsourceAdsManager::isInterstitialAvailable = true;
    game::IronsourceAdsManager::isRewardedAvailable = true;
    game::UserPrefs::sharedInstance(w.prefs());
    w.add<game::AdsManager>(w.make("Ads"));
    w.add<game::IronsourceAdsManager>(w.make("IronsourceAds"));
    w.frames(2);
}

TEST(LaunchState, ANewGameInTheSameProcessStartsAsAFreshLaunch) {
    {
        GameWorld first;
        leaveAGameBehind(first);
        ASSERT_FALSE(game::AdsManager::instance.expired());
        ASSERT_FALSE(game::IronsourceAdsManager::Instance.expired());

        GameWorld second;  // while the first is still alive: its registrations are not the new game's
        EXPECT_TRUE(game::AdsManager::instance.expired());
        EXPECT_TRUE(game::IronsourceAdsManager::Instance.expired());
        EXPECT_EQ(GameConstants::sceneToLoad, "MainMenu");
        EXPECT_FALSE(GameConstants::wasInGamePlay);
        EXPECT_EQ(GameConstants::AdShowTime, 0);
        EXPECT_EQ(GameConstants::isGameOver, 0);
        EXPECT_FALSE(StaticVariables::game_Pause);
        EXPECT_TRUE(StaticVariables::soundsEnabled);
        EXPECT_EQ(StaticVariables::mScore, 0);
        EXPECT_EQ(StaticVariables::currentLevel, 0);
        EXPECT_FALSE(game::IronsourceAdsManager::isInterstitialAvailable);
        EXPECT_FALSE(game::IronsourceAdsManager::isRewardedAvailable);

        // The shared preference object is made anew: it writes its keys into the new store.
        second.prefs().setInt(Keys::rateus, 1);
        game::UserPrefs::sharedInstance(second.prefs());
        EXPECT_EQ(second.prefs().getInt(Keys::rateus, -1), 0);
    }
    game::restoreLaunchState();
}

}  // namespace
