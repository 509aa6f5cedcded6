/*
 * Keeps the suspect idling until the dog enters the trigger, then starts a timed camera change.
 * onTriggerEntry prepares the scene and starts RunnerCam, which swaps the views, waits and swaps
 * them back. Disabling the sphere is what prevents a repeat; there is no flag.
 */
#include "game/missions/Level2GamePlay.h"

#include "game/missions/MissionSteps.h"

namespace game {

namespace {
constexpr double kCut = 3.0;  // seconds under the runner camera
}

void Level2GamePlay::bind(dw::Binding<Level2GamePlay>& b) {
    b.field("suspect", &Level2GamePlay::suspect)
        .field("runnerCam", &Level2GamePlay::runnerCam)
        .field("mainCam", &Level2GamePlay::mainCam)
        .field("canVas", &Level2GamePlay::canVas)
        .field("buTTons", &Level2GamePlay::buTTons)
        .field("policeSound", &Level2GamePlay::policeSound);
}

void Level2GamePlay::onFirstFrame() { capture::play(*this, suspect, "female idle"); }

void Level2GamePlay::onTriggerEntry(dw::Collider& other) {
    if (!capture::isDog(other)) return;
    // Switched on before RunnerCam plays the run clip on it.
    on(suspect);
    off(policeSound);
    start(RunnerCam());
    // The trigger fires once.
    if (dw::SphereCollider* sphere = object().find<dw::SphereCollider>()) sphere->setEnabled(false);
    else log("Level2GamePlay: \"" + object().name() + "\" has no SphereCollider to switch off");
}

dw::Sequence Level2GamePlay::RunnerCam() {
    on(runnerCam);
    off(canVas, buTTons, mainCam);
    capture::play(*this, suspect, "female run");
    co_await dw::seconds(kCut);

    // Puts back the three objects hidden above; the suspect stays on and keeps the run clip.
    off(runnerCam);
    on(mainCam, canVas, buTTons);
}

}  // namespace game
