/*
 * Button events only set or clear `nosPressed`; the per-frame step does the work, moving the gauge
 * and writing speeds to the stick controller and the dog's clips. The gauge's fill amount is the
 * boost left, and the button's interactable state remembers that an emptied gauge has yet to
 * refill. The bark runs apart from this, as an endless sequence started on load.
 */
#include "game/dog/BoostUp.h"

#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "game/state/Names.h"

namespace game {

void BoostUp::bind(dw::Binding<BoostUp>& b) {
    b.field("boost", &BoostUp::boost)
        .field("booster", &BoostUp::booster)
        .field("dogBarkSound", &BoostUp::dogBarkSound)
        .field("nosPressed", &BoostUp::nosPressed)
        .field("dogBar", &BoostUp::dogBar);
    b.handler("nos", &BoostUp::nos).handler("nos2", &BoostUp::nos2);
}

void BoostUp::onLoad() {
    start("dogSound", dogSound());
    findObjects(false);
}

// Objects placed after this one in the scene are not in the world yet when it loads: what
// was not found then is looked for once more here.
void BoostUp::onFirstFrame() { findObjects(true); }

void BoostUp::findObjects(bool report) {
    // Only an empty reference is searched for, so the second pass keeps what the first one found.
    if (!playerObject) playerObject = find(Objects::GermanShepherd);
    if (!joyStick) joyStick = find(Objects::JoyStick);
    if (!report) return;
    // Setting the flag here keeps `writeSpeeds` from reporting the same missing object again.
    if (!playerObject) {
        log("BoostUp: no \"" + std::string(Objects::GermanShepherd) + "\" in the scene; no clip speeds are set");
        noDogReported_ = true;
    }
    if (!joyStick) {
        log("BoostUp: no \"" + std::string(Objects::JoyStick) + "\" in the scene; the boost changes no speed");
        noControllerReported_ = true;
    }
}

dw::Sequence BoostUp::dogSound() {
    co_await dw::seconds(kBarkGap);
    for (;;) {
        on(dogBarkSound);
        co_await dw::seconds(kBarkLength);
        off(dogBarkSound);
        co_await dw::seconds(kBarkGap);
    }
}

dw::Button* BoostUp::button() {
    dw::Object* o = booster.get();
    dw::Button* b = o ? o->find<dw::Button>() : nullptr;
    if (!b && !noButtonReported_) {
        log(o ? "BoostUp: \"" + o->name() + "\" has no Button; the boost stays off"
              : "BoostUp: no boost button (booster is empty); the boost stays off");
        noButtonReported_ = true;
    }
    return b;
}

bool BoostUp::interactable() {
    dw::Button* b = button();
    return b && b->isInteractable();
}

void BoostUp::nos() {
    // A press on a locked button is ignored, so holding it through the refill does not start a
    // boost later.
    if (interactable()) nosPressed = true;
}

void BoostUp::nos2() { nosPressed = false; }

void BoostUp::writeSpeeds(float playerSpeed, float clipSpeed) {
    dw::Object* stick = joyStick.get();
    if (PlayerJoyStick* c = stick ? stick->find<PlayerJoyStick>() : nullptr) {
        c->playerSpeed = playerSpeed;
    } else if (!noControllerReported_) {
        if (stick) log("BoostUp: \"" + stick->name() + "\" has no PlayerJoyStick; the boost changes no speed");
        noControllerReported_ = true;
    }

    dw::Object* dog = playerObject.get();
    if (dw::AnimationPlayer* a = dog ? dog->find<dw::AnimationPlayer>() : nullptr) {
        // All four gait clips get the speed, so it still holds when the dog changes gait.
        for (const char* clip : {"run", "Run 2", "walk", "walk2"}) a->setSpeed(clip, clipSpeed);
    } else if (!noDogReported_) {
        if (dog) log("BoostUp: \"" + dog->name() + "\" has no AnimationPlayer; no clip speeds are set");
        noDogReported_ = true;
    }
}

void BoostUp::everyFrame() {
    dw::Image* gauge = boost.get();
    if (!gauge) {
        if (!noGaugeReported_) log("BoostUp: no boost gauge (boost is empty); the boost stays off");
        noGaugeReported_ = true;
        return;
    }

    // From full, 0.003 a frame empties the gauge in about 334 frames; 0.0011 a frame refills it in
    // about 910. At 60 frames per second that is roughly 5.6 and 15.2 seconds.
    if (nosPressed && interactable()) {
        gauge->setFillAmount(gauge->fillAmount() - kDrainPerFrame);
        writeSpeeds(kBoostPlayerSpeed, kBoostClipSpeed);
    }
    if (gauge->fillAmount() < 1.0f && !nosPressed) {
        gauge->setFillAmount(gauge->fillAmount() + kRefillPerFrame);
        writeSpeeds(kRefillPlayerSpeed, kRefillClipSpeed);
    }
    // The exact tests here and below need the fill amount to stop at 0 and 1, as the steps do not
    // land on those values by themselves. Clearing `nosPressed` lets the refill begin on the next
    // frame even if the button is still held.
    if (gauge->fillAmount() == 0.0f) {
        nosPressed = false;
        if (dw::Button* b = button()) b->setInteractable(false);
    }
    if (gauge->fillAmount() == 1.0f) {
        if (dw::Button* b = button()) b->setInteractable(true);
    }
}

}  // namespace game
