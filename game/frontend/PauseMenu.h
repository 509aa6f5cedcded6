#pragma once
// The in-level menu. The pause button or the held back key freezes the game (time scale 0),
// shows the pause panel and asks for the pause advertisement; resume, restart, home and next
// are the ways back into play or out of the level.
#include "game/GameScript.h"

namespace game {

class PauseMenu : public GameScript {
public:
    DW_SCRIPT(PauseMenu);
    static void bind(dw::Binding<PauseMenu>& b);

    dw::ObjectRef pauseMenu;       // the pause panel; set in the scene
    dw::ObjectRef playerObject;    // the dog "GermanShepherd", found on load
    dw::ObjectRef pauseButton;     // set in the scene
    dw::ObjectRef booster;         // the boost button; set in the scene
    dw::ObjectRef playerJoystick;  // the controls group "Buttons", found on load

    void onLoad() override;
    void everyFrame() override;

    void pauseMenuCall();
    void resume();
    void restart();
    void home();
    void next();

    // The "Dog sense" button hidden by the last pause in "level 6" (empty otherwise).
    const dw::ObjectRef& hiddenDogSense() const { return dogSense_; }

private:
    void setDogKinematic(bool kinematic);
    void findSceneObjects();

    dw::ObjectRef dogSense_;
};

}  // namespace game
