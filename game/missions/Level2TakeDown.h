#pragma once
// The catch of level 2, with its own camera and canvas objects: the lying pose follows the
// trip at once, the level-complete panel opens right when the howl ends, and in "level 2" the
// catch opens level 3 of the six-level selection screen.
#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class Level2TakeDown : public GameScript {
public:
    DW_SCRIPT(Level2TakeDown);
    static void bind(dw::Binding<Level2TakeDown>& b);

    dw::ObjectRef player;             // set in the scene
    dw::ObjectRef suspect;            // clips "trip", "stay down"; a path follower
    dw::ObjectRef runnerCam;          // the catch camera
    dw::ObjectRef canVas;
    dw::ObjectRef buTTon;             // the controls
    dw::ObjectRef objectiveComplete;  // the level-complete canvas
    dw::ObjectRef pauseButton;
    dw::ObjectRef mainCam;
    dw::ObjectRef dogPlaced;          // set in the scene; not used
    dw::ObjectRef dogHowl;
    bool caught = false;              // not used

    void onFirstFrame() override;
    void onTriggerEntry(dw::Collider& other) override;

private:
    dw::Sequence StopTheifCaught();

    bool catching = false;  // from the arrival to the end of the catch
};

}  // namespace game
