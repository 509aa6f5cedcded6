/*
 * Turns a trigger entry into a suspect's escape and a delayed handover to the player.
 * onTriggerEntry only starts the bark and raises a flag; everyFrame picks the flag up, sets the
 * suspect running and starts changeCam, which restores the view and controls after 5 s.
 */
#include "game/missions/Level3Start.h"

#include "game/missions/MissionSteps.h"
#include "game/state/Names.h"

namespace game {

void Level3Start::bind(dw::Binding<Level3Start>& b) {
    b.field("pauseObject", &Level3Start::pauseObject)
        .field("boostObject", &Level3Start::boostObject)
        .field("buttonsObject", &Level3Start::buttonsObject)
        .field("dummyCam", &Level3Start::dummyCam)
        .field("MainCam", &Level3Start::MainCam)
        .field("suspect", &Level3Start::suspect)
        .field("policeBark", &Level3Start::policeBark)
        .field("policeWatching", &Level3Start::policeWatching)
        .field("path", &Level3Start::path);
}

void Level3Start::onFirstFrame() {
    intro::starts(*this);
    off(pauseObject, boostObject);
    // The lookup replaces any reference set in the scene and must come before the off() below,
    // which hides what it found.
    buttonsObject = find(Objects::Buttons);
    off(buttonsObject);
    on(dummyCam);
    off(MainCam);
}

void Level3Start::onTriggerEntry(dw::Collider&) {
    on(policeBark);
    policeWatching = true;
}

void Level3Start::everyFrame() {
    if (!policeWatching) return;
    // The speed is written after the start, so it counts from the follower's next run or lap.
    intro::runAlong(*this, suspect, path, 13.5f);
    capture::play(*this, suspect, "backpack run");
    // Cleared once acted on, so several entries before one frame cause a single run.
    policeWatching = false;
    counter = 3;
    start(changeCam());
}

dw::Sequence Level3Start::changeCam() {
    co_await dw::seconds(5.0);
    off(dummyCam);
    on(MainCam, pauseObject, boostObject, buttonsObject);
    intro::handsOver(*this);
}

}  // namespace game
