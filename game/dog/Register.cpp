// Names the script types of this folder in the registry.
#include "engine/core/Registry.h"
#include "game/dog/AudioScript.h"
#include "game/dog/BoostUp.h"
#include "game/dog/DogSenseScript.h"
#include "game/dog/HideClue.h"
#include "game/dog/JoyStickFix.h"
#include "game/dog/MyAttackAnimation.h"
#include "game/dog/PlayerJoyStick.h"
#include "game/dog/PlayerJoyStickMouse.h"
#include "game/dog/Sniffer.h"

namespace game {

// A new script type in this folder needs its header included above and its own add call here. The
// compiler checks the type but not the string, so a misspelt name still builds; each string here
// spells its class's name exactly.
void registerDogScripts(dw::Registry& r) {
    r.add<PlayerJoyStickMouse>("PlayerJoyStickMouse");
    r.add<PlayerJoyStick>("PlayerJoyStick");
    r.add<JoyStickFix>("JoyStickFix");
    r.add<BoostUp>("BoostUp");
    r.add<AudioScript>("AudioScript");
    r.add<MyAttackAnimation>("MyAttackAnimation");
    r.add<Sniffer>("Sniffer");
    r.add<HideClue>("HideClue");
    r.add<DogSenseScript>("DogSenseScript");
    (void)r;
}

}  // namespace game
