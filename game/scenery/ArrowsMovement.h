#pragma once
// Keeps a pointer arrow aimed at its target, world up as up.
#include "game/GameScript.h"

namespace game {

class ArrowsMovement : public GameScript {
public:
    DW_SCRIPT(ArrowsMovement);
    static void bind(dw::Binding<ArrowsMovement>& b);

    dw::Ref<dw::Transform> planeTarget;  // what the arrow points at

    void everyFrame() override;

private:
    bool reported_ = false;  // the missing target was logged
};

}  // namespace game
