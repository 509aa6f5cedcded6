// The event-driven advertising path: availability flags, the polling show manager, the
// single surviving event manager, and the shared preferences object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ads/IronsourceAdsManager.h"
#include "game/ads/IronsourceAdsShowManager.h"
#include "game/ads/UserPrefs.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

using game::IronsourceAdsManager;
using game::IronsourceAdsShowManager;
using testing_support::GameWorld;
using testing_support::kStep;
namespace Keys = game::Keys;

// Runs the ad manager, the show manager and the preferences object in a GameWorld whose ad service
// records calls. Tests raise service events by hand, then compare the recorded calls, the static
// flags and the log. Those flags, the manager's Instance and the preferences object outlive any
// one world, so the fixture restores their launch values around each test. The parameterised
// suites derive from the same fixture and add a table of cases.
class IronsourceAds : public ::testing::Test {
protected:
    IronsourceAds() {
        IronsourceAdsManager::restoreLaunchValues();
        game::UserPrefs::restoreLaunchValues();
    }
    // The body runs before the member w is destroyed, so the statics are reset while the world
    // still exists.
    ~IronsourceAds() override {
        IronsourceAdsManager::restoreLaunchValues();
        game::UserPrefs::restoreLaunchValues();
    }

    IronsourceAdsManager& addManager(const std::string& name = "IronsourceAds") {
        return w.add<IronsourceAdsManager>(w.make(name));
    }
    IronsourceAdsShowManager& addShowManager() { return w.add<IronsourceAdsShowManager>(w.make("ShowAds")); }

    GameWorld w;
};

// ---- start-up and subscriptions ---------------------------------------------------------

TEST_F(IronsourceAds, StartsTheServiceAndAsksForAnInterstitialAfterPointFourSeconds) {
    addManager();
    w.frames(1);
    const std::vector<std::string> start = {"validateIntegration()", "init(5c2a9e41)"};
    EXPECT_EQ(w.ads->calls(), start);

    // Counting the frame already run, this stops about one step short of 0.4 s. The three steps
    // below then cross it, so the check does not hang on the exact frame of the request.
    w.seconds(0.4 - 2 * kStep);
    EXPECT_EQ(w.ads->callCount("loadInterstitial()"), 0u);
    w.seconds(3 * kStep);
    EXPECT_EQ(w.ads->callCount("loadInterstitial()"), 1u);
    // The long wait shows that the request is made once and does not repeat.
    w.seconds(5.0);
    EXPECT_EQ(w.ads->callCount("loadInterstitial()"), 1u);
}

TEST_F(IronsourceAds, SubscribesTheFourteenEventsOnceAndNoBannerEvent) {
    addManager();
    for (int i = 0; i < dw::kAdEventCount; ++i) {
        const auto event = static_cast<dw::AdEvent>(i);
        // Relies on the enum order: everything up to and including BannerLeftApplication counts as
        // a banner event, so a banner event added after it would wrongly be expected to have a
        // handler.
        const bool banner = i <= static_cast<int>(dw::AdEvent::BannerLeftApplication);
        EXPECT_EQ(w.ads->handlerCount(event), banner ? 0u : 1u) << dw::adEventName(event);
    }
}

TEST_F(IronsourceAds, ASecondCopyIsRemovedAndTheFirstStaysRegistered) {
    IronsourceAdsManager& first = addManager("FirstIS");
    w.frames(1);
    addManager("SecondIS");
    w.frames(1);

    EXPECT_FALSE(w.e.find("SecondIS"));
    EXPECT_TRUE(w.e.find("FirstIS"));
    EXPECT_TRUE(first.object().survivesLoads());
    EXPECT_EQ(IronsourceAdsManager::Instance.lock().get(), &first);
    // A second init call would mean that the duplicate had started the service before it was
    // removed.
    EXPECT_EQ(w.ads->callCount("init("), 1u);
    EXPECT_EQ(w.ads->handlerCount(dw::AdEvent::InterstitialReady), 1u);

    w.ads->raiseInterstitialReady();
    // One log line for one event shows that the removed copy left no handler behind.
    EXPECT_EQ(w.loggedCount("InterstitialAdReadyEvent... "), 1u);
}

// ---- events and availability flags ------------------------------------------------------

struct FlagCase {
    // Becomes the test name's suffix, so it must be unique and made of characters that GoogleTest
    // accepts in names.
    const char* name;
    std::vector<dw::AdEventRecord> events;
    bool adAvailable;
    bool interstitialAvailable;
    bool rewardedAvailable;
    // Compared with the whole last log line, so trailing spaces count.
    const char* lastLine;
};

dw::AdEventRecord availability(bool available) {
    dw::AdEventRecord r;
    r.event = dw::AdEvent::RewardedVideoAvailabilityChanged;
    r.available = available;
    return r;
}
dw::AdEventRecord ready() {
    dw::AdEventRecord r;
    r.event = dw::AdEvent::InterstitialReady;
    return r;
}
dw::AdEventRecord loadFailed() {
    dw::AdEventRecord r;
    r.event = dw::AdEvent::InterstitialLoadFailed;
    r.error = {1001, "no fill"};
    return r;
}

class IronsourceFlags : public IronsourceAds, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(IronsourceFlags, EventsSetTheSharedFlagsAndLog) {
    const FlagCase& c = GetParam();
    addManager();
    w.frames(1);
    for (const auto& e : c.events) w.ads->raiseEvent(e);

    EXPECT_EQ(IronsourceAdsManager::isAdAvailable, c.adAvailable);
    EXPECT_EQ(IronsourceAdsManager::isInterstitialAvailable, c.interstitialAvailable);
    EXPECT_EQ(IronsourceAdsManager::isRewardedAvailable, c.rewardedAvailable);
    // Stops here on an empty log, because calling back() on an empty vector is undefined.
    ASSERT_FALSE(w.e.log.lines().empty());
    EXPECT_EQ(w.e.log.lines().back(), c.lastLine);
}

