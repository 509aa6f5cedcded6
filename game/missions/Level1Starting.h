#pragma once
// The intro of level 1: three seconds under the intro camera with the controls hidden, then
// the gameplay camera and the objective panel; the panel's OK button (`ok`) hands the dog to
// the player.
#include <string>
#include <vector>

#include "game/GameScript.h"

namespace game {

class Level1Starting : public GameScript {
public:
    DW_SCRIPT(Level1Starting);
    static void bind(dw::Binding<Level1Starting>& b);

    dw::ObjectRef canVas;           // gameplay canvas
    dw::ObjectRef buttons;          // on-screen controls
    dw::ObjectRef MainCam;          // gameplay camera
    dw::ObjectRef dummyCAm;         // intro camera
    dw::ObjectRef objectiveCanvas;  // objective panel; its OK button calls ok
    dw::ObjectRef boost;            // boost button
    dw::ObjectRef sound;            // on together with the objective panel

    void onFirstFrame() override;
    void everyFrame() override;

    // OK button of the objective panel.
    void ok();

private:
    dw::Sequence waiting();

    int counter = 0;  // how often the intro has been started
};

}  // namespace game
