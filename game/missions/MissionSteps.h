#pragma once
// Steps the mission scripts share: the two lines every opening writes, a camera cycle that
// cuts between cameras at a fixed beat, the end every catch shares, and the small lookups
// (list elements, clip lengths, path followers) that log one line instead of failing.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "game/GameScript.h"
#include "game/state/Names.h"

namespace dw {
class Collider;
class PathFollower;
class WaypointPath;
}  // namespace dw

namespace game {

// Steps the mission openings share.
namespace intro {
// "<Type>: the intro starts": the staging of the intro or incident begins.
void starts(const dw::Script& who);
// "<Type>: control goes to the dog": the hand-over, from which the player steers.
void handsOver(const dw::Script& who);
// Every object of a list the scene fills, first to last, switched on or off.
void showAll(dw::Script& who, const std::vector<dw::ObjectRef>& list, bool active);
// Element i of a list the scene fills; past its end null (one line logged).
const dw::ObjectRef* at(const dw::Script& who, const std::vector<dw::ObjectRef>& list, const char* listName, size_t i);
// Length in seconds of a clip of the object's animation player (0, logged, without one).
double clipLength(const dw::Script& who, const dw::ObjectRef& o, const std::string& clip);
// The object's path follower, or null (logged) without the object or the follower.
dw::PathFollower* follower(const dw::Script& who, const dw::ObjectRef& o);
// Sends the object's follower along `path` from its first waypoint: index 0, stop, the path,
// start. Returns the follower (null, logged, without one).
dw::PathFollower* restartAlong(const dw::Script& who, const dw::ObjectRef& o, const dw::Ref<dw::WaypointPath>& path);
// restartAlong, then writes `speed` (taken up when the follower next builds its motion).
void runAlong(const dw::Script& who, const dw::ObjectRef& o, const dw::Ref<dw::WaypointPath>& path, float speed);
}  // namespace intro

// A camera cycle: shots held for a fixed beat, as the incident openings cut between cameras.
namespace cameras {
struct Switch {
    dw::ObjectRef object;
    bool active;
};
inline Switch show(const dw::ObjectRef& o) { return {o, true}; }
inline Switch hide(const dw::ObjectRef& o) { return {o, false}; }
// One cut: its objects switched in the order given.
using Shot = std::vector<Switch>;

enum class AtTheEnd {
    Ends,          // the last shot stays
    StopsItsName,  // the last shot stays, and every sequence under the cycle's name is stopped
    StartsAgain,   // a fresh cycle starts under the same name at once (its first shot runs now)
};

struct Cycle {
    std::vector<Shot> shots;
    double hold = 2.0;  // seconds of game time on each shot; the last one does not wait
    AtTheEnd end = AtTheEnd::Ends;
    // Runs after shot i's switches and before its hold (a check a script makes mid-cycle).
    std::function<void(size_t shot)> afterShot;
};

// The cycle as a sequence of `who`; start it under `name` so it can be stopped by name.
dw::Sequence run(dw::Script& who, std::string name, Cycle cycle);

// Two cameras taking turns every 2 s, over and over: first, second, first, second, then
// first for 4 s across the restart (a 10 s round).
Cycle turnAbout(const dw::ObjectRef& first, const dw::ObjectRef& second);
}  // namespace cameras

// Steps every capture script shares.
namespace capture {
inline constexpr const char* kClaw = "Claw";
inline constexpr const char* kHowl = "Howl";
inline constexpr const char* kTrip = "trip";
inline constexpr const char* kStayDown = "stay down";
inline constexpr double kTripWait = 0.35;  // seconds between the trip and the lying pose
inline constexpr double kAfterHowl = 1.0;  // seconds after the howl ends

// The dog arrives: the top of the entering collider's hierarchy is tagged "Player".
bool isDog(const dw::Collider& other);
// The arrival that starts a catch: the dog, while no catch of this script is under way. It
// is noted in the log ("CatchTheBadGuy: the dog reached \"Suspect\"") and marks the catch as
// under way; an arrival during the catch (another collider of the dog, or the dog placed on
// the suspect entering again) starts nothing and says so in one line.
bool arrives(const dw::Script& who, const dw::Collider& other, const dw::ObjectRef& suspect, bool& catching);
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

// The end of every catch, part one: the dog is placed on the suspect and howls, and the howl
// object comes on. Returns the howl's length in seconds (the wait before part two).
double howlOnSuspect(dw::Script& who, const dw::ObjectRef& dog, const dw::ObjectRef& suspect,
                     const dw::ObjectRef& dogHowl);

// Which six-level key a catch writes "true", by the loaded scene's name.
struct Unlock {
    const char* scene;
    const char* key;
};
// The general catch (CatchTheBadGuy, Level7Capture): each of "level 1" to "level 5" opens the
// next level of the six-level selection screen ("level 2" has its own catch, below).
inline constexpr Unlock kUnlocks[] = {{Scenes::level1, Keys::Level_2_Unlocked},
                                      {Scenes::level3, Keys::Level_4_Unlocked},
                                      {Scenes::level4, Keys::Level_5_Unlocked},
                                      {Scenes::level5, Keys::Level_6_Unlocked}};
inline constexpr Unlock kLevel2Unlocks[] = {{Scenes::level2, Keys::Level_3_Unlocked}};

// The end of every catch, part two: `hide` goes, the level-complete canvas opens, the key of
// the loaded scene (if any) is written, and the catch is no longer under way.
void complete(GameScript& who, const dw::ObjectRef& hide, const dw::ObjectRef& levelComplete,
              std::span<const Unlock> unlocks, bool& catching);
}  // namespace capture

}  // namespace game
