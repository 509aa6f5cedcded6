/*
 * Implements an ad service with no behaviour of its own: a service call appends one line of text
 * to a list, and a call that has a result returns a value the test set earlier. The events travel
 * separately, since each raise method fills an AdEventRecord and passes it straight to the base
 * class. Calls, answers and events are not linked, so showing an ad opens nothing and raises
 * nothing until the test does it. A handler that calls back into the service adds its own lines to
 * the same list.
 */
#include "engine/ads/RecordingAdMediation.h"

namespace dw {

namespace {
const char* flag(bool b) { return b ? "true" : "false"; }
}  // namespace

// Matches by prefix, so "load" counts both "loadBanner(smart, 2)" and "loadInterstitial()", while
// "init(" counts only the start-up call. An empty prefix counts every recorded call.
size_t RecordingAdMediation::callCount(std::string_view prefix) const {
    size_t n = 0;
    // substr stops at the end of a call shorter than the prefix, so such a call compares unequal
    // instead of reading past its text.
    for (const std::string& c : calls_)
        if (std::string_view(c).substr(0, prefix.size()) == prefix) ++n;
    return n;
}

// ---- calls --------------------------------------------------------------------------------------

void RecordingAdMediation::setClientSideCallbacks(bool on) {
    // The first piece is made a std::string because two character pointers cannot be joined with
    // +.
    record(std::string("setClientSideCallbacks(") + flag(on) + ")");
}

std::string RecordingAdMediation::advertiserId() {
    record("advertiserId()");
    return advertiserId_;
}

void RecordingAdMediation::validateIntegration() { record("validateIntegration()"); }

std::string RecordingAdMediation::version() {
    record("version()");
    return version_;
}

// The key is recorded but not judged; the result is true unless the test has called
// setInitResult(false).
bool RecordingAdMediation::init(const std::string& appKey) {
    record("init(" + appKey + ")");
    return initResult_;
}

void RecordingAdMediation::onApplicationPause(bool paused) {
    record(std::string("onApplicationPause(") + flag(paused) + ")");
}

// Takes any position as it comes, where the simulated network refuses all but top and bottom, so a
// test sees exactly what the game passed.
void RecordingAdMediation::loadBanner(BannerSize size, int position) {
    record(std::string("loadBanner(") + (size == BannerSize::Smart ? "smart" : "?") + ", " +
           std::to_string(position) + ")");
}

void RecordingAdMediation::displayBanner() { record("displayBanner()"); }
void RecordingAdMediation::hideBanner() { record("hideBanner()"); }
void RecordingAdMediation::destroyBanner() { record("destroyBanner()"); }
void RecordingAdMediation::loadInterstitial() { record("loadInterstitial()"); }

// Asking is itself a recorded call, so a caller that polls adds one line per question.
bool RecordingAdMediation::isInterstitialReady() {
    record("isInterstitialReady()");
    return interstitialReady_;
}

// Leaves the ready flag as it was; a test that wants the ad used up clears it itself.
void RecordingAdMediation::showInterstitial() { record("showInterstitial()"); }

bool RecordingAdMediation::isRewardedVideoAvailable() {
    record("isRewardedVideoAvailable()");
    return rewardedAvailable_;
}

void RecordingAdMediation::showRewardedVideo() { record("showRewardedVideo()"); }
void RecordingAdMediation::closeOverlay() { record("closeOverlay()"); }

// ---- events -------------------------------------------------------------------------------------

void RecordingAdMediation::raiseSimple(AdEvent event) {
    AdEventRecord r;
    r.event = event;
    raise(r);
}

// The caller must pass an event whose handlers take an error; the kind is not checked here.
void RecordingAdMediation::raiseError(AdEvent event, const AdError& error) {
    AdEventRecord r;
    r.event = event;
    r.error = error;
    raise(r);
}

void RecordingAdMediation::raiseBannerLoaded() { raiseSimple(AdEvent::BannerLoaded); }
void RecordingAdMediation::raiseBannerLoadFailed(const AdError& e) { raiseError(AdEvent::BannerLoadFailed, e); }
void RecordingAdMediation::raiseBannerClicked() { raiseSimple(AdEvent::BannerClicked); }
void RecordingAdMediation::raiseBannerScreenPresented() { raiseSimple(AdEvent::BannerScreenPresented); }
void RecordingAdMediation::raiseBannerScreenDismissed() { raiseSimple(AdEvent::BannerScreenDismissed); }
void RecordingAdMediation::raiseBannerLeftApplication() { raiseSimple(AdEvent::BannerLeftApplication); }
// Does not set the flag behind isInterstitialReady(), so a handler that asks back gets the test's
// last answer.
void RecordingAdMediation::raiseInterstitialReady() { raiseSimple(AdEvent::InterstitialReady); }
void RecordingAdMediation::raiseInterstitialLoadFailed(const AdError& e) { raiseError(AdEvent::InterstitialLoadFailed, e); }
void RecordingAdMediation::raiseInterstitialShowSucceeded() { raiseSimple(AdEvent::InterstitialShowSucceeded); }
void RecordingAdMediation::raiseInterstitialShowFailed(const AdError& e) { raiseError(AdEvent::InterstitialShowFailed, e); }
void RecordingAdMediation::raiseInterstitialClicked() { raiseSimple(AdEvent::InterstitialClicked); }
void RecordingAdMediation::raiseInterstitialOpened() { raiseSimple(AdEvent::InterstitialOpened); }
void RecordingAdMediation::raiseInterstitialClosed() { raiseSimple(AdEvent::InterstitialClosed); }
void RecordingAdMediation::raiseRewardedVideoOpened() { raiseSimple(AdEvent::RewardedVideoOpened); }
void RecordingAdMediation::raiseRewardedVideoClosed() { raiseSimple(AdEvent::RewardedVideoClosed); }

// Only the event carries this value; isRewardedVideoAvailable() keeps answering from its own flag.
void RecordingAdMediation::raiseRewardedVideoAvailabilityChanged(bool available) {
    AdEventRecord r;
    r.event = AdEvent::RewardedVideoAvailabilityChanged;
    r.available = available;
    raise(r);
}

void RecordingAdMediation::raiseRewardedVideoStarted() { raiseSimple(AdEvent::RewardedVideoStarted); }
void RecordingAdMediation::raiseRewardedVideoEnded() { raiseSimple(AdEvent::RewardedVideoEnded); }

void RecordingAdMediation::raiseRewardedVideoRewarded(const AdPlacement& placement) {
    AdEventRecord r;
    r.event = AdEvent::RewardedVideoRewarded;
    r.placement = placement;
    raise(r);
}

void RecordingAdMediation::raiseRewardedVideoShowFailed(const AdError& e) { raiseError(AdEvent::RewardedVideoShowFailed, e); }

}  // namespace dw
