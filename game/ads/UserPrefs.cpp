/*
 * The first call builds the shared object and zeroes three stored keys; later calls return early
 * and ignore the `prefs` they are given.
 */
#include "game/ads/UserPrefs.h"

#include "engine/device/Prefs.h"
#include "game/state/Names.h"

namespace game {

UserPrefs& UserPrefs::sharedInstance(dw::Prefs& prefs) {
    if (_instance) return *_instance;
    _instance = std::make_unique<UserPrefs>();
    _instance->setPreferences(prefs);
    return *_instance;
}

void UserPrefs::setPreferences(dw::Prefs& prefs) {
    prefs.setInt(Keys::ad_flag, 0);
    prefs.setInt(Keys::showChartboost, 0);
    prefs.setInt(Keys::rateus, 0);
    prefs.save();
}

}  // namespace game
