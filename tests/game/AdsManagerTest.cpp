// The ad manager: first-run writes, skip-first rules per scene-ad id, start-up of the ad
// service, the singleton and its accessor, and the store links.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/SceneManager.h"
#include "game/ads/AdScript.h"
#include "game/ads/AdsManager.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

using game::AdsManager;
using testing_support::GameWorld;
using testing_support::kStep;
using Platform = dw::Device::Platform;
namespace Keys = game::Keys;

// Adds a manager whose settings are made before it loads, as a scene file does.
AdsManager& addManager(GameWorld& w, const std::function<void(AdsManager&)>& setup = {},
                       const std::string& name = "AdsManager") {
    // The order matters: the object stays detached while the component is attached and `setup`
    // runs, and addToWorld then brings it to life, so the manager already sees its flags when it
    // loads. The returned reference is valid while the object keeps the component.
    auto obj = w.e.makeDetached(name);
    auto c = w.e.registry.make(AdsManager::kType, w.e);
    auto& m = static_cast<AdsManager&>(*c);
    obj->attach(c);
    if (setup) setup(m);
    w.e.addToWorld(obj);
    return m;
}

// The store of an app that has run before: "once" exists, advertising on, no skip left.
void presetLaterRun(dw::Prefs& p) {
    // The "once" key is what marks a later run: with it present the manager leaves the other keys
    // alone, so they have to be given here. "levelSelection" holds the skip of id 4.
    p.setInt(Keys::once, 1);
    p.setInt(Keys::showAds, 1);
    p.setInt(Keys::skipFirstMainMenu, 0);
    p.setInt(Keys::skipFirstGamePlay, 0);
    p.setInt(Keys::skipFirstPause, 0);
    p.setInt(Keys::levelSelection, 0);
}

// Index of the first log line holding `text`, or -1.
int lineIndex(const GameWorld& w, const std::string& text) {
    // Matches by substring, so `text` can be any fragment of a line. The result is a position in
    // the whole log, which lets two results be compared to check the order of lines.
    const auto& lines = w.e.log.lines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(text) != std::string::npos) return static_cast<int>(i);
    return -1;
}

// Game seconds from now until the ad service has received `call` (or -1 after `limit` s).
double secondsUntilCall(GameWorld& w, const std::string& call, double limit = 10.0) {
    // Steps one frame before each look, so the answer is a whole number of frames and at least
    // one. A call recorded before the start would be reported after that first frame, so the call
    // list should be cleared first. `call` may be just the beginning of the recorded text, such as
    // "loadBanner(".
    const double start = w.e.time.time;
    while (w.e.time.time - start < limit) {
        w.frames(1);
        if (w.ads->callCount(call) > 0) return w.e.time.time - start;
    }
    return -1;
}

// ---- first run and later runs -----------------------------------------------------------

TEST(AdsManagerFirstRun, WritesTheSwitchesAndLogsTheFourSkipKeys) {
    GameWorld w;
    // Two flags on and two off give a mixed pattern of 0, 1, 0, 1, so a value written under the
    // wrong key or logged on the wrong line shows up.
    addManager(w, [](AdsManager& m) {
        m.skipFirstGamePlay = true;
        m.skipFirstLevelSelection = true;
    });

    dw::Prefs& p = w.prefs();
    for (const char* key : {Keys::showAds, Keys::once, Keys::canHitApi, Keys::mainMenu, Keys::gamePlay, Keys::pause})
        EXPECT_EQ(p.getInt(key, -1), 1) << key;
    // The default of -1 tells a stored 0 from a missing key, which would otherwise look the same.
    EXPECT_EQ(p.getInt(Keys::skipFirstMainMenu, -1), 0);
    EXPECT_EQ(p.getInt(Keys::skipFirstGamePlay, -1), 1);
    EXPECT_EQ(p.getInt(Keys::skipFirstPause, -1), 0);
    EXPECT_EQ(p.getInt(Keys::levelSelection, -1), 1);
    EXPECT_FALSE(p.hasKey("skipFirstLevelSelection"));  // id 4 keeps its rule under "levelSelection"

    const int main = lineIndex(w, "SkipMain is  > 0");
    const int play = lineIndex(w, "SkipGamePlay is  > 1");
    const int pause = lineIndex(w, "SkipPause is  > 0");
    const int select = lineIndex(w, "SkipLevelSelection is  > 1");
    // Checking `main` alone is enough: the comparisons below demand rising positions, and a
    // missing line would give -1, which cannot be greater than the one before it.
    ASSERT_GE(main, 0);
    EXPECT_LT(main, play);
    EXPECT_LT(play, pause);
    EXPECT_LT(pause, select);
}

