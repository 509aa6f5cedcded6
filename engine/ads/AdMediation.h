#pragma once
// The game's view of the outside ad-mediation service: the calls the scripts make and the
// events they listen to. Two implementations: SimulatedAdNetwork (the game and the headless
// program) and RecordingAdMediation (tests).
//
// Everything runs on the main thread. Events are raised only from tick() (or, in the test
// fake, from its raise... calls), never from inside another call, so a handler may call back
// into the service freely.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Overlay.h"

namespace dw {

class Log;

struct AdError {
    int code = 0;
    std::string description;

    // The way the game's log prints an error: "code : description".
    std::string toString() const;
};

// The reward record handed to the rewarded-video rewarded event.
struct AdPlacement {
    std::string name;
    std::string rewardName;
    int rewardAmount = 0;
};

// What the window has to draw over the game right now.
struct AdOverlay {
    enum Kind { None, Interstitial, RewardedVideo } kind = None;
    double secondsLeft = 0.0;
};

// Banner sizes the game asks for. The smart size spans the width of the screen.
enum class BannerSize { Smart };

// Banner position codes as the service numbers them.
inline constexpr int kBannerTop = 1;
inline constexpr int kBannerBottom = 2;
// The banner's height in pixels of the 800 x 480 reference screen (scaled like the HUD).
inline constexpr float kBannerReferenceHeight = 50.0f;

// Every event of the service, in the order of the subscription calls below.
enum class AdEvent {
    BannerLoaded,
    BannerLoadFailed,
    BannerClicked,
    BannerScreenPresented,
    BannerScreenDismissed,
    BannerLeftApplication,
    InterstitialReady,
    InterstitialLoadFailed,
    InterstitialShowSucceeded,
    InterstitialShowFailed,
    InterstitialClicked,
    InterstitialOpened,
    InterstitialClosed,
    RewardedVideoOpened,
    RewardedVideoClosed,
    RewardedVideoAvailabilityChanged,
    RewardedVideoStarted,
    RewardedVideoEnded,
    RewardedVideoRewarded,
    RewardedVideoShowFailed,
};
inline constexpr int kAdEventCount = 20;

// Name of an event for logs and tests ("InterstitialReady").
const char* adEventName(AdEvent event);

// One raised event with its argument (only the field of the event's kind is meaningful).
struct AdEventRecord {
    AdEvent event = AdEvent::InterstitialReady;
    AdError error;            // ...LoadFailed, ...ShowFailed
    bool available = false;   // RewardedVideoAvailabilityChanged
    AdPlacement placement;    // RewardedVideoRewarded
};

// A subscription list for one event. Handlers run in subscription order; a handler that
// subscribes more handlers while the event runs does not see them called this time.
template <class Signature>
class AdEventList {
public:
    using Handler = std::function<Signature>;

    bool add(Handler handler) {
        if (!handler) return false;
        handlers_.push_back(std::move(handler));
        return true;
    }
    template <class... Args>
    void raise(const Args&... args) const {
        const std::vector<Handler> snapshot = handlers_;
        for (const Handler& h : snapshot) h(args...);
    }
    size_t size() const { return handlers_.size(); }

private:
    std::vector<Handler> handlers_;
};

class AdMediation : public Overlay {
public:
    using Handler = std::function<void()>;
    using ErrorHandler = std::function<void(const AdError&)>;
    using AvailabilityHandler = std::function<void(bool available)>;
    using RewardHandler = std::function<void(const AdPlacement&)>;
    // Registered as the ad service, it is also the overlay that input timelines close.
    using AlsoServes = Overlay;

    // log may be null; it only receives a line when an empty handler is subscribed.
    explicit AdMediation(Log* log = nullptr) : eventLog_(log) {}
    virtual ~AdMediation() = default;
    AdMediation(const AdMediation&) = delete;
    AdMediation& operator=(const AdMediation&) = delete;

    // ---- start-up ---------------------------------------------------------------------------
    virtual void setClientSideCallbacks(bool on) = 0;
    virtual std::string advertiserId() = 0;
    virtual void validateIntegration() = 0;
    virtual std::string version() = 0;
    // True when the service accepted the key (the game reads no result).
    virtual bool init(const std::string& appKey) = 0;
    virtual void onApplicationPause(bool paused) = 0;

    // ---- banner -----------------------------------------------------------------------------
    // position: kBannerTop or kBannerBottom. The banner shows itself once it has loaded.
    virtual void loadBanner(BannerSize size, int position) = 0;
    virtual void displayBanner() = 0;
    virtual void hideBanner() = 0;
    virtual void destroyBanner() = 0;

    // ---- interstitial -----------------------------------------------------------------------
    virtual void loadInterstitial() = 0;
    virtual bool isInterstitialReady() = 0;
    virtual void showInterstitial() = 0;

    // ---- rewarded video ---------------------------------------------------------------------
    virtual bool isRewardedVideoAvailable() = 0;
    virtual void showRewardedVideo() = 0;

