// The ad service: the simulated network's timing, fill, event order and key rules, and the
// recording fake the game's tests observe.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/ads/AdMediation.h"
#include "engine/ads/RecordingAdMediation.h"
#include "engine/ads/SimulatedAdNetwork.h"
#include "engine/core/Log.h"

namespace dw {
namespace {

using Trace = std::vector<std::string>;

// Subscribes one handler to every event; each writes "Name" or "Name(argument)" to the trace.
void traceAll(AdMediation& ads, Trace& trace) {
    // The inner lambda keeps the name as a bare pointer, which works because the callers pass
    // string literals, and it holds the trace by reference, so the trace has to stay alive for as
    // long as events can be raised.
    auto simple = [&trace](const char* name) { return [&trace, name] { trace.push_back(name); }; };
    auto error = [&trace](const char* name) {
        // The error's own text goes between the brackets: code 7 with text "bad" is written as
        // "BannerLoadFailed(7 : bad)". Tests that know only the code compare the start of the
        // entry.
        return [&trace, name](const AdError& e) { trace.push_back(std::string(name) + "(" + e.toString() + ")"); };
    };
    ads.onBannerLoaded(simple("BannerLoaded"));
    ads.onBannerLoadFailed(error("BannerLoadFailed"));
    ads.onBannerClicked(simple("BannerClicked"));
    ads.onBannerScreenPresented(simple("BannerScreenPresented"));
    ads.onBannerScreenDismissed(simple("BannerScreenDismissed"));
    ads.onBannerLeftApplication(simple("BannerLeftApplication"));
    ads.onInterstitialReady(simple("InterstitialReady"));
    ads.onInterstitialLoadFailed(error("InterstitialLoadFailed"));
    ads.onInterstitialShowSucceeded(simple("InterstitialShowSucceeded"));
    ads.onInterstitialShowFailed(error("InterstitialShowFailed"));
    ads.onInterstitialClicked(simple("InterstitialClicked"));
    ads.onInterstitialOpened(simple("InterstitialOpened"));
    ads.onInterstitialClosed(simple("InterstitialClosed"));
    ads.onRewardedVideoOpened(simple("RewardedVideoOpened"));
    ads.onRewardedVideoClosed(simple("RewardedVideoClosed"));
    ads.onRewardedVideoAvailabilityChanged([&trace](bool available) {
        trace.push_back(std::string("RewardedVideoAvailabilityChanged(") + (available ? "true" : "false") + ")");
    });
    ads.onRewardedVideoStarted(simple("RewardedVideoStarted"));
    ads.onRewardedVideoEnded(simple("RewardedVideoEnded"));
    ads.onRewardedVideoRewarded([&trace](const AdPlacement& p) {
        trace.push_back("RewardedVideoRewarded(" + p.name + "," + p.rewardName + "," + std::to_string(p.rewardAmount) + ")");
    });
    ads.onRewardedVideoShowFailed(error("RewardedVideoShowFailed"));
}

SimulatedAdSettings quickSettings() {
    SimulatedAdSettings s;
    s.loadSeconds = 2.0;
    s.fillRate = 1.0;
    s.seed = 42;
    s.showSeconds = 5.0;
    s.rewardedAvailableSeconds = 3.0;
    s.rewardPlacement = {"video", "bones", 3};
    return s;
}

// Subscribes the trace before a test body runs, so nothing raised after construction is missed.
// The service is not initialised here: each test calls init itself, and the load and availability
// times start from there.
class SimulatedAdNetworkTest : public ::testing::Test {
protected:
    // The default argument lets TEST_F build the fixture without arguments, while a derived
    // fixture can pass other settings to the same constructor.
    explicit SimulatedAdNetworkTest(SimulatedAdSettings s = quickSettings()) : ads(log, s) {
        log.setEcho(false);
        traceAll(ads, trace);
    }
    // Ticks until the given time is covered: run(1.75) makes 7 ticks of 0.25. The small tolerance
    // stops rounding in t from adding a tick too many. A time that is not a multiple of the step
    // is overshot, so run(0.3) advances 0.5 s.
    void run(double seconds, double step = 0.25) {
        for (double t = 0.0; t < seconds - 1e-9; t += step) ads.tick(step);
    }

