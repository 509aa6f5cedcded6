#pragma once
// Waypoint paths and path followers.
#include "engine/core/Registry.h"
#include "engine/paths/PathFollower.h"
#include "engine/paths/WaypointPath.h"

namespace dw {

// Registers WaypointPath and PathFollower.
void registerPathTypes(Registry& r);

}  // namespace dw
