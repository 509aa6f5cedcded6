/*
 * Plays a short cutaway when the player enters the trigger: the view moves to the runner camera,
 * the HUD goes and the suspect starts to run. InitailDelay() undoes the camera and HUD changes
 * after kCut seconds, while the suspect runs on.
 */
#include "game/missions/GamePlay6.h"

#include "engine/paths/PathFollower.h"
#include "game/missions/MissionSteps.h"
#include "game/state/Names.h"

namespace game {

namespace {
constexpr double kCut = 2.2;  // seconds under the runner camera
constexpr size_t kHudCount = 4;
}  // namespace

void GamePlay6::bind(dw::Binding<GamePlay6>& b) {
    b.field("runnerCamera", &GamePlay6::runnerCamera)
        .field("mainCamera", &GamePlay6::mainCamera)
        .field("suspect", &GamePlay6::suspect)
        .field("canvas_stuff", &GamePlay6::canvas_stuff);
}

void GamePlay6::onTriggerEntry(dw::Collider& other) {
    // The entering collider's own object, not the top of its hierarchy.
    if (other.object().tag() != Tags::Player || !once) return;
    // Cleared before the sequence starts, so another entry during the cut cannot start a second
    // one.
    once = false;
    on(runnerCamera);
    hud(false);
    off(mainCamera);
    capture::play(*this, suspect, "backpack run");
    if (dw::Object* s = suspect.get()) {
        if (dw::PathFollower* f = s->find<dw::PathFollower>()) f->setEnabled(true);
        else log("GamePlay6: \"" + s->name() + "\" has no PathFollower to switch on");
    } else {
        log("GamePlay6: no suspect; no path follower switched on");
    }
    start(InitailDelay());
}

void GamePlay6::hud(bool active) {
    // A short list is logged but does no harm to the loop: with 3 elements, entries 0 to 2 are
    // switched, and with 6 only the first 4. As hud() runs twice per cut, the line appears twice.
    if (canvas_stuff.size() < kHudCount)
        log("GamePlay6: canvas_stuff holds " + std::to_string(canvas_stuff.size()) + " of its 4 HUD elements");
    for (size_t i = 0; i < kHudCount && i < canvas_stuff.size(); ++i) {
        if (active) on(canvas_stuff[i]);
        else off(canvas_stuff[i]);
    }
}

dw::Sequence GamePlay6::InitailDelay() {
    co_await dw::seconds(kCut);
    off(runnerCamera);
    hud(true);
    on(mainCamera);
}

}  // namespace game
