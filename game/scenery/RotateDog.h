#pragma once
// Turntable: spins its object's first child by a fixed angle every frame (the dog on the
// menu's podium). The angle is per frame, not per second, so the spin follows the frame rate.
#include "game/GameScript.h"

namespace game {

class RotateDog : public GameScript {
public:
    DW_SCRIPT(RotateDog);
    static void bind(dw::Binding<RotateDog>& b);

    static constexpr float kDegreesPerFrame = 0.8f;  // about the child's own vertical axis

    void everyFrame() override;

private:
    bool reported_ = false;  // the missing child was logged
};

}  // namespace game
