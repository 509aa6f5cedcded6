#include "app/common/Autoplay.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"
#include "engine/paths/WaypointPath.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScreenElement.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/VirtualJoystick.h"

namespace app {

namespace {
constexpr double kPressEvery = 0.6;    // seconds between two presses: a person's pace
constexpr double kNoticeAfter = 0.4;   // seconds a button is shown before a person presses it
constexpr double kResolveEvery = 0.25;  // seconds between two look-ups of a goal not found yet
constexpr float kCrumb = 1.0f;          // metres the goal moves between two points of its trail
constexpr float kReached = 2.5f;        // metres from a route or trail point that count as there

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
        newScene();
    }
    pressButtons();
    steer();
}

void Autoplay::newScene() {
    knobRest_.reset();
    thumbDown_ = false;
    lastPressed_.clear();
    shownSince_.clear();
    nextPressAt_ = engine_.time.realTime + kPressEvery;
    dog_ = {};
    knob_ = {};
    stick_ = {};
    dogMissed_ = knobMissed_ = stickMissed_ = ~0ull;
    buttons_.clear();
    const auto* goalNames = hint(engine_, "goal");
    goals_.assign(goalNames ? goalNames->size() : 0, dw::ObjectRef{});
    resolveAt_ = 0;
    route_.clear();
    trailOf_ = {};
    trail_.clear();
    if (const auto* paths = hint(engine_, "route"))
        for (const std::string& name : *paths) {
            dw::Object* o = findPath(engine_, name);
            dw::WaypointPath* path = o ? o->find<dw::WaypointPath>() : nullptr;
            if (!path) continue;
            for (const dw::Vec3& p : path->worldPoints()) route_.push_back(p);
        }
}

void Autoplay::pressButtons() {
    const auto* names = hint(engine_, "press");
    if (!names) return;
    auto& ui = engine_.service<dw::UiSystem>();
    const double now = engine_.time.realTime;
    // A person presses a button only once they have seen it: a button that has just come up
    // waits a moment (so a screen's first-frame work has run before its button is pressed).
    const dw::Button* chosen = nullptr;
    for (const std::string& name : *names) {
        // Looked up again only when the world changed: a button waiting to become pressable
        // costs nothing per frame.
        FoundButton& found = buttons_[name];
        if (found.at != engine_.worldChanges()) found = {engine_.worldChanges(), ui.findButton(name)};
        dw::Button* b = found.button;
        if (!b || !b->isActiveAndEnabled() || !b->isInteractable()) {
            shownSince_.erase(name);
            continue;
        }
        const double since = shownSince_.try_emplace(name, now).first->second;
        if (!chosen && now - since >= kNoticeAfter) {
            chosen = b;
            if (now >= nextPressAt_) {
                engine_.service<dw::Input>().pendingPresses().push_back({"click", name});
                lastPressed_ = name;
                nextPressAt_ = now + kPressEvery;
            }
        }
    }
}

void Autoplay::liftThumb() {
    if (!thumbDown_) return;
    auto& in = engine_.service<dw::Input>();
    in.touchUp(kFinger, in.pointerPosition());
    thumbDown_ = false;
}

dw::VirtualJoystick* Autoplay::stick() {
    if (!stick_ && stickMissed_ != engine_.worldChanges()) {
        engine_.forEachActive<dw::VirtualJoystick>([&](dw::VirtualJoystick& j) {
            if (!stick_ && j.raycastTarget) stick_ = j.object().get<dw::VirtualJoystick>();
        });
        if (!stick_) stickMissed_ = engine_.worldChanges();
    }
    dw::VirtualJoystick* j = stick_.get();
    return j && j->object().activeInHierarchy() ? j : nullptr;
}

dw::Object* Autoplay::currentGoal() {
    // Names that are not found yet (inactive objects are not found) are looked up again a
    // few times a second, not every frame.
    const auto* names = hint(engine_, "goal");
    if (!names) return nullptr;
    const bool resolve = engine_.time.realTime >= resolveAt_;
    if (resolve) resolveAt_ = engine_.time.realTime + kResolveEvery;
    for (size_t i = 0; i < goals_.size() && i < names->size(); ++i) {
        if (!goals_[i] && resolve)
            if (dw::Object* o = findPath(engine_, (*names)[i])) goals_[i] = o->ref();
        dw::Object* o = goals_[i].get();
        if (o && o->activeInHierarchy()) return o;
    }
    return nullptr;
}

