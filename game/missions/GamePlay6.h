#pragma once
// Level 6's chase sets off when the dog (an object tagged "Player" itself) enters this
// object's trigger: the runner camera shows the suspect running off along its path for 2.2 s
// with the first four HUD elements hidden, then the gameplay camera and the HUD return. Once.
#include <vector>

#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class GamePlay6 : public GameScript {
public:
    DW_SCRIPT(GamePlay6);
    static void bind(dw::Binding<GamePlay6>& b);

    dw::ObjectRef runnerCamera;
    dw::ObjectRef mainCamera;
    dw::ObjectRef suspect;                    // clip "backpack run"; its path follower is off in the scene
    std::vector<dw::ObjectRef> canvas_stuff;  // at least 4 HUD elements

    void onFirstFrame() override {}
    void everyFrame() override {}
    void onTriggerEntry(dw::Collider& other) override;

private:
    dw::Sequence InitailDelay();
    // Elements 0 to 3 of canvas_stuff on or off; missing ones are logged.
    void hud(bool active);

    bool once = true;
};

}  // namespace game
