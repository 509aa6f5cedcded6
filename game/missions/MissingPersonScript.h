#pragma once
// The scent spot of the missing-person level, on its trigger volume (the same object carries
// the spot's marker sprite). The dog's arrival makes it sniff, hides the HUD and the arrow and
// opens the second objective panel; its OK button (`OkPressed`) brings the HUD back with the
// dog-sense button, whose press (`SenseClicked`) flips between the normal view (the light on)
// and the trail view (the light off, the footprints and the marker sprite shown).
#include <vector>

#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class MissingPersonScript : public GameScript {
public:
    DW_SCRIPT(MissingPersonScript);
    static void bind(dw::Binding<MissingPersonScript>& b);

    dw::ObjectRef Objective;           // the second objective panel; its OK button calls OkPressed
    std::vector<dw::ObjectRef> Items;  // HUD hidden while the panel is up
    dw::ObjectRef dogsense;            // the dog-sense button; its click calls SenseClicked
    dw::ObjectRef arrow;               // points at the spot until the dog gets there
    dw::ObjectRef foot;                // the footprints of the trail view
    dw::ObjectRef light;               // switched off in the trail view
    dw::ObjectRef dog;                 // "GermanShepherd", found on the first frame
    bool once = false;                 // set at the dog's arrival

    void onFirstFrame() override;
    void everyFrame() override {}
    void onTriggerEntry(dw::Collider& other) override;

    void OkPressed();
    // The view is held only in whether `foot` is active.
    void SenseClicked();

private:
    void showMarker(bool visible);
};

}  // namespace game
