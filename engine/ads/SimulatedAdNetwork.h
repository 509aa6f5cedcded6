#pragma once
// A stand-in for the outside ad network. Loads take a set time and fill with a set rate
// (drawn from a seeded generator, never the clock); a shown interstitial or rewarded video is
// an overlay the window draws until the show time runs out or the player closes it. All
// events come out of tick(), in the order a real network raises them.
//
//   interstitial load:  InterstitialReady | InterstitialLoadFailed
//   interstitial show:  InterstitialOpened, InterstitialShowSucceeded, ..., InterstitialClosed
//   rewarded video:     RewardedVideoAvailabilityChanged(true) some time after init;
//                       show: RewardedVideoOpened, RewardedVideoStarted, ..., RewardedVideoEnded,
//                       RewardedVideoRewarded, RewardedVideoClosed,
//                       RewardedVideoAvailabilityChanged(false); the next video is fetched
//                       after the availability time. Closed early: no Ended, no Rewarded.
//   banner load:        BannerLoaded (and the banner shows) | BannerLoadFailed
//   show without an ad: InterstitialShowFailed / RewardedVideoShowFailed with an error.
//
// Application keys are 8 lowercase hexadecimal characters. Any other key switches the
// service off for good: every later call does nothing and answers false or empty.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdMediation.h"

namespace dw {

class Log;

struct SimulatedAdSettings {
    double loadSeconds = 1.0;               // from a load call to ready / load failed
    double fillRate = 1.0;                  // chance (0..1) that a load finds an ad
    uint64_t seed = 1;                      // the only source of chance
    double showSeconds = 5.0;               // an interstitial or video closes after this
    double rewardedAvailableSeconds = 3.0;  // fetch time of a rewarded video (after init, after a show)
    // The interstitial component of a real integration asks for the next interstitial each
    // time one closes. Off by default: the game decides whether its own code does it.
    bool reloadInterstitialOnClose = false;
    AdPlacement rewardPlacement{"rewarded_video", "reward", 1};
};

class SimulatedAdNetwork final : public AdMediation {
public:
    enum class State { NotStarted, On, Off };

    // Error codes of the events this network raises.
    static constexpr int kErrorNoFill = 1001;
    static constexpr int kErrorNotReady = 1002;
    static constexpr int kErrorAlreadyShowing = 1003;

    explicit SimulatedAdNetwork(Log& log, SimulatedAdSettings settings = {});

    // Exactly 8 characters, each 0-9 or a-f.
    static bool isValidAppKey(std::string_view key);

    void setClientSideCallbacks(bool on) override;
    std::string advertiserId() override;
    void validateIntegration() override;
    std::string version() override;
    bool init(const std::string& appKey) override;
    void onApplicationPause(bool paused) override;

    void loadBanner(BannerSize size, int position) override;
    void displayBanner() override;
    void hideBanner() override;
    void destroyBanner() override;

    void loadInterstitial() override;
    bool isInterstitialReady() override;
    void showInterstitial() override;

    bool isRewardedVideoAvailable() override;
    void showRewardedVideo() override;

    void tick(double realSeconds) override;
    AdOverlay overlay() const override;
    void closeOverlay() override;
    std::optional<int> bannerPosition() const override;

    State state() const { return state_; }
    const SimulatedAdSettings& settings() const { return settings_; }
    bool applicationPaused() const { return paused_; }
    bool clientSideCallbacks() const { return clientSideCallbacks_; }

private:
    enum class TimerKind { InterstitialLoad, BannerLoad, RewardedFetch, OverlayEnd };
    struct Timer {
        double due = 0.0;
        uint64_t order = 0;
        TimerKind kind = TimerKind::InterstitialLoad;
        bool fill = false;
    };
    enum class Slot { Empty, Loading, Ready };

    // False (after one log line for the first ignored call) when the service is off.
    bool usable();
    // usable() and initialised; logs why a call is ignored.
    bool started(std::string_view call);

    void schedule(TimerKind kind, double due, bool fill);
    void cancel(TimerKind kind);
    void fire(const Timer& timer);
    void finishOverlay(double when, bool completed);
    void startInterstitialLoad(double when);
    void startRewardedFetch(double when, double minSeconds = 0.0);
    void queue(AdEvent event);
    void queueError(AdEvent event, int code, std::string description);

    uint64_t nextRandom();
    bool drawFill();

    Log& log_;
    SimulatedAdSettings settings_;
    uint64_t rng_ = 0;

    State state_ = State::NotStarted;
    bool offReported_ = false;
    bool badTickReported_ = false;
    bool clientSideCallbacks_ = false;
    bool paused_ = false;
    double now_ = 0.0;

    Slot interstitial_ = Slot::Empty;

    bool bannerLoading_ = false;
    bool bannerLoaded_ = false;
    bool bannerHidden_ = false;
    int bannerPos_ = kBannerBottom;

    bool rewardedAvailable_ = false;
    bool rewardedFetching_ = false;
    bool rewardedReported_ = false;  // the first fetch result is always announced

    AdOverlay::Kind overlayKind_ = AdOverlay::None;
    double overlayEndsAt_ = 0.0;

    uint64_t timerOrder_ = 0;
    std::vector<Timer> timers_;
    std::vector<AdEventRecord> pending_;
};

}  // namespace dw
