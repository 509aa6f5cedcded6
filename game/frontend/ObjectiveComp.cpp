/*
 * Does the bookkeeping of a finished level in one pass over the preference store. The "Ads"
 * counter is stepped before the advertisement is asked for, then the unlock and the completion
 * count are raised. With level 10 selected the unlock is skipped, but the completion still counts.
 */
#include "game/frontend/ObjectiveComp.h"

#include "game/ads/AdsCounter.h"
#include "game/ads/AdsManager.h"
#include "game/frontend/StoredCount.h"
#include "game/state/Names.h"

namespace game {

void ObjectiveComp::bind(dw::Binding<ObjectiveComp>& b) {
    b.field("novice", &ObjectiveComp::novice)
        .field("enthusiast", &ObjectiveComp::enthusiast)
        .field("expert", &ObjectiveComp::expert);
}

void ObjectiveComp::onFirstFrame() {
    sound = find(Objects::GameplaySound);
    off(sound);

    dw::Prefs& p = prefs();
    stepAdsCounter(p, engine().log);
    if (AdsManager* ads = AdsManager::get(engine().log)) ads->ShowThisSceneAds(2);

    // Every completion of levels 1 to 9 opens one more level, replays included.
    if (p.getInt(Keys::SelectedLevel) <= 9)
        p.setInt(Keys::LevelsUnlocked, storedCountPlusOne(p.getInt(Keys::LevelsUnlocked, 1)));

    // A missing count reads as 0, so the first completion stores 1; a stored 4 gives previous 4
    // and final 5.
    const int n = p.getInt(Keys::LevelsCount, 0);
    previousLevelCount = n;
    finalLevelCount = storedCountPlusOne(n);
    log(kFinalCountLine + std::to_string(finalLevelCount));
    p.setInt(Keys::LevelsCount, finalLevelCount);
}

}  // namespace game