    // ---- engine and window ------------------------------------------------------------------
    // Called once per frame on the main thread with the real (unscaled) frame step.
    virtual void tick(double realSeconds) = 0;
    virtual AdOverlay overlay() const = 0;
    // The player pressed the overlay's close button.
    void closeOverlay() override = 0;
    // Position code of the banner on screen, or none while no banner is shown.
    virtual std::optional<int> bannerPosition() const = 0;

    // ---- events (nothing unsubscribes) ------------------------------------------------------
    void onBannerLoaded(Handler h) { add(bannerLoaded_, std::move(h), AdEvent::BannerLoaded); }
    void onBannerLoadFailed(ErrorHandler h) { add(bannerLoadFailed_, std::move(h), AdEvent::BannerLoadFailed); }
    void onBannerClicked(Handler h) { add(bannerClicked_, std::move(h), AdEvent::BannerClicked); }
    void onBannerScreenPresented(Handler h) { add(bannerScreenPresented_, std::move(h), AdEvent::BannerScreenPresented); }
    void onBannerScreenDismissed(Handler h) { add(bannerScreenDismissed_, std::move(h), AdEvent::BannerScreenDismissed); }
    void onBannerLeftApplication(Handler h) { add(bannerLeftApplication_, std::move(h), AdEvent::BannerLeftApplication); }

    void onInterstitialReady(Handler h) { add(interstitialReady_, std::move(h), AdEvent::InterstitialReady); }
    void onInterstitialLoadFailed(ErrorHandler h) { add(interstitialLoadFailed_, std::move(h), AdEvent::InterstitialLoadFailed); }
    void onInterstitialShowSucceeded(Handler h) { add(interstitialShowSucceeded_, std::move(h), AdEvent::InterstitialShowSucceeded); }
    void onInterstitialShowFailed(ErrorHandler h) { add(interstitialShowFailed_, std::move(h), AdEvent::InterstitialShowFailed); }
    void onInterstitialClicked(Handler h) { add(interstitialClicked_, std::move(h), AdEvent::InterstitialClicked); }
    void onInterstitialOpened(Handler h) { add(interstitialOpened_, std::move(h), AdEvent::InterstitialOpened); }
    void onInterstitialClosed(Handler h) { add(interstitialClosed_, std::move(h), AdEvent::InterstitialClosed); }

    void onRewardedVideoOpened(Handler h) { add(rewardedOpened_, std::move(h), AdEvent::RewardedVideoOpened); }
    void onRewardedVideoClosed(Handler h) { add(rewardedClosed_, std::move(h), AdEvent::RewardedVideoClosed); }
    void onRewardedVideoAvailabilityChanged(AvailabilityHandler h) { add(rewardedAvailability_, std::move(h), AdEvent::RewardedVideoAvailabilityChanged); }
    void onRewardedVideoStarted(Handler h) { add(rewardedStarted_, std::move(h), AdEvent::RewardedVideoStarted); }
    void onRewardedVideoEnded(Handler h) { add(rewardedEnded_, std::move(h), AdEvent::RewardedVideoEnded); }
    void onRewardedVideoRewarded(RewardHandler h) { add(rewardedRewarded_, std::move(h), AdEvent::RewardedVideoRewarded); }
    void onRewardedVideoShowFailed(ErrorHandler h) { add(rewardedShowFailed_, std::move(h), AdEvent::RewardedVideoShowFailed); }

    // Number of handlers subscribed to an event (tests check the game's subscriptions).
    size_t handlerCount(AdEvent event) const;

protected:
    // Runs the handlers of one event. Implementations call this from tick() only.
    void raise(const AdEventRecord& record);

private:
    template <class List, class H>
    void add(List& list, H&& handler, AdEvent event) {
        if (!list.add(std::forward<H>(handler))) ignoredEmptyHandler(event);
    }
    void ignoredEmptyHandler(AdEvent event);

    Log* eventLog_ = nullptr;

    AdEventList<void()> bannerLoaded_;
    AdEventList<void(const AdError&)> bannerLoadFailed_;
    AdEventList<void()> bannerClicked_;
    AdEventList<void()> bannerScreenPresented_;
    AdEventList<void()> bannerScreenDismissed_;
    AdEventList<void()> bannerLeftApplication_;

    AdEventList<void()> interstitialReady_;
    AdEventList<void(const AdError&)> interstitialLoadFailed_;
    AdEventList<void()> interstitialShowSucceeded_;
    AdEventList<void(const AdError&)> interstitialShowFailed_;
    AdEventList<void()> interstitialClicked_;
    AdEventList<void()> interstitialOpened_;
    AdEventList<void()> interstitialClosed_;

    AdEventList<void()> rewardedOpened_;
    AdEventList<void()> rewardedClosed_;
    AdEventList<void(bool)> rewardedAvailability_;
    AdEventList<void()> rewardedStarted_;
    AdEventList<void()> rewardedEnded_;
    AdEventList<void(const AdPlacement&)> rewardedRewarded_;
    AdEventList<void(const AdError&)> rewardedShowFailed_;
};

}  // namespace dw
