#pragma once
// The on-screen stick: a circle on the overlay, centred on its element's rect (its UiRect),
// with a radius in reference pixels. The touch or mouse press that begins inside it holds it;
// while held it supplies the axes "Horizontal" and "Vertical" as the offset of the pointer
// from the centre divided by the radius, kept inside the unit circle. Lifting the touch (or
// hiding the stick) lets go and the axes fall back to the keyboard (arrows, WASD) and gamepad
// through the input service.
#include "engine/ui/ScreenElement.h"

namespace dw {

class VirtualJoystick : public ScreenElement {
public:
    static constexpr const char* kType = "VirtualJoystick";
    static void bind(Binding<VirtualJoystick>& b);

    float radius = 60.0f;  // reference pixels
    // Off where a controller script moves a knob of its own over this ring: one knob on screen.
    bool showKnob = true;

    Vec2 centre(int W, int H) const { return screenRect(W, H).centre(); }
    float radiusPixels(int W, int H) const { return radius * scale(W, H); }
    bool contains(Vec2 point, int W, int H) const override;
    void describe(std::vector<ScreenItem>& out, int W, int H) override;

    bool isHeld() const { return held_; }
    int holder() const { return finger_; }  // finger id (UiSystem::kMouse for the mouse)
    // The axes while held ((0, 0) when not).
    Vec2 axes() const { return held_ ? axes_ : Vec2(0, 0); }
    // What the knob shows: the held axes, else the input service's axes (keys, gamepad).
    Vec2 displayAxes() const;
    // The knob's offset from the centre in pixels, for drawing.
    Vec2 knobOffset(int W, int H) const { return displayAxes() * radiusPixels(W, H); }

    // Steps of the holding touch, in screen pixels (the UI system calls these).
    void grab(int finger, Vec2 point, int W, int H);
    void drag(Vec2 point, int W, int H);
    void letGo();

    void onLoad() override;
    void onDisable() override;

private:
    void update(Vec2 point, int W, int H);
    bool held_ = false;
    int finger_ = 0;
    Vec2 axes_{0, 0};
};

}  // namespace dw