std::optional<dw::Vec3> Autoplay::nextTarget(const dw::Vec3& dog) {
    auto flat = [](dw::Vec3 v) { return dw::Vec2(v.x, v.z); };
    auto near = [&](const dw::Vec3& p, float r) { return glm::length(flat(p) - flat(dog)) < r; };
    // A point is passed once the dog is near it, or nearer to the point after it.
    auto passed = [&](std::deque<dw::Vec3>& points) {
        auto dist = [&](const dw::Vec3& p) { return glm::length(flat(p) - flat(dog)); };
        while (!points.empty() && (dist(points.front()) < kReached ||
                                   (points.size() > 1 && dist(points[1]) < dist(points.front()))))
            points.pop_front();
    };
    passed(route_);
    if (!route_.empty()) return route_.front();

    dw::Object* goal = currentGoal();
    if (!goal) return std::nullopt;
    const dw::Vec3 at = goal->transform().position();
    if (goal != trailOf_.get()) {
        trailOf_ = goal->ref();
        trail_.clear();
    }
    if (trail_.empty() || glm::length(flat(at) - flat(trail_.back())) > kCrumb) trail_.push_back(at);
    passed(trail_);
    // Close behind the goal, go straight for it.
    if (trail_.empty() || near(at, kReached * 2)) return at;
    return trail_.front();
}

std::optional<dw::Vec2> Autoplay::thumbAt() {
    if (!dog_ && dogMissed_ != engine_.worldChanges()) {
        if (dw::ObjectRef d = engine_.find("GermanShepherd")) dog_ = d;
        else dogMissed_ = engine_.worldChanges();
    }
    if (!knob_ && knobMissed_ != engine_.worldChanges()) {
        if (dw::ObjectRef k = engine_.find("JoyStick")) knob_ = k;
        else knobMissed_ = engine_.worldChanges();
    }
    dw::Object* dog = dog_.get();
    dw::Object* knob = knob_.get();
    if (knob && !knob->activeInHierarchy()) knob = nullptr;
    if (dog && !dog->activeInHierarchy()) dog = nullptr;
    dw::VirtualJoystick* pad = stick();
    const std::optional<dw::Vec3> target = dog ? nextTarget(dog->transform().position()) : std::nullopt;
    if (!dog || !target || (!pad && !knob)) return std::nullopt;
    // The knob's rest position, as the controllers captured it on their first frame.
    if (!knobRest_) knobRest_ = knob ? dw::Vec2(knob->transform().position()) : dw::Vec2(0, 0);

    const dw::Transform& t = dog->transform();
    dw::Vec3 to = *target - t.position();
    to.y = 0;
    dw::Vec3 fwd = t.forward();
    fwd.y = 0;
    if (glm::length(to) < 1e-4f || glm::length(fwd) < 1e-4f) return std::nullopt;
    to = glm::normalize(to);
    fwd = glm::normalize(fwd);
    // Signed angle from the dog's heading to the target: positive is to its right.
    const float err = glm::degrees(std::atan2(fwd.z * to.x - fwd.x * to.z, glm::dot(fwd, to)));

    auto& in = engine_.service<dw::Input>();
    const int W = in.screenWidth(), H = in.screenHeight();
    const dw::Vec2 rest = *knobRest_;
    dw::Vec2 pos;
    if (pad) {
        // The stick's axes feed the axis controller, which subtracts the knob's rest position
        // from them: the thumb aims at rest + the offset it wants.
        dw::Vec2 want;
        if (std::abs(err) < 35.0f) want = dw::Vec2(rest.x + std::clamp(err / 35.0f, -1.0f, 1.0f) * 0.35f, 0.95f);
        else want = dw::Vec2(rest.x + (err > 0 ? 0.9f : -0.9f), rest.y + 0.3f);
        if (glm::length(want) > 1.0f) want = glm::normalize(want) * 0.999f;
        if (want.x == 0.0f) want.x = 1e-3f;  // an exact 0 leaves the dog standing
        pos = pad->centre(W, H) + want * pad->radiusPixels(W, H);
    } else {
        // The thumb on the touch pad: the touch controller reads the touch as a fraction of the
        // screen, less the knob's rest position (both in screen fractions).
        const float r = glm::radians(std::clamp(err, -90.0f, 90.0f));
        dw::Vec2 dir(std::sin(r), std::max(std::cos(r), 0.3f));
        dir = glm::normalize(dir) * 0.09f;
        pos = dw::Vec2((rest.x + dir.x) * static_cast<float>(W), (rest.y + dir.y) * static_cast<float>(H));
    }
    return pos;
}

void Autoplay::steer() {
    const std::optional<dw::Vec2> pos = thumbAt();
    if (!pos) {
        liftThumb();
        return;
    }
    auto& in = engine_.service<dw::Input>();
    if (!thumbDown_) {
        in.touchDown(kFinger, *pos);
        thumbDown_ = true;
    } else {
        in.touchMove(kFinger, *pos);
    }
}

std::optional<dw::Vec2> Autoplay::steeringHint() {
    auto& sm = engine_.service<dw::SceneManager>();
    if (sm.loadCount() != sceneLoads_) {
        sceneLoads_ = sm.loadCount();
        newScene();
    }
    return thumbAt();
}

}  // namespace app