TEST(AdsManagerFirstRun, LaterRunRewritesNothingAndAUsedSkipStaysUsed) {
    GameWorld w;
    presetLaterRun(w.prefs());
    w.ads->setInterstitialReady(true);
    // All four flags ask for a skip while the store says 0 for each. The store has to win, since
    // the flags are copied into it on the first run alone.
    AdsManager& m = addManager(w, [](AdsManager& a) {
        a.skipFirstMainMenu = a.skipFirstGamePlay = a.skipFirstPause = a.skipFirstLevelSelection = true;
    });

    // The preset leaves this key out on purpose, so its absence shows that the first-run writes
    // did not happen.
    EXPECT_FALSE(w.prefs().hasKey(Keys::canHitApi));
    EXPECT_EQ(w.prefs().getInt(Keys::skipFirstPause, -1), 0);
    EXPECT_FALSE(w.logged("SkipMain is"));

    // Id 3 is the pause ad. Its stored skip is 0, so the first request of this run shows at once
    // although skipFirstPause is true.
    m.ShowThisSceneAds(3);
    EXPECT_EQ(w.ads->callCount("showInterstitial"), 1u);
    EXPECT_FALSE(w.logged("** Pause First Ad Skiped **"));
}

// ---- skip-first rules -------------------------------------------------------------------

struct SkipCase {
    // The scene-ad id passed to ShowThisSceneAds.
    int id;
    // Pointer to the manager's setting that asks for a skip on this id, so one test body can
    // switch on a different flag for each row.
    bool AdsManager::*flag;
    // Where the pending skip is stored: 1 while it is owed, 0 once it is used.
    const char* key;
    const char* line;
};

class AdsManagerSkipFirst : public ::testing::TestWithParam<SkipCase> {};

