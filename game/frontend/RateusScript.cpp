/*
 * Turns a press on one of the dialog's buttons into a stored answer. The button handlers differ
 * only in the number they hand to answer(), which does the shared work and switches the dialog's
 * object off last.
 */
#include "game/frontend/RateusScript.h"

#include "game/state/Names.h"

namespace game {

void RateusScript::bind(dw::Binding<RateusScript>& b) {
    b.field("buttonSound", &RateusScript::buttonSound).field("senderObj", &RateusScript::senderObj);
    b.handler("likeItButton_OnClickListener", &RateusScript::likeItButton_OnClickListener)
        .handler("notNowButton_OnClickListener", &RateusScript::notNowButton_OnClickListener)
        .handler("bugButton_OnClickListener", &RateusScript::bugButton_OnClickListener)
        .handler("showRateUs", &RateusScript::showRateUs)
        .handler("SendFeedbackMail", &RateusScript::SendFeedbackMail);
}

void RateusScript::onFirstFrame() {
    // Replaces whatever the binding set. Unless the dialog is itself the root, the object that
    // plays the click stays active when the dialog closes.
    buttonSound = transform().root().object().get<dw::AudioSource>();
}

// Like it records 1 and opens no store page; not now and report a bug record 0.
void RateusScript::likeItButton_OnClickListener() { answer(1); }
void RateusScript::notNowButton_OnClickListener() { answer(0); }
void RateusScript::bugButton_OnClickListener() { answer(0); }

void RateusScript::answer(int rateus) {
    buttonSound->play();
    dw::Prefs& p = prefs();
    // The main menu's ShowRateUsDialog() opens the dialog only while this value is 0, so a 0 lets
    // it be shown again and a 1 keeps it away.
    p.setInt(Keys::rateus, rateus);
    p.save();
    object().setActive(false);
}

void RateusScript::showRateUs(dw::ObjectRef sender) { senderObj = sender; }

void RateusScript::SendFeedbackMail() {}

}  // namespace game
