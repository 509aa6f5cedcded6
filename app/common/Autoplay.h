#pragma once
// The bot of the headless program: plays as a person would. It presses the buttons the
// scene's hints name when they show and can be pressed, and steers the dog towards the
// scene's goal with the on-screen joystick (a finger on the stick, moved like a thumb).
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
    static constexpr int kFinger = 7;  // the bot's thumb on the stick

    explicit Autoplay(dw::Engine& engine) : engine_(engine) {}
    // Called before every frame.
    void drive();

private:
    void pressButtons();
    void steer();
    void liftThumb();

    dw::Engine& engine_;
    int sceneLoads_ = -1;
    double nextPressAt_ = 0;
    std::string lastPressed_;
    bool thumbDown_ = false;
    std::optional<dw::Vec2> knobRest_;  // the "JoyStick" knob's rest position, seen once per scene
};

}  // namespace app
