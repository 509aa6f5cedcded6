#pragma once
// The intro of level 7: the HUD stays hidden while the intro animation plays; its end
// (`DoneAnim`) shows the objective panel, whose OK button (`OkPressed`) turns the intro camera
// off and the HUD on.
#include <vector>

#include "game/GameScript.h"

namespace game {

class Level7Gameplay : public GameScript {
public:
    DW_SCRIPT(Level7Gameplay);
    static void bind(dw::Binding<Level7Gameplay>& b);

    std::vector<dw::ObjectRef> items;  // HUD elements hidden until OK; any number
    dw::ObjectRef Objective;           // objective panel; its OK button calls OkPressed
    dw::ObjectRef Cam;                 // intro camera

    void onFirstFrame() override;

    // Animation event at the end of the intro animation.
    void DoneAnim();
    // OK button of the objective panel.
    void OkPressed();
};

}  // namespace game
