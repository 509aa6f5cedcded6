#pragma once
// Stretches its object's local x scale and x position by the screen's aspect against the
// 800 x 480 reference (a factor of 0.6 x W / H: 1 on a 5:3 screen), once, on the first frame.
#include "game/GameScript.h"

namespace game {

class MultiResGameObject : public GameScript {
public:
    DW_SCRIPT(MultiResGameObject);
    static void bind(dw::Binding<MultiResGameObject>& b);

    bool MultiresPosition = true;  // adapt the local x position
    bool MultiresScale = true;     // adapt the local x scale

    void onFirstFrame() override;
};

}  // namespace game
