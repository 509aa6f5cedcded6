#include "game/GameScript.h"

#include <memory>

namespace game {

namespace {
// A run without a store of its own (a bare test world) gets one in memory, made once.
template <class T, class Make>
T& serviceOr(dw::Engine& e, Make make) {
    if (T* s = e.findService<T>()) return *s;
    auto s = make();
    T& ref = *s;
    e.setService(s);
    return ref;
}
}  // namespace

dw::Prefs& GameScript::prefs() const {
    return serviceOr<dw::Prefs>(engine(), [this] {
        return std::make_shared<dw::Prefs>(std::filesystem::path(":memory:"), engine().log);
    });
}

dw::Device& GameScript::device() const {
    return serviceOr<dw::Device>(engine(), [this] { return std::make_shared<dw::Device>(engine().log); });
}

dw::AdMediation* GameScript::adService() const { return engine().findService<dw::AdMediation>(); }

}  // namespace game
