#include "game/frontend/MainMenuScript.h"

#include "engine/input/Input.h"
#include "game/ads/AdsManager.h"
#include "game/frontend/StoredCount.h"
#include "game/state/Names.h"

namespace game {

void MainMenuScript::bind(dw::Binding<MainMenuScript>& b) {
    b.field("music", &MainMenuScript::music)
        .field("rateUsDialog", &MainMenuScript::rateUsDialog)
        .field("adtext", &MainMenuScript::adtext)
        .field("button", &MainMenuScript::button)
        .field("developerPageUrl", &MainMenuScript::developerPageUrl);
    b.handler("StartButtonClick", &MainMenuScript::StartButtonClick)
        .handler("MoreButton_OnClickListener", &MainMenuScript::MoreButton_OnClickListener)
        .handler("LikeItButton_OnClickListener", &MainMenuScript::LikeItButton_OnClickListener)
        .handler("ShowRateUsDialog", &MainMenuScript::ShowRateUsDialog)
        .handler("BusButton_OnClickListener", &MainMenuScript::BusButton_OnClickListener)
        .handler("FBlikeButton_OnClickListener", &MainMenuScript::FBlikeButton_OnClickListener)
        .handler("Adstest", &MainMenuScript::Adstest);
}

void MainMenuScript::onFirstFrame() {
    // The menu music lives on "MM", which outlives the menu until a level starts. Back from
    // a scene that kept it (the pause menu's home, the level selection's back), the music
    // still plays: this visit's own copy goes, so that one tune plays, not two.
    bool kept = false;
    for (const dw::ObjectRef& m : engine().findAllWithTag(Tags::Music))
        if (m && m->survivesLoads()) kept = true;
    if (kept) {
        for (const dw::ObjectRef& m : engine().findAllWithTag(Tags::Music))
            if (m && !m->survivesLoads()) m->destroy();
    } else if (dw::ObjectRef mm = find(Objects::MM)) {
        mm->setSurvivesLoads(true);
    } else {
        log("MainMenuScript: no active object \"" + std::string(Objects::MM) + "\"; the menu music is not kept");
    }

    dw::Prefs& p = prefs();
    (void)p.getInt(Keys::AlreadyRated);  // read and left unused
    p.setInt(Keys::ShowRateDialog, storedCountPlusOne(p.getInt(Keys::ShowRateDialog, 1)));
}

void MainMenuScript::ShowRateUsDialog() {
    if (prefs().getInt(Keys::rateus, 0) == 0) on(rateUsDialog);
}

void MainMenuScript::everyFrame() {
    // The back key on the main menu leaves the game, as desktop players expect of Escape; with
    // the rate-us dialog open it only closes the dialog, leaving the answer as it was.
    if (!input().keyDown(dw::Key::Escape)) return;
    if (rateUsDialog && rateUsDialog->activeInHierarchy()) {
        rateUsDialog->setActive(false);
        return;
    }
    device().requestQuit();
}

void MainMenuScript::StartButtonClick() { loadScene(Scenes::LevelSelectionScroll); }

void MainMenuScript::MoreButton_OnClickListener() { device().openURL(developerPageUrl); }

void MainMenuScript::LikeItButton_OnClickListener() {
    dw::Prefs& p = prefs();
    p.setInt(Keys::rateus, 1);
    p.save();
    if (onAndroid()) return;
    if (AdsManager* ads = AdsManager::get(engine().log)) ads->RateUs();
}

void MainMenuScript::BusButton_OnClickListener() { loadScene(Scenes::BusSelectionScene); }

void MainMenuScript::FBlikeButton_OnClickListener() {}

void MainMenuScript::Adstest() {}

}  // namespace game
