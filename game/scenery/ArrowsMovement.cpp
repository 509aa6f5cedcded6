/*
 * Re-aims the arrow at its target's current position each frame, or leaves it alone while there is
 * no target.
 */
#include "game/scenery/ArrowsMovement.h"

namespace game {

void ArrowsMovement::bind(dw::Binding<ArrowsMovement>& b) { b.field("planeTarget", &ArrowsMovement::planeTarget); }

void ArrowsMovement::everyFrame() {
    dw::Transform* t = planeTarget.get();
    if (!t) {
        if (!reported_) log("ArrowsMovement: no planeTarget; the arrow \"" + object().name() + "\" keeps its aim");
        reported_ = true;
        return;
    }
    // Re-arms the message, so a target lost again is logged again.
    reported_ = false;
    transform().lookAt(t->position(), dw::Vec3(0, 1, 0));
}

}  // namespace game
