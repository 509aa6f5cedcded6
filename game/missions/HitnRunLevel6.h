#pragma once
// The hit and run that opens level 6: the racer is shown through three cameras cutting every
// 2 s, ending on the third at 10 s. When this object collides with "hit" the police lights
// come on under the incident camera; 2 s later the runner appears, 1 s after that the
// objective panel, whose OK button (`OkPressed`) hands the chase to the player.
#include <vector>

#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class HitnRunLevel6 : public GameScript {
public:
    DW_SCRIPT(HitnRunLevel6);
    static void bind(dw::Binding<HitnRunLevel6>& b);

    std::vector<dw::ObjectRef> items;  // HUD hidden during the incident
    dw::ObjectRef RacerCam1;
    dw::ObjectRef RacerCam2;
    dw::ObjectRef RacerCam3;           // the racer cut-scene ends on it and leaves it on
    dw::ObjectRef Runner;              // the suspect, shown 2 s after the collision
    dw::ObjectRef FinalCam;            // the incident camera, from the collision until OK
    dw::ObjectRef policeLights;
    dw::ObjectRef objective;           // its OK button calls OkPressed

    void onFirstFrame() override;
    void everyFrame() override {}
    void onCollision(const dw::Collision& collision) override;

    // OK button of the objective panel.
    void OkPressed();

private:
    // Three sequences: "dropDown" (the racer cameras) and "dropdown" (the runner) differ in
    // one letter's case and are separate; "dropdown1" opens the panel.
    dw::Sequence dropDown();
    dw::Sequence dropdown();
    dw::Sequence dropdown1();

    [[maybe_unused]] bool snatched = false;  // never read or set
};

}  // namespace game