// Two requests of the same id make up the rule: the first uses up the stored skip and logs it, the
// second goes through to the service. The other ids are asked first to show that one flag does not
// hold them back.
TEST_P(AdsManagerSkipFirst, SkipsTheFirstRequestOfItsIdOnlyThenShows) {
    const SkipCase& c = GetParam();
    GameWorld w;
    w.ads->setInterstitialReady(true);
    // This is a first run, so loading copies the one flag that is set into the store as 1 and the
    // other three as 0.
    AdsManager& m = addManager(w, [&](AdsManager& a) { a.*c.flag = true; });

    // The other ids have no skip: each shows at once.
    size_t shown = 0;
    for (int other = 1; other <= 4; ++other) {
        if (other == c.id) continue;
        m.ShowThisSceneAds(other);
        // The expected count rises by one per id. With c.id = 3 the ids 1, 2 and 4 take it to 3,
        // the skipped request leaves it at 3, and the repeat takes it to 4.
        EXPECT_EQ(w.ads->callCount("showInterstitial"), ++shown) << "id " << other;
    }

    m.ShowThisSceneAds(c.id);
    EXPECT_TRUE(w.logged(c.line));
    // The skip is used up in the store, not just in memory, so it stays used in later runs as
    // well.
    EXPECT_EQ(w.prefs().getInt(c.key, -1), 0);
    EXPECT_EQ(w.ads->callCount("showInterstitial"), shown);

    m.ShowThisSceneAds(c.id);
    EXPECT_EQ(w.ads->callCount("showInterstitial"), shown + 1);
    // Still one line after two requests: the second took the showing path without passing through
    // the skip again.
    EXPECT_EQ(w.loggedCount(c.line), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, AdsManagerSkipFirst,
    ::testing::Values(SkipCase{1, &AdsManager::skipFirstMainMenu, Keys::skipFirstMainMenu, "** MainMenu First Ad Skiped **"},
                      SkipCase{2, &AdsManager::skipFirstGamePlay, Keys::skipFirstGamePlay, "** Game Play First Ad Skiped **"},
                      SkipCase{3, &AdsManager::skipFirstPause, Keys::skipFirstPause, "** Pause First Ad Skiped **"},
                      SkipCase{4, &AdsManager::skipFirstLevelSelection, Keys::levelSelection,
                               "** levelSelection First Ad Skiped **"}));

TEST(AdsManagerSceneAds, IdsOutsideOneToFourDoNothing) {
    for (int id : {0, 5, -1}) {
        GameWorld w;
        // A ready interstitial and four pending skips mean that an id wrongly treated as one of
        // the four would leave a trace in the calls, the log or the store.
        w.ads->setInterstitialReady(true);
        AdsManager& m = addManager(w, [](AdsManager& a) {
            a.skipFirstMainMenu = a.skipFirstGamePlay = a.skipFirstPause = a.skipFirstLevelSelection = true;
        });
        // A copy, because `auto` drops the reference; the list can then be compared with what the
        // service holds after the request.
        const auto calls = w.ads->calls();
        const size_t lines = w.e.log.lines().size();

        m.ShowThisSceneAds(id);

        EXPECT_EQ(w.ads->calls(), calls) << "id " << id;
        EXPECT_EQ(w.e.log.lines().size(), lines) << "id " << id;
        // The skips are still owed: an unknown id must not use up one that belongs to a real
        // scene.
        for (const char* key : {Keys::skipFirstMainMenu, Keys::skipFirstGamePlay, Keys::skipFirstPause, Keys::levelSelection})
            EXPECT_EQ(w.prefs().getInt(key), 1) << "id " << id << " " << key;
    }
}

TEST(AdsManagerSceneAds, WithAdvertisingOffNothingIsShownOrLoaded) {
    // Advertising counts as on at exactly 1. A missing key, 0 and 2 all mean off.
    for (std::optional<int> showAds : {std::optional<int>(), std::optional<int>(0), std::optional<int>(2)}) {
        GameWorld w;
        // Marks a later run; a first run would write showAds = 1 and undo the case being tested.
        w.prefs().setInt(Keys::once, 1);
        if (showAds) w.prefs().setInt(Keys::showAds, *showAds);
        w.ads->setInterstitialReady(true);
        AdsManager& m = addManager(w);
        // Longer than the four seconds after which the banner would load, so both timed loads have
        // had their chance.
        w.seconds(5.0);
        for (int id = 1; id <= 4; ++id) m.ShowThisSceneAds(id);

        const std::string label = showAds ? std::to_string(*showAds) : "missing";
        EXPECT_EQ(w.ads->callCount("loadInterstitial"), 0u) << label;
        EXPECT_EQ(w.ads->callCount("loadBanner"), 0u) << label;
        // Not even asked: the switch is tested before the service is queried about a ready ad.
        EXPECT_EQ(w.ads->callCount("isInterstitialReady"), 0u) << label;
        EXPECT_EQ(w.ads->callCount("init("), 1u) << label;  // the service is started all the same
    }
}

TEST(AdsManagerSceneAds, AnInterstitialNotReadyIsNotShownAndTheRequestIsLost) {
    GameWorld w;
    AdsManager& m = addManager(w);
    // Set after the manager is in the world but before the request, so the single readiness query
    // below comes from ShowThisSceneAds.
    w.ads->setInterstitialReady(false);

    m.ShowThisSceneAds(2);

    EXPECT_EQ(w.ads->callCount("isInterstitialReady"), 1u);
    EXPECT_EQ(w.ads->callCount("showInterstitial"), 0u);
    EXPECT_TRUE(w.logged("no interstitial is ready"));
    // Still the 0 written on the first run: an ad that could not be shown does not bring a skip
    // back.
    EXPECT_EQ(w.prefs().getInt(Keys::skipFirstGamePlay, -1), 0);
}

TEST(AdsManagerSceneAds, RewardedVideoShowsOnlyWhenAvailable) {
    // Exactly one of the two outcomes must follow: the video is shown, or the log says that none
    // is available.
    for (bool available : {true, false}) {
        GameWorld w;
        AdsManager& m = addManager(w);
        w.ads->setRewardedVideoAvailable(available);
        m.ShowRewardedAds();
        EXPECT_EQ(w.ads->callCount("showRewardedVideo"), available ? 1u : 0u);
        EXPECT_EQ(w.logged("no rewarded video is available"), !available);
    }
}

// ---- start-up of the service ------------------------------------------------------------

TEST(AdsManagerStartUp, LoadsTheInterstitialAfterTwoSecondsAndTheBannerAfterFour) {
    GameWorld w;
    // The position reaches the service as a number: kBannerTop is the 1 in "loadBanner(smart, 1)"
    // below.
    addManager(w, [](AdsManager& m) { m.bannerPos = dw::kBannerTop; });
    w.frames(1);  // the manager's first frame
    // Cleared so that the waits below measure from the end of the first frame and meet nothing
    // recorded earlier.
    w.ads->clearCalls();

    // The tolerance is just over one step, since time is looked at once per frame and the load may
    // fall on either side of the exact second.
    EXPECT_NEAR(secondsUntilCall(w, "loadInterstitial()"), 2.0, kStep * 1.01);
    // This wait starts when the interstitial load was seen, so 2 + 2 gives the four seconds of the
    // banner.
    EXPECT_NEAR(secondsUntilCall(w, "loadBanner("), 2.0, kStep * 1.01);
    EXPECT_EQ(w.ads->callCount("loadBanner(smart, 1)"), 1u);
    // Ten more seconds would reveal a load that repeats on a timer.
    w.seconds(10.0);
    EXPECT_EQ(w.ads->callCount("loadInterstitial()"), 1u);  // once: the service reloads after a close
    EXPECT_EQ(w.ads->callCount("loadBanner("), 1u);
}

// One platform and the exact init call it must lead to.
struct KeyCase {
    Platform platform;
    const char* init;
};

class AdsManagerInitKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AdsManagerInitKey, InitialisesTheServiceWithThePlatformKeyAfterValidating) {
    GameWorld w(GetParam().platform);
    // The list is indexed by platform: entry 0 is for iPhone and entry 1 for Android. Any other
    // platform uses neither, which is why the third row expects a key that is not in this list.
    addManager(w, [](AdsManager& m) { m.appKey = {"0a0b0c0d", "1a1b1c1d"}; });
    w.frames(1);

