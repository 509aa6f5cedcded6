/*
 * Stages a timed intro. Loading starts the clips, leaves just the intro camera on among the three,
 * and begins delayStart, which after 30 s swaps the cameras and opens the panel. That sequence and
 * everyFrame share delayEntered, and the panel's button handler ends the intro by showing the HUD.
 */
#include "game/missions/Level6Start.h"

#include "game/missions/MissionSteps.h"

namespace game {

void Level6Start::bind(dw::Binding<Level6Start>& b) {
    b.field("females", &Level6Start::females)
        .field("males", &Level6Start::males)
        .field("suspect", &Level6Start::suspect)
        .field("mainCamera", &Level6Start::mainCamera)
        .field("dummyCamera", &Level6Start::dummyCamera)
        .field("runnerCamera", &Level6Start::runnerCamera)
        .field("objective", &Level6Start::objective)
        .field("canvas_stuff", &Level6Start::canvas_stuff);
    b.handler("ok", &Level6Start::ok);
}

// Switches the first kHud elements; with a list of 3, indices 0 to 2 are switched, and index 3 is
// logged by intro::at and skipped.
void Level6Start::showHud(bool active) {
    for (size_t i = 0; i < kHud; ++i) {
        const dw::ObjectRef* o = intro::at(*this, canvas_stuff, "canvas_stuff", i);
        if (!o) continue;
        if (active) on(*o);
        else off(*o);
    }
}

void Level6Start::onLoad() {
    intro::starts(*this);
    for (size_t i = 0; i < kWalkers; ++i)
        if (const dw::ObjectRef* o = intro::at(*this, females, "females", i)) capture::play(*this, *o, "walk");
    for (size_t i = 0; i < kWalkers; ++i)
        if (const dw::ObjectRef* o = intro::at(*this, males, "males", i)) capture::play(*this, *o, "walk");
    capture::play(*this, suspect, "backpack idle");
    showHud(false);
    off(mainCamera);
    on(dummyCamera);
    off(runnerCamera);
    start(delayStart());
}

void Level6Start::everyFrame() {
    // The first HUD element stays hidden through the intro, whatever else shows it. An empty
    // list was reported on load.
    if (!delayEntered && !canvas_stuff.empty()) off(canvas_stuff[0]);
}

dw::Sequence Level6Start::delayStart() {
    co_await dw::seconds(kIntroSeconds);
    // Has to be set before ok shows the HUD: while it is false, everyFrame switches
    // canvas_stuff[0] off again.
    delayEntered = true;
    on(objective, mainCamera);
    off(dummyCamera, runnerCamera);
}

void Level6Start::ok() {
    off(objective);
    showHud(true);
    on(mainCamera);
    intro::handsOver(*this);
}

}  // namespace game
