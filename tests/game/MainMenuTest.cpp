// The main menu (visit counter, music kept alive, buttons, store links) and the rate-us dialog
// (answers stored under "rateus" and saved at once).
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/AudioSource.h"
#include "game/frontend/MainMenuScript.h"
#include "game/frontend/RateusScript.h"
#include "tests/game/MenuTestSupport.h"

namespace {

using game::MainMenuScript;
using game::RateusScript;
using menus_test::GameWorld;
using menus_test::TestBuild;
using Platform = dw::Device::Platform;
namespace Keys = game::Keys;

// A menu scene: "MM" (the music), a rate-us dialog with its audio source on the dialog's root
// and the script on a child, and the menu script.
struct MenuWorld {
    explicit MenuWorld(Platform platform = Platform::Other) : w(platform) {}

    MainMenuScript& addMenu() {
        auto holder = w.make("Menu");
        auto& m = w.add<MainMenuScript>(holder);
        m.rateUsDialog = dialog;
        return m;
    }

    GameWorld w;
    TestBuild build{w.e, {game::Scenes::MainMenu, game::Scenes::LevelSelectionScroll, game::Scenes::BusSelectionScene}};
    dw::ObjectRef mm = [this] {
        build.enter(game::Scenes::MainMenu);
        auto o = w.make(game::Objects::MM);
        o->setTag(game::Tags::Music);
        return o;
    }();
    dw::ObjectRef dialogRoot = [this] {
        auto o = w.make("RateCanvas");
        auto& src = o->add<dw::AudioSource>();
        src.clip = "click";
        return o;
    }();
    dw::ObjectRef dialog = [this] {
        auto o = w.make("RateUsDialog", dialogRoot.get());
        w.add<RateusScript>(o);
        o->setActive(false);
        return o;
    }();

    // The menu, a frame in, with the rate-us dialog shown and a frame run on it.
    MainMenuScript& openRateUsDialog() {
        MainMenuScript& menu = addMenu();
        w.frames(1);
        menu.ShowRateUsDialog();
        w.frames(1);
        return menu;
    }

