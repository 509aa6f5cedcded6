#pragma once
// The intro of level 4: an animated opening with bystanders and police officers. The dog and
// the officers are hidden and the controls ("Controls") are kept off until the intro
// animation ends. Its events: `doneAnimatingHalf` sets the suspect and three others running,
// `spwanPoliceSound` starts the siren, `doneAnimatingFull` hands over to the player.
#include <vector>

#include "game/GameScript.h"

namespace game {

class Level4Start : public GameScript {
public:
    DW_SCRIPT(Level4Start);
    static void bind(dw::Binding<Level4Start>& b);

    static constexpr size_t kOthers = 3;     // elements of `others` used
    static constexpr size_t kPoliceMen = 8;  // elements of `policeMen` used

    dw::ObjectRef dummyCam;     // intro camera
    dw::ObjectRef mainCam;      // gameplay camera
    dw::ObjectRef buttons;      // on-screen controls: "Controls", found on load
    dw::ObjectRef pause;        // pause button
    dw::ObjectRef boost;        // boost button
    dw::ObjectRef player;       // the dog, hidden during the intro
    dw::ObjectRef policeSiren;  // siren sound
    dw::ObjectRef mainSuspect;  // clips "backpack idle", "backpack run"; a disabled path follower
    std::vector<dw::ObjectRef> others;     // at least 3: clips "idle", "run"; disabled path followers
    std::vector<dw::ObjectRef> policeMen;  // at least 8, hidden during the intro

    void onLoad() override;
    void onFirstFrame() override;
    void everyFrame() override;

    // Animation events of the intro animation.
    void doneAnimatingHalf();
    void spwanPoliceSound();
    void doneAnimatingFull();

private:
    void playOthers(const char* clip);
    void showPoliceMen(bool active);

    bool doneAni = false;  // the intro animation has ended
};

}  // namespace game