    const std::vector<std::string> expected = {"validateIntegration()", GetParam().init};
    // Comparing the whole list fixes the order, validation before init, and also rules out further
    // calls during the first frame.
    EXPECT_EQ(w.ads->calls(), expected);
    // One handler per banner event for one manager. A second manager adds its own, as the
    // singleton test shows with a count of 2.
    for (dw::AdEvent banner : {dw::AdEvent::BannerLoaded, dw::AdEvent::BannerLoadFailed, dw::AdEvent::BannerClicked,
                               dw::AdEvent::BannerScreenPresented, dw::AdEvent::BannerScreenDismissed,
                               dw::AdEvent::BannerLeftApplication})
        EXPECT_EQ(w.ads->handlerCount(banner), 1u) << dw::adEventName(banner);
}

INSTANTIATE_TEST_SUITE_P(Platforms, AdsManagerInitKey,
                         ::testing::Values(KeyCase{Platform::IPhone, "init(0a0b0c0d)"},
                                           KeyCase{Platform::Android, "init(1a1b1c1d)"},
                                           KeyCase{Platform::Other, "init(a1f4c09e)"}));

TEST(AdsManagerStartUp, AMissingPlatformKeyIsLoggedAndTheServiceIsNotInitialised) {
    GameWorld w(Platform::Android);
    // One entry means that index 0 alone exists, while Android needs index 1. The manager has to
    // notice this before reading the list, and reports it instead of calling init.
    addManager(w, [](AdsManager& m) { m.appKey = {"0a0b0c0d"}; });
    w.frames(1);
    EXPECT_EQ(w.ads->callCount("init("), 0u);
    EXPECT_TRUE(w.logged("appKey has no entry 1 (Android)"));
}

TEST(AdsManagerStartUp, PassesThePauseFlagToTheService) {
    GameWorld w;
    addManager(w);
    w.frames(1);
    // Both directions are sent, and each must arrive once with its own value.
    w.e.appPause(true);
    w.e.appPause(false);
    EXPECT_EQ(w.ads->callCount("onApplicationPause(true)"), 1u);
    EXPECT_EQ(w.ads->callCount("onApplicationPause(false)"), 1u);
}

