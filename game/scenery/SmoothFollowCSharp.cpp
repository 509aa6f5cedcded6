/*
 * Places the camera from the target's current position and the camera's own last pose, so the
 * easing needs no stored state. It runs in afterFrame, once the frame's updates are done.
 */
#include "game/scenery/SmoothFollowCSharp.h"

namespace game {

void SmoothFollowCSharp::bind(dw::Binding<SmoothFollowCSharp>& b) {
    b.field("target", &SmoothFollowCSharp::target)
        .field("distance", &SmoothFollowCSharp::distance)
        .field("height", &SmoothFollowCSharp::height)
        .field("heightDamping", &SmoothFollowCSharp::heightDamping)
        .field("rotationDamping", &SmoothFollowCSharp::rotationDamping);
}

void SmoothFollowCSharp::afterFrame() {
    dw::Transform* t = target.get();
    if (!t) {
        if (!reported_) log("SmoothFollowCSharp: no target to follow; the camera stays where it is");
        reported_ = true;
        return;
    }
    reported_ = false;

    const float dt = static_cast<float>(deltaTime());
    const dw::Vec3 targetAt = t->position();
    const float wantedHeading = t->eulerAngles().y;
    const float wantedHeight = targetAt.y + height;

    dw::Transform& me = transform();
    // With a damping of 3 and a frame of 0.02 s, 6 % of the remaining angle is covered: 3 degrees
    // out of 50.
    const float heading = dw::lerpAngle(me.eulerAngles().y, wantedHeading, rotationDamping * dt);
    const float newHeight = dw::lerp(me.position().y, wantedHeight, heightDamping * dt);

    dw::Vec3 at = targetAt - dw::eulerToQuat(dw::Vec3(0, heading, 0)) * dw::Vec3(0, 0, 1) * distance;
    // Must follow the line above, which leaves y at the target's height.
    at.y = newHeight;
    me.setPosition(at);
    // Aims from the new position, so it comes after setPosition.
    me.lookAt(targetAt);
}

}  // namespace game
