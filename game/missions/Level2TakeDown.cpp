/*
 * Plays a catch from the dog's arrival to the level's completion. onTriggerEntry filters entries
 * through capture::arrives, hides the controls and starts StopTheifCaught, which poses the
 * suspect, changes camera, stops his path, waits out the howl and completes the level. The
 * catching flag is handed to both the arrival check and the completion, so the two must keep
 * sharing it.
 */
#include "game/missions/Level2TakeDown.h"

#include "game/missions/MissionSteps.h"
#include "game/state/Names.h"

namespace game {

void Level2TakeDown::bind(dw::Binding<Level2TakeDown>& b) {
    b.field("player", &Level2TakeDown::player)
        .field("suspect", &Level2TakeDown::suspect)
        .field("runnerCam", &Level2TakeDown::runnerCam)
        .field("canVas", &Level2TakeDown::canVas)
        .field("buTTon", &Level2TakeDown::buTTon)
        .field("objectiveComplete", &Level2TakeDown::objectiveComplete)
        .field("pauseButton", &Level2TakeDown::pauseButton)
        .field("mainCam", &Level2TakeDown::mainCam)
        .field("dogPlaced", &Level2TakeDown::dogPlaced)
        .field("dogHowl", &Level2TakeDown::dogHowl)
        .field("caught", &Level2TakeDown::caught);
}

void Level2TakeDown::onFirstFrame() { off(runnerCam); }

void Level2TakeDown::onTriggerEntry(dw::Collider& other) {
    if (!capture::arrives(*this, other, suspect, catching)) return;
    off(buTTon, canVas);
    capture::play(*this, player, capture::kClaw);
    start(StopTheifCaught());
}

dw::Sequence Level2TakeDown::StopTheifCaught() {
    // The trip is replaced by the lying pose in the same step.
    capture::play(*this, suspect, capture::kTrip);
    off(mainCam);
    on(runnerCam);
    capture::play(*this, suspect, capture::kStayDown);
    co_await dw::seconds(capture::kTripWait);

    // Hides the controls again, in case they were switched on during the wait.
    off(canVas, buTTon);
    capture::stopPath(*this, suspect, /*optional=*/false);
    // The call returns the number of seconds to wait, so the completion below follows the howl.
    co_await dw::seconds(capture::howlOnSuspect(*this, player, suspect, dogHowl));

    capture::complete(*this, pauseButton, objectiveComplete, capture::kLevel2Unlocks, catching);
}

}  // namespace game
