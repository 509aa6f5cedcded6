#pragma once
// The intro of level 3: the suspect notices the police dog. Something entering this object's
// trigger volume sets off the bark and sends the suspect running along `path`; five seconds
// later the gameplay camera takes over and the controls appear. There is no objective panel.
#include "engine/paths/WaypointPath.h"
#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class Level3Start : public GameScript {
public:
    DW_SCRIPT(Level3Start);
    static void bind(dw::Binding<Level3Start>& b);

    dw::ObjectRef pauseObject;      // pause button
    dw::ObjectRef boostObject;      // boost button
    dw::ObjectRef buttonsObject;    // on-screen controls: "Buttons", found on the first frame
    dw::ObjectRef dummyCam;         // intro camera
    dw::ObjectRef MainCam;          // gameplay camera
    dw::ObjectRef suspect;          // clip "backpack run"; a path follower
    dw::ObjectRef policeBark;       // bark sound, on at the trigger entry
    bool policeWatching = false;    // a trigger entry waits for the next frame
    dw::Ref<dw::WaypointPath> path; // the escape route

    void onFirstFrame() override;
    void everyFrame() override;
    void onTriggerEntry(dw::Collider& other) override;

private:
    dw::Sequence changeCam();

    int counter = 0;  // set to 3 whenever changeCam starts; nothing reads it
};

}  // namespace game
