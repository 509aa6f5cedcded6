// The scene loader on arbitrary text, with every engine and game type registered and the
// shipped prefabs within reach: it must report problems, never crash, leak or run away. The
// engine's YAML document must read every text it takes on its own as the full reader does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/scene/SceneLoader.h"
#include "game/Registration.h"
#include "tests/support/YamlAgreement.h"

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

    if (!dw::YamlDoc::needsFullReader(text)) {
        YAML::Node theirs;
        try {
            theirs = YAML::Load(text);
        } catch (const YAML::Exception&) {
            __builtin_trap();  // taken by the fast reader, refused by the full one
        }
        if (!test_support::yamlDifference(dw::YamlDoc::parse(text).root(), theirs, 100000).empty()) __builtin_trap();
    }
    return 0;
}