TEST(AdsManagerStartUp, WithoutAnAdServiceEverythingIsLoggedAndSkipped) {
    GameWorld w(Platform::Other, /*withAds=*/false);
    w.e.setService<dw::AdMediation>(nullptr);  // a run with no ad service at all
    // A null service must not stop the manager from loading: it is used below like any other.
    AdsManager& m = addManager(w);
    // Lets the first frame and both timed loads run, which produces the start-up, LoadInterstitial
    // and LoadBanner lines.
    w.seconds(5.0);
    // No skip flag was set, so the request gets as far as ShowInterstitial and logs there.
    m.ShowThisSceneAds(2);
    m.RateUs();
    EXPECT_TRUE(w.logged("no ad service in this run; AdsManager start-up skipped"));
    EXPECT_TRUE(w.logged("no ad service in this run; LoadInterstitial skipped"));
    EXPECT_TRUE(w.logged("no ad service in this run; LoadBanner skipped"));
    EXPECT_TRUE(w.logged("no ad service in this run; ShowInterstitial skipped"));
    EXPECT_EQ(w.app.device().openedURLs().size(), 1u);  // store links do not need the service
}

// ---- singleton and accessor -------------------------------------------------------------

TEST(AdsManagerSingleton, TheFirstManagerSurvivesALaterOneStartsTheServiceAgainAndLeaves) {
    GameWorld w;
    // Distinct names let find() tell the two managers' objects apart after the loads.
    AdsManager& first = addManager(w, {}, "FirstAds");
    w.frames(1);
    EXPECT_TRUE(first.object().survivesLoads());

    auto& scenes = w.e.service<dw::SceneManager>();
    // Loading a scene removes objects that do not survive loads, so FirstAds being found
    // afterwards depends on the mark checked just above.
    ASSERT_TRUE(scenes.loadText("objects:\n  - name: SecondAds\n    components:\n      - type: AdsManager\n",
                                "level 1", 1));
    w.frames(1);
    EXPECT_TRUE(w.e.find("FirstAds"));
    EXPECT_TRUE(w.e.find("SecondAds"));
    EXPECT_EQ(AdsManager::get(w.e.log), &first);
    // One init from each manager: being second does not hold back the start-up, and its event
    // handlers are added as well.
    EXPECT_EQ(w.ads->callCount("init("), 2u);
    EXPECT_EQ(w.ads->handlerCount(dw::AdEvent::BannerLoaded), 2u);
    EXPECT_FALSE(w.e.find("SecondAds")->survivesLoads());

    // A scene without a manager, so that whatever manager remains has survived from before.
    ASSERT_TRUE(scenes.loadText("objects:\n  - name: Empty\n", "level 2", 2));
    w.frames(1);
    EXPECT_FALSE(w.e.find("SecondAds"));
    EXPECT_TRUE(w.e.find("FirstAds"));
    // The events of the service still reach the subscriptions of the copy that has gone.
    w.ads->raiseBannerLoaded();
    w.ads->raiseBannerLoadFailed({1, "x"});
    w.ads->raiseBannerClicked();
    EXPECT_EQ(AdsManager::get(w.e.log), &first);
}

TEST(AdsManagerSingleton, WithoutAManagerTheAccessorLogsAndReturnsNothing) {
    {
        // The inner scope ends this world before the next one is built, so the second half starts
        // with no manager alive. Without it the accessor could still find this one.
        GameWorld w;
        addManager(w);
        ASSERT_NE(AdsManager::get(w.e.log), nullptr);
    }
    GameWorld w;  // a new run: the manager of the last one is gone
    // The accessor takes the log as an argument so that it can report a missing manager there; it
    // returns null, which callers have to expect.
    EXPECT_EQ(AdsManager::get(w.e.log), nullptr);
    EXPECT_TRUE(w.logged(std::string(AdsManager::kUnavailableLine)));

    AdsManager& m = addManager(w, {}, "Ads");
    EXPECT_EQ(AdsManager::get(w.e.log), &m);
    m.object().destroy();
    // The check comes a frame after destroy(), once the object has been removed; the accessor must
    // then forget the manager instead of returning a dangling pointer.
    w.frames(1);
    EXPECT_EQ(AdsManager::get(w.e.log), nullptr);
}

// ---- store links ------------------------------------------------------------------------

struct RateCase {
    // The platform decides which form of store address is built.
    Platform platform;
    // Used for iPhone alone; the Android form carries the package name instead, so the id in the
    // Android row has no effect.
    std::string appId;
    // Nothing here means that no address may be opened and a log line is expected in its place.
    std::optional<std::string> opened;
};

class AdsManagerRateUs : public ::testing::TestWithParam<RateCase> {};

