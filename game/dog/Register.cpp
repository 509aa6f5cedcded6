// Names the script types of this folder in the registry.
#include "engine/core/Registry.h"

namespace game {

void registerDogScripts(dw::Registry& r) {
    (void)r;
}

}  // namespace game
