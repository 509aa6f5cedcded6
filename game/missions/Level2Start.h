#pragma once
// The intro of level 2: the suspect opens fire when something enters this object's trigger
// volume and then runs off along `path2`; the end of the intro animation (`doneAnimating`)
// switches to the gameplay camera, shows the controls and the clues, and puts the objective
// panel up for two seconds. There is no OK button in this level.
#include "engine/paths/WaypointPath.h"
#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class Level2Start : public GameScript {
public:
    DW_SCRIPT(Level2Start);
    static void bind(dw::Binding<Level2Start>& b);

    dw::ObjectRef suspect;           // clips "Gun Fire" and "female run"; a path follower
    dw::ObjectRef canVas;            // gameplay canvas
    dw::ObjectRef buttons;           // on-screen controls
    dw::ObjectRef mainCam;           // gameplay camera
    dw::ObjectRef dummyCam;          // intro camera
    dw::ObjectRef Clues;             // hidden during the intro
    dw::ObjectRef missionObjective;  // shown for 2 s after the intro
    dw::ObjectRef sound1;            // on when the intro animation ends
    dw::ObjectRef gunfire;           // on while the suspect fires
    bool doneAni = false;            // the intro animation has ended; cleared once acted on
    dw::ObjectRef fireParticle;      // muzzle fire
    dw::Ref<dw::WaypointPath> path2; // the escape route

    void onFirstFrame() override;
    void everyFrame() override;
    void onTriggerEntry(dw::Collider& other) override;

    // Animation event at the end of the intro animation.
    void doneAnimating();

private:
    dw::Sequence MissionObjective();
    dw::Sequence waitTillFire();
};

}  // namespace game
