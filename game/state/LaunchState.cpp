/*
 * Resets process-wide state by delegating to each owning class, so a static added to one of them
 * needs a line in its restoreLaunchValues.
 */
#include "game/state/LaunchState.h"

#include "game/ads/AdsManager.h"
#include "game/ads/IronsourceAdsManager.h"
#include "game/ads/UserPrefs.h"
#include "game/state/GameConstants.h"
#include "game/state/StaticVariables.h"

namespace game {

void restoreLaunchState() {
    StaticVariables::restoreLaunchValues();
    GameConstants::restoreLaunchValues();
    UserPrefs::restoreLaunchValues();
    IronsourceAdsManager::restoreLaunchValues();
    AdsManager::restoreLaunchValues();
}

}  // namespace game
