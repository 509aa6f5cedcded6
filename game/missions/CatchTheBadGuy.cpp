/*
 * Runs the catch as a trigger check followed by a timed sequence. onTriggerEntry() lets
 * capture::arrives decide whether the entry counts, then starts dropDown(), which waits once for
 * the trip and once for the howl. The catching flag is handed to the helper at each end of the
 * catch, so both work on the same state.
 */
#include "game/missions/CatchTheBadGuy.h"

#include "engine/anim/AnimationPlayer.h"
#include "game/state/Names.h"

namespace game {

void CatchTheBadGuy::bind(dw::Binding<CatchTheBadGuy>& b) {
    b.field("player", &CatchTheBadGuy::player)
        .field("controls", &CatchTheBadGuy::controls)
        .field("canVas", &CatchTheBadGuy::canVas)
        .field("canVasComplete", &CatchTheBadGuy::canVasComplete)
        .field("canVasboost", &CatchTheBadGuy::canVasboost)
        .field("suspect", &CatchTheBadGuy::suspect)
        .field("caughtCam", &CatchTheBadGuy::caughtCam)
        .field("mainCam", &CatchTheBadGuy::mainCam)
        .field("dogHowl", &CatchTheBadGuy::dogHowl);
}

void CatchTheBadGuy::onFirstFrame() {
    // The complete canvas carries ObjectiveComp, whose first frame counts the completion, so it
    // has to stay hidden until the catch ends.
    off(caughtCam, canVasComplete);
    player = find(Objects::GermanShepherd);
}

void CatchTheBadGuy::onTriggerEntry(dw::Collider& other) {
    if (!capture::arrives(*this, other, suspect, catching)) return;
    off(controls, canVas, canVasboost);
    capture::play(*this, player, capture::kClaw);
    start(dropDown());
}

dw::Sequence CatchTheBadGuy::dropDown() {
    // The suspect trips (when it has the clip) under the catch camera.
    if (dw::Object* s = suspect.get())
        if (dw::AnimationPlayer* a = s->find<dw::AnimationPlayer>(); a && a->has(capture::kTrip)) a->play(capture::kTrip);
    on(caughtCam);
    off(mainCam);
    co_await dw::seconds(capture::kTripWait);

    // It stays down with the dog on it, and the dog howls.
    capture::stopPath(*this, suspect, /*optional=*/true);
    capture::play(*this, suspect, capture::kStayDown);
    // The wait follows the howl: if howlOnSuspect returns 3, the sequence sleeps 3 seconds plus
    // kAfterHowl.
    co_await dw::seconds(capture::howlOnSuspect(*this, player, suspect, dogHowl) + capture::kAfterHowl);

    capture::complete(*this, canVasboost, canVasComplete, capture::kUnlocks, catching);
}

}  // namespace game
