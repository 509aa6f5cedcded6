/*
 * Plays the push with two sequences that follow one another: the camera cycle, then the wait for
 * the objective panel. The trigger handler ends the first and starts the second itself, and `once`
 * keeps it from doing so again. The OK handler then clears the panel and restores the HUD.
 */
#include "game/missions/PusherLevel4Script.h"

#include "game/missions/MissionSteps.h"
#include "game/state/Names.h"

namespace game {

namespace {
constexpr double kToObjective = 2.0;
constexpr const char* kCycle = "dropDown";
constexpr const char* kPushed = "dropDown1";
constexpr const char* kFall = "Fall";
}  // namespace

void PusherLevel4Script::bind(dw::Binding<PusherLevel4Script>& b) {
    b.field("items", &PusherLevel4Script::items)
        .field("ThiefCam", &PusherLevel4Script::ThiefCam)
        .field("VictimCam", &PusherLevel4Script::VictimCam)
        .field("finalCam", &PusherLevel4Script::finalCam)
        .field("objective", &PusherLevel4Script::objective);
    b.handler("pressedOk", &PusherLevel4Script::pressedOk);
}

void PusherLevel4Script::onFirstFrame() {
    intro::starts(*this);
    start(kCycle, dropDown());
    intro::showAll(*this, items, false);
}

void PusherLevel4Script::onTriggerEntry(dw::Collider& other) {
    log("triggered");
    if (!once) return;
    // An entrant with another name gets no reaction but still uses up `once`, so a Hitter arriving
    // second is turned away above.
    if (other.name() == Objects::Hitter) {
        // Stopped before the cameras are switched; a cycle still running would bring its own
        // cameras back over finalCam.
        stopSequences(kCycle);
        capture::play(*this, object().ref(), kFall);
        off(ThiefCam, VictimCam);
        on(finalCam);
        start(kPushed, dropDown1());
    }
    // Whoever came first, the incident is decided.
    once = false;
}

void PusherLevel4Script::pressedOk() {
    // This is the script's own object; the rest of the method still runs to its end.
    object().setActive(false);  // the fallen victim leaves the scene
    off(VictimCam, ThiefCam);
    on(finalCam);
    intro::showAll(*this, items, true);
    off(objective);
    intro::handsOver(*this);
}

dw::Sequence PusherLevel4Script::dropDown() {
    return cameras::run(*this, kCycle, cameras::turnAbout(ThiefCam, VictimCam));
}

dw::Sequence PusherLevel4Script::dropDown1() {
    co_await dw::seconds(kToObjective);
    on(objective);
}

}  // namespace game
