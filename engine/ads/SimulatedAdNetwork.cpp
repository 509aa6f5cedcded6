/*
 * Plays an ad network on a simulated clock that only tick() moves. Load calls and the rewarded
 * fetch put timers in a list, with the outcome drawn from a seeded generator at that moment; due
 * timers change the ad state and queue events, and tick() then hands the queue to the handlers.
 * Show calls and closeOverlay() queue events in the same way, so their results also arrive with a
 * tick. init() must accept a key before banners, interstitials or videos work, and a refused first
 * key turns the service off for the rest of the object's life.
 */
#include "engine/ads/SimulatedAdNetwork.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Log.h"

namespace dw {

namespace {

// A timer is due when the clock has reached it; the margin keeps sums of frame steps such as
// 120 x 1/60 from firing a frame late.
constexpr double kDueMargin = 1e-9;

// A rewarded fetch that found nothing tries again after the availability time, but never
// sooner than this, so a zero availability time with no fill cannot spin inside one tick.
constexpr double kMinRetrySeconds = 0.5;

// Scrambles 64 bits so that neighbouring inputs give unrelated outputs. Each step can be undone (a
// shift folded in by xor, a multiplication by an odd number), so two different inputs never give
// the same result.
uint64_t mix(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

const char* boolText(bool b) { return b ? "True" : "False"; }

// Zero passes, and means that the wait is over by the next tick. Infinity and NaN are replaced
// because a timer set with them would never come due.
double sanitizeSeconds(Log& log, const char* name, double value, double fallback) {
    if (std::isfinite(value) && value >= 0.0) return value;
    log.write(std::string("ads: setting ") + name + " must be a number of seconds >= 0; using " +
              std::to_string(fallback));
    return fallback;
}

}  // namespace

// rng_ reads the seed from settings_, not from the moved-from parameter, so settings_ has to be
// declared before rng_ in the class.
SimulatedAdNetwork::SimulatedAdNetwork(Log& log, SimulatedAdSettings settings)
    : log_(log), settings_(std::move(settings)), rng_(settings_.seed) {
    const SimulatedAdSettings defaults;
    settings_.loadSeconds = sanitizeSeconds(log_, "loadSeconds", settings_.loadSeconds, defaults.loadSeconds);
    settings_.showSeconds = sanitizeSeconds(log_, "showSeconds", settings_.showSeconds, defaults.showSeconds);
    settings_.rewardedAvailableSeconds = sanitizeSeconds(
        log_, "rewardedAvailableSeconds", settings_.rewardedAvailableSeconds, defaults.rewardedAvailableSeconds);
    // A finite rate is pulled to the nearest limit (1.5 becomes 1, -0.2 becomes 0); NaN and
    // infinity have no sensible nearest limit and take the default.
    if (!std::isfinite(settings_.fillRate) || settings_.fillRate < 0.0 || settings_.fillRate > 1.0) {
        const double fixed = std::isfinite(settings_.fillRate) ? std::clamp(settings_.fillRate, 0.0, 1.0)
                                                               : defaults.fillRate;
        log_.write("ads: setting fillRate must lie in 0..1; using " + std::to_string(fixed));
        settings_.fillRate = fixed;
    }
}

// Letter case matters: "5c2a9e41" passes and "5C2A9E41" does not.
bool SimulatedAdNetwork::isValidAppKey(std::string_view key) {
    if (key.size() != 8) return false;
    return std::all_of(key.begin(), key.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// ---- guards -------------------------------------------------------------------------------------

bool SimulatedAdNetwork::usable() {
    if (state_ != State::Off) return true;
    if (!offReported_) {
        log_.write("ads: the service is off (its application key was refused); every call is ignored");
        offReported_ = true;
    }
    return false;
}

// Guards the calls that need a running service. Unlike the off message, the one for calling too
// early is written on every such call.
bool SimulatedAdNetwork::started(std::string_view call) {
    if (!usable()) return false;
    if (state_ == State::NotStarted) {
        log_.write(std::string("ads: ") + std::string(call) + " ignored: the service is not initialised yet");
        return false;
    }
    return true;
}

// ---- start-up -----------------------------------------------------------------------------------

void SimulatedAdNetwork::setClientSideCallbacks(bool on) {
    if (!usable()) return;
    log_.write(std::string("ads: client-side callbacks ") + (on ? "on" : "off"));
    clientSideCallbacks_ = on;
}

// Returns an empty string when the service is off. The same seed gives the same id on every call
// and every run.
std::string SimulatedAdNetwork::advertiserId() {
    if (!usable()) return {};
    // Derived from the seed without touching the generator, so asking for it changes no fill.
    const uint64_t a = mix(settings_.seed + 0x5DEECE66Dull);
    const uint64_t b = mix(a ^ 0xA5A5A5A5A5A5A5A5ull);
    char text[40];
    // Laid out like a version 4 UUID, with the fixed digits 4 and 8 as version and variant. The
    // text is 36 characters plus the terminator, which fits the buffer; the masks keep each group
    // to its width.
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-8%03x-%012llx", unsigned(a >> 32),
                  unsigned((a >> 16) & 0xFFFF), unsigned(a & 0xFFF), unsigned((b >> 48) & 0xFFF),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    log_.write(std::string("ads: advertiser id ") + text);
    return text;
}

void SimulatedAdNetwork::validateIntegration() {
    if (!usable()) return;
    log_.write("ads: validate integration (simulated network: nothing to check)");
}

std::string SimulatedAdNetwork::version() {
    if (!usable()) return {};
    log_.write("ads: version");
    return "simulated-ads 1.0";
}

// The first key decides. A bad one switches the service off, and a good one sent afterwards stops
// at usable(); once the service is on, a bad key returns false but changes nothing, and a second
// good key returns true without starting another fetch.
bool SimulatedAdNetwork::init(const std::string& appKey) {
    if (!usable()) return false;
    // Keys are never written to the log, good or bad: a wrong one may be some other secret.
    if (!isValidAppKey(appKey)) {
        if (state_ == State::NotStarted) {
            log_.write("ads: init refused: an application key is 8 lowercase hexadecimal characters, this one has " +
                       std::to_string(appKey.size()) + " characters; ads are off");
            state_ = State::Off;
            return false;
        }
        log_.write("ads: init refused: an application key is 8 lowercase hexadecimal characters, this one has " +
                   std::to_string(appKey.size()) + " characters; the service keeps its first key");
        return false;
    }
    if (state_ == State::On) {
        log_.write("ads: init ignored: the service is already initialised");
        return true;
    }
    log_.write("ads: init");
    state_ = State::On;
    // Rewarded videos have no load call, so the first fetch starts here.
    startRewardedFetch(now_);
    return true;
}

void SimulatedAdNetwork::onApplicationPause(bool paused) {
    if (!usable()) return;
    log_.write(std::string("ads: application pause ") + boolText(paused));
    paused_ = paused;
}

// ---- banner -------------------------------------------------------------------------------------

void SimulatedAdNetwork::loadBanner(BannerSize, int position) {
    if (!started("load banner")) return;
    if (position != kBannerTop && position != kBannerBottom) {
        log_.write("ads: load banner refused: position " + std::to_string(position) +
                   " is neither top (1) nor bottom (2)");
        return;
    }
    log_.write(std::string("ads: load banner (smart, ") + (position == kBannerTop ? "top" : "bottom") + ")");
    // A new load replaces the banner there is, as a real network does.
    cancel(TimerKind::BannerLoad);
    // The old banner leaves the screen at once, so none is shown until the new load succeeds. An
    // earlier hideBanner() is forgotten too.
    bannerLoaded_ = false;
    bannerLoading_ = true;
    bannerHidden_ = false;
    bannerPos_ = position;
    schedule(TimerKind::BannerLoad, now_ + settings_.loadSeconds, drawFill());
}

void SimulatedAdNetwork::displayBanner() {
    if (!started("display banner")) return;
    log_.write(bannerLoaded_ || bannerLoading_ ? "ads: display banner" : "ads: display banner (no banner loaded)");
    bannerHidden_ = false;
}

// Only the hidden flag changes: a loaded banner returns with displayBanner() without a new load,
// and one that finishes loading while hidden still raises its event but stays off the screen.
void SimulatedAdNetwork::hideBanner() {
    if (!started("hide banner")) return;
    log_.write("ads: hide banner");
    bannerHidden_ = true;
}

void SimulatedAdNetwork::destroyBanner() {
    if (!started("destroy banner")) return;
    log_.write("ads: destroy banner");
    // Without this the pending load would finish later and bring the destroyed banner back.
    cancel(TimerKind::BannerLoad);
    bannerLoading_ = false;
    bannerLoaded_ = false;
    bannerHidden_ = false;
}

// ---- interstitial -------------------------------------------------------------------------------

void SimulatedAdNetwork::loadInterstitial() {
    if (!started("load interstitial")) return;
    if (interstitial_ == Slot::Loading) {
        log_.write("ads: load interstitial (one is loading already)");
        return;
    }
    if (interstitial_ == Slot::Ready) {
        log_.write("ads: load interstitial (one is ready already)");
        return;
    }
    log_.write("ads: load interstitial");
    startInterstitialLoad(now_);
}

bool SimulatedAdNetwork::isInterstitialReady() {
    if (!started("is interstitial ready")) return false;
    const bool ready = interstitial_ == Slot::Ready;
    log_.write(std::string("ads: is interstitial ready ") + boolText(ready));
    return ready;
}

// Failures are queued like successes, so the caller learns of them from the event and not from
// this call.
void SimulatedAdNetwork::showInterstitial() {
    if (!started("show interstitial")) return;
    if (overlayKind_ != AdOverlay::None) {
        log_.write("ads: show interstitial failed: another ad is showing");
        queueError(AdEvent::InterstitialShowFailed, kErrorAlreadyShowing, "another ad is showing");
        return;
    }
    if (interstitial_ != Slot::Ready) {
        log_.write("ads: show interstitial failed: no interstitial is ready");
        queueError(AdEvent::InterstitialShowFailed, kErrorNotReady, "no interstitial is ready");
        return;
    }
    log_.write("ads: show interstitial");
    // The slot is emptied as the ad opens, so the game may load the next one while this one is
    // still showing.
    interstitial_ = Slot::Empty;
    overlayKind_ = AdOverlay::Interstitial;
    overlayEndsAt_ = now_ + settings_.showSeconds;
    schedule(TimerKind::OverlayEnd, overlayEndsAt_, true);
    queue(AdEvent::InterstitialOpened);
    queue(AdEvent::InterstitialShowSucceeded);
}

// ---- rewarded video -----------------------------------------------------------------------------

bool SimulatedAdNetwork::isRewardedVideoAvailable() {
    if (!started("is rewarded video available")) return false;
    log_.write(std::string("ads: is rewarded video available ") + boolText(rewardedAvailable_));
    return rewardedAvailable_;
}

void SimulatedAdNetwork::showRewardedVideo() {
    if (!started("show rewarded video")) return;
    if (overlayKind_ != AdOverlay::None) {
        log_.write("ads: show rewarded video failed: another ad is showing");
        queueError(AdEvent::RewardedVideoShowFailed, kErrorAlreadyShowing, "another ad is showing");
        return;
    }
    if (!rewardedAvailable_) {
        log_.write("ads: show rewarded video failed: no rewarded video is available");
        queueError(AdEvent::RewardedVideoShowFailed, kErrorNotReady, "no rewarded video is available");
        return;
    }
    log_.write("ads: show rewarded video");
    // Cleared now, because startRewardedFetch() does nothing while a video is available; the
    // handlers hear of the change only when the video closes.
    rewardedAvailable_ = false;
    overlayKind_ = AdOverlay::RewardedVideo;
    overlayEndsAt_ = now_ + settings_.showSeconds;
    schedule(TimerKind::OverlayEnd, overlayEndsAt_, true);
    queue(AdEvent::RewardedVideoOpened);
    queue(AdEvent::RewardedVideoStarted);
}

// ---- engine and window --------------------------------------------------------------------------

void SimulatedAdNetwork::tick(double realSeconds) {
    if (state_ == State::Off) return;
    if (!std::isfinite(realSeconds) || realSeconds < 0.0) {
        if (!badTickReported_) {
            log_.write("ads: tick with a frame step that is not a number of seconds >= 0 ignored");
            badTickReported_ = true;
        }
        // A bad step counts as zero time, so queued events still go out.
        realSeconds = 0.0;
    }
    now_ += realSeconds;

    // Due timers in time order; a timer may schedule another that is due in this same step.
    for (;;) {
        auto due = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it) {
            if (it->due > now_ + kDueMargin) continue;
            // The earliest time wins, and equal times go in the order they were scheduled.
            if (due == timers_.end() || it->due < due->due || (it->due == due->due && it->order < due->order))
                due = it;
        }
        if (due == timers_.end()) break;
        // Copied and erased before firing, because fire() may add to timers_ and that can
        // invalidate iterators and references into it.
        const Timer timer = *due;
        timers_.erase(due);
        fire(timer);
    }

    // Events raised by handlers now go out on the next tick, so no handler can keep this loop busy.
    std::vector<AdEventRecord> batch;
    // The swap also protects the loop below: a handler that queues an event grows pending_, not
    // the vector being walked.
    batch.swap(pending_);
    for (const AdEventRecord& record : batch) raise(record);
}

AdOverlay SimulatedAdNetwork::overlay() const {
    if (overlayKind_ == AdOverlay::None) return {};
    return {overlayKind_, std::max(0.0, overlayEndsAt_ - now_)};
}

void SimulatedAdNetwork::closeOverlay() {
    if (!usable()) return;
    if (overlayKind_ == AdOverlay::None) {
        log_.write("ads: close overlay ignored: nothing is showing");
        return;
    }
    log_.write("ads: close overlay");
    // The end timer must go, or it would cut short a later ad. With 30-second ads, one closed at 5
    // and another opened at 10 would end at 30 instead of 40.
    cancel(TimerKind::OverlayEnd);
    // An interstitial counts as seen; a video closed before its end earns nothing.
    finishOverlay(now_, overlayKind_ == AdOverlay::Interstitial);
}

// Gives a position only for a banner that has loaded and is not hidden; one still loading gives
// none.
std::optional<int> SimulatedAdNetwork::bannerPosition() const {
    if (state_ != State::On || !bannerLoaded_ || bannerHidden_) return std::nullopt;
    return bannerPos_;
}

// ---- inner working ------------------------------------------------------------------------------

void SimulatedAdNetwork::schedule(TimerKind kind, double due, bool fill) {
    timers_.push_back({due, timerOrder_++, kind, fill});
}

// Removes waiting timers only; events already queued are still delivered.
void SimulatedAdNetwork::cancel(TimerKind kind) {
    std::erase_if(timers_, [kind](const Timer& t) { return t.kind == kind; });
}

void SimulatedAdNetwork::fire(const Timer& timer) {
    switch (timer.kind) {
        case TimerKind::InterstitialLoad:
            if (timer.fill) {
                interstitial_ = Slot::Ready;
                queue(AdEvent::InterstitialReady);
            } else {
                // A failed load is not retried here; the game has to call loadInterstitial()
                // again. The banner works the same way.
                interstitial_ = Slot::Empty;
                queueError(AdEvent::InterstitialLoadFailed, kErrorNoFill, "no interstitial to show (no fill)");
            }
            break;
        case TimerKind::BannerLoad:
            bannerLoading_ = false;
            if (timer.fill) {
                bannerLoaded_ = true;
                queue(AdEvent::BannerLoaded);
            } else {
                queueError(AdEvent::BannerLoadFailed, kErrorNoFill, "no banner to show (no fill)");
            }
            break;
        case TimerKind::RewardedFetch: {
            rewardedFetching_ = false;
            // The first result is reported even when it is "not available". After that, repeated
            // failures stay silent and only a change is raised.
            const bool changed = timer.fill != rewardedAvailable_ || !rewardedReported_;
            rewardedAvailable_ = timer.fill;
            rewardedReported_ = true;
            if (changed) {
                AdEventRecord r;
                r.event = AdEvent::RewardedVideoAvailabilityChanged;
                r.available = timer.fill;
                pending_.push_back(r);
            }
            // Counts from the time this timer was due, not from the end of the frame, so long
            // frames do not stretch the retries. With an availability time of 0 the next try comes
            // 0.5 seconds later.
            if (!timer.fill) startRewardedFetch(timer.due, kMinRetrySeconds);  // keep trying
            break;
        }
        case TimerKind::OverlayEnd:
            finishOverlay(timer.due, true);
            break;
    }
}

// Shared by the end timer and closeOverlay(). The time passed in is the moment the ad ended, so
// follow-up loads start from there: if the ad was due to end at 10, loading takes 2 and the tick
// lands on 13, the next interstitial is ready in that same tick.
void SimulatedAdNetwork::finishOverlay(double when, bool completed) {
    const AdOverlay::Kind kind = overlayKind_;
    overlayKind_ = AdOverlay::None;
    if (kind == AdOverlay::Interstitial) {
        queue(AdEvent::InterstitialClosed);
        // The slot is not empty if the game began a load while the ad was showing; starting
        // another would leave two load timers running.
        if (settings_.reloadInterstitialOnClose && interstitial_ == Slot::Empty) {
            log_.write("ads: load interstitial (the last one closed)");
            startInterstitialLoad(when);
        }
    } else if (kind == AdOverlay::RewardedVideo) {
        // A finished video raises ended, rewarded, closed and then not available, in that order. A
        // video closed early skips the first two.
        if (completed) {
            queue(AdEvent::RewardedVideoEnded);
            AdEventRecord r;
            r.event = AdEvent::RewardedVideoRewarded;
            r.placement = settings_.rewardPlacement;
            pending_.push_back(r);
        }
        queue(AdEvent::RewardedVideoClosed);
        AdEventRecord r;
        r.event = AdEvent::RewardedVideoAvailabilityChanged;
        r.available = false;
        pending_.push_back(r);
        startRewardedFetch(when);
    }
}

// Callers check first that the slot is empty. The outcome is drawn now and carried by the timer,
// so it depends on the order of requests and not on frame lengths.
void SimulatedAdNetwork::startInterstitialLoad(double when) {
    interstitial_ = Slot::Loading;
    schedule(TimerKind::InterstitialLoad, when + settings_.loadSeconds, drawFill());
}

// Keeps to one fetch at a time, and none while a video is waiting. The early return draws nothing
// from the generator.
void SimulatedAdNetwork::startRewardedFetch(double when, double minSeconds) {
    if (rewardedFetching_ || rewardedAvailable_) return;
    rewardedFetching_ = true;
    schedule(TimerKind::RewardedFetch, when + std::max(settings_.rewardedAvailableSeconds, minSeconds), drawFill());
}

void SimulatedAdNetwork::queue(AdEvent event) {
    AdEventRecord r;
    r.event = event;
    pending_.push_back(r);
}

void SimulatedAdNetwork::queueError(AdEvent event, int code, std::string description) {
    AdEventRecord r;
    r.event = event;
    r.error = {code, std::move(description)};
    pending_.push_back(r);
}

// Steps a counter and mixes it, so a seed always gives the same sequence. Overflow simply wraps,
// as unsigned arithmetic does.
uint64_t SimulatedAdNetwork::nextRandom() {
    rng_ += 0x9E3779B97F4A7C15ull;
    return mix(rng_);
}

bool SimulatedAdNetwork::drawFill() {
    // Keeps the top 53 bits, as many as a double holds exactly. As the result stays below 1, a
    // fill rate of 1 always fills, and a rate of 0 never does.
    const double u = static_cast<double>(nextRandom() >> 11) * 0x1.0p-53;  // [0, 1)
    return u < settings_.fillRate;
}

}  // namespace dw
