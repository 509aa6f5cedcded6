// Names the script types of this folder in the registry.
#include "engine/core/Registry.h"
#include "game/dog/JoyStickFix.h"
#include "game/dog/PlayerJoyStick.h"
#include "game/dog/PlayerJoyStickMouse.h"

namespace game {

void registerDogScripts(dw::Registry& r) {
    r.add<PlayerJoyStickMouse>("PlayerJoyStickMouse");
    r.add<PlayerJoyStick>("PlayerJoyStick");
    r.add<JoyStickFix>("JoyStickFix");
    (void)r;
}

}  // namespace game
