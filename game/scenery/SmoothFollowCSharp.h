#pragma once
// Follow camera: after every frame it stands `distance` behind its target and `height` above
// it, easing its height and its heading after the target's, and looks at the target.
#include "game/GameScript.h"

namespace game {

class SmoothFollowCSharp : public GameScript {
public:
    DW_SCRIPT(SmoothFollowCSharp);
    static void bind(dw::Binding<SmoothFollowCSharp>& b);

    dw::Ref<dw::Transform> target;  // what is followed
    float distance = 6.0f;          // horizontal distance behind the target
    float height = 1.5f;            // above the target's position
    float heightDamping = 2.0f;     // easing rate of the height, per second
    float rotationDamping = 3.0f;   // easing rate of the heading, per second

    void afterFrame() override;

private:
    bool reported_ = false;  // the missing target was logged
};

}  // namespace game
