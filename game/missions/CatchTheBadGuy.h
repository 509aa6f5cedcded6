#pragma once
// The catch that ends a chase. When the dog enters the suspect's trigger volume, the controls
// and the gameplay canvases go, the dog claws, the suspect trips and stays down under the
// catch camera, the dog is placed on the suspect and howls, and after the howl the
// level-complete canvas opens. In "level 1" to "level 5" (but "level 2", which has its own
// catch) the catch opens the next level of the six-level selection screen.
#include "engine/physics/Collider.h"
#include "game/GameScript.h"
#include "game/missions/MissionSteps.h"

namespace game {

class CatchTheBadGuy : public GameScript {
public:
    DW_SCRIPT(CatchTheBadGuy);
    static void bind(dw::Binding<CatchTheBadGuy>& b);

    dw::ObjectRef player;          // "GermanShepherd", found on the first frame
    dw::ObjectRef controls;
    dw::ObjectRef canVas;
    dw::ObjectRef canVasComplete;  // carries ObjectiveComp
    dw::ObjectRef canVasboost;
    dw::ObjectRef suspect;         // clips "trip" (optional) and "stay down"; maybe a path follower
    dw::ObjectRef caughtCam;
    dw::ObjectRef mainCam;
    dw::ObjectRef dogHowl;

    void onFirstFrame() override;
    void onTriggerEntry(dw::Collider& other) override;

private:
    dw::Sequence dropDown();

    bool catching = false;  // from the arrival to the end of the catch
};

}  // namespace game
