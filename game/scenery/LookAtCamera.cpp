#include "game/scenery/LookAtCamera.h"

namespace game {

void LookAtCamera::bind(dw::Binding<LookAtCamera>& b) { b.field("cameraToLookAt", &LookAtCamera::cameraToLookAt); }

void LookAtCamera::everyFrame() {
    dw::Camera* cam = cameraToLookAt.get();
    if (!cam) {
        if (!reported_) log("LookAtCamera: no camera to look at; \"" + object().name() + "\" keeps its heading");
        reported_ = true;
        return;
    }
    reported_ = false;
    // The camera's point brought down (or up) to the object's own height.
    const dw::Vec3 c = cam->transform().position();
    const dw::Vec3 p = transform().position();
    transform().lookAt(c - dw::Vec3(0, c.y - p.y, 0));
}

}  // namespace game
