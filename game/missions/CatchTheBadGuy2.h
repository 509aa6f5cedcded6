#pragma once
// The catch of a suspect carrying a backpack (its own trip and lying clips), also used in
// "Level7", where the dog-sense button goes with the controls. It unlocks nothing.
#include "engine/paths/WaypointPath.h"
#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class CatchTheBadGuy2 : public GameScript {
public:
    DW_SCRIPT(CatchTheBadGuy2);
    static void bind(dw::Binding<CatchTheBadGuy2>& b);

    static constexpr const char* kBackpackTrip = "Backpack Trip";
    static constexpr const char* kBackpackStayDown = "Backpack Stay Down";

    dw::ObjectRef player;          // "GermanShepherd", found on the first frame and on entry
    dw::ObjectRef controls;
    dw::ObjectRef canVas;
    dw::ObjectRef canVasComplete;
    dw::ObjectRef canVasboost;
    dw::ObjectRef suspect;         // clips "Backpack Trip", "Backpack Stay Down"; a path follower
    dw::ObjectRef caughtCam;
    dw::ObjectRef mainCam;
    dw::ObjectRef dogHowl;
    dw::Ref<dw::WaypointPath> path2;  // set in the scene; not used
    bool displayAdsOnce = false;

    void onFirstFrame() override;
    void onTriggerEntry(dw::Collider& other) override;

private:
    dw::Sequence dropDown();
    // Bound for an animation event: one step of the "Ads" counter, once until the catch ends.
    void showAds();

    bool catching = false;  // from the arrival to the end of the catch
};

}  // namespace game