    // Members are built in this order, and the network takes the log in its constructor, so the
    // log has to come first.
    Log log;
    SimulatedAdNetwork ads;
    Trace trace;
};

// ---- application keys ---------------------------------------------------------------------------

struct KeyCase {
    // Becomes the last part of the generated test name, so it may hold only letters and digits and
    // must differ between cases.
    const char* what;
    std::string key;
    bool accepted;
};

// googletest finds this function by its name and argument type and uses it to print the parameter
// when a case fails.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what << " \"" << c.key << "\""; }

class AdKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Runs the same calls for good and bad keys, so the shared expectations compare directly with the
// accepted flag. The branch at the end covers what differs: the log and the calls after a refusal.
TEST_P(AdKeyTest, OnlyEightLowercaseHexCharactersSwitchTheServiceOn) {
    const KeyCase& c = GetParam();
    Log log;
    log.setEcho(false);
    SimulatedAdNetwork ads(log, quickSettings());
    Trace trace;
    traceAll(ads, trace);

    EXPECT_EQ(SimulatedAdNetwork::isValidAppKey(c.key), c.accepted);
    EXPECT_EQ(ads.init(c.key), c.accepted);
    EXPECT_EQ(ads.state(), c.accepted ? SimulatedAdNetwork::State::On : SimulatedAdNetwork::State::Off);

    ads.loadInterstitial();
    ads.loadBanner(BannerSize::Smart, kBannerBottom);
    // 40 ticks of 0.25 make 10 s, well beyond the 2 s load time and the 3 s availability time, so
    // an answer of "not ready" cannot be a matter of waiting too briefly.
    for (int i = 0; i < 40; ++i) ads.tick(0.25);  // past load and rewarded availability times
    EXPECT_EQ(ads.isInterstitialReady(), c.accepted);
    EXPECT_EQ(ads.isRewardedVideoAvailable(), c.accepted);
    EXPECT_EQ(ads.bannerPosition().has_value(), c.accepted);

    // A refused key leads to silence, not to failure events: the loads above raise nothing at all.
    // The log gives the length of the key as a hint without showing the key.
    if (!c.accepted) {
        EXPECT_TRUE(trace.empty());
        EXPECT_EQ(log.count("init refused"), 1u);
        EXPECT_TRUE(log.contains("has " + std::to_string(c.key.size()) + " characters"));
        // Empty text is contained in any text, so this check would mean nothing for the empty key.
        if (!c.key.empty()) {
            EXPECT_FALSE(log.contains(c.key)) << "the refused key must not be logged";
        }
        // Calls on a switched-off service answer empty and are reported once only.
        ads.init("a1f4c09e");
        ads.showInterstitial();
        EXPECT_EQ(ads.advertiserId(), "");
        EXPECT_EQ(ads.version(), "");
        // Off is final for this object: even the valid key passed to init just above does not
        // switch the service on.
        EXPECT_EQ(ads.state(), SimulatedAdNetwork::State::Off);
        // The loads, the queries, the show and the second init have all met the switched-off
        // service by now, yet the log holds a single line about it.
        EXPECT_EQ(log.count("the service is off"), 1u);
        EXPECT_FALSE(log.contains("ads: load interstitial"));
    } else {
        EXPECT_FALSE(log.contains(c.key)) << "keys stay out of the log";
        EXPECT_TRUE(log.contains("ads: load interstitial"));
    }
}

// Seven and nine characters test the length from both sides. The uppercase, nonhex and blank keys
// have the right length of eight, so they can be refused only for their characters.
INSTANTIATE_TEST_SUITE_P(
    Keys, AdKeyTest,
    ::testing::Values(KeyCase{"good", "a1f4c09e", true}, KeyCase{"digits", "12345678", true},
                      KeyCase{"uppercase", "A1F4C09E", false}, KeyCase{"seven", "a1f4c09", false},
                      KeyCase{"nine", "a1f4c09e0", false}, KeyCase{"nonhex", "a1f4c0ge", false},
                      KeyCase{"blank", "a1f4 09e", false}, KeyCase{"empty", "", false}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.what); });

// Before init the id and version queries already answer, but a load is dropped with a log line
// rather than kept for later. The 5 s run exceeds both the load and the availability time, so a
// load kept by mistake would show up.
TEST_F(SimulatedAdNetworkTest, CallsBeforeInitDoNothingButStartUpQueries) {
    ads.setClientSideCallbacks(true);
    EXPECT_FALSE(ads.advertiserId().empty());
    ads.validateIntegration();
    EXPECT_FALSE(ads.version().empty());
    ads.loadInterstitial();
    run(5.0);
    EXPECT_FALSE(ads.isInterstitialReady());
    EXPECT_TRUE(trace.empty());
    EXPECT_TRUE(log.contains("load interstitial ignored: the service is not initialised"));

    // A second init keeps the service as it is, even with a bad key.
    ASSERT_TRUE(ads.init("a1f4c09e"));
    // The false result tells the caller that this call did nothing; it does not mean that the
    // service is off, as the state check shows.
    EXPECT_FALSE(ads.init("BAD"));
    EXPECT_EQ(ads.state(), SimulatedAdNetwork::State::On);
}

// ---- loads --------------------------------------------------------------------------------------

TEST_F(SimulatedAdNetworkTest, InterstitialIsReadyOnlyAfterTheLoadTime) {
    ads.init("a1f4c09e");
    ads.loadInterstitial();
    EXPECT_TRUE(log.contains("ads: load interstitial"));
    // Seven ticks bring the load to 1.75 s of its 2 s; the single tick further down completes it
    // exactly on the boundary.
    run(1.75);
    EXPECT_FALSE(ads.isInterstitialReady());
    EXPECT_TRUE(trace.empty());
    run(0.25);
    EXPECT_TRUE(ads.isInterstitialReady());
    EXPECT_EQ(trace, Trace{"InterstitialReady"});

    // Loading again while one is ready neither replaces it nor raises another event.
    ads.loadInterstitial();
    // 3 s is longer than the load time, so a second load that had really started would have raised
    // its event by now.
    run(3.0);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "InterstitialReady"), 1);
}

