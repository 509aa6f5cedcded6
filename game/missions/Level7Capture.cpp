/*
 * Carries a catch from the dog's trigger entry to the level-complete canvas. onTriggerEntry asks
 * capture::arrives whether a catch may begin, then starts dropDown, which trips the suspect, lays
 * it down, has the dog howl and ends in capture::complete. The catching flag, set by arrives and
 * cleared by complete, keeps a second dropDown from starting in between.
 */
#include "game/missions/Level7Capture.h"

#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "game/missions/MissionSteps.h"
#include "game/state/Names.h"

namespace game {

void Level7Capture::bind(dw::Binding<Level7Capture>& b) {
    b.field("player", &Level7Capture::player)
        .field("controls", &Level7Capture::controls)
        .field("canVas", &Level7Capture::canVas)
        .field("canVasComplete", &Level7Capture::canVasComplete)
        .field("canVasboost", &Level7Capture::canVasboost)
        .field("suspect", &Level7Capture::suspect)
        .field("caughtCam", &Level7Capture::caughtCam)
        .field("mainCam", &Level7Capture::mainCam)
        .field("dogHowl", &Level7Capture::dogHowl)
        .field("pauseButton", &Level7Capture::pauseButton);
}

void Level7Capture::onLoad() { controls = find(Objects::Buttons); }

void Level7Capture::onFirstFrame() {
    on(controls);
    off(caughtCam, canVasComplete);
}

void Level7Capture::onTriggerEntry(dw::Collider& other) {
    if (!capture::arrives(*this, other, suspect, catching)) return;
    off(controls, canVas);
    capture::play(*this, player, capture::kClaw);
    start(dropDown());
}

// A suspect without an Animator and a missing suspect get different log lines; in both cases the
// sequence carries on, so the catch still completes.
void Level7Capture::setSuspectBool(const char* param) {
    dw::Object* s = suspect.get();
    dw::Animator* a = s ? s->find<dw::Animator>() : nullptr;
    if (a) {
        a->setBool(param, true);
        return;
    }
    if (s) log("Level7Capture: \"" + s->name() + "\" has no Animator; \"" + param + "\" not set");
    else log((suspect.label().empty() ? std::string("Level7Capture: an empty object") : suspect.label()) +
             "; \"" + param + "\" not set");
}

dw::Sequence Level7Capture::dropDown() {
    setSuspectBool(kTripParam);
    on(caughtCam);
    off(mainCam);
    co_await dw::seconds(capture::kTripWait);

    capture::stopPath(*this, suspect, /*optional=*/true);
    off(pauseButton);
    setSuspectBool(kStayDownParam);
    // howlOnSuspect places the dog and starts the howl before this wait begins; a 2.5 s howl gives
    // a wait of 3.5 s, and an untimed one (0) gives 1 s.
    co_await dw::seconds(capture::howlOnSuspect(*this, player, suspect, dogHowl) + capture::kAfterHowl);

    capture::complete(*this, canVasboost, canVasComplete, capture::kUnlocks, catching);
}

}  // namespace game