    RateusScript& rateus() { return *dialog->find<RateusScript>(); }
    dw::AudioSource& click() { return *dialogRoot->find<dw::AudioSource>(); }
};

// ---- visits and the music object ----------------------------------------------------------

TEST(MainMenuVisits, CountsFromOneAndKeepsTheMusicAcrossALoad) {
    MenuWorld m;
    m.addMenu();
    m.w.frames(1);
    EXPECT_EQ(m.w.prefs().getInt(Keys::ShowRateDialog, -1), 2);  // absent: 1 read, 2 stored
    EXPECT_TRUE(m.mm->survivesLoads());

    // The start button opens the level selection; "MM" outlives the menu, the menu does not.
    auto& menu = *m.w.e.find("Menu")->find<MainMenuScript>();
    menus_test::pressDuringFrame(m.w, [&] { menu.StartButtonClick(); });
    EXPECT_EQ(m.build.current(), game::Scenes::LevelSelectionScroll);
    EXPECT_TRUE(m.w.e.find(game::Objects::MM));
    EXPECT_FALSE(m.w.e.find("Menu"));

    // The next visit of the menu stores 3.
    m.build.enter(game::Scenes::MainMenu);
    m.addMenu();
    m.w.frames(1);
    EXPECT_EQ(m.w.prefs().getInt(Keys::ShowRateDialog, -1), 3);
}

// Back on the menu, the music kept from the last visit plays on and the scene's own copy goes.
TEST(MainMenuVisits, BackOnTheMenuOneMusicPlays) {
    MenuWorld m;
    m.addMenu();
    m.w.frames(1);
    auto& menu = *m.w.e.find("Menu")->find<MainMenuScript>();
    menus_test::pressDuringFrame(m.w, [&] { menu.StartButtonClick(); });
    const dw::Object* kept = m.w.e.find(game::Objects::MM).get();
    ASSERT_NE(kept, nullptr);

    m.build.enter(game::Scenes::MainMenu);
    auto fresh = m.w.make(game::Objects::MM);
    fresh->setTag(game::Tags::Music);
    m.addMenu();
    m.w.frames(2);
    const auto music = m.w.e.findAllWithTag(game::Tags::Music);
    ASSERT_EQ(music.size(), 1u);
    EXPECT_EQ(music[0].get(), kept);
    EXPECT_TRUE(kept->survivesLoads());
}

TEST(MainMenuVisits, TheBackKeyOnTheMenuQuitsTheGame) {
    MenuWorld m;
    m.addMenu();
    m.w.frames(1);
    EXPECT_FALSE(m.w.e.findService<dw::Device>()->quitRequested());
    m.w.e.service<dw::Input>().setKey(dw::Key::Escape, true);
    m.w.frames(3);
    EXPECT_TRUE(m.w.e.findService<dw::Device>()->quitRequested());
    EXPECT_EQ(m.w.loggedCount("quit requested"), 1u);
}

// With the rate-us dialog open, the back key closes it, answers nothing, and leaves the game
// running; the next press quits.
TEST(MainMenuVisits, TheBackKeyClosesTheRateUsDialogBeforeItQuits) {
    MenuWorld m;
    m.openRateUsDialog();
    ASSERT_TRUE(m.dialog->activeInHierarchy());
    dw::Input& input = m.w.e.service<dw::Input>();
    input.setKey(dw::Key::Escape, true);
    m.w.frames(3);  // held: one press
    EXPECT_FALSE(m.dialog->activeSelf());
    EXPECT_FALSE(m.w.e.findService<dw::Device>()->quitRequested());
    EXPECT_EQ(m.w.prefs().getInt(Keys::rateus, -1), -1);
    input.setKey(dw::Key::Escape, false);
    m.w.frames(1);
    input.setKey(dw::Key::Escape, true);
    m.w.frames(1);
    EXPECT_TRUE(m.w.e.findService<dw::Device>()->quitRequested());
}

TEST(MainMenuVisits, WithoutTheMusicObjectTheCounterStillMoves) {
    MenuWorld m;
    m.mm->destroy();
    m.w.frames(1);
    m.addMenu();
    m.w.frames(1);
    EXPECT_TRUE(m.w.logged("no active object \"MM\""));
    EXPECT_EQ(m.w.prefs().getInt(Keys::ShowRateDialog, -1), 2);
}

TEST(MainMenuButtons, BusButtonLoadsTheBusScene) {
    MenuWorld m;
    auto& menu = m.addMenu();
    m.w.frames(1);
    menus_test::pressDuringFrame(m.w, [&] { menu.BusButton_OnClickListener(); });
    EXPECT_EQ(m.build.current(), game::Scenes::BusSelectionScene);
}

TEST(MainMenuButtons, MoreGamesOpensThePlayStoreDeveloperPageOnEveryPlatform) {
    for (Platform platform : {Platform::Android, Platform::IPhone, Platform::Other}) {
        SCOPED_TRACE(std::string(dw::Device::platformName(platform)));
        MenuWorld m(platform);
        auto& menu = m.addMenu();
        m.w.frames(1);
        menu.MoreButton_OnClickListener();
        ASSERT_EQ(m.w.app.device().openedURLs().size(), 1u);
        EXPECT_EQ(m.w.app.device().openedURLs()[0], menu.developerPageUrl);
        EXPECT_NE(menu.developerPageUrl.find("play.google.com/store/apps/dev?id="), std::string::npos);
    }
}

// ---- showing the dialog ---------------------------------------------------------------------

TEST(RateUsDialog, ShownOnlyWhileThePlayerHasNotAgreed) {
    struct Case {
        const char* name;
        int rateus;  // -1: key absent
        bool shown;
    };
    const Case cases[] = {{"absent", -1, true}, {"not now", 0, true}, {"agreed", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuWorld m;
        if (c.rateus >= 0) m.w.prefs().setInt(Keys::rateus, c.rateus);
        auto& menu = m.addMenu();
        m.w.frames(1);
        menu.ShowRateUsDialog();
        EXPECT_EQ(m.dialog->activeSelf(), c.shown);
    }
}

// ---- the dialog's answers -------------------------------------------------------------------

// Size of the store's write-ahead log: an explicit save folds it into the main file.
uintmax_t walSize(dw::Prefs& p) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(p.file().string() + "-wal", ec);
    return ec ? 0 : size;
}

TEST(RateUsDialog, EachAnswerIsStoredSavedAndClosesTheDialog) {
    struct Case {
        const char* button;
        void (RateusScript::*handler)();
        int stored;
    };
    const Case cases[] = {
        {"like it", &RateusScript::likeItButton_OnClickListener, 1},
        {"not now", &RateusScript::notNowButton_OnClickListener, 0},
        {"report a bug", &RateusScript::bugButton_OnClickListener, 0},
    };
    for (const Case& c : cases) {
        for (Platform platform : {Platform::Android, Platform::IPhone}) {
            SCOPED_TRACE(std::string(c.button) + " on " + std::string(dw::Device::platformName(platform)));
            MenuWorld m(platform);
            m.addMenu();
            m.w.frames(1);  // the menu's visit count is written, not yet saved
            m.dialog->setActive(true);
            m.w.frames(1);  // the dialog's first frame takes the click sound from its root
            ASSERT_TRUE(m.w.prefs().persistent());
            ASSERT_GT(walSize(m.w.prefs()), 0u);

            (m.rateus().*c.handler)();

            EXPECT_EQ(m.w.prefs().getInt(Keys::rateus, -1), c.stored);
            EXPECT_EQ(walSize(m.w.prefs()), 0u) << "the answer is saved to disk at once";
            dw::Log quiet;
            quiet.setEcho(false);
            EXPECT_EQ(dw::Prefs(m.w.prefs().file(), quiet).getInt(Keys::rateus, -1), c.stored);
            EXPECT_FALSE(m.dialog->activeSelf());
            EXPECT_TRUE(m.click().isPlaying());
            EXPECT_TRUE(m.w.app.device().openedURLs().empty()) << "the dialog opens no store page";
        }
    }
}

TEST(RateUsDialog, AfterLikeItTheDialogStaysHiddenAfterNotNowItShowsAgain) {
    MenuWorld m;
    auto& menu = m.openRateUsDialog();
    m.rateus().notNowButton_OnClickListener();
    menu.ShowRateUsDialog();
    EXPECT_TRUE(m.dialog->activeSelf());
    m.w.frames(1);
    m.rateus().likeItButton_OnClickListener();
    menu.ShowRateUsDialog();
    EXPECT_FALSE(m.dialog->activeSelf());
}

TEST(RateUsDialog, ShowRateUsKeepsTheSender) {
    MenuWorld m;
    auto sender = m.w.make("RateButton");
    m.rateus().showRateUs(sender);
    EXPECT_EQ(m.rateus().senderObj.get(), sender.get());
}

// ---- the menu's like-it button --------------------------------------------------------------

TEST(MainMenuLikeIt, StoresTheAnswerAndOpensTheStorePageExceptOnAndroid) {
    struct Case {
        Platform platform;
        const char* opened;  // nullptr: nothing opened
    };
    const Case cases[] = {
        {Platform::Android, nullptr},
        {Platform::IPhone, "itms-apps://itunes.apple.com/app/id1234567890"},
        {Platform::Other, "market://details?id=com.dogwatch.game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(dw::Device::platformName(c.platform)));
        MenuWorld m(c.platform);
        auto& menu = m.addMenu();
        menus_test::addAdsManager(m.w).iosRateusAppId = "1234567890";
        m.w.frames(1);
        m.w.prefs().setInt(Keys::ShowRateDialog, 5);  // something unsaved in the log
        menu.LikeItButton_OnClickListener();

        EXPECT_EQ(m.w.prefs().getInt(Keys::rateus, -1), 1);
        EXPECT_EQ(walSize(m.w.prefs()), 0u);
        const auto& urls = m.w.app.device().openedURLs();
        if (c.opened) {
            ASSERT_EQ(urls.size(), 1u);
            EXPECT_EQ(urls[0], c.opened);
        } else {
            EXPECT_TRUE(urls.empty());
        }
    }
}

TEST(MainMenuLikeIt, WithoutAnAdManagerTheAnswerIsStillStored) {
    MenuWorld m(Platform::IPhone);
    auto& menu = m.addMenu();
    m.w.frames(1);
    menu.LikeItButton_OnClickListener();
    EXPECT_EQ(m.w.prefs().getInt(Keys::rateus, -1), 1);
    EXPECT_TRUE(m.w.logged(std::string(game::AdsManager::kUnavailableLine)));
    EXPECT_TRUE(m.w.app.device().openedURLs().empty());
}

}  // namespace