TEST_F(SimulatedAdNetworkTest, LoadTimeIsCountedInSmallFrameSteps) {
    ads.init("a1f4c09e");
    ads.loadInterstitial();
    // 119 frames come to about 1.983 s. Since 1/60 has no exact binary value, the sum of 120
    // frames may miss 2.0 by a rounding error, and the load must still complete on that frame
    // rather than one later.
    for (int i = 0; i < 119; ++i) ads.tick(1.0 / 60.0);
    EXPECT_FALSE(ads.isInterstitialReady());
    ads.tick(1.0 / 60.0);  // frame 120 reaches 2 s
    EXPECT_TRUE(ads.isInterstitialReady());
}

// No load call is needed for rewarded video: init starts the fetch, and the 3 s count from there.
// Eleven ticks reach 2.75 s and the twelfth makes the video available.
TEST_F(SimulatedAdNetworkTest, RewardedVideoBecomesAvailableAfterInit) {
    ads.init("a1f4c09e");
    run(2.75);
    EXPECT_FALSE(ads.isRewardedVideoAvailable());
    run(0.25);
    EXPECT_TRUE(ads.isRewardedVideoAvailable());
    EXPECT_EQ(trace, Trace{"RewardedVideoAvailabilityChanged(true)"});
}

class NoFillTest : public SimulatedAdNetworkTest {
protected:
    // Has to be static, because it is called to make the base constructor's argument, before the
    // fixture object exists.
    static SimulatedAdSettings noFill() {
        SimulatedAdSettings s = quickSettings();
        s.fillRate = 0.0;
        return s;
    }
    NoFillTest() : SimulatedAdNetworkTest(noFill()) {}
};

TEST_F(NoFillTest, LoadsFailWithCodeAndDescription) {
    ads.init("a1f4c09e");
    ads.loadInterstitial();
    ads.loadBanner(BannerSize::Smart, kBannerTop);
    // Long enough for the rewarded fetch to be retried after its first result at 3 s. The size
    // check below therefore also proves that the retries raise no events.
    run(10.0);
    // The closing bracket is left off because the description that follows the code is not fixed
    // by the test; the entry is compared by its start alone.
    const std::string interstitialError = "InterstitialLoadFailed(" + std::to_string(SimulatedAdNetwork::kErrorNoFill);
    const std::string bannerError = "BannerLoadFailed(" + std::to_string(SimulatedAdNetwork::kErrorNoFill);
    // Both loads end at 2 s and report in the order they were requested, followed by the rewarded
    // fetch at 3 s.
    ASSERT_EQ(trace.size(), 3u);
    // rfind with position 0 looks at the start of the string only, so a result of 0 means that the
    // entry begins with this text.
    EXPECT_EQ(trace[0].rfind(interstitialError + " : ", 0), 0u) << trace[0];
    EXPECT_EQ(trace[1].rfind(bannerError + " : ", 0), 0u) << trace[1];
    // The 4 extra characters are the separator " : " and the closing bracket, so a longer entry
    // has at least one character of description.
    EXPECT_GT(trace[0].size(), interstitialError.size() + 4) << "the error needs a description";
    // The first rewarded fetch reports its result even when nothing changed; retries stay quiet.
    EXPECT_EQ(trace[2], "RewardedVideoAvailabilityChanged(false)");
    EXPECT_FALSE(ads.isInterstitialReady());
    EXPECT_FALSE(ads.bannerPosition().has_value());

    // A failed load leaves the slot free for the next try.
    trace.clear();
    ads.loadInterstitial();
    run(2.0);
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].rfind(interstitialError, 0), 0u);
}

