#pragma once
// The bully's push, on the victim: the thief and victim cameras take turns every 2 s until
// "Hitter" enters the victim's trigger volume; then the cycle stops, the victim falls, the
// final camera takes the view and 2 s later the objective panel opens. Only the first object
// to enter counts. The panel's OK button (`pressedOk`) removes the victim and shows the HUD.
#include <vector>

#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class PusherLevel4Script : public GameScript {
public:
    DW_SCRIPT(PusherLevel4Script);
    static void bind(dw::Binding<PusherLevel4Script>& b);

    std::vector<dw::ObjectRef> items;  // HUD hidden during the incident
    dw::ObjectRef ThiefCam;            // on the bully
    dw::ObjectRef VictimCam;
    dw::ObjectRef finalCam;            // the view from the push on
    dw::ObjectRef objective;           // its OK button calls pressedOk

    void onFirstFrame() override;
    void everyFrame() override {}
    void onTriggerEntry(dw::Collider& other) override;

    // OK button of the objective panel.
    void pressedOk();

private:
    dw::Sequence dropDown();
    dw::Sequence dropDown1();

    bool once = true;
    [[maybe_unused]] bool snatched = false;  // never set here
};

}  // namespace game
