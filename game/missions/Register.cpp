// Names the script types of this folder in the registry.
#include "engine/core/Registry.h"
#include "game/missions/CatchTheBadGuy.h"
#include "game/missions/CatchTheBadGuy2.h"
#include "game/missions/Level2TakeDown.h"
#include "game/missions/Level7Capture.h"

namespace game {

void registerMissionsScripts(dw::Registry& r) {
    r.add<CatchTheBadGuy>("CatchTheBadGuy");
    r.add<CatchTheBadGuy2>("CatchTheBadGuy2");
    r.add<Level7Capture>("Level7Capture");
    r.add<Level2TakeDown>("Level2TakeDown");
    (void)r;
}

}  // namespace game
