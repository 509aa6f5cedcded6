#pragma once
// Rescales the pixel rectangle of its object's GUI texture, authored for an 800 x 480
// screen, to the real screen, once, on the first frame.
#include "engine/ui/GuiTexture.h"
#include "game/GameScript.h"

namespace game {

class MultiresolutionObject : public GameScript {
public:
    DW_SCRIPT(MultiresolutionObject);
    static void bind(dw::Binding<MultiresolutionObject>& b);

    dw::Ref<dw::GuiTexture> texture;  // its own object's, found on the first frame

    void onFirstFrame() override;
};

}  // namespace game
