#pragma once
// The tenth level's cut-away: when the dog reaches this trigger, the suspect breaks into a run
// along his path and a camera shows him for 1.5 s, with `items` hidden meanwhile. Once.
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/paths/PathFollower.h"
#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class Level10Script : public GameScript {
public:
    DW_SCRIPT(Level10Script);
    static void bind(dw::Binding<Level10Script>& b);

    dw::Ref<dw::Animator> sus;         // the suspect's animator (bool "run"); his object has a path follower
    dw::ObjectRef cam;                 // the cut-away camera
    dw::ObjectRef mainCam;
    std::vector<dw::ObjectRef> items;  // hidden while `cam` is on
    bool once = true;

    void onFirstFrame() override;
    void everyFrame() override {}
    void onTriggerEntry(dw::Collider& other) override;

private:
    dw::Sequence done();
    // The path follower on the suspect's object, or null (logged).
    dw::PathFollower* suspectPath();
};

}  // namespace game
