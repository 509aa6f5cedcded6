/*
 * Connects the scene's advertising settings, the preference store and the ad service. The first
 * manager to load registers itself and seeds the stored switches; on its first frame each manager
 * subscribes to the banner events, schedules the first loads and starts the service with the
 * platform's key. Scene requests then pass through ShowThisSceneAds, which reads and clears the
 * stored skip switches before it falls through to ShowInterstitial. Each operation looks the
 * service up again through adServiceOrLog, so a run without one only gains log lines. RateUs and
 * MoreGames need no ad service and go straight to the device.
 */
#include "game/ads/AdsManager.h"

#include "game/ads/AdsLog.h"
#include "game/state/Names.h"

namespace game {

// The strings are the names under which settings and operations are known outside the class, so
// renaming a member does not require changing its string, while changing a string breaks whatever
// refers to it.
void AdsManager::bind(dw::Binding<AdsManager>& b) {
    b.field("appKey", &AdsManager::appKey)
        .field("fallbackAppKey", &AdsManager::fallbackAppKey)
        .field("varnelUrl", &AdsManager::varnelUrl)
        .field("quoskUrl", &AdsManager::quoskUrl)
        .field("brindleUrl", &AdsManager::brindleUrl)
        .field("tamsorUrl", &AdsManager::tamsorUrl)
        .field("oklunUrl", &AdsManager::oklunUrl)
        .field("prydeUrl", &AdsManager::prydeUrl)
        .field("ketrowUrl", &AdsManager::ketrowUrl)
        .field("dravikUrl", &AdsManager::dravikUrl)
        .field("varnelAndroidMoreGamesUrl", &AdsManager::varnelAndroidMoreGamesUrl)
        .field("quoskAndroidMoreGamesUrl", &AdsManager::quoskAndroidMoreGamesUrl)
        .field("brindleAndroidMoreGamesUrl", &AdsManager::brindleAndroidMoreGamesUrl)
        .field("tamsorAndroidMoreGamesUrl", &AdsManager::tamsorAndroidMoreGamesUrl)
        .field("oklunAndroidMoreGamesUrl", &AdsManager::oklunAndroidMoreGamesUrl)
        .field("prydeAndroidMoreGamesUrl", &AdsManager::prydeAndroidMoreGamesUrl)
        .field("ketrowAndroidMoreGamesUrl", &AdsManager::ketrowAndroidMoreGamesUrl)
        .field("dravikAndroidMoreGamesUrl", &AdsManager::dravikAndroidMoreGamesUrl)
        .field("isOnVarnelAccount", &AdsManager::isOnVarnelAccount)
        .field("isOnQuoskAccount", &AdsManager::isOnQuoskAccount)
        .field("isOnBrindleAccount", &AdsManager::isOnBrindleAccount)
        .field("isOnTamsorAccount", &AdsManager::isOnTamsorAccount)
        .field("isOnOklunAccount", &AdsManager::isOnOklunAccount)
        .field("isOnPrydeAccount", &AdsManager::isOnPrydeAccount)
        .field("isOnKetrowAccount", &AdsManager::isOnKetrowAccount)
        .field("isOnDravikAccount", &AdsManager::isOnDravikAccount)
        .field("iosRateusAppId", &AdsManager::iosRateusAppId)
        .field("appStoreAppUrl", &AdsManager::appStoreAppUrl)
        .field("playStoreDetailsUrl", &AdsManager::playStoreDetailsUrl)
        .field("skipFirstMainMenu", &AdsManager::skipFirstMainMenu)
        .field("skipFirstGamePlay", &AdsManager::skipFirstGamePlay)
        .field("skipFirstPause", &AdsManager::skipFirstPause)
        .field("skipFirstLevelSelection", &AdsManager::skipFirstLevelSelection)
        .field("isTestingMode", &AdsManager::isTestingMode)
        .field("bannerPos", &AdsManager::bannerPos);
    // Two of these names, LoadInterstitial and LoadBanner, are also passed as text to invoke in
    // onFirstFrame; keep both places the same.
    b.handler("ShowThisSceneAds", &AdsManager::ShowThisSceneAds)
        .handler("ShowInterstitial", &AdsManager::ShowInterstitial)
        .handler("LoadInterstitial", &AdsManager::LoadInterstitial)
        .handler("ShowRewardedAds", &AdsManager::ShowRewardedAds)
        .handler("_RewardUser", &AdsManager::_RewardUser)
        .handler("LoadBanner", &AdsManager::LoadBanner)
        .handler("ShowBanner", &AdsManager::ShowBanner)
        .handler("HideBanner", &AdsManager::HideBanner)
        .handler("DestroyBanner", &AdsManager::DestroyBanner)
        .handler("RateUs", &AdsManager::RateUs)
        .handler("MoreGames", &AdsManager::MoreGames);
}

// An expired registration and a manager already marked destroyed are treated alike, as no manager.
// The returned raw pointer does not keep the manager alive, so fetch it for each use rather than
// storing it.
AdsManager* AdsManager::get(dw::Log& log) {
    if (auto m = instance.lock(); m && !m->destroyed()) return m.get();
    log.write(kUnavailableLine);
    return nullptr;
}

// ---- hooks --------------------------------------------------------------------------------

void AdsManager::onLoad() {
    // A later copy leaves here, before the registration, the survival flag and the store are
    // touched; its other hooks still run.
    if (auto m = instance.lock(); m && !m->destroyed()) return;  // the first manager stays
    instance = std::static_pointer_cast<AdsManager>(self());
    object().setSurvivesLoads(true);

    dw::Prefs& p = prefs();
    // Keys::once marks a store that has been seeded. Without this test every launch would switch
    // the skip rules back on after ShowThisSceneAds had used them up.
    if (p.hasKey(Keys::once)) return;

    // First run of the app.
    p.setInt(Keys::showAds, 1);
    p.setInt(Keys::once, 1);
    p.setInt(Keys::canHitApi, 1);
    p.setInt(Keys::mainMenu, 1);
    p.setInt(Keys::gamePlay, 1);
    p.setInt(Keys::pause, 1);
    // The scene's skip flags are copied only on this first run. Changing them later has no effect
    // on a store that already holds Keys::once, because ShowThisSceneAds reads the stored values
    // and not the fields.
    p.setInt(Keys::skipFirstMainMenu, skipFirstMainMenu ? 1 : 0);
    p.setInt(Keys::skipFirstGamePlay, skipFirstGamePlay ? 1 : 0);
    p.setInt(Keys::skipFirstPause, skipFirstPause ? 1 : 0);
    // The level-selection rule is kept under Keys::levelSelection, without the skipFirst prefix of
    // the other three; ShowThisSceneAds reads the same key for id 4.
    p.setInt(Keys::levelSelection, skipFirstLevelSelection ? 1 : 0);

    // The values are read back from the store, so these lines show what later requests will find
    // and not merely what the fields held.
    log("SkipMain is  > " + std::to_string(p.getInt(Keys::skipFirstMainMenu)));
    log("SkipGamePlay is  > " + std::to_string(p.getInt(Keys::skipFirstGamePlay)));
    log("SkipPause is  > " + std::to_string(p.getInt(Keys::skipFirstPause)));
    log("SkipLevelSelection is  > " + std::to_string(p.getInt(Keys::levelSelection)));
}

void AdsManager::onFirstFrame() {
    // Every copy runs this, registered or not.
    dw::AdMediation* ads = adServiceOrLog(*this, "AdsManager start-up");
    // Subscribing comes before init below, so the handlers are already in place when the service
    // starts.
    if (ads) subscribeBannerEvents(*ads);

    // The loads are scheduled even when there is no service; each then logs that it was skipped.
    // The delays leave the start-up calls below to run first and put the interstitial ahead of the
    // banner.
    if (prefs().getInt(Keys::showAds, 0) == 1) {
        invoke("LoadInterstitial", 2.0);
        invoke("LoadBanner", 4.0);
    }
    if (!ads) return;

    ads->validateIntegration();
    const std::string key = platformAppKey();
    // An empty key means that the platform has no usable entry, and the service is then left
    // without init.
    if (!key.empty()) ads->init(key);
}

// Called with true and false alike, and the flag is handed on unchanged. This is not limited to
// the registered manager.
void AdsManager::onAppPause(bool paused) {
    if (dw::AdMediation* ads = adServiceOrLog(*this, "onApplicationPause")) ads->onApplicationPause(paused);
}

void AdsManager::onDestroy() {
    // Only the registered manager may clear the registration; a later copy that goes away must
    // leave the first one reachable.
    if (instance.lock().get() == this) instance.reset();
}

// Picks entry 0 on iPhone, entry 1 on Android and the fallback key elsewhere. With a single key in
// appKey, iPhone gets that key, while Android finds 1 >= 1, logs the gap and returns an empty
// string, which makes onFirstFrame skip init.
std::string AdsManager::platformAppKey() const {
    int entry = -1;
    if (onIPhone()) entry = 0;
    else if (onAndroid()) entry = 1;
    if (entry < 0) return fallbackAppKey;
    if (entry >= static_cast<int>(appKey.size())) {
        log("AdsManager: appKey has no entry " + std::to_string(entry) + " (" + (entry == 0 ? "iOS" : "Android") +
            "); the ad service is not initialised");
        return {};
    }
    return appKey[static_cast<size_t>(entry)];
}

// A subscription holds the manager weakly: once the manager has gone with its scene, the
// service's later events no longer reach it.
void AdsManager::subscribeBannerEvents(dw::AdMediation& ads) {
    std::weak_ptr<AdsManager> w = std::static_pointer_cast<AdsManager>(self());
    // Locking gives a shared pointer that keeps the manager alive while its handler runs. The
    // destroyed test is needed as well, since an object can be marked destroyed while something
    // still holds it. The lambda captures nothing, so each subscription can carry its own copy
    // after this function returns.
    auto live = [](const std::weak_ptr<AdsManager>& wp) {
        auto m = wp.lock();
        return m && !m->destroyed() ? m : nullptr;
    };
    ads.onBannerLoaded([w, live] {
        if (auto m = live(w)) m->BannerAdLoadedEvent();
    });
    ads.onBannerLoadFailed([w, live](const dw::AdError& e) {
        if (auto m = live(w)) m->BannerAdLoadFailedEvent(e);
    });
    ads.onBannerClicked([w, live] {
        if (auto m = live(w)) m->BannerAdClickedEvent();
    });
    ads.onBannerScreenPresented([w, live] {
        if (auto m = live(w)) m->BannerAdScreenPresentedEvent();
    });
    ads.onBannerScreenDismissed([w, live] {
        if (auto m = live(w)) m->BannerAdScreenDismissedEvent();
    });
    ads.onBannerLeftApplication([w, live] {
        if (auto m = live(w)) m->BannerAdLeftApplicationEvent();
    });
}

// ---- scene requests -----------------------------------------------------------------------

void AdsManager::ShowThisSceneAds(int sceneId) {
    // A store without the switch reads as 0, so requests are ignored until it holds exactly 1.
    if (prefs().getInt(Keys::showAds, 0) != 1) return;

    // Each scene id selects its stored rule and the line logged when that rule is used up. An
    // unknown id returns before either pointer is used, so key and skipLine are set below.
    const char* key = nullptr;
    const char* skipLine = nullptr;
    switch (sceneId) {
        case 1: key = Keys::skipFirstMainMenu; skipLine = "** MainMenu First Ad Skiped **"; break;
        case 2: key = Keys::skipFirstGamePlay; skipLine = "** Game Play First Ad Skiped **"; break;
        case 3: key = Keys::skipFirstPause; skipLine = "** Pause First Ad Skiped **"; break;
        case 4: key = Keys::levelSelection; skipLine = "** levelSelection First Ad Skiped **"; break;
        default: return;
    }

    // A stored rule works once. If id 3 finds 1, that request logs the skip line and stores 0; the
    // next request for id 3 finds 0 and shows an interstitial. A rule that was never written also
    // reads 0 and skips nothing.
    if (prefs().getInt(key, 0) == 0) {
        ShowInterstitial();
        return;
    }
    log(skipLine);
    prefs().setInt(key, 0);
}

// ---- interstitial and rewarded video ------------------------------------------------------

void AdsManager::ShowInterstitial() {
    // Shows only what is already loaded. When nothing is ready the request ends with a log line;
    // it neither waits nor starts a load.
    log(adsScriptLine("AdsManager ShowInterstitial"));
    dw::AdMediation* ads = adServiceOrLog(*this, "ShowInterstitial");
    if (!ads) return;
    if (ads->isInterstitialReady()) ads->showInterstitial();
    else log(adsScriptLine("AdsManager: no interstitial is ready"));
}

void AdsManager::LoadInterstitial() {
    log(adsScriptLine("AdsManager LoadInterstitial"));
    if (dw::AdMediation* ads = adServiceOrLog(*this, "LoadInterstitial")) ads->loadInterstitial();
}

void AdsManager::ShowRewardedAds() {
    log(adsScriptLine("AdsManager ShowRewardedAds"));
    dw::AdMediation* ads = adServiceOrLog(*this, "ShowRewardedAds");
    if (!ads) return;
    // Availability is asked first, as for interstitials, and a request that comes too early is
    // dropped, not queued.
    if (ads->isRewardedVideoAvailable()) ads->showRewardedVideo();
    else log(adsScriptLine("AdsManager: no rewarded video is available"));
}

void AdsManager::_RewardUser() {}

// ---- banner -------------------------------------------------------------------------------

void AdsManager::LoadBanner() {
    // The position comes from the scene setting and is passed on without a range check, so it must
    // be one of the service's codes.
    if (dw::AdMediation* ads = adServiceOrLog(*this, "LoadBanner")) ads->loadBanner(dw::BannerSize::Smart, bannerPos);
}

void AdsManager::ShowBanner() {
    if (dw::AdMediation* ads = adServiceOrLog(*this, "ShowBanner")) ads->displayBanner();
}

void AdsManager::HideBanner() {
    if (dw::AdMediation* ads = adServiceOrLog(*this, "HideBanner")) ads->hideBanner();
}

void AdsManager::DestroyBanner() {
    if (dw::AdMediation* ads = adServiceOrLog(*this, "DestroyBanner")) ads->destroyBanner();
}

void AdsManager::BannerAdLoadedEvent() {}
void AdsManager::BannerAdLoadFailedEvent(const dw::AdError&) {}
void AdsManager::BannerAdClickedEvent() {}
void AdsManager::BannerAdScreenPresentedEvent() {}
void AdsManager::BannerAdScreenDismissedEvent() {}
void AdsManager::BannerAdLeftApplicationEvent() {}

// ---- store links --------------------------------------------------------------------------

void AdsManager::RateUs() {
    // Only iPhone takes the App Store path; every other platform, desktop included, uses the Play
    // Store address. The missing id is checked first because the address would otherwise end
    // without an app.
    if (onIPhone()) {
        if (iosRateusAppId.empty()) {
            log("AdsManager: iosRateusAppId is not set; the rating page is not opened");
            return;
        }
        device().openURL(appStoreAppUrl + iosRateusAppId);
        return;
    }
    device().openURL(playStoreDetailsUrl + device().applicationIdentifier);
}

void AdsManager::MoreGames() {
    // The URLs are references to the manager's own strings, so a row copies no text and is meant
    // to live only for this call.
    struct Row {
        bool on;
        const std::string& iosUrl;
        const std::string& androidUrl;
    };
    const Row rows[] = {
        {isOnVarnelAccount, varnelUrl, varnelAndroidMoreGamesUrl},
        {isOnQuoskAccount, quoskUrl, quoskAndroidMoreGamesUrl},
        {isOnBrindleAccount, brindleUrl, brindleAndroidMoreGamesUrl},
        {isOnTamsorAccount, tamsorUrl, tamsorAndroidMoreGamesUrl},
        {isOnOklunAccount, oklunUrl, oklunAndroidMoreGamesUrl},
        {isOnPrydeAccount, prydeUrl, prydeAndroidMoreGamesUrl},
        {isOnKetrowAccount, ketrowUrl, ketrowAndroidMoreGamesUrl},
        {isOnDravikAccount, dravikUrl, dravikAndroidMoreGamesUrl},
    };
    // The order of the rows decides. With the Quosk and Pryde flags both set, row 2 is opened and
    // row 6 is never looked at. With no flag set, nothing is opened or logged.
    for (size_t i = 0; i < std::size(rows); ++i) {
        if (!rows[i].on) continue;
        const bool ios = onIPhone();
        const std::string& url = ios ? rows[i].iosUrl : rows[i].androidUrl;
        // An empty address ends the search instead of moving on to the next flagged row. The
        // Dravik Android address is empty by default, so that account on Android logs row 8 unless
        // the scene sets one; i + 1 gives the numbering from 1.
        if (url.empty()) {
            log("AdsManager: more-games row " + std::to_string(i + 1) + " has no " + (ios ? "iOS" : "Android") +
                " address; nothing opened");
            return;
        }
        device().openURL(url);
        return;
    }
}

}  // namespace game
