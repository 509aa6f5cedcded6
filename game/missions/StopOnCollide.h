#pragma once
// Sits on a path-following character: when the follower reaches the last waypoint of its path
// the character plays "idle" and this script switches itself off. The waypoint count is taken
// once, on the first frame.
#include "engine/paths/PathFollower.h"
#include "game/GameScript.h"

namespace game {

class StopOnCollide : public GameScript {
public:
    DW_SCRIPT(StopOnCollide);
    static void bind(dw::Binding<StopOnCollide>& b);

    // Written by the script itself; scene values are overwritten.
    int wpnum = 0;                     // waypoints of the follower's path at the first frame
    dw::Ref<dw::PathFollower> spline;  // the follower on this object
    int cpoint = 0;                    // the follower's current waypoint index plus 1

    void onFirstFrame() override;
    void everyFrame() override;
    void onCollision(const dw::Collision&) override {}
};

}  // namespace game
