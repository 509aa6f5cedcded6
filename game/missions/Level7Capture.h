#pragma once
// The catch of a suspect driven by a state-machine animator (parameters "trip" and
// "staydown"). The controls group "Buttons" is found on load and shown on the first frame;
// the pause button goes when the suspect is down. Unlocks as CatchTheBadGuy does.
#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class Level7Capture : public GameScript {
public:
    DW_SCRIPT(Level7Capture);
    static void bind(dw::Binding<Level7Capture>& b);

    static constexpr const char* kTripParam = "trip";
    static constexpr const char* kStayDownParam = "staydown";

    dw::ObjectRef player;          // set in the scene
    dw::ObjectRef controls;        // "Buttons", found on load
    dw::ObjectRef canVas;
    dw::ObjectRef canVasComplete;
    dw::ObjectRef canVasboost;
    dw::ObjectRef suspect;         // carries an Animator; maybe a path follower
    dw::ObjectRef caughtCam;
    dw::ObjectRef mainCam;
    dw::ObjectRef dogHowl;
    dw::ObjectRef pauseButton;

    void onLoad() override;
    void onFirstFrame() override;
    void onTriggerEntry(dw::Collider& other) override;

private:
    dw::Sequence dropDown();
    void setSuspectBool(const char* param);

    bool catching = false;  // from the arrival to the end of the catch
};

}  // namespace game
