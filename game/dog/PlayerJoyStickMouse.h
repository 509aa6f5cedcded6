#pragma once
// The dog's stick controller driven by the on-screen stick's axes. The script sits on the
// "JoyStick" object, whose own position is the stick's knob: the knob follows the axes within
// `maxJoyDelta` of its rest position, its horizontal offset turns the dog and the vertical
// axis picks the gait. On iPhone it also follows the finger that holds the stick and drives
// the dog only while the pointer stays in the left quarter of the screen.
//
// The axes are an offset from the stick's centre (-1..1 each), so full tilt puts the knob
// `maxJoyDelta` from rest; a stick at its centre (a finger resting still) leaves the dog
// alone. Keys and a gamepad are read by `PlayerJoyStick`, as a thumb on the pad, so that one
// press drives the dog once.
#include "game/dog/DogStick.h"

namespace game {

class PlayerJoyStickMouse : public DogStick {
public:
    DW_SCRIPT(PlayerJoyStickMouse);
    static void bind(dw::Binding<PlayerJoyStickMouse>& b);

    // Thresholds of the vertical axis, compared in double precision.
    static constexpr double kBackwardBelow = -0.98;
    static constexpr double kWalkBelow = -0.9;
    static constexpr double kTrotUpTo = 0.9;

    dw::Vec3 TouchPosition{0, 0, 0};
    int fingerId = 0;

    void onFirstFrame() override;
    void everyFrame() override;
    void moveHorseWithRotation();

private:
    dw::Vec3 moveJoyStick1();
    dw::Vec2 axes() const;
};

}  // namespace game
