#pragma once
// Sky, ambient light and fog of the scene: a per-engine service the scene loader sets from the
// scene file's header and scripts change (a night scene switches the sky to "night" and the
// ambient colour to black). reset() puts the defaults back; the loader calls it before it
// applies a new scene's header.
//
// Also the registration of the scene's lights and cameras (Light.h, Camera.h).
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Light.h"

namespace dw {

struct Sky {
    std::string name;  // "day", "dusk", "night", or empty for colours set directly
    Vec4 top{0.25f, 0.45f, 0.80f, 1};
    Vec4 horizon{0.75f, 0.85f, 0.95f, 1};
    Vec4 bottom{0.35f, 0.33f, 0.30f, 1};
};

struct Fog {
    bool enabled = false;
    Vec4 colour{0.5f, 0.5f, 0.5f, 1};
    float start = 20.0f;  // world units from the camera where it begins
    float end = 150.0f;   // and where it is full
};

class RenderSettings {
public:
    explicit RenderSettings(Engine& engine) : engine_(engine) {}

    // A named sky material. Unknown names log one line and keep the sky as it is.
    bool setSky(std::string_view name);
    // A sky of two colours, top and bottom (the horizon halfway between).
    void setSkyColours(const Vec4& top, const Vec4& bottom);
    const Sky& sky() const { return sky_; }
    // The preset of a named sky, if there is one.
    static std::optional<Sky> namedSky(std::string_view name);

    void setAmbient(const Vec4& colour) { ambient_ = colour; }
    const Vec4& ambient() const { return ambient_; }

    void setFog(const Fog& fog) { fog_ = fog; }
    const Fog& fog() const { return fog_; }

    void reset();

private:
    Engine& engine_;
    Sky sky_ = *namedSky("day");
    Vec4 ambient_{0.4f, 0.4f, 0.4f, 1};
    Fog fog_;
};

// Registers Light and Camera.
void registerSceneryTypes(Registry& r);

}  // namespace dw
