/*
 * Runs the ad service from one lasting object and records which kinds of ad it has reported as
 * available. The first copy to load registers itself, and a later one destroys its object and
 * stays out of the rest of the start-up. The remaining copy subscribes to the interstitial and
 * rewarded-video events when enabled, starts the service on its first frame and asks for an
 * interstitial shortly afterwards. From then on the service drives it through the event handlers,
 * of which only the ready, load-failed and availability ones act.
 */
#include "game/ads/IronsourceAdsManager.h"

#include "game/ads/AdsLog.h"

namespace game {

// The key is the only setting taken from the scene, and it is used as it stands on every platform.
void IronsourceAdsManager::bind(dw::Binding<IronsourceAdsManager>& b) {
    b.field("APP_KEY", &IronsourceAdsManager::APP_KEY);
}

void IronsourceAdsManager::onLoad() {
    auto registered = Instance.lock();
    // A registration whose object is gone or marked destroyed counts as free, so a new copy can
    // take over.
    if (!registered || registered->destroyed()) {
        Instance = std::static_pointer_cast<IronsourceAdsManager>(self());
    } else if (registered.get() != this) {
        log("IronsourceAdsManager: another copy is registered; this one is removed");
        // Hooks of this copy may still be called after this, which is why onEnable and
        // onFirstFrame ask leaving() first.
        object().destroy();
    }
    object().setSurvivesLoads(true);
}

// A duplicate on its way out neither subscribes nor starts the service.
bool IronsourceAdsManager::leaving() const { return object().destroyed(); }

void IronsourceAdsManager::onEnable() {
    if (leaving()) return;
    if (dw::AdMediation* ads = adServiceOrLog(*this, "IronsourceAdsManager event subscriptions")) subscribe(*ads);
}

void IronsourceAdsManager::onFirstFrame() {
    if (leaving()) return;
    dw::AdMediation* ads = adServiceOrLog(*this, "IronsourceAdsManager start-up");
    if (!ads) return;
    // The order matters: the service is started before the sequence that asks it for an ad.
    ads->validateIntegration();
    ads->init(APP_KEY);
    start(loadInterstitial());
}

dw::Sequence IronsourceAdsManager::loadInterstitial() {
    // The wait gives the service a moment after init. The service is looked up after it, so no
    // pointer is held across the pause.
    co_await dw::seconds(0.4);
    if (dw::AdMediation* ads = adServiceOrLog(*this, "loadInterstitial")) ads->loadInterstitial();
}

void IronsourceAdsManager::onAppPause(bool paused) {
    if (dw::AdMediation* ads = adServiceOrLog(*this, "onApplicationPause")) ads->onApplicationPause(paused);
}

void IronsourceAdsManager::onDestroy() {
    // A removed duplicate also passes through here; the comparison keeps it from clearing the
    // registration of the copy that stays.
    if (Instance.lock().get() == this) Instance.reset();
}

// Each subscription holds this copy weakly: once it has gone (a removed duplicate, or the
// end of the run), the service's events no longer reach it. Nothing else unsubscribes.
void IronsourceAdsManager::subscribe(dw::AdMediation& ads) {
    std::weak_ptr<IronsourceAdsManager> w = std::static_pointer_cast<IronsourceAdsManager>(self());
    // Returns an owning pointer for the length of the handler, or null when the copy has gone or
    // is marked destroyed. Each callback must go through it and must not capture this.
    auto live = [](const std::weak_ptr<IronsourceAdsManager>& wp) {
        auto m = wp.lock();
        return m && !m->destroyed() ? m : nullptr;
    };
    ads.onInterstitialReady([w, live] {
        if (auto m = live(w)) m->InterstitialAdReadyEvent();
    });
    ads.onInterstitialLoadFailed([w, live](const dw::AdError& e) {
        if (auto m = live(w)) m->InterstitialAdLoadFailedEvent(e);
    });
    ads.onInterstitialShowSucceeded([w, live] {
        if (auto m = live(w)) m->InterstitialAdShowSucceededEvent();
    });
    ads.onInterstitialShowFailed([w, live](const dw::AdError& e) {
        if (auto m = live(w)) m->InterstitialAdShowFailedEvent(e);
    });
    ads.onInterstitialClicked([w, live] {
        if (auto m = live(w)) m->InterstitialAdClickedEvent();
    });
    ads.onInterstitialOpened([w, live] {
        if (auto m = live(w)) m->InterstitialAdOpenedEvent();
    });
    ads.onInterstitialClosed([w, live] {
        if (auto m = live(w)) m->InterstitialAdClosedEvent();
    });
    ads.onRewardedVideoOpened([w, live] {
        if (auto m = live(w)) m->RewardedVideoAdOpenedEvent();
    });
    ads.onRewardedVideoClosed([w, live] {
        if (auto m = live(w)) m->RewardedVideoAdClosedEvent();
    });
    ads.onRewardedVideoAvailabilityChanged([w, live](bool available) {
        if (auto m = live(w)) m->RewardedVideoAvailabilityChangedEvent(available);
    });
    ads.onRewardedVideoStarted([w, live] {
        if (auto m = live(w)) m->RewardedVideoAdStartedEvent();
    });
    ads.onRewardedVideoEnded([w, live] {
        if (auto m = live(w)) m->RewardedVideoAdEndedEvent();
    });
    ads.onRewardedVideoRewarded([w, live](const dw::AdPlacement& p) {
        if (auto m = live(w)) m->RewardedVideoAdRewardedEvent(p);
    });
    ads.onRewardedVideoShowFailed([w, live](const dw::AdError& e) {
        if (auto m = live(w)) m->RewardedVideoAdShowFailedEvent(e);
    });
}

void IronsourceAdsManager::InterstitialAdReadyEvent() {
    log("InterstitialAdReadyEvent... ");
    // isAdAvailable is shared by both kinds of ad; isInterstitialAvailable tells which kind was
    // reported.
    isAdAvailable = true;
    isInterstitialAvailable = true;
}

void IronsourceAdsManager::InterstitialAdLoadFailedEvent(const dw::AdError& error) {
    // Only logs; the availability flags keep their earlier values.
    log("InterstitialAdLoadFailedEvent... " + error.toString());
}

void IronsourceAdsManager::RewardedVideoAvailabilityChangedEvent(bool available) {
    // Only a true report touches the shared flag. After true and then false, isRewardedAvailable
    // is false while isAdAvailable remains true.
    if (available) isAdAvailable = true;
    isRewardedAvailable = available;
    log(std::string("RewardedVideoAvailabilityChangedEvent... ") + (available ? "True" : "False"));
}

// The remaining events are received but change no state, so showing or closing an ad leaves the
// flags as they were.
void IronsourceAdsManager::InterstitialAdShowSucceededEvent() {}
void IronsourceAdsManager::InterstitialAdShowFailedEvent(const dw::AdError&) {}
void IronsourceAdsManager::InterstitialAdClickedEvent() {}
void IronsourceAdsManager::InterstitialAdOpenedEvent() {}
void IronsourceAdsManager::InterstitialAdClosedEvent() {}
void IronsourceAdsManager::RewardedVideoAdOpenedEvent() {}
void IronsourceAdsManager::RewardedVideoAdClosedEvent() {}
void IronsourceAdsManager::RewardedVideoAdStartedEvent() {}
void IronsourceAdsManager::RewardedVideoAdEndedEvent() {}
void IronsourceAdsManager::RewardedVideoAdRewardedEvent(const dw::AdPlacement&) {}
void IronsourceAdsManager::RewardedVideoAdShowFailedEvent(const dw::AdError&) {}

}  // namespace game
