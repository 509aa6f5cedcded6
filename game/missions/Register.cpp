// Names the script types of this folder in the registry.
#include "engine/core/Registry.h"
#include "game/missions/CatchTheBadGuy.h"
#include "game/missions/CatchTheBadGuy2.h"
#include "game/missions/Level1Starting.h"
#include "game/missions/Level2Start.h"
#include "game/missions/Level2TakeDown.h"
#include "game/missions/Level3Start.h"
#include "game/missions/Level4Start.h"
#include "game/missions/Level6Start.h"
#include "game/missions/Level7Capture.h"
#include "game/missions/Level7Gameplay.h"
#include "game/missions/MissingPersonFound.h"
#include "game/missions/GamePlay6.h"
#include "game/missions/GangsterLevel2Script.h"
#include "game/missions/HitnRunLevel6.h"
#include "game/missions/Level10Script.h"
#include "game/missions/Level6Missing.h"
#include "game/missions/MissingPersonScript.h"
#include "game/missions/Level1Gameplay.h"
#include "game/missions/Level2GamePlay.h"
#include "game/missions/PurseSnatchScene.h"
#include "game/missions/PusherLevel4Script.h"
#include "game/missions/StopOnCollide.h"

namespace game {

// Pairs each script class with a string key, and in every line the key repeats the class name
// exactly, capitals included. A new script needs both its include above and a line here. The group
// headings order the list for the reader; the calls themselves are all alike.
void registerMissionsScripts(dw::Registry& r) {
    r.add<CatchTheBadGuy>("CatchTheBadGuy");
    r.add<CatchTheBadGuy2>("CatchTheBadGuy2");
    r.add<Level7Capture>("Level7Capture");
    r.add<MissingPersonFound>("MissingPersonFound");
    r.add<Level2TakeDown>("Level2TakeDown");
    // Mission intros.
    r.add<Level1Starting>("Level1Starting");
    r.add<Level2Start>("Level2Start");
    r.add<Level3Start>("Level3Start");
    r.add<Level4Start>("Level4Start");
    r.add<Level6Start>("Level6Start");
    // Stands with the intros, while Level7Capture is registered in the first group.
    r.add<Level7Gameplay>("Level7Gameplay");
    // Chase phases.
    r.add<Level1Gameplay>("Level1Gameplay");
    // Its collision handler is empty: it acts by comparing the path follower's waypoint with the
    // waypoint count each frame.
    r.add<StopOnCollide>("StopOnCollide");
    r.add<Level2GamePlay>("Level2GamePlay");
    r.add<GamePlay6>("GamePlay6");
    // Street incidents.
    r.add<PurseSnatchScene>("PurseSnatchScene");
    // Built on the same two-camera cycle as PurseSnatchScene, but its trigger handler stops the
    // cycle at once instead of leaving that to the cycle's callback.
    r.add<PusherLevel4Script>("PusherLevel4Script");
    r.add<HitnRunLevel6>("HitnRunLevel6");
    r.add<GangsterLevel2Script>("GangsterLevel2Script");
    r.add<Level10Script>("Level10Script");
    r.add<Level6Missing>("Level6Missing");
    r.add<MissingPersonScript>("MissingPersonScript");
    (void)r;
}

}  // namespace game
