/*
 * Routes ad events to their handler lists and turns events and errors into text. An AdEventRecord
 * enters through raise(), which picks the list for its event and hands on just the field that
 * event's handlers take: an error, an availability flag, a placement, or nothing. handlerCount()
 * reads the same lists through a switch of its own, so both switches must pair an event with the
 * same list. A new event needs a case in each of them and in adEventName(), whose text ends up in
 * the log line of ignoredEmptyHandler().
 */
#include "engine/ads/AdMediation.h"

#include "engine/core/Log.h"

namespace dw {

// The code comes first: code 7 with description "timed out" gives "7 : timed out". An empty
// description still leaves the separator, "7 : ".
std::string AdError::toString() const { return std::to_string(code) + " : " + description; }

// Returns string literals, so the pointer stays valid for the whole run and the caller must not
// free it. The switch has no default, which lets compilers that check enum switches report an
// event left out.
const char* adEventName(AdEvent event) {
    switch (event) {
        case AdEvent::BannerLoaded: return "BannerLoaded";
        case AdEvent::BannerLoadFailed: return "BannerLoadFailed";
        case AdEvent::BannerClicked: return "BannerClicked";
        case AdEvent::BannerScreenPresented: return "BannerScreenPresented";
        case AdEvent::BannerScreenDismissed: return "BannerScreenDismissed";
        case AdEvent::BannerLeftApplication: return "BannerLeftApplication";
        case AdEvent::InterstitialReady: return "InterstitialReady";
        case AdEvent::InterstitialLoadFailed: return "InterstitialLoadFailed";
        case AdEvent::InterstitialShowSucceeded: return "InterstitialShowSucceeded";
        case AdEvent::InterstitialShowFailed: return "InterstitialShowFailed";
        case AdEvent::InterstitialClicked: return "InterstitialClicked";
        case AdEvent::InterstitialOpened: return "InterstitialOpened";
        case AdEvent::InterstitialClosed: return "InterstitialClosed";
        case AdEvent::RewardedVideoOpened: return "RewardedVideoOpened";
        case AdEvent::RewardedVideoClosed: return "RewardedVideoClosed";
        case AdEvent::RewardedVideoAvailabilityChanged: return "RewardedVideoAvailabilityChanged";
        case AdEvent::RewardedVideoStarted: return "RewardedVideoStarted";
        case AdEvent::RewardedVideoEnded: return "RewardedVideoEnded";
        case AdEvent::RewardedVideoRewarded: return "RewardedVideoRewarded";
        case AdEvent::RewardedVideoShowFailed: return "RewardedVideoShowFailed";
    }
    // Reached when the value matches no case, such as an integer cast to AdEvent. Returning text
    // rather than null keeps the string building in ignoredEmptyHandler() valid.
    return "UnknownAdEvent";
}

size_t AdMediation::handlerCount(AdEvent event) const {
    switch (event) {
        case AdEvent::BannerLoaded: return bannerLoaded_.size();
        case AdEvent::BannerLoadFailed: return bannerLoadFailed_.size();
        case AdEvent::BannerClicked: return bannerClicked_.size();
        case AdEvent::BannerScreenPresented: return bannerScreenPresented_.size();
        case AdEvent::BannerScreenDismissed: return bannerScreenDismissed_.size();
        case AdEvent::BannerLeftApplication: return bannerLeftApplication_.size();
        case AdEvent::InterstitialReady: return interstitialReady_.size();
        case AdEvent::InterstitialLoadFailed: return interstitialLoadFailed_.size();
        case AdEvent::InterstitialShowSucceeded: return interstitialShowSucceeded_.size();
        case AdEvent::InterstitialShowFailed: return interstitialShowFailed_.size();
        case AdEvent::InterstitialClicked: return interstitialClicked_.size();
        case AdEvent::InterstitialOpened: return interstitialOpened_.size();
        case AdEvent::InterstitialClosed: return interstitialClosed_.size();
        // From here on the list names drop the "Video" of the event names.
        case AdEvent::RewardedVideoOpened: return rewardedOpened_.size();
        case AdEvent::RewardedVideoClosed: return rewardedClosed_.size();
        case AdEvent::RewardedVideoAvailabilityChanged: return rewardedAvailability_.size();
        case AdEvent::RewardedVideoStarted: return rewardedStarted_.size();
        case AdEvent::RewardedVideoEnded: return rewardedEnded_.size();
        case AdEvent::RewardedVideoRewarded: return rewardedRewarded_.size();
        case AdEvent::RewardedVideoShowFailed: return rewardedShowFailed_.size();
    }
    // An unmatched value counts as zero, so a caller cannot tell it from an event without
    // handlers.
    return 0;
}

// Fields of the record that the event does not use are ignored, so a sender need fill in only the
// one that matters. A value that matches no case raises nothing.
void AdMediation::raise(const AdEventRecord& r) {
    switch (r.event) {
        case AdEvent::BannerLoaded: bannerLoaded_.raise(); break;
        case AdEvent::BannerLoadFailed: bannerLoadFailed_.raise(r.error); break;
        case AdEvent::BannerClicked: bannerClicked_.raise(); break;
        case AdEvent::BannerScreenPresented: bannerScreenPresented_.raise(); break;
        case AdEvent::BannerScreenDismissed: bannerScreenDismissed_.raise(); break;
        case AdEvent::BannerLeftApplication: bannerLeftApplication_.raise(); break;
        case AdEvent::InterstitialReady: interstitialReady_.raise(); break;
        case AdEvent::InterstitialLoadFailed: interstitialLoadFailed_.raise(r.error); break;
        case AdEvent::InterstitialShowSucceeded: interstitialShowSucceeded_.raise(); break;
        case AdEvent::InterstitialShowFailed: interstitialShowFailed_.raise(r.error); break;
        case AdEvent::InterstitialClicked: interstitialClicked_.raise(); break;
        case AdEvent::InterstitialOpened: interstitialOpened_.raise(); break;
        case AdEvent::InterstitialClosed: interstitialClosed_.raise(); break;
        case AdEvent::RewardedVideoOpened: rewardedOpened_.raise(); break;
        case AdEvent::RewardedVideoClosed: rewardedClosed_.raise(); break;
        // No earlier value is compared here: two records in a row with the same flag raise the
        // list twice.
        case AdEvent::RewardedVideoAvailabilityChanged: rewardedAvailability_.raise(r.available); break;
        case AdEvent::RewardedVideoStarted: rewardedStarted_.raise(); break;
        case AdEvent::RewardedVideoEnded: rewardedEnded_.raise(); break;
        case AdEvent::RewardedVideoRewarded: rewardedRewarded_.raise(r.placement); break;
        case AdEvent::RewardedVideoShowFailed: rewardedShowFailed_.raise(r.error); break;
    }
}

// Leaves a trace of a handler that was empty, for example "ads: empty handler for BannerLoaded
// ignored". Without an event log it does nothing.
void AdMediation::ignoredEmptyHandler(AdEvent event) {
    if (eventLog_)
        eventLog_->write(std::string("ads: empty handler for ") + adEventName(event) + " ignored");
}

}  // namespace dw