// ---- showing ------------------------------------------------------------------------------------

TEST_F(SimulatedAdNetworkTest, FullInterstitialShowRaisesEventsInOrder) {
    ads.init("a1f4c09e");
    ads.loadInterstitial();
    run(2.0);
    ads.showInterstitial();
    EXPECT_EQ(ads.overlay().kind, AdOverlay::Interstitial);
    EXPECT_DOUBLE_EQ(ads.overlay().secondsLeft, 5.0);
    EXPECT_FALSE(ads.isInterstitialReady()) << "a shown interstitial is used up";
    // 19 ticks of 0.25 leave 0.25 of the 5 s. The overlay stays until the last tick, which closes
    // it and delivers the close event in the same call.
    run(4.75);
    EXPECT_EQ(ads.overlay().kind, AdOverlay::Interstitial);
    EXPECT_DOUBLE_EQ(ads.overlay().secondsLeft, 0.25);
    run(0.25);
    EXPECT_EQ(ads.overlay().kind, AdOverlay::None);

    // The rewarded video becomes available at 3 s, in the middle of a show that runs from 2 s to 7
    // s. Its event is taken out so that the comparison covers the interstitial alone.
    std::erase(trace, "RewardedVideoAvailabilityChanged(true)");
    EXPECT_EQ(trace, (Trace{"InterstitialReady", "InterstitialOpened", "InterstitialShowSucceeded",
                            "InterstitialClosed"}));
}

TEST_F(SimulatedAdNetworkTest, FullRewardedVideoShowRaisesEventsInOrder) {
    ads.init("a1f4c09e");
    run(3.0);
    ads.showRewardedVideo();
    EXPECT_EQ(ads.overlay().kind, AdOverlay::RewardedVideo);
    // The query turns false as soon as the show starts, while the matching availability event
    // comes only after the close, as the trace at the end shows.
    EXPECT_FALSE(ads.isRewardedVideoAvailable());
    run(5.0);
    EXPECT_EQ(ads.overlay().kind, AdOverlay::None);
    EXPECT_FALSE(ads.isRewardedVideoAvailable());
    run(3.0);  // the next video is fetched
    EXPECT_TRUE(ads.isRewardedVideoAvailable());

    // The reward comes after the end of the video but before the close, and the loss of
    // availability is reported last. The final entry belongs to the next fetch, which takes 3 s
    // after the close at 8 s.
    EXPECT_EQ(trace, (Trace{"RewardedVideoAvailabilityChanged(true)", "RewardedVideoOpened", "RewardedVideoStarted",
                            "RewardedVideoEnded", "RewardedVideoRewarded(video,bones,3)", "RewardedVideoClosed",
                            "RewardedVideoAvailabilityChanged(false)", "RewardedVideoAvailabilityChanged(true)"}));
}

TEST_F(SimulatedAdNetworkTest, CloseOverlayClosesAtOnce) {
    ads.init("a1f4c09e");
    ads.loadInterstitial();
    // 3 s rather than 2, so that the rewarded video needed later in this test is ready as well.
    run(3.0);
    ads.showInterstitial();  // would run until 8 s
    run(1.0);
    ads.closeOverlay();
    EXPECT_EQ(ads.overlay().kind, AdOverlay::None);
    // closeOverlay removes the overlay at once but only queues its event. A tick of zero length
    // delivers it without moving the clock.
    ads.tick(0.0);
    EXPECT_EQ(trace.back(), "InterstitialClosed");

    // The next ad gets its full show time: nothing of the closed one is left to end it early.
    trace.clear();
    ads.showRewardedVideo();  // from 4 s, would run until 9 s
    // Reaches 8.75 s, beyond the 8 s at which the closed interstitial would have ended by itself,
    // and still 0.25 s short of the video's own end.
    run(4.75);
    EXPECT_EQ(ads.overlay().kind, AdOverlay::RewardedVideo);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "InterstitialClosed"), 0) << "no second close";

    // A video closed before its end earns no reward.
    ads.closeOverlay();
    EXPECT_EQ(ads.overlay().kind, AdOverlay::None);
    ads.tick(0.0);
    EXPECT_EQ(trace, (Trace{"RewardedVideoOpened", "RewardedVideoStarted", "RewardedVideoClosed",
                            "RewardedVideoAvailabilityChanged(false)"}));
    // Passes 9 s, where the video would have ended, so a late end or reward would appear here. The
    // next fetch needs 3 s from the close at 8.75 s and cannot add an event yet.
    run(1.0);
    EXPECT_EQ(trace.size(), 4u);
}

