#pragma once
// The intro of level 1: three seconds under the intro camera with the controls hidden, then
// the gameplay camera and the objective panel; the panel's OK button (`ok`) hands the dog to
// the player.
#include <string>
#include <vector>

#include "game/GameScript.h"

namespace dw {
class PathFollower;
class WaypointPath;
}

namespace game {

// Steps the mission intros share.
namespace intro {
// Element i of a list the scene fills; past its end null (one line logged).
const dw::ObjectRef* at(const dw::Script& who, const std::vector<dw::ObjectRef>& list, const char* listName, size_t i);
// Length in seconds of a clip of the object's animation player (0, logged, without one).
double clipLength(const dw::Script& who, const dw::ObjectRef& o, const std::string& clip);
// The object's path follower, or null (logged) without the object or the follower.
dw::PathFollower* follower(const dw::Script& who, const dw::ObjectRef& o);
// Sends the object's follower along `path` from its first waypoint, then writes `speed`
// (taken up when the follower next builds its motion).
void runAlong(const dw::Script& who, const dw::ObjectRef& o, const dw::Ref<dw::WaypointPath>& path, float speed);
}  // namespace intro

class Level1Starting : public GameScript {
public:
    DW_SCRIPT(Level1Starting);
    static void bind(dw::Binding<Level1Starting>& b);

    dw::ObjectRef canVas;           // gameplay canvas
    dw::ObjectRef buttons;          // on-screen controls
    dw::ObjectRef MainCam;          // gameplay camera
    dw::ObjectRef dummyCAm;         // intro camera
    dw::ObjectRef objectiveCanvas;  // objective panel; its OK button calls ok
    dw::ObjectRef boost;            // boost button
    dw::ObjectRef sound;            // on together with the objective panel

    void onFirstFrame() override;
    void everyFrame() override;

    // OK button of the objective panel.
    void ok();

private:
    dw::Sequence waiting();

    int counter = 0;  // how often the intro has been started
};

}  // namespace game
