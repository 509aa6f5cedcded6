#pragma once
// What one frame shows, as plain data: the game fills a RenderFrame from its scene every frame
// and the renderer draws it. Nothing here knows about OpenGL or about scene objects.
//
// World conventions are the engine's: y up, +z forward, +x right, angles in degrees.
// Screen items are in pixels of the drawable, origin at the bottom left, drawn in list order
// on top of the world.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ui/ScreenItems.h"

namespace dw {

// ---- camera ------------------------------------------------------------------------------

struct RenderCamera {
    glm::vec3 position{0.0f, 1.0f, -10.0f};
    // The camera looks along rotation * +z, with rotation * +y up and rotation * +x to the right.
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float fovYDegrees = 60.0f;  // vertical field of view
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
};

// ---- sky and ambient -----------------------------------------------------------------------

enum class SkyKind : uint8_t { Solid, Gradient };

struct RenderSky {
    SkyKind kind = SkyKind::Solid;
    glm::vec3 colour{0.19f, 0.30f, 0.47f};  // Solid: the whole background
    // Gradient: by the height of the view direction: straight up is `top`, level is
    // `horizon`, straight down is `bottom`.
    glm::vec3 top{0.25f, 0.45f, 0.80f};
    glm::vec3 horizon{0.75f, 0.85f, 0.95f};
    glm::vec3 bottom{0.35f, 0.33f, 0.30f};
};

// ---- lights --------------------------------------------------------------------------------
// Colours are 0..1 rgb; a light adds colour * intensity. The renderer uses the first
// kMaxLightsPerKind lights of each kind and logs once when a frame carries more.

constexpr int kMaxLightsPerKind = 8;

struct DirectionalLight {
    glm::vec3 direction{0.0f, -1.0f, 0.0f};  // the way the light travels (the light's forward)
    glm::vec3 colour{1.0f};
    float intensity = 1.0f;
};

struct PointLight {
    glm::vec3 position{0.0f};
    glm::vec3 colour{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;  // no light at or beyond this distance
};

struct SpotLight {
    glm::vec3 position{0.0f};
    glm::vec3 direction{0.0f, -1.0f, 0.0f};  // the way the cone points
    float angleDegrees = 30.0f;              // full opening angle of the cone
    glm::vec3 colour{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;
};

// ---- meshes --------------------------------------------------------------------------------
// The primitives, in their own space (scale them with the model matrix):
//   Box       side 1, centred on the origin
//   Sphere    diameter 1, centred
//   Capsule   diameter 1, total height 2 along y, centred (half spheres from |y| = 0.5 to 1)
//   Cylinder  diameter 1, height 2 along y, centred, capped
//   Plane     1 x 1 square in the xz plane at y = 0, seen from above (+y) only
enum class Primitive : uint8_t { Box, Sphere, Capsule, Cylinder, Plane };
constexpr int kPrimitiveCount = 5;

struct RenderMesh {
    Primitive primitive = Primitive::Box;
    glm::mat4 model{1.0f};
    glm::vec4 colour{1.0f};  // rgba; alpha below 1 draws it blended, after the opaque ones
    bool emissive = false;   // shows its colour as is, unaffected by lights
    // Puts a soft dark disc on the ground (y = 0) under the mesh's centre, fading with its
    // height. Flag one mesh per character (its body) rather than every part.
    bool castsShadow = false;
};

// ---- screen items: engine/ui/ScreenItems.h ----------------------------------------------

// ---- the frame -----------------------------------------------------------------------------

struct RenderFrame {
    // False when no camera sees the world: the background is black and only the screen
    // items are drawn.
    bool showWorld = true;
    RenderCamera camera;
    RenderSky sky;
    glm::vec3 ambient{0.4f};  // rgb added to every lit surface (times its colour)

    std::vector<DirectionalLight> directionalLights;
    std::vector<PointLight> pointLights;
    std::vector<SpotLight> spotLights;
    std::vector<RenderMesh> meshes;
    std::vector<ScreenItem> screen;  // drawn in this order, after the world

    void add(const ScreenRect& rect) { addScreenItem(screen, rect); }
    void add(const ScreenText& text) { addScreenItem(screen, text); }

    // Empties the lists (keeping their storage) and resets camera, sky and ambient.
    void clear() {
        showWorld = true;
        camera = RenderCamera{};
        sky = RenderSky{};
        ambient = glm::vec3(0.4f);
        directionalLights.clear();
        pointLights.clear();
        spotLights.clear();
        meshes.clear();
        screen.clear();
    }
};

}  // namespace dw
