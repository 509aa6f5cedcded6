#include "game/Registration.h"

#include "engine/core/Registry.h"

namespace game {

void registerGameScripts(dw::Registry& registry) { (void)registry; }

}  // namespace game