struct ShowFailCase {
    const char* what;
    // Brings the network into the state under test. It runs before the trace is attached, so its
    // own events do not count.
    std::function<void(SimulatedAdNetwork&)> prepare;
    std::function<void(SimulatedAdNetwork&)> show;
    // The start of the expected entry, up to the separator after the code; the description behind
    // it is left open.
    std::string expected;
};

void PrintTo(const ShowFailCase& c, std::ostream* os) { *os << c.what; }

class AdShowFailTest : public ::testing::TestWithParam<ShowFailCase> {};

TEST_P(AdShowFailTest, ShowWithoutAnAdRaisesShowFailed) {
    const ShowFailCase& c = GetParam();
    Log log;
    log.setEcho(false);
    SimulatedAdNetwork ads(log, quickSettings());
    ads.init("a1f4c09e");
    c.prepare(ads);
    Trace trace;
    // Subscribed after the preparation, so the trace holds only what the show itself causes, which
    // must be exactly one event.
    traceAll(ads, trace);
    const AdOverlay before = ads.overlay();
    c.show(ads);
    ads.tick(0.0);
    ASSERT_EQ(trace.size(), 1u);
    EXPECT_EQ(trace[0].rfind(c.expected, 0), 0u) << trace[0];
    EXPECT_EQ(ads.overlay().kind, before.kind) << "a failed show changes no overlay";
}

void nothing(SimulatedAdNetwork&) {}
// The show starts at 3 s and would last until 8 s; the helper stops at 5 s, so the overlay is
// still up. With another interstitial and a video ready, a further show can fail only because an
// ad is already showing, not for lack of one.
void interstitialShowing(SimulatedAdNetwork& ads) {
    ads.loadInterstitial();
    for (int i = 0; i < 12; ++i) ads.tick(0.25);
    ads.showInterstitial();
    ads.loadInterstitial();
    for (int i = 0; i < 8; ++i) ads.tick(0.25);  // a second interstitial and a video are ready
}
void showInterstitial(SimulatedAdNetwork& ads) { ads.showInterstitial(); }
void showRewarded(SimulatedAdNetwork& ads) { ads.showRewardedVideo(); }

INSTANTIATE_TEST_SUITE_P(
    Cases, AdShowFailTest,
    ::testing::Values(
        ShowFailCase{"InterstitialNotReady", nothing, showInterstitial,
                     "InterstitialShowFailed(" + std::to_string(SimulatedAdNetwork::kErrorNotReady) + " : "},
        ShowFailCase{"RewardedNotAvailable", nothing, showRewarded,
                     "RewardedVideoShowFailed(" + std::to_string(SimulatedAdNetwork::kErrorNotReady) + " : "},
        ShowFailCase{"InterstitialOverAnother", interstitialShowing, showInterstitial,
                     "InterstitialShowFailed(" + std::to_string(SimulatedAdNetwork::kErrorAlreadyShowing) + " : "},
        ShowFailCase{"RewardedOverInterstitial", interstitialShowing, showRewarded,
                     "RewardedVideoShowFailed(" + std::to_string(SimulatedAdNetwork::kErrorAlreadyShowing) + " : "}),
    [](const ::testing::TestParamInfo<ShowFailCase>& info) { return std::string(info.param.what); });

TEST_F(SimulatedAdNetworkTest, HandlersMayCallBackAndTheirEventsComeNextTick) {
    ads.init("a1f4c09e");
    int closedSeen = 0;
    // This handler is added after the tracing one, so the close is already in the trace when the
    // calls below are made.
    ads.onInterstitialClosed([&] {
        ++closedSeen;
        ads.loadInterstitial();  // what the game's interstitial component does after a close
        ads.showInterstitial();  // nothing is ready: its failure must wait for the next tick
    });
    ads.loadInterstitial();
    run(2.0);
    ads.showInterstitial();
    run(5.0);
    EXPECT_EQ(closedSeen, 1);
    // The failed show inside the handler has not been reported yet. Delivering it within the same
    // tick would let handlers that call back feed that tick with ever more events.
    EXPECT_EQ(trace.back(), "InterstitialClosed");
    ads.tick(0.0);
    EXPECT_EQ(trace.back().rfind("InterstitialShowFailed", 0), 0u);
    // The load asked for in the handler counts from the close, so it needs its full 2 s from here.
    run(2.0);
    EXPECT_EQ(trace.back(), "InterstitialReady");
    EXPECT_TRUE(ads.isInterstitialReady());
}

