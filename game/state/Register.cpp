// Names the script types of this folder in the registry.
#include "engine/core/Registry.h"
#include "game/state/GameConstants.h"

namespace game {

void registerStateScripts(dw::Registry& r) { r.add<GameConstants>("GameConstants"); }

}  // namespace game
