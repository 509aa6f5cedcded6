#include "app/common/Autoplay.h"

namespace app {

std::function<std::optional<dw::Vec2>(const std::string&)> screenLocator(dw::Engine& e) {
    return [&e](const std::string& name) -> std::optional<dw::Vec2> {
        (void)e;
        (void)name;
        return std::nullopt;
    };
}

void Autoplay::drive() {}

}  // namespace app
