/*
 * Binds seven scene references and acts on two of them, switching the runner and caught cameras
 * off on the first frame; the other five are only bound.
 */
#include "game/missions/Level1Gameplay.h"

namespace game {

void Level1Gameplay::bind(dw::Binding<Level1Gameplay>& b) {
    b.field("runnerCam", &Level1Gameplay::runnerCam)
        .field("caughtCam", &Level1Gameplay::caughtCam)
        .field("runner", &Level1Gameplay::runner)
        .field("canVas", &Level1Gameplay::canVas)
        .field("buttons", &Level1Gameplay::buttons)
        .field("canVasboost", &Level1Gameplay::canVasboost)
        .field("arrowRunner", &Level1Gameplay::arrowRunner);
}

void Level1Gameplay::onFirstFrame() { off(runnerCam, caughtCam); }

}  // namespace game