TEST(SimulatedAdNetworkSettings, ReloadOnCloseAsksForTheNextInterstitial) {
    Log log;
    log.setEcho(false);
    SimulatedAdSettings s = quickSettings();
    s.reloadInterstitialOnClose = true;
    SimulatedAdNetwork ads(log, s);
    ads.init("a1f4c09e");
    ads.loadInterstitial();
    for (int i = 0; i < 8; ++i) ads.tick(0.25);
    ads.showInterstitial();
    ads.tick(1.0);
    ads.closeOverlay();
    // The new load starts with the early close at 3 s, without a call from the test: 1.75 s later
    // it is still pending, and at 2 s it is ready.
    ads.tick(1.75);
    EXPECT_FALSE(ads.isInterstitialReady());
    ads.tick(0.25);
    EXPECT_TRUE(ads.isInterstitialReady());
}

TEST(SimulatedAdNetworkSettings, OutOfRangeSettingsAreFixedAndLogged) {
    Log log;
    log.setEcho(false);
    SimulatedAdSettings s = quickSettings();
    s.fillRate = 1.5;
    s.loadSeconds = -1.0;
    s.rewardedAvailableSeconds = 0.0;
    SimulatedAdNetwork ads(log, s);
    // The two bad values are treated differently: a fill rate of 1.5 is brought to the nearest
    // limit, 1.0, while a negative load time is replaced by the default and not by zero.
    EXPECT_EQ(ads.settings().fillRate, 1.0);
    EXPECT_EQ(ads.settings().loadSeconds, SimulatedAdSettings{}.loadSeconds);
    EXPECT_TRUE(log.contains("fillRate"));
    EXPECT_TRUE(log.contains("loadSeconds"));
    // A zero availability time is allowed: the video is there on the first tick.
    ads.init("a1f4c09e");
    ads.tick(0.0);
    EXPECT_TRUE(ads.isRewardedVideoAvailable());
}

TEST(SimulatedAdNetworkSettings, ZeroFetchTimeWithoutFillDoesNotSpin) {
    Log log;
    log.setEcho(false);
    SimulatedAdSettings s = quickSettings();
    s.fillRate = 0.0;
    // A failed fetch is tried again after this time. At zero the retry falls due at the same
    // moment as the failure, so catching up within one tick could go on forever.
    s.rewardedAvailableSeconds = 0.0;
    SimulatedAdNetwork ads(log, s);
    ads.init("a1f4c09e");
    ads.tick(100.0);  // must return
    EXPECT_FALSE(ads.isRewardedVideoAvailable());
}

// ---- banner -------------------------------------------------------------------------------------

TEST_F(SimulatedAdNetworkTest, BannerShowsAfterLoadingAndFollowsDisplayHideDestroy) {
    ads.init("a1f4c09e");
    ads.loadBanner(BannerSize::Smart, kBannerTop);
    EXPECT_TRUE(log.contains("ads: load banner (smart, top)"));
    run(1.75);
    EXPECT_FALSE(ads.bannerPosition().has_value());
    run(0.25);
    EXPECT_EQ(ads.bannerPosition(), kBannerTop);
    EXPECT_EQ(trace, Trace{"BannerLoaded"});
    // Hiding keeps the loaded banner, so displayBanner brings it back at its old position without
    // a load. Destroying discards it, and a later display has nothing to show.
    ads.hideBanner();
    EXPECT_FALSE(ads.bannerPosition().has_value());
    ads.displayBanner();
    EXPECT_EQ(ads.bannerPosition(), kBannerTop);
    ads.destroyBanner();
    EXPECT_FALSE(ads.bannerPosition().has_value());
    ads.displayBanner();
    EXPECT_FALSE(ads.bannerPosition().has_value()) << "a destroyed banner needs a new load";

    // Destroying a banner that is still loading cancels it.
    ads.loadBanner(BannerSize::Smart, kBannerBottom);
    ads.destroyBanner();
    // Longer than the 2 s load, so a load that survived the destroy would show its banner here and
    // raise the count checked at the end to 2.
    run(3.0);
    EXPECT_FALSE(ads.bannerPosition().has_value());

    // A position other than 1 or 2 is refused with a log line and starts no load, so neither a
    // banner nor an event follows.
    ads.loadBanner(BannerSize::Smart, 3);
    EXPECT_TRUE(log.contains("position 3 is neither top (1) nor bottom (2)"));
    run(3.0);
    EXPECT_FALSE(ads.bannerPosition().has_value());
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "BannerLoaded"), 1);
}

// ---- determinism --------------------------------------------------------------------------------

