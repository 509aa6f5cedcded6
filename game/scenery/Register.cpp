// Names the script types of this folder in the registry.
#include "engine/core/Registry.h"
#include "game/scenery/ArrowsMovement.h"
#include "game/scenery/DiscoLightScript.h"
#include "game/scenery/HOPathDemoBrain.h"
#include "game/scenery/LookAtCamera.h"
#include "game/scenery/MultiResGameObject.h"
#include "game/scenery/MultiresolutionObject.h"
#include "game/scenery/NightControl.h"
#include "game/scenery/RotateDog.h"
#include "game/scenery/SmoothFollowCSharp.h"
#include "game/scenery/rotate.h"

namespace game {

// Registers each scenery script under its exact class name, so a renamed class needs its string
// considered too.
void registerSceneryScripts(dw::Registry& r) {
    r.add<DiscoLightScript>("DiscoLightScript");
    r.add<NightControl>("NightControl");
    r.add<SmoothFollowCSharp>("SmoothFollowCSharp");
    // The class name itself is lower case, and so is its key.
    r.add<rotate>("rotate");
    r.add<LookAtCamera>("LookAtCamera");
    r.add<ArrowsMovement>("ArrowsMovement");
    r.add<RotateDog>("RotateDog");
    r.add<HOPathDemoBrain>("HOPathDemoBrain");
    // Easily confused with the next one: this rescales a GUI texture's pixel rectangle, the other
    // a transform's local x scale and position.
    r.add<MultiresolutionObject>("MultiresolutionObject");
    r.add<MultiResGameObject>("MultiResGameObject");
}

}  // namespace game
