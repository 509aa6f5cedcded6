// The scene loader on arbitrary text, with every engine and game type registered and the
// shipped prefabs within reach: it must report problems, never crash, leak or run away.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/scene/SceneLoader.h"
#include "game/Registration.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static dw::Engine* engine = [] {
        auto* e = new dw::Engine();
        e->log.setEcho(false);
        dw::registerEngineTypes(e->registry);
        game::registerGameScripts(e->registry);
        return e;
    }();
    const std::string text(reinterpret_cast<const char*>(data), size);
    dw::SceneLoader loader(*engine, std::string(DOGWATCH_DATA_DIR) + "/scenes");
    dw::LoadedScene scene = loader.loadText(text, "fuzz.yaml");
    // A scene that loads is whole: every object it lists is held.
    if (scene.ok() && scene.objects.size() < scene.roots.size()) __builtin_trap();
    engine->log.clear();
    return 0;
}
