#pragma once
// Marks, on its first frame, that the advertising part of the game has been reached.
#include "game/GameScript.h"

namespace game {

class AdScript : public GameScript {
public:
    DW_SCRIPT(AdScript);
    static void bind(dw::Binding<AdScript>&) {}

    void onFirstFrame() override;
};

}  // namespace game
