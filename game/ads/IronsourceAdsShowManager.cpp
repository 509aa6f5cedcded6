/*
 * A button press starts a waiting sequence that shows at most one advertisement once the shared
 * flag is set.
 */
#include "game/ads/IronsourceAdsShowManager.h"

#include "game/ads/AdsLog.h"
#include "game/ads/IronsourceAdsManager.h"

namespace game {

void IronsourceAdsShowManager::bind(dw::Binding<IronsourceAdsShowManager>& b) {
    b.handler("ShowAdsIS", &IronsourceAdsShowManager::ShowAdsIS);
}

void IronsourceAdsShowManager::ShowAdsIS() { start(showAds()); }

dw::Sequence IronsourceAdsShowManager::showAds() {
    while (!IronsourceAdsManager::isAdAvailable) co_await dw::seconds(0.8);

    // The flag only ends the wait; the service itself is asked what it can show now.
    dw::AdMediation* ads = adServiceOrLog(*this, "showAds");
    if (!ads) co_return;
    if (ads->isRewardedVideoAvailable()) {
        ads->showRewardedVideo();
        co_return;
    }
    if (ads->isInterstitialReady()) ads->showInterstitial();
}

}  // namespace game
