/*
 * Turns raw touches, pointer, button and keys into one consistent picture per frame. Touch, button
 * and key calls only store what arrives; sampleInput() keeps the last frame's state, lets the
 * source add its share, replays the queued touches in order of arrival and publishes the result.
 * Pressed and released edges are the difference between two such samples, so the old state has to
 * be copied first. Pointer, axis and stick values skip this and can be read as soon as they are
 * set.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <cmath>

namespace dw {

const char* keyName(Key k) {
    switch (k) {
        case Key::Escape: return "Escape";
        case Key::Up: return "Up";
        case Key::Down: return "Down";
        case Key::Left: return "Left";
        case Key::Right: return "Right";
        case Key::W: return "W";
        case Key::A: return "A";
        case Key::S: return "S";
        case Key::D: return "D";
        case Key::Space: return "Space";
        case Key::Enter: return "Enter";
        case Key::F3: return "F3";
        case Key::M: return "M";
        case Key::Other: return "Other";
    }
    return "Other";
}

bool parseKey(std::string_view name, Key& out) {
    // Counts through the enumerators, so Other has to stay the last one: a key added after it
    // would never be found. out is left untouched when no name matches.
    for (int i = 0; i <= static_cast<int>(Key::Other); ++i) {
        const Key k = static_cast<Key>(i);
        if (name == keyName(k)) {
            out = k;
            return true;
        }
    }
    if (name == "Back") {
        out = Key::Escape;
        return true;
    }
    return false;
}

Touch Input::touch(int index) const {
    if (index < 0 || index >= touchCount()) {
        engine_.log.write("input: touch " + std::to_string(index) + " asked for, " +
                          std::to_string(touchCount()) + " present");
        return Touch{};
    }
    return touches_[static_cast<size_t>(index)];
}

void Input::touchDown(int fingerId, Vec2 pos) { pending_.push_back({fingerId, pos, 0}); }
void Input::touchMove(int fingerId, Vec2 pos) { pending_.push_back({fingerId, pos, 1}); }
void Input::touchUp(int fingerId, Vec2 pos, bool cancelled) {
    pending_.push_back({fingerId, pos, cancelled ? 3 : 2});
}

Vec2 Input::keyboardStick() const {
    Vec2 v(0, 0);
    if (key(Key::Left) || key(Key::A)) v.x -= 1;
    if (key(Key::Right) || key(Key::D)) v.x += 1;
    if (key(Key::Down) || key(Key::S)) v.y -= 1;
    if (key(Key::Up) || key(Key::W)) v.y += 1;
    return v;
}

Vec2 Input::padStick() const {
    const Vec2 k = keyboardStick();
    const auto set = [&](std::string_view name, float keys) {
        // A set axis replaces the keys for that direction only, so a gamepad's Horizontal can
        // combine with the Up key.
        auto it = axesSet_.find(name);
        return it != axesSet_.end() ? std::clamp(it->second, -1.0f, 1.0f) : keys;
    };
    return Vec2(set("Horizontal", k.x), set("Vertical", k.y));
}

float Input::axis(std::string_view name) const {
    // A set axis wins over the on-screen stick and the stick over the keys. The value is returned
    // as it was set, without the clamping of padStick().
    if (auto it = axesSet_.find(name); it != axesSet_.end()) return it->second;
    if (name == "Horizontal" || name == "Vertical") {
        const Vec2 v = stickHeld_ ? stick_ : keyboardStick();
        return name == "Horizontal" ? v.x : v.y;
    }
    if (name == "Mouse X") return (pointer_.x - pointerPrev_.x) * 0.1f;
    if (name == "Mouse Y") return (pointer_.y - pointerPrev_.y) * 0.1f;
    return 0.0f;
}

void Input::sampleInput() {
    // Touches that ended last frame are gone; the rest become stationary.
    touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                  [](const Touch& t) {
                                      return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
                                  }),
                   touches_.end());
    for (auto& t : touches_) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vec2(0, 0);
    }
    // The pointer may have been moved since the last frame, before this one samples.
    pointerPrev_ = pointerSampled_;
    buttonPrev_ = button_;
    keysPrev_ = keys_;
    // The source runs before the queue is replayed, so touches it sends count in this same frame.
    if (source_) source_->sample(*this);
    for (const Pending& p : pending_) {
        auto it = std::find_if(touches_.begin(), touches_.end(), [&](const Touch& t) { return t.fingerId == p.fingerId; });
        if (p.kind == 0) {
            // A second down for a finger already listed restarts its entry, which keeps one entry
            // per finger.
            if (it == touches_.end()) touches_.push_back(Touch{p.fingerId, p.pos, {0, 0}, TouchPhase::Began});
            else *it = Touch{p.fingerId, p.pos, {0, 0}, TouchPhase::Began};
        } else if (it != touches_.end()) {
            it->deltaPosition += p.pos - it->position;  // every move since the last frame
            it->position = p.pos;
            // A move in the same frame as the down keeps Began, so readers still see the touch
            // start.
            if (p.kind == 1 && it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
            if (p.kind == 2) it->phase = TouchPhase::Ended;
            if (p.kind == 3) it->phase = TouchPhase::Cancelled;
        }
    }
    pending_.clear();
    pointerSampled_ = pointer_;
    // Down and up between two samples leave buttonNext_ false but buttonTapped_ true: the button
    // reads pressed now and released in the next frame.
    button_ = buttonNext_ || buttonTapped_;
    buttonTapped_ = false;
    keys_ = keysNext_;
    keys_.insert(keysTapped_.begin(), keysTapped_.end());
    keysTapped_.clear();
}

}  // namespace dw
