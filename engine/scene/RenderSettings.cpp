/*
 * Holds the sky presets and the changes to sky, ambient light and fog, and registers lights and
 * cameras. Named skies go through one lookup, shared by setSky and reset.
 */
#include "engine/scene/RenderSettings.h"

namespace dw {

void registerSceneryTypes(Registry& r) {
    r.addComponent<Light>(Light::kType);
    r.addComponent<Camera>(Camera::kType);
}

std::optional<Sky> RenderSettings::namedSky(std::string_view name) {
    if (name == "day") return Sky{"day", {0.25f, 0.45f, 0.80f, 1}, {0.75f, 0.85f, 0.95f, 1}, {0.35f, 0.33f, 0.30f, 1}};
    if (name == "dusk") return Sky{"dusk", {0.20f, 0.22f, 0.45f, 1}, {0.95f, 0.55f, 0.30f, 1}, {0.25f, 0.20f, 0.20f, 1}};
    if (name == "night") return Sky{"night", {0.01f, 0.02f, 0.06f, 1}, {0.05f, 0.07f, 0.14f, 1}, {0.02f, 0.02f, 0.03f, 1}};
    return std::nullopt;
}

bool RenderSettings::setSky(std::string_view name) {
    auto s = namedSky(name);
    if (!s) {
        engine_.log.write("render settings: no sky material \"" + std::string(name) +
                          "\" (day, dusk, night); sky kept");
        return false;
    }
    sky_ = *s;
    return true;
}

void RenderSettings::setSkyColours(const Vec4& top, const Vec4& bottom) {
    // The horizon is the mean per channel: red 0.2 above and 0.6 below gives 0.4.
    sky_ = Sky{"", top, (top + bottom) * 0.5f, bottom};
}

void RenderSettings::reset() {
    // Dereferenced unchecked, so namedSky must keep its "day" entry.
    sky_ = *namedSky("day");
    // Repeats the member's initial value in the header; change both together.
    ambient_ = Vec4(0.4f, 0.4f, 0.4f, 1);
    fog_ = Fog{};
}

}  // namespace dw
