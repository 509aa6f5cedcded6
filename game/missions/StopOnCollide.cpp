/*
 * Watches a path follower until its waypoint number equals the count that onFirstFrame stored.
 * Without a follower, everyFrame returns at once.
 */
#include "game/missions/StopOnCollide.h"

#include "game/missions/MissionSteps.h"

namespace game {

namespace {
constexpr const char* kIdle = "idle";
}

void StopOnCollide::bind(dw::Binding<StopOnCollide>& b) {
    b.field("wpnum", &StopOnCollide::wpnum)
        .field("spline", &StopOnCollide::spline)
        .field("cpoint", &StopOnCollide::cpoint);
}

void StopOnCollide::onFirstFrame() {
    spline = object().get<dw::PathFollower>();
    dw::PathFollower* f = spline.get();
    if (!f) {
        log("StopOnCollide: \"" + object().name() + "\" has no PathFollower; it will not stop at its last waypoint");
        wpnum = 0;
        return;
    }
    wpnum = f->waypointCount();
}

void StopOnCollide::everyFrame() {
    dw::PathFollower* f = spline.get();
    if (!f) return;  // logged on the first frame
    // The index counts from 0: on a path of 5 waypoints the last has index 4, giving 5, which
    // equals wpnum.
    cpoint = f->currentWaypointIndex() + 1;
    if (cpoint == wpnum) {
        capture::play(*this, object().ref(), kIdle);
        // Otherwise "idle" would be started again each frame.
        setEnabled(false);
    }
}

}  // namespace game
