#pragma once
// The ad service fake for tests: writes down every call, answers the readiness questions
// from flags the test sets, and raises any event the moment the test asks for it.
//
// Calls are recorded as text in the form "name(arguments)", for example "init(5c2a9e41)",
// "loadBanner(smart, 2)", "onApplicationPause(true)", "loadInterstitial()". Const queries
// (overlay, bannerPosition), tick and the event subscriptions are not recorded; the
// subscriptions can be counted with handlerCount().
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ads/AdMediation.h"

namespace dw {

class RecordingAdMediation final : public AdMediation {
public:
    explicit RecordingAdMediation(Log* log = nullptr) : AdMediation(log) {}

    const std::vector<std::string>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    // Number of recorded calls that start with the given text ("showInterstitial").
    size_t callCount(std::string_view prefix) const;

    // Answers.
    void setInterstitialReady(bool ready) { interstitialReady_ = ready; }
    void setRewardedVideoAvailable(bool available) { rewardedAvailable_ = available; }
    void setAdvertiserId(std::string id) { advertiserId_ = std::move(id); }
    void setVersion(std::string version) { version_ = std::move(version); }
    void setInitResult(bool accepted) { initResult_ = accepted; }
    void setOverlay(AdOverlay overlay) { overlay_ = overlay; }
    void setBannerPosition(std::optional<int> position) { bannerPosition_ = position; }

    // Events, raised at once.
    void raiseBannerLoaded();
    void raiseBannerLoadFailed(const AdError& error);
    void raiseBannerClicked();
    void raiseBannerScreenPresented();
    void raiseBannerScreenDismissed();
    void raiseBannerLeftApplication();
    void raiseInterstitialReady();
    void raiseInterstitialLoadFailed(const AdError& error);
    void raiseInterstitialShowSucceeded();
    void raiseInterstitialShowFailed(const AdError& error);
    void raiseInterstitialClicked();
    void raiseInterstitialOpened();
    void raiseInterstitialClosed();
    void raiseRewardedVideoOpened();
    void raiseRewardedVideoClosed();
    void raiseRewardedVideoAvailabilityChanged(bool available);
    void raiseRewardedVideoStarted();
    void raiseRewardedVideoEnded();
    void raiseRewardedVideoRewarded(const AdPlacement& placement);
    void raiseRewardedVideoShowFailed(const AdError& error);
    // Any event by kind; uses the record's argument field that belongs to the event.
    void raiseEvent(const AdEventRecord& record) { raise(record); }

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

    void tick(double) override {}
    AdOverlay overlay() const override { return overlay_; }
    void closeOverlay() override;
    std::optional<int> bannerPosition() const override { return bannerPosition_; }

private:
    void record(std::string call) { calls_.push_back(std::move(call)); }
    void raiseSimple(AdEvent event);
    void raiseError(AdEvent event, const AdError& error);

    std::vector<std::string> calls_;
    bool interstitialReady_ = false;
    bool rewardedAvailable_ = false;
    bool initResult_ = true;
    std::string advertiserId_ = "00000000-0000-4000-8000-000000000000";
    std::string version_ = "recording 1.0";
    AdOverlay overlay_;
    std::optional<int> bannerPosition_;
};

}  // namespace dw
