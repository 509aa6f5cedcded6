#include "app/common/Autoplay.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScreenElement.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/VirtualJoystick.h"

namespace app {

namespace {
constexpr double kPressEvery = 0.6;  // seconds between two presses: a person's pace

const std::vector<std::string>* hint(dw::Engine& e, const std::string& name) {
    const auto& h = e.service<dw::SceneManager>().hints();
    auto it = h.find(name);
    return it == h.end() ? nullptr : &it->second;
}

dw::Object* findPath(dw::Engine& e, const std::string& name) {
    if (name.find('/') == std::string::npos) return e.find(name).get();
    for (dw::Object* o : e.allObjects())
        if (o->activeInHierarchy() && o->path() == name) return o;
    return nullptr;
}
}  // namespace

std::function<std::optional<dw::Vec2>(const std::string&)> screenLocator(dw::Engine& e) {
    return [&e](const std::string& name) -> std::optional<dw::Vec2> {
        dw::Object* o = findPath(e, name);
        if (!o) return std::nullopt;
        auto& in = e.service<dw::Input>();
        if (auto* el = o->find<dw::ScreenElement>()) return el->screenRect(in.screenWidth(), in.screenHeight()).centre();
        return std::nullopt;
    };
}

void Autoplay::drive() {
    auto& sm = engine_.service<dw::SceneManager>();
    if (sm.loadCount() != sceneLoads_) {
        sceneLoads_ = sm.loadCount();
        knobRest_.reset();
        thumbDown_ = false;
        lastPressed_.clear();
        nextPressAt_ = engine_.time.realTime + kPressEvery;
    }
    pressButtons();
    steer();
}

void Autoplay::pressButtons() {
    if (engine_.time.realTime < nextPressAt_) return;
    const auto* names = hint(engine_, "press");
    if (!names) return;
    auto& ui = engine_.service<dw::UiSystem>();
    for (const std::string& name : *names) {
        dw::Button* b = ui.findButton(name);
        if (!b || !b->isActiveAndEnabled() || !b->isInteractable()) continue;
        engine_.service<dw::Input>().pendingPresses().push_back({"click", name});
        lastPressed_ = name;
        nextPressAt_ = engine_.time.realTime + kPressEvery;
        return;
    }
}

void Autoplay::liftThumb() {
    if (!thumbDown_) return;
    auto& in = engine_.service<dw::Input>();
    in.touchUp(kFinger, in.pointerPosition());
    thumbDown_ = false;
}

void Autoplay::steer() {
    const auto* goalName = hint(engine_, "goal");
    dw::ObjectRef dog = engine_.find("GermanShepherd");
    dw::Object* goal = goalName && !goalName->empty() ? findPath(engine_, goalName->front()) : nullptr;
    dw::ObjectRef knob = engine_.find("JoyStick");
    dw::VirtualJoystick* stick = nullptr;
    engine_.forEachActive<dw::VirtualJoystick>([&](dw::VirtualJoystick& j) {
        if (!stick && j.raycastTarget) stick = &j;
    });
    if (!dog || !goal || (!stick && !knob)) {
        liftThumb();
        return;
    }
    // The knob's rest position, as the controllers captured it on their first frame.
    if (!knobRest_) knobRest_ = knob ? dw::Vec2(knob->transform().position()) : dw::Vec2(0, 0);

    const dw::Transform& t = dog->transform();
    dw::Vec3 to = goal->transform().position() - t.position();
    to.y = 0;
    dw::Vec3 fwd = t.forward();
    fwd.y = 0;
    if (glm::length(to) < 1e-4f || glm::length(fwd) < 1e-4f) {
        liftThumb();
        return;
    }
    to = glm::normalize(to);
    fwd = glm::normalize(fwd);
    // Signed angle from the dog's heading to the goal: positive is to its right.
    const float err = glm::degrees(std::atan2(fwd.z * to.x - fwd.x * to.z, glm::dot(fwd, to)));

    auto& in = engine_.service<dw::Input>();
    const int W = in.screenWidth(), H = in.screenHeight();
    const dw::Vec2 rest = *knobRest_;
    dw::Vec2 pos;
    if (stick) {
        // The stick's axes feed the axis controller, which subtracts the knob's rest position
        // from them: the thumb aims at rest + the offset it wants.
        dw::Vec2 want;
        if (std::abs(err) < 35.0f) want = dw::Vec2(rest.x + std::clamp(err / 35.0f, -1.0f, 1.0f) * 0.35f, 0.95f);
        else want = dw::Vec2(rest.x + (err > 0 ? 0.9f : -0.9f), rest.y + 0.3f);
        if (glm::length(want) > 1.0f) want = glm::normalize(want) * 0.999f;
        if (want.x == 0.0f) want.x = 1e-3f;  // an exact 0 leaves the dog standing
        pos = stick->centre(W, H) + want * stick->radiusPixels(W, H);
    } else {
        // The thumb on the touch pad: the touch controller reads the touch as a fraction of the
        // screen, less the knob's rest position (both in screen fractions).
        const float r = glm::radians(std::clamp(err, -90.0f, 90.0f));
        dw::Vec2 dir(std::sin(r), std::max(std::cos(r), 0.3f));
        dir = glm::normalize(dir) * 0.09f;
        pos = dw::Vec2((rest.x + dir.x) * static_cast<float>(W), (rest.y + dir.y) * static_cast<float>(H));
    }
    if (!thumbDown_) {
        in.touchDown(kFinger, pos);
        thumbDown_ = true;
    } else {
        in.touchMove(kFinger, pos);
    }
}

}  // namespace app
