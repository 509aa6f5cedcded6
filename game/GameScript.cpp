#include "game/GameScript.h"

#include <memory>

namespace game {

// A run without a store or a device of its own (a bare test world) gets one, made once: the
// store in memory.
dw::Prefs& GameScript::prefs() const {
    if (dw::Prefs* p = engine().findService<dw::Prefs>()) return *p;
    return engine().addSystem(std::make_shared<dw::Prefs>(std::filesystem::path(":memory:"), engine().log),
                              {dw::Phase::AppPause});
}

dw::Device& GameScript::device() const {
    if (dw::Device* d = engine().findService<dw::Device>()) return *d;
    auto made = std::make_shared<dw::Device>(engine().log);
    engine().setService(made);
    return *made;
}

dw::AdMediation* GameScript::adService() const { return engine().findService<dw::AdMediation>(); }

}  // namespace game
