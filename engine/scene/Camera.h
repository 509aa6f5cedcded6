#pragma once
// A camera: a view from its object along the object's forward (+z), y up. While several
// camera objects are active, the one with the greatest depth is the view shown.
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Registry.h"

namespace dw {

class Engine;

class Camera : public Component {
public:
    static constexpr const char* kType = "Camera";
    static void bind(Binding<Camera>& b);

    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float depth = 0.0f;
    // Background: the scene's sky, or this colour when useSky is off.
    bool useSky = true;
    Vec4 clearColour{0.19f, 0.30f, 0.47f, 1.0f};
};

// The active camera with the greatest depth (of equal depths, the later one in scene order);
// nullptr when no camera is enabled on an active object.
Camera* activeCamera(Engine& engine);

}  // namespace dw
