#pragma once
// The main menu: keeps the menu music alive across scene loads, counts the visits of the
// menu, and answers the menu's buttons (start, more games, rate, and the old bus button).
#include <string>

#include "engine/ui/Text.h"
#include "game/GameScript.h"

namespace game {

class MainMenuScript : public GameScript {
public:
    DW_SCRIPT(MainMenuScript);
    static void bind(dw::Binding<MainMenuScript>& b);

    // Set in the scene.
    dw::ObjectRef music;          // the menu music (kept alive through the object "MM")
    dw::ObjectRef rateUsDialog;   // the rate-us dialog, inactive until shown
    dw::Ref<dw::Text> adtext;
    std::string button;           // click sound clip
    // The publisher's developer page on the Play Store (opened on every platform).
    std::string developerPageUrl = "https://play.google.com/store/apps/dev?id=7100000000000000001";

    void onFirstFrame() override;
    void everyFrame() override;

    void StartButtonClick();
    void MoreButton_OnClickListener();
    void LikeItButton_OnClickListener();
    void ShowRateUsDialog();
    void BusButton_OnClickListener();
    void FBlikeButton_OnClickListener();
    void Adstest();
};

}  // namespace game
