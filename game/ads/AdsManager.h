#pragma once
// The game's entry to advertising and the store links. The first manager to load registers
// itself as the shared manager and survives scene loads. It writes the advertising switches
// on the very first run, starts the ad service, loads the first interstitial and the banner,
// answers each scene's advertisement request with its skip-first rule, and opens the rating
// and more-games pages.
//
// Other scripts reach the manager only through AdsManager::get(log):
//     if (AdsManager* ads = AdsManager::get(engine().log)) ads->ShowThisSceneAds(2);
// With no manager loaded, get() logs kUnavailableLine and returns null; the caller goes on.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdMediation.h"
#include "game/GameScript.h"

namespace game {

class AdsManager : public GameScript {
public:
    DW_SCRIPT(AdsManager);
    static void bind(dw::Binding<AdsManager>& b);

    // The registered manager; empty until the first manager loads (and again once it is gone).
    static inline std::weak_ptr<AdsManager> instance;
    // Forgets the registration, as a new launch has none.
    static void restoreLaunchValues() { instance.reset(); }

    // The line get() writes when no manager is registered.
    static constexpr std::string_view kUnavailableLine =
        "advertising is unavailable: no AdsManager is loaded; the request is skipped";
    // The registered manager, or null after writing kUnavailableLine to `log`.
    static AdsManager* get(dw::Log& log);

    // ---- settings (made in the scene) ------------------------------------------------------
    // Application keys of the ad service: entry 0 for iOS, entry 1 for Android.
    std::vector<std::string> appKey;
    // Key used on every other platform (editor, desktop).
    std::string fallbackAppKey = "a1f4c09e";

    // More-games addresses of publisher rows 1 to 8: iOS, then Android.
    std::string varnelUrl = "https://apps.apple.com/developer/varnel-games/id1400000001";
    std::string quoskUrl = "https://apps.apple.com/developer/quosk-studio/id1400000002";
    std::string brindleUrl = "https://apps.apple.com/developer/brindle-apps/id1400000003";
    std::string tamsorUrl = "https://apps.apple.com/developer/tamsor-interactive/id1400000004";
    std::string oklunUrl = "https://apps.apple.com/developer/oklun-games/id1400000005";
    std::string prydeUrl = "https://apps.apple.com/developer/pryde-mobile/id1400000006";
    std::string ketrowUrl = "https://apps.apple.com/developer/ketrow-play/id1400000007";
    std::string dravikUrl = "https://apps.apple.com/developer/dravik-labs/id1400000008";
    std::string varnelAndroidMoreGamesUrl = "https://play.google.com/store/apps/dev?id=7100000000000000001";
    std::string quoskAndroidMoreGamesUrl = "https://play.google.com/store/apps/dev?id=7100000000000000002";
    std::string brindleAndroidMoreGamesUrl = "https://play.google.com/store/apps/dev?id=7100000000000000003";
    std::string tamsorAndroidMoreGamesUrl = "https://play.google.com/store/apps/dev?id=7100000000000000004";
    std::string oklunAndroidMoreGamesUrl = "https://play.google.com/store/apps/dev?id=7100000000000000005";
    std::string prydeAndroidMoreGamesUrl = "https://play.google.com/store/apps/dev?id=7100000000000000006";
    std::string ketrowAndroidMoreGamesUrl = "https://play.google.com/store/apps/dev?id=7100000000000000007";
    std::string dravikAndroidMoreGamesUrl;

    // Which publisher account the build belongs to (rows 1 to 8; the first set flag wins).
    bool isOnVarnelAccount = false;
    bool isOnQuoskAccount = false;
    bool isOnBrindleAccount = false;
    bool isOnTamsorAccount = false;
    bool isOnOklunAccount = false;
    bool isOnPrydeAccount = false;
    bool isOnKetrowAccount = false;
    bool isOnDravikAccount = false;

    // Rating: the App Store app address is followed directly by the numeric app id; the Play
    // Store details address by the running app's identifier.
    std::string iosRateusAppId;
    std::string appStoreAppUrl = "itms-apps://itunes.apple.com/app/id";
    std::string playStoreDetailsUrl = "market://details?id=";

    // Skip-first rules written on the first run (ids 1 main menu, 2 game play, 3 pause,
    // 4 level selection).
    bool skipFirstMainMenu = false;
    bool skipFirstGamePlay = false;
    bool skipFirstPause = false;
    bool skipFirstLevelSelection = false;
    bool isTestingMode = false;
    // The service's position codes: dw::kBannerTop (1) or dw::kBannerBottom (2).
    int bannerPos = dw::kBannerBottom;

    // ---- hooks -----------------------------------------------------------------------------
    void onLoad() override;
    void onFirstFrame() override;
    void onAppPause(bool paused) override;
    void onDestroy() override;

    // ---- operations ------------------------------------------------------------------------
    void ShowThisSceneAds(int sceneId);
    void ShowInterstitial();
    void LoadInterstitial();
    void ShowRewardedAds();
    void _RewardUser();
    void LoadBanner();
    void ShowBanner();
    void HideBanner();
    void DestroyBanner();
    void RateUs();
    void MoreGames();

    // Banner events of the service (they do nothing).
    void BannerAdLoadedEvent();
    void BannerAdLoadFailedEvent(const dw::AdError& error);
    void BannerAdClickedEvent();
    void BannerAdScreenPresentedEvent();
    void BannerAdScreenDismissedEvent();
    void BannerAdLeftApplicationEvent();

private:
    void subscribeBannerEvents(dw::AdMediation& ads);
    // The application key for the running platform; empty (after a log line) when the
    // platform's entry of appKey is missing.
    std::string platformAppKey() const;
};

}  // namespace game
