#pragma once
// Dog sense: each press of the "Dog sense" button (`dogSensePressed`) swaps the scene's
// directional light for two spotlights, and the next press swaps them back. It starts off.
#include "game/GameScript.h"

namespace game {

class DogSenseScript : public GameScript {
public:
    DW_SCRIPT(DogSenseScript);
    static void bind(dw::Binding<DogSenseScript>& b);

    dw::ObjectRef spotlight1;
    dw::ObjectRef spotlight2;
    dw::ObjectRef directionalLight;  // left as the scene has it until the first press
    int cl = 0;                      // 0 while dog sense is off, 2 while it is on

    void onFirstFrame() override;
    void everyFrame() override {}

    void dogSensePressed();
};

}  // namespace game
