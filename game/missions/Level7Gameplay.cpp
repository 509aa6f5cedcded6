/*
 * Moves the intro along by outside calls instead of a timer: the first frame hides the HUD list,
 * DoneAnim opens the panel, and OkPressed shows the same list again and logs the hand-over.
 */
#include "game/missions/Level7Gameplay.h"

#include "game/missions/MissionSteps.h"

namespace game {

void Level7Gameplay::bind(dw::Binding<Level7Gameplay>& b) {
    b.field("items", &Level7Gameplay::items)
        .field("Objective", &Level7Gameplay::Objective)
        .field("Cam", &Level7Gameplay::Cam);
    b.handler("DoneAnim", &Level7Gameplay::DoneAnim).handler("OkPressed", &Level7Gameplay::OkPressed);
}

void Level7Gameplay::onFirstFrame() {
    intro::starts(*this);
    intro::showAll(*this, items, false);
}

void Level7Gameplay::DoneAnim() { on(Objective); }

void Level7Gameplay::OkPressed() {
    off(Cam);
    intro::showAll(*this, items, true);
    off(Objective);
    intro::handsOver(*this);
}

}  // namespace game
