#pragma once
// Sends an object round its path in an endless 20-second loop, turned along the way, while
// another object plays "Tarsus".
#include "game/GameScript.h"

namespace game {

class HOPathDemoBrain : public GameScript {
public:
    DW_SCRIPT(HOPathDemoBrain);
    static void bind(dw::Binding<HOPathDemoBrain>& b);

    static constexpr double kLoopSeconds = 20.0;
    static constexpr const char* kClip = "Tarsus";

    dw::Ref<dw::Transform> CubeTrans1;  // moved; carries the WaypointPath of the route
    dw::Ref<dw::Transform> Player;      // its AnimationPlayer plays "Tarsus"
    bool isMoving = false;

    void onFirstFrame() override;
    void everyFrame() override;

private:
    bool reported_ = false;  // a missing player or clip was logged
};

}  // namespace game
