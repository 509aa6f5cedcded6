#pragma once
// The bot of the headless program: plays as a person would. It presses the buttons the
// scene's hints name when they show and can be pressed, and steers the dog with the on-screen
// joystick (a finger on the stick, moved like a thumb):
// - `hints: route: [Path, ...]` names waypoint paths it drives along first, point by point;
// - then `hints: goal: [A, B, ...]`: it chases the first of them that is active, along the
//   goal's own trail (where the goal has been), so it turns the corners a suspect turned
//   instead of cutting through the houses between them.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace dw {
class Button;
class VirtualJoystick;
}

namespace app {

// Centre of a named screen element in pixels, for timelines that touch "on NAME".
std::function<std::optional<dw::Vec2>(const std::string&)> screenLocator(dw::Engine& e);

class Autoplay {
public:
    static constexpr int kFinger = 7;  // the bot's thumb on the stick

    explicit Autoplay(dw::Engine& engine) : engine_(engine) {}
    // Called before every frame.
    void drive();
    // Where the bot would hold its thumb now (pixels, y up), touching nothing: a hint for a
    // driver of its own, such as the web page's test, which plays with real touches. Called
    // once a frame, as drive() is (the goal's trail is recorded on the way).
    std::optional<dw::Vec2> steeringHint();

private:
    void newScene();
    void pressButtons();
    void steer();
    std::optional<dw::Vec2> thumbAt();
    void liftThumb();
    dw::Object* currentGoal();
    std::optional<dw::Vec3> nextTarget(const dw::Vec3& dog);
    dw::VirtualJoystick* stick();

    dw::Engine& engine_;
    int sceneLoads_ = -1;
    double nextPressAt_ = 0;
    std::string lastPressed_;
    std::map<std::string, double> shownSince_;  // when each hinted button came up
    bool thumbDown_ = false;
    std::optional<dw::Vec2> knobRest_;  // the "JoyStick" knob's rest position, seen once per scene

    // Resolved once per scene (and retried now and then while missing).
    dw::ObjectRef dog_, knob_;
    dw::Ref<dw::VirtualJoystick> stick_;
    std::vector<dw::ObjectRef> goals_;  // one per goal name, empty until found
    double resolveAt_ = 0;
    // The engine's worldChanges() when a search for the dog, the knob or the stick last found
    // nothing: until the world changes, it would find nothing again.
    std::uint64_t dogMissed_ = ~0ull, knobMissed_ = ~0ull, stickMissed_ = ~0ull;
    // The button each pressed name found, and the worldChanges() it was found at.
    struct FoundButton {
        std::uint64_t at = ~0ull;
        dw::Button* button = nullptr;
    };
    std::map<std::string, FoundButton, std::less<>> buttons_;

    std::deque<dw::Vec3> route_;  // route points still to reach
    dw::ObjectRef trailOf_;  // the goal the trail belongs to
    std::deque<dw::Vec3> trail_;  // where the goal has been, oldest first
};

}  // namespace app
