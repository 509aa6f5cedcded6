/*
 * Each enable looks the joystick object up afresh by name, then fetches its two controllers and
 * enables the ones it finds. A missing object ends the work, while a missing controller is only
 * logged and does not hold back the other.
 */
#include "game/dog/JoyStickFix.h"

#include <string>

#include "game/state/Names.h"

namespace game {

void JoyStickFix::bind(dw::Binding<JoyStickFix>& b) {
    b.field("joystick", &JoyStickFix::joystick).field("mouse", &JoyStickFix::mouse).field("joys", &JoyStickFix::joys);
}

void JoyStickFix::onEnable() {
    // Overwrites the bound field, so an object set in the scene does not last.
    joystick = find(Objects::JoyStick);
    if (!joystick) {
        log("JoyStickFix: no \"" + std::string(Objects::JoyStick) + "\" in the scene; no controller switched on");
        return;
    }
    mouse = joystick->get<PlayerJoyStickMouse>();
    if (PlayerJoyStickMouse* m = mouse.get()) m->setEnabled(true);
    else log("JoyStickFix: \"JoyStick\" has no PlayerJoyStickMouse");
    joys = joystick->get<PlayerJoyStick>();
    if (PlayerJoyStick* j = joys.get()) j->setEnabled(true);
    else log("JoyStickFix: \"JoyStick\" has no PlayerJoyStick");
    // The platform is asked for, and the answer changes nothing.
    (void)platform();
}

}  // namespace game
