#pragma once
// Level 2's chase sets off when the dog reaches this object's sphere trigger: the suspect
// appears and runs, the police sound stops, and for 3 s the runner camera shows the suspect
// with the HUD hidden; then the gameplay camera and the HUD return. The sphere is switched
// off at the entry, so the chase starts once.
#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class Level2GamePlay : public GameScript {
public:
    DW_SCRIPT(Level2GamePlay);
    static void bind(dw::Binding<Level2GamePlay>& b);

    dw::ObjectRef suspect;  // clips "female idle" and "female run"
    dw::ObjectRef runnerCam;
    dw::ObjectRef mainCam;
    dw::ObjectRef canVas;
    dw::ObjectRef buTTons;
    dw::ObjectRef policeSound;

    void onFirstFrame() override;
    void onTriggerEntry(dw::Collider& other) override;

private:
    dw::Sequence RunnerCam();
};

}  // namespace game
