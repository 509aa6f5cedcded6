// Names the script types of this folder in the registry.
#include "engine/core/Registry.h"
#include "game/frontend/LevelObjectiveScript.h"
#include "game/frontend/LevelSelection.h"
#include "game/frontend/LevelSelectionScript.h"
#include "game/frontend/LoadingScript.h"
#include "game/frontend/MainMenuScript.h"
#include "game/frontend/MyAppStart.h"
#include "game/frontend/ObjectiveComp.h"
#include "game/frontend/PauseMenu.h"
#include "game/frontend/RateusScript.h"

namespace game {

// A new script in this folder needs its header included above and a line here. The registered
// names are plain strings, separate from the class names, so renaming a class leaves its
// registered name as it was until the string is changed too.
void registerFrontendScripts(dw::Registry& r) {
    r.add<MyAppStart>("MyAppStart");
    r.add<LoadingScript>("LoadingScript");
    r.add<MainMenuScript>("MainMenuScript");
    r.add<RateusScript>("RateusScript");
    // A different type from LevelSelection, registered next, so the two names must not be swapped.
    r.add<LevelSelectionScript>("LevelSelectionScript");
    r.add<LevelSelection>("LevelSelection");
    r.add<LevelObjectiveScript>("LevelObjectiveScript");
    r.add<PauseMenu>("PauseMenu");
    r.add<ObjectiveComp>("ObjectiveComp");
    (void)r;
}

}  // namespace game
