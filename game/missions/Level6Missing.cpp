/*
 * Splits a short intro between a timer and a button: the first frame hides the HUD list and starts
 * DoneAnim, which waits 2 s and opens the panel, and OkPressed then undoes the hiding.
 */
#include "game/missions/Level6Missing.h"

#include "game/missions/MissionSteps.h"

namespace game {

void Level6Missing::bind(dw::Binding<Level6Missing>& b) {
    b.field("items", &Level6Missing::items).field("Objective", &Level6Missing::Objective).field("Cam", &Level6Missing::Cam);
    b.handler("OkPressed", &Level6Missing::OkPressed);
}

void Level6Missing::onFirstFrame() {
    intro::starts(*this);
    start("DoneAnim", DoneAnim());
    intro::showAll(*this, items, false);
}

dw::Sequence Level6Missing::DoneAnim() {
    co_await dw::seconds(2.0);
    on(Objective);
}

void Level6Missing::OkPressed() {
    off(Cam, Objective);
    intro::showAll(*this, items, true);
    intro::handsOver(*this);
}

}  // namespace game
