/*
 * Fills the registry with the game's script types by handing it to one function per folder in
 * turn. A new folder needs both a declaration here and a call in registerGameScripts.
 */
#include "game/Registration.h"

#include "engine/core/Registry.h"

namespace game {

// One per folder of game/, each in its folder's Register.cpp.
void registerStateScripts(dw::Registry& r);
void registerFrontendScripts(dw::Registry& r);
void registerDogScripts(dw::Registry& r);
void registerMissionsScripts(dw::Registry& r);
void registerAdsScripts(dw::Registry& r);
void registerSceneryScripts(dw::Registry& r);

void registerGameScripts(dw::Registry& registry) {
    registerStateScripts(registry);
    registerFrontendScripts(registry);
    registerDogScripts(registry);
    registerMissionsScripts(registry);
    registerAdsScripts(registry);
    registerSceneryScripts(registry);
}

}  // namespace game
