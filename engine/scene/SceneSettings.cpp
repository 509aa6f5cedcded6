#include "engine/scene/SceneManager.h"

namespace dw {

void applySceneSettings(Engine& engine, const SceneSettings& settings) {
    (void)engine;
    (void)settings;
}

}  // namespace dw