// TrueThenFalse separates the two kinds of flag: isAdAvailable stays true once set, while
// isRewardedAvailable follows the latest event back to false. Ready sets the general and
// interstitial flags but not the rewarded one.
INSTANTIATE_TEST_SUITE_P(
    Events, IronsourceFlags,
    ::testing::Values(
        FlagCase{"FalseFirst", {availability(false)}, false, false, false, "RewardedVideoAvailabilityChangedEvent... False"},
        FlagCase{"TrueThenFalse", {availability(true), availability(false)}, true, false, false,
                 "RewardedVideoAvailabilityChangedEvent... False"},
        FlagCase{"True", {availability(true)}, true, false, true, "RewardedVideoAvailabilityChangedEvent... True"},
        FlagCase{"Ready", {ready()}, true, true, false, "InterstitialAdReadyEvent... "},
        FlagCase{"LoadFailed", {loadFailed()}, false, false, false, "InterstitialAdLoadFailedEvent... 1001 : no fill"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- showing ----------------------------------------------------------------------------

TEST_F(IronsourceAds, TwoWaitingShowsPollUntilAnAdBecomesAvailableThenBothAsk) {
    addManager();
    IronsourceAdsShowManager& show = addShowManager();
    w.frames(1);
    w.ads->clearCalls();

    show.ShowAdsIS();
    show.ShowAdsIS();
    w.seconds(3.0);
    // Waiting sequences look only at the shared flag; the service is not queried until that flag
    // is set.
    EXPECT_EQ(w.ads->callCount("isRewardedVideoAvailable"), 0u);
    EXPECT_EQ(show.runningSequences(""), 2u);

    // Both lines are needed: this one sets the service's own answer, and the event sets the shared
    // flag that ends the waiting.
    w.ads->setRewardedVideoAvailable(true);
    w.ads->raiseRewardedVideoAvailabilityChanged(true);
    w.seconds(0.8 + kStep);  // the next poll of each sequence
    EXPECT_EQ(w.ads->callCount("showRewardedVideo()"), 2u);
    // A rewarded video was available, so the interstitial was never queried.
    EXPECT_EQ(w.ads->callCount("isInterstitialReady"), 0u);
    EXPECT_EQ(show.runningSequences(""), 0u);
}

struct ShowCase {
    bool rewarded;
    bool interstitial;
    // The exact calls in order, so an extra query fails the case as surely as a missing one.
    std::vector<std::string> calls;
};

class IronsourceShow : public IronsourceAds, public ::testing::WithParamInterface<ShowCase> {};

TEST_P(IronsourceShow, OnceAnAdWasAvailableAShowAsksAtOnce) {
    const ShowCase& c = GetParam();
    addManager();
    IronsourceAdsShowManager& show = addShowManager();
    w.frames(1);
    // Availability came and went: the shared flag stays set.
    w.ads->raiseRewardedVideoAvailabilityChanged(true);
    // Clears isRewardedAvailable but not isAdAvailable, so the show does not wait, and its choice
    // of ad must come from the service's answers set below.
    w.ads->raiseRewardedVideoAvailabilityChanged(false);
    w.ads->setRewardedVideoAvailable(c.rewarded);
    w.ads->setInterstitialReady(c.interstitial);
    w.ads->clearCalls();

    show.ShowAdsIS();

    // No frame runs after ShowAdsIS, so the calls must already have been made when it returns.
    EXPECT_EQ(w.ads->calls(), c.calls);
}

// With both kinds ready the rewarded video wins. The interstitial is queried only after a negative
// rewarded answer, and with neither ready nothing is shown.
INSTANTIATE_TEST_SUITE_P(
    Answers, IronsourceShow,
    ::testing::Values(ShowCase{true, true, {"isRewardedVideoAvailable()", "showRewardedVideo()"}},
                      ShowCase{false, true, {"isRewardedVideoAvailable()", "isInterstitialReady()", "showInterstitial()"}},
                      ShowCase{false, false, {"isRewardedVideoAvailable()", "isInterstitialReady()"}}));

TEST_F(IronsourceAds, PassesThePauseFlagToTheService) {
    addManager();
    w.e.appPause(true);
    w.e.appPause(false);
    EXPECT_EQ(w.ads->callCount("onApplicationPause(true)"), 1u);
    EXPECT_EQ(w.ads->callCount("onApplicationPause(false)"), 1u);
}

// ---- shared preferences object ----------------------------------------------------------

TEST_F(IronsourceAds, UserPrefsWritesItsKeysOncePerRun) {
    dw::Prefs& p = w.prefs();
    p.setInt(Keys::rateus, 1);  // the player agreed to rate

    game::UserPrefs& first = game::UserPrefs::sharedInstance(p);
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(p.getInt(Keys::rateus, -1), 0);
    EXPECT_EQ(p.getInt(Keys::ad_flag, -1), 0);
    EXPECT_EQ(p.getInt(Keys::showChartboost, -1), 0);

    // Puts back a value that a repeated write would reset to 0; it must survive the second
    // sharedInstance call.
    p.setInt(Keys::rateus, 1);
    game::UserPrefs& second = game::UserPrefs::sharedInstance(p);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(p.getInt(Keys::rateus), 1);

    game::UserPrefs::restoreLaunchValues();  // the next launch writes them again
    game::UserPrefs::sharedInstance(p);
    EXPECT_EQ(p.getInt(Keys::rateus), 0);
}

}  // namespace
