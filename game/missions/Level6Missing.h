#pragma once
// The missing-person level's opening: the intro camera is on and the HUD hidden; after 2 s the
// first objective panel opens, and its OK button (`OkPressed`) removes the intro camera and
// brings the HUD back.
#include <vector>

#include "game/GameScript.h"

namespace game {

class Level6Missing : public GameScript {
public:
    DW_SCRIPT(Level6Missing);
    static void bind(dw::Binding<Level6Missing>& b);

    std::vector<dw::ObjectRef> items;  // HUD hidden during the intro
    dw::ObjectRef Objective;           // the first objective panel; its OK button calls OkPressed
    dw::ObjectRef Cam;                 // the intro camera, on when the scene loads

    void onFirstFrame() override;
    void everyFrame() override {}

    void OkPressed();

private:
    dw::Sequence DoneAnim();
};

}  // namespace game