TEST_P(AdsManagerRateUs, OpensTheStorePageOfThePlatform) {
    const RateCase& c = GetParam();
    GameWorld w(c.platform);
    AdsManager& m = addManager(w, [&](AdsManager& a) { a.iosRateusAppId = c.appId; });
    m.RateUs();
    const auto& opened = w.app.device().openedURLs();
    // An empty id on iPhone would give an address ending in a bare "id", so nothing is opened. The
    // same empty id on Platform::Other does no harm, because that platform takes the Android
    // address.
    if (c.opened) {
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], *c.opened);
    } else {
        EXPECT_TRUE(opened.empty());
        EXPECT_TRUE(w.logged("iosRateusAppId is not set"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, AdsManagerRateUs,
    ::testing::Values(RateCase{Platform::IPhone, "1234567890", "itms-apps://itunes.apple.com/app/id1234567890"},
                      RateCase{Platform::Android, "1234567890", "market://details?id=com.dogwatch.game"},
                      RateCase{Platform::Other, "", "market://details?id=com.dogwatch.game"},
                      RateCase{Platform::IPhone, "", std::nullopt}));

// A row sets some publisher flags and names the one address that must open, if there is one.
struct MoreGamesCase {
    Platform platform;
    // The order in this list is just the order in which the flags are set; it must not affect the
    // result.
    std::vector<bool AdsManager::*> flags;
    // Points to the manager's address field rather than holding a copy, so the expectation follows
    // the field's value.
    std::string AdsManager::*opened;  // null: nothing opens
    const char* logLine;               // null: no line expected
};

class AdsManagerMoreGames : public ::testing::TestWithParam<MoreGamesCase> {};

TEST_P(AdsManagerMoreGames, OpensTheFirstFlaggedPublisherRow) {
    const MoreGamesCase& c = GetParam();
    GameWorld w(c.platform);
    AdsManager& m = addManager(w, [&](AdsManager& a) {
        for (auto f : c.flags) a.*f = true;
    });
    m.MoreGames();
    const auto& opened = w.app.device().openedURLs();
    if (c.opened) {
        // One address even when two flags are set: the search stops at the first flagged row.
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], m.*c.opened);
        // Guards the comparison above, which would also hold if both strings were empty.
        EXPECT_FALSE(opened[0].empty());
    } else {
        EXPECT_TRUE(opened.empty());
    }
    // Runs apart from the branch above: with no flags nothing opens and no line is checked, while
    // a flagged row without an address must say so.
    if (c.logLine) {
        EXPECT_TRUE(w.logged(c.logLine));
    }
}

// The first two rows set the same two flags in opposite orders and expect the same publisher, so
// the order of the manager's table decides. Platform::Other takes the Android address. The last
// flag opens an address on iPhone but has none on Android, hence the logged line.
INSTANTIATE_TEST_SUITE_P(
    Rows, AdsManagerMoreGames,
    ::testing::Values(
        MoreGamesCase{Platform::Android, {&AdsManager::isOnTamsorAccount, &AdsManager::isOnDravikAccount},
                      &AdsManager::tamsorAndroidMoreGamesUrl, nullptr},
        MoreGamesCase{Platform::IPhone, {&AdsManager::isOnDravikAccount, &AdsManager::isOnTamsorAccount},
                      &AdsManager::tamsorUrl, nullptr},
        MoreGamesCase{Platform::Other, {&AdsManager::isOnKetrowAccount, &AdsManager::isOnQuoskAccount},
                      &AdsManager::quoskAndroidMoreGamesUrl, nullptr},
        MoreGamesCase{Platform::IPhone, {&AdsManager::isOnVarnelAccount, &AdsManager::isOnPrydeAccount},
                      &AdsManager::varnelUrl, nullptr},
        MoreGamesCase{Platform::IPhone, {&AdsManager::isOnDravikAccount}, &AdsManager::dravikUrl, nullptr},
        MoreGamesCase{Platform::Android, {}, nullptr, nullptr},
        MoreGamesCase{Platform::Android, {&AdsManager::isOnDravikAccount}, nullptr,
                      "more-games row 8 has no Android address; nothing opened"}));

TEST(AdScript, MarksTheAdvertisingPartOnItsFirstFrame) {
    GameWorld w;
    // The object is already in the world here, so the missing key on the next line shows that
    // loading alone writes nothing.
    w.add<game::AdScript>(w.make("AdScript"));
    EXPECT_FALSE(w.prefs().hasKey(Keys::ChartBoastPart));
    w.frames(1);
    EXPECT_EQ(w.prefs().getInt(Keys::ChartBoastPart), 1);
}

}  // namespace