Trace playScript(uint64_t seed, bool askAdvertiserId = false) {
    Log log;
    log.setEcho(false);
    SimulatedAdSettings s = quickSettings();
    s.fillRate = 0.5;
    s.seed = seed;
    SimulatedAdNetwork ads(log, s);
    Trace trace;
    traceAll(ads, trace);
    if (askAdvertiserId) ads.advertiserId();
    ads.init("a1f4c09e");
    for (int round = 0; round < 30; ++round) {
        ads.loadInterstitial();
        ads.loadBanner(BannerSize::Smart, kBannerBottom);
        for (int i = 0; i < 10; ++i) ads.tick(0.25);
        // If no interstitial was filled either, the show fails, and that failure enters the trace
        // as one more sign of what was drawn.
        if (ads.isRewardedVideoAvailable()) ads.showRewardedVideo();
        else ads.showInterstitial();
        for (int i = 0; i < 30; ++i) ads.tick(0.25);
    }
    return trace;
}

TEST(SimulatedAdNetworkDeterminism, SameSeedSameSequence) {
    const Trace a = playScript(7);
    EXPECT_EQ(a, playScript(7));
    // Different seeds could in principle give equal traces; the many half-chance loads of 30
    // rounds make that very unlikely, and since both seeds are fixed the result is the same on
    // each run.
    EXPECT_NE(a, playScript(8));
    // Both outcomes occur at half fill, so the comparison above means something.
    EXPECT_NE(std::find(a.begin(), a.end(), "InterstitialReady"), a.end());
    // Failures carry a code and a text, so they are searched for by their start and not as whole
    // entries.
    EXPECT_NE(std::find_if(a.begin(), a.end(), [](const std::string& e) { return e.rfind("InterstitialLoadFailed", 0) == 0; }),
              a.end());
}

TEST(SimulatedAdNetworkDeterminism, AdvertiserIdFollowsTheSeedAndDrawsNothing) {
    Log log;
    log.setEcho(false);
    SimulatedAdSettings s = quickSettings();
    s.seed = 7;
    SimulatedAdNetwork a(log, s), b(log, s);
    s.seed = 8;
    SimulatedAdNetwork c(log, s);
    EXPECT_EQ(a.advertiserId(), b.advertiserId());
    EXPECT_NE(a.advertiserId(), c.advertiserId());
    EXPECT_EQ(a.advertiserId().size(), 36u);
    // The script asks for the id before the first load. Had that used up a random number, the
    // later fills would shift and the two traces would differ.
    EXPECT_EQ(playScript(7, true), playScript(7, false)) << "asking for the id must not move the generator";
}

// ---- the recording fake -------------------------------------------------------------------------

TEST(RecordingAdMediation, RecordsEveryCallInOrderAndAnswersFromFlags) {
    RecordingAdMediation ads;
    ads.setClientSideCallbacks(true);
    ads.setAdvertiserId("id-1");
    EXPECT_EQ(ads.advertiserId(), "id-1");
    ads.validateIntegration();
    ads.setVersion("9.9");
    EXPECT_EQ(ads.version(), "9.9");
    EXPECT_TRUE(ads.init("5c2a9e41"));
    ads.onApplicationPause(true);
    ads.loadBanner(BannerSize::Smart, kBannerBottom);
    ads.displayBanner();
    ads.hideBanner();
    ads.destroyBanner();
    ads.loadInterstitial();
    EXPECT_FALSE(ads.isInterstitialReady());
    ads.setInterstitialReady(true);
    EXPECT_TRUE(ads.isInterstitialReady());
    ads.showInterstitial();
    EXPECT_FALSE(ads.isRewardedVideoAvailable());
    ads.setRewardedVideoAvailable(true);
    EXPECT_TRUE(ads.isRewardedVideoAvailable());
    ads.showRewardedVideo();
    ads.tick(0.5);
    ads.closeOverlay();
    ads.onApplicationPause(false);

    // Queries are recorded like other calls, so asking twice gives two entries. Arguments are part
    // of the text, including the key, and the banner position appears as its number, 2 for bottom.
    EXPECT_EQ(ads.calls(), (std::vector<std::string>{
                               "setClientSideCallbacks(true)", "advertiserId()", "validateIntegration()", "version()",
                               "init(5c2a9e41)", "onApplicationPause(true)", "loadBanner(smart, 2)", "displayBanner()",
                               "hideBanner()", "destroyBanner()", "loadInterstitial()", "isInterstitialReady()",
                               "isInterstitialReady()", "showInterstitial()", "isRewardedVideoAvailable()",
                               "isRewardedVideoAvailable()", "showRewardedVideo()", "closeOverlay()",
                               "onApplicationPause(false)"}));
    EXPECT_EQ(ads.callCount("isInterstitialReady"), 2u);
    // Given only the start of the entry, the count takes in both argument values, true and false.
    EXPECT_EQ(ads.callCount("onApplicationPause("), 2u);
    ads.clearCalls();
    EXPECT_TRUE(ads.calls().empty());
}

