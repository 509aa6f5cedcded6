#pragma once
// The gangster level's opening: three intro cuts while the gangster runs his scene path; when
// "GangsterCollider" enters this object's trigger he stops, turns to face the dog, the view
// goes back and forth between his camera and the dog's, he breaks into a run and the
// objective panel opens; its OK button (`OkPressed`) hands the chase to the player.
#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class GangsterLevel2Script : public GameScript {
public:
    DW_SCRIPT(GangsterLevel2Script);
    static void bind(dw::Binding<GangsterLevel2Script>& b);

    dw::ObjectRef Gangstercam1;
    dw::ObjectRef Gangstercam2;
    dw::ObjectRef Gangstercam3;  // left on while the gangster runs to his stop
    dw::ObjectRef Gangstercam4;  // on the stopped gangster
    dw::ObjectRef DogCam;
    dw::ObjectRef Dog;           // only its position: the gangster turns to face it
    dw::ObjectRef Gangster;      // clips "idle", "Male Runner"; a path follower
    dw::ObjectRef MainCamera;
    dw::ObjectRef Canvas;
    dw::ObjectRef buttons;
    dw::ObjectRef pause;
    dw::ObjectRef boost;
    dw::ObjectRef objective;     // its OK button calls OkPressed
    bool once = true;            // cleared by the gangster's stop
    bool displayAdsOnce = false; // set by showAds, cleared when the panel opens

    void onFirstFrame() override;
    void everyFrame() override {}
    void onTriggerEntry(dw::Collider& other) override;

    // OK button of the objective panel.
    void OkPressed();

private:
    dw::Sequence dropDown();
    dw::Sequence Down();
    // Bound by name for an animation event: one step of the "Ads" counter per panel showing.
    void showAds();
};

}  // namespace game
