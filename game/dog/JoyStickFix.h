#pragma once
// Switches both stick controllers of the "JoyStick" object on whenever it is enabled (a
// cut-scene or a pause may have left them off).
#include "game/GameScript.h"
#include "game/dog/PlayerJoyStick.h"
#include "game/dog/PlayerJoyStickMouse.h"

namespace game {

class JoyStickFix : public GameScript {
public:
    DW_SCRIPT(JoyStickFix);
    static void bind(dw::Binding<JoyStickFix>& b);

    dw::ObjectRef joystick;                  // "JoyStick", found on enable
    dw::Ref<PlayerJoyStickMouse> mouse;      // its axis controller
    dw::Ref<PlayerJoyStick> joys;            // its touch controller

    void onEnable() override;
};

}  // namespace game
