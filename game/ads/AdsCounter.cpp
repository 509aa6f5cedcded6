#include "game/ads/AdsCounter.h"

#include <climits>

#include "engine/core/Log.h"
#include "engine/device/Prefs.h"
#include "game/state/Names.h"

namespace game {

namespace {
constexpr std::string_view kLines[5] = {
    "Interstitial = GamePlay",  "Interstitial = GamePlay1", "Interstitial = GamePlay2",
    "Interstitial = GamePlay3", "Interstitial = GamePlay4",
};
}  // namespace

std::string_view adsCounterLine(int c) {
    // A store edited by hand may hold a negative count: keep the remainder in 0..4.
    const int r = ((c % 5) + 5) % 5;
    return kLines[r];
}

void stepAdsCounter(dw::Prefs& prefs, dw::Log& log) {
    const int c = prefs.getInt(Keys::Ads, 0);
    log.write(adsCounterLine(c));
    // The count only grows; at the top of the integer range it starts again from 0.
    prefs.setInt(Keys::Ads, c == INT_MAX ? 0 : c + 1);
}

}  // namespace game
