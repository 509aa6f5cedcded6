#pragma once
// The event-driven path to the ad service: a single copy that survives scene loads, starts
// the service with its own key, asks for an interstitial 0.4 s after its first frame and
// follows fourteen events of the service. Two of them set the shared availability flags that
// IronsourceAdsShowManager waits on.
#include <memory>
#include <string>

#include "engine/ads/AdMediation.h"
#include "game/GameScript.h"

namespace game {

class IronsourceAdsManager : public GameScript {
public:
    DW_SCRIPT(IronsourceAdsManager);
    static void bind(dw::Binding<IronsourceAdsManager>& b);

    // The registered copy; empty until the first copy loads (and again once it is gone).
    static inline std::weak_ptr<IronsourceAdsManager> Instance;

    // Shared for the whole run, never stored.
    static inline bool isAdAvailable = false;
    static inline bool isInterstitialAvailable = false;
    static inline bool isRewardedAvailable = false;
    // Back to the values of a fresh launch (tests start every case from here).
    static void restoreLaunchValues() {
        Instance.reset();
        isAdAvailable = false;
        isInterstitialAvailable = false;
        isRewardedAvailable = false;
    }

    // Application key of this path (a scene setting; 8 lowercase hexadecimal characters).
    std::string APP_KEY = "5c2a9e41";

    void onLoad() override;
    void onEnable() override;
    void onFirstFrame() override;
    void onAppPause(bool paused) override;
    void onDestroy() override;

    dw::Sequence loadInterstitial();

    // Event handlers, in the order of subscription.
    void InterstitialAdReadyEvent();
    void InterstitialAdLoadFailedEvent(const dw::AdError& error);
    void InterstitialAdShowSucceededEvent();
    void InterstitialAdShowFailedEvent(const dw::AdError& error);
    void InterstitialAdClickedEvent();
    void InterstitialAdOpenedEvent();
    void InterstitialAdClosedEvent();
    void RewardedVideoAdOpenedEvent();
    void RewardedVideoAdClosedEvent();
    void RewardedVideoAvailabilityChangedEvent(bool available);
    void RewardedVideoAdStartedEvent();
    void RewardedVideoAdEndedEvent();
    void RewardedVideoAdRewardedEvent(const dw::AdPlacement& placement);
    void RewardedVideoAdShowFailedEvent(const dw::AdError& error);

private:
    bool leaving() const;
    void subscribe(dw::AdMediation& ads);
};

}  // namespace game
