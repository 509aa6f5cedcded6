#include "engine/scene/EngineTypes.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"

namespace dw {

void registerEngineTypes(Registry& registry) { (void)registry; }

void startEngineServices(Engine& engine, bool window) {
    (void)window;
    engine.service<Input>();
    engine.service<SceneManager>();
}

}  // namespace dw
