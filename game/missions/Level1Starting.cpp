/*
 * Shows the intro camera first, then moves on by time and by a button. everyFrame starts waiting
 * once, which after 3 s brings up the gameplay camera, the objective panel and the sound; the
 * canvas, controls and boost button stay off until ok.
 */
#include "game/missions/Level1Starting.h"

#include "game/missions/MissionSteps.h"

namespace game {

void Level1Starting::bind(dw::Binding<Level1Starting>& b) {
    b.field("canVas", &Level1Starting::canVas)
        .field("buttons", &Level1Starting::buttons)
        .field("MainCam", &Level1Starting::MainCam)
        .field("dummyCAm", &Level1Starting::dummyCAm)
        .field("objectiveCanvas", &Level1Starting::objectiveCanvas)
        .field("boost", &Level1Starting::boost)
        .field("sound", &Level1Starting::sound);
    b.handler("ok", &Level1Starting::ok);
}

void Level1Starting::onFirstFrame() {
    intro::starts(*this);
    on(dummyCAm);
    off(canVas, MainCam, buttons, objectiveCanvas, boost, sound);
}

void Level1Starting::everyFrame() {
    // The counter leaves 0 on the first pass, so later frames do not start the wait again.
    if (counter == 0) {
        start(waiting());
        ++counter;
    }
}

dw::Sequence Level1Starting::waiting() {
    on(dummyCAm);
    off(canVas, MainCam, buttons);
    co_await dw::seconds(3.0);
    off(dummyCAm);
    on(MainCam, objectiveCanvas, sound);
}

void Level1Starting::ok() {
    on(canVas, MainCam, buttons, boost);
    off(objectiveCanvas);
    intro::handsOver(*this);
}

}  // namespace game
