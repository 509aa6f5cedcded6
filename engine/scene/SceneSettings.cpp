/*
 * Resets the engine's render settings, then overlays just the values the scene provides; a lone
 * sky colour gets a built-in default for the other one.
 */
#include "engine/scene/RenderSettings.h"
#include "engine/scene/SceneManager.h"

namespace dw {

void applySceneSettings(Engine& engine, const SceneSettings& settings) {
    auto& rs = engine.service<RenderSettings>();
    rs.reset();
    if (settings.sky) rs.setSky(*settings.sky);
    if (settings.skyTop || settings.skyBottom)
        rs.setSkyColours(settings.skyTop.value_or(Vec4(0.3f, 0.5f, 0.9f, 1)), settings.skyBottom.value_or(Vec4(0.8f, 0.85f, 0.9f, 1)));
    if (settings.ambient) rs.setAmbient(*settings.ambient);
}

}  // namespace dw
