#pragma once
// The rate-us dialog: its three buttons (like it, not now, report a bug) store the player's
// answer under "rateus", save the store at once and close the dialog.
#include "engine/audio/AudioSource.h"
#include "game/GameScript.h"

namespace game {

class RateusScript : public GameScript {
public:
    DW_SCRIPT(RateusScript);
    static void bind(dw::Binding<RateusScript>& b);

    dw::Ref<dw::AudioSource> buttonSound;  // taken on first frame from the dialog's root object
    dw::ObjectRef senderObj;               // whoever asked for the dialog; nothing reads it

    void onFirstFrame() override;

    void likeItButton_OnClickListener();
    void notNowButton_OnClickListener();
    void bugButton_OnClickListener();
    void showRateUs(dw::ObjectRef sender);
    void SendFeedbackMail();

private:
    void answer(int rateus);
};

}  // namespace game
