#pragma once
// Makes a scene night when it starts: the night sky material and a black ambient light.
#include <string>

#include "game/GameScript.h"

namespace game {

class NightControl : public GameScript {
public:
    DW_SCRIPT(NightControl);
    static void bind(dw::Binding<NightControl>& b);

    std::string Night;  // sky material name ("night")

    void onFirstFrame() override;
};

}  // namespace game
