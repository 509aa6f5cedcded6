#pragma once
// The purse snatch: from the first frame the view cuts between the thief's and the victim's
// camera every 2 s. When "Thug" enters this object's trigger volume the bag changes hands and
// the thief runs; 2 s later the objective panel opens, and at the cycle's next check the view
// settles on `camera`. The panel's OK button (`OkPressesd`) brings the HUD back.
#include <vector>

#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class PurseSnatchScene : public GameScript {
public:
    DW_SCRIPT(PurseSnatchScene);
    static void bind(dw::Binding<PurseSnatchScene>& b);

    dw::ObjectRef ThiefCam;
    dw::ObjectRef VictimCam;
    dw::ObjectRef VictimBag;
    dw::ObjectRef ThiefBag;
    dw::ObjectRef Thief;      // clip "run"
    dw::ObjectRef objective;  // its OK button calls OkPressesd
    dw::ObjectRef camera;     // the view after the snatch
    std::vector<dw::ObjectRef> items;  // HUD hidden during the incident
    // Set in the scene; not used by this script.
    dw::ObjectRef Victim;
    dw::ObjectRef buttons;
    dw::ObjectRef canvas;

    void onFirstFrame() override;
    void everyFrame() override {}
    void onTriggerEntry(dw::Collider& other) override;

    // OK button of the objective panel.
    void OkPressesd();

private:
    dw::Sequence dropDown();
    dw::Sequence done();

    bool snatched = false;
};

}  // namespace game
