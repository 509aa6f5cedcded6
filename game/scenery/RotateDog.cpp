/*
 * Turns the first child, looked up anew each frame, and logs once while there is none.
 */
#include "game/scenery/RotateDog.h"

namespace game {

void RotateDog::bind(dw::Binding<RotateDog>&) {}

void RotateDog::everyFrame() {
    dw::Transform* child = transform().child(0);
    if (!child) {
        if (!reported_) log("RotateDog: \"" + object().name() + "\" has no child to turn");
        reported_ = true;
        return;
    }
    reported_ = false;
    // At 60 frames per second this makes 48 degrees per second.
    child->rotate(dw::Vec3(0, kDegreesPerFrame, 0));
}

}  // namespace game
