#pragma once
// The bot of the headless program: plays as a person would.
#include <functional>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace app {

// Centre of a named screen element in pixels, for timelines that touch "on NAME".
std::function<std::optional<dw::Vec2>(const std::string&)> screenLocator(dw::Engine& e);

class Autoplay {
public:
    explicit Autoplay(dw::Engine& engine) : engine_(engine) {}
    // Called before every frame: decides what to press and how to steer.
    void drive();

private:
    dw::Engine& engine_;
};

}  // namespace app