TEST(RecordingAdMediation, RaisesEachEventToItsHandlersWithItsArgument) {
    RecordingAdMediation ads;
    Trace trace;
    traceAll(ads, trace);
    traceAll(ads, trace);  // two handlers per event: both run, in subscription order
    // Walks the event numbers from 0 to the count and casts each one, so an event that traceAll
    // forgets to subscribe to is found here with a count other than 2.
    for (int e = 0; e < kAdEventCount; ++e) EXPECT_EQ(ads.handlerCount(static_cast<AdEvent>(e)), 2u);

    const AdError error{7, "bad"};
    ads.raiseBannerLoaded();
    ads.raiseBannerLoadFailed(error);
    ads.raiseBannerClicked();
    ads.raiseBannerScreenPresented();
    ads.raiseBannerScreenDismissed();
    ads.raiseBannerLeftApplication();
    ads.raiseInterstitialReady();
    ads.raiseInterstitialLoadFailed(error);
    ads.raiseInterstitialShowSucceeded();
    ads.raiseInterstitialShowFailed(error);
    ads.raiseInterstitialClicked();
    ads.raiseInterstitialOpened();
    ads.raiseInterstitialClosed();
    ads.raiseRewardedVideoOpened();
    ads.raiseRewardedVideoClosed();
    ads.raiseRewardedVideoAvailabilityChanged(false);
    ads.raiseRewardedVideoStarted();
    ads.raiseRewardedVideoEnded();
    ads.raiseRewardedVideoRewarded({"p", "coin", 5});
    ads.raiseRewardedVideoShowFailed(error);

    const Trace once{"BannerLoaded", "BannerLoadFailed(7 : bad)", "BannerClicked", "BannerScreenPresented",
                     "BannerScreenDismissed", "BannerLeftApplication", "InterstitialReady",
                     "InterstitialLoadFailed(7 : bad)", "InterstitialShowSucceeded", "InterstitialShowFailed(7 : bad)",
                     "InterstitialClicked", "InterstitialOpened", "InterstitialClosed", "RewardedVideoOpened",
                     "RewardedVideoClosed", "RewardedVideoAvailabilityChanged(false)", "RewardedVideoStarted",
                     "RewardedVideoEnded", "RewardedVideoRewarded(p,coin,5)", "RewardedVideoShowFailed(7 : bad)"};
    Trace twice;
    // Both handlers of an event run before the next event is raised, so the expected trace repeats
    // each entry in place instead of listing the whole series twice.
    for (const std::string& e : once) {
        twice.push_back(e);
        twice.push_back(e);
    }
    EXPECT_EQ(trace, twice);
    EXPECT_TRUE(ads.calls().empty()) << "raising events is not a call of the game";
}

TEST(RecordingAdMediation, EmptyHandlerIsIgnoredWithALogLine) {
    Log log;
    log.setEcho(false);
    RecordingAdMediation ads(&log);
    ads.onInterstitialReady(nullptr);
    // The empty braces make a std::function without a target. Calling one would throw, so it must
    // be turned away when subscribing and not when the event is raised.
    ads.onRewardedVideoRewarded({});
    EXPECT_EQ(ads.handlerCount(AdEvent::InterstitialReady), 0u);
    // Raising an event that has no handlers must simply do nothing.
    ads.raiseInterstitialReady();
    ads.raiseRewardedVideoRewarded({});
    EXPECT_TRUE(log.contains("empty handler for InterstitialReady"));
    EXPECT_TRUE(log.contains("empty handler for RewardedVideoRewarded"));
}

TEST(RecordingAdMediation, HandlerSubscribingDuringAnEventRunsFromTheNextOne) {
    RecordingAdMediation ads;
    int inner = 0;
    ads.onInterstitialReady([&] {
        ads.onInterstitialReady([&] { ++inner; });
    });
    ads.raiseInterstitialReady();
    EXPECT_EQ(inner, 0);
    // The second raise runs the outer handler and the one added during the first. The outer one
    // adds another, which has to wait in turn, so the count is 1 and not 2.
    ads.raiseInterstitialReady();
    EXPECT_EQ(inner, 1);
}

}  // namespace
}  // namespace dw
