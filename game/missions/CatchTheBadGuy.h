#pragma once
// The catch that ends a chase. When the dog enters the suspect's trigger volume, the controls
// and the gameplay canvases go, the dog claws, the suspect trips and stays down under the
// catch camera, the dog is placed on the suspect and howls, and after the howl the
// level-complete canvas opens. In "level 1" and "level 5" the catch opens the next level of
// the six-level selection screen.
#include <string>

#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

// Steps every capture script shares.
namespace capture {
inline constexpr const char* kClaw = "Claw";
inline constexpr const char* kHowl = "Howl";
inline constexpr const char* kTrip = "trip";
inline constexpr const char* kStayDown = "stay down";
inline constexpr double kTripWait = 0.35;       // seconds between the trip and the lying pose
inline constexpr double kAfterHowl = 1.0;       // seconds after the howl ends

// The dog arrives: the top of the entering collider's hierarchy is tagged "Player".
bool isDog(const dw::Collider& other);
// Notes the catch in the log: "CatchTheBadGuy: the dog reached \"Suspect\"".
void announce(const dw::Script& who, const dw::ObjectRef& suspect);
// Plays a clip on an object's animation player; a missing object or player is logged.
void play(const dw::Script& who, const dw::ObjectRef& o, const std::string& clip);
// Length of the dog's howl in seconds (0, logged, without a dog or its player).
double howlLength(const dw::Script& who, const dw::ObjectRef& dog);
// Puts the dog on the suspect's world position.
void placeDog(const dw::Script& who, const dw::ObjectRef& dog, const dw::ObjectRef& suspect);
// Stops the suspect's path follower. Without one: nothing when `optional`, else one line.
void stopPath(const dw::Script& who, const dw::ObjectRef& suspect, bool optional);
// Writes the unlock key "true".
void unlock(GameScript& who, const char* key);
}  // namespace capture

class CatchTheBadGuy : public GameScript {
public:
    DW_SCRIPT(CatchTheBadGuy);
    static void bind(dw::Binding<CatchTheBadGuy>& b);

    dw::ObjectRef player;          // "GermanShepherd", found on the first frame
    dw::ObjectRef controls;
    dw::ObjectRef canVas;
    dw::ObjectRef canVasComplete;  // carries ObjectiveComp
    dw::ObjectRef canVasboost;
    dw::ObjectRef suspect;         // clips "trip" (optional) and "stay down"; maybe a path follower
    dw::ObjectRef caughtCam;
    dw::ObjectRef mainCam;
    dw::ObjectRef dogHowl;

    void onFirstFrame() override;
    void onTriggerEntry(dw::Collider& other) override;

private:
    dw::Sequence dropDown();
};

}  // namespace game
