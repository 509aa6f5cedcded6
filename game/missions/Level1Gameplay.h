#pragma once
// Level 1's chase: when the level starts, its runner camera and its caught camera go off (the
// capture switches the caught camera back on at the catch).
#include "game/GameScript.h"

namespace game {

class Level1Gameplay : public GameScript {
public:
    DW_SCRIPT(Level1Gameplay);
    static void bind(dw::Binding<Level1Gameplay>& b);

    dw::ObjectRef runnerCam;
    dw::ObjectRef caughtCam;
    // Set in the scene; not used by this script.
    dw::ObjectRef runner;
    dw::ObjectRef canVas;
    dw::ObjectRef buttons;
    dw::ObjectRef canVasboost;
    dw::ObjectRef arrowRunner;

    void onFirstFrame() override;
};

}  // namespace game
