/*
 * Turns a held pointer into a pair of axes and pushes them into the Input service. A hold starts
 * in grab, drag refreshes it, and letGo or onDisable ends it; held_ gates the last three, so a
 * drag without a grab changes nothing.
 */
#include "engine/ui/VirtualJoystick.h"

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/GuiTexture.h"

namespace dw {

void VirtualJoystick::bind(Binding<VirtualJoystick>& b) {
    b.field("radius", &VirtualJoystick::radius);
    b.field("showKnob", &VirtualJoystick::showKnob);
    b.field("raycastTarget", &VirtualJoystick::raycastTarget);
}

bool VirtualJoystick::contains(Vec2 point, int W, int H) const {
    const Vec2 d = point - centre(W, H);
    const float r = radiusPixels(W, H);
    // Comparing squares avoids a square root; a point exactly on the rim counts as inside.
    return glm::dot(d, d) <= r * r;
}

namespace {
Vec2 insideUnitCircle(Vec2 v) {
    const float len = glm::length(v);
    // Caps the length but keeps the direction: (3, 4) becomes (0.6, 0.8), while (0, 0) passes
    // through undivided.
    return len > 1.0f ? v / len : v;
}
}  // namespace

Vec2 VirtualJoystick::displayAxes() const {
    if (held_) return axes_;
    const Input& in = engine().service<Input>();
    return insideUnitCircle(Vec2(in.axis("Horizontal"), in.axis("Vertical")));
}

void VirtualJoystick::update(Vec2 point, int W, int H) {
    const float r = radiusPixels(W, H);
    // At 60 pixels of radius, a point 30 right of the centre gives (0.5, 0); a zero radius gives
    // centred axes instead of a division by zero.
    axes_ = r > 0 ? insideUnitCircle((point - centre(W, H)) / r) : Vec2(0, 0);
    engine().service<Input>().setStickAxes(true, axes_);
}

void VirtualJoystick::grab(int finger, Vec2 point, int W, int H) {
    held_ = true;
    finger_ = finger;
    update(point, W, H);
}

void VirtualJoystick::drag(Vec2 point, int W, int H) {
    if (held_) update(point, W, H);
}

void VirtualJoystick::letGo() {
    if (!held_) return;
    held_ = false;
    axes_ = Vec2(0, 0);
    engine().service<Input>().setStickAxes(false, Vec2(0, 0));
}

void VirtualJoystick::onLoad() {
    if (!object().find<UiRect>() && !object().find<GuiTexture>())
        engine().log.write("VirtualJoystick on \"" + object().name() +
                           "\": no UiRect to place it; centred on the bottom-left corner");
}

void VirtualJoystick::onDisable() { letGo(); }

}  // namespace dw
