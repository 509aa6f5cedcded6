/*
 * Ties the camera's fields to their scene-file keys and picks the camera to view through by one
 * scan over the active ones.
 */
#include "engine/scene/Camera.h"

#include "engine/core/Engine.h"

namespace dw {

void Camera::bind(Binding<Camera>& b) {
    b.field("fieldOfView", &Camera::fieldOfView);
    b.field("nearClip", &Camera::nearClip);
    b.field("farClip", &Camera::farClip);
    b.field("depth", &Camera::depth);
    b.field("useSky", &Camera::useSky);
    b.field("clearColour", &Camera::clearColour);
    b.field("clearColor", &Camera::clearColour);
}

Camera* activeCamera(Engine& engine) {
    Camera* best = nullptr;
    engine.forEachActive<Camera>([&](Camera& c) {
        // With >= a later equal depth replaces the earlier: depths 0, 1, 1 pick the third.
        if (!best || c.depth >= best->depth) best = &c;
    });
    return best;
}

}  // namespace dw
