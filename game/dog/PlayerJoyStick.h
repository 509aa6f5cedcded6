#pragma once
// The dog's stick controller driven by touches. A touch that lands on the "JoyStick"
// object's screen element holds the stick; the watched touch's place on the screen moves the
// knob within `maxJoyDelta` of its rest position, and the knob's offset turns the dog and
// moves it along its own forward and right directions. The stick is let go when its touch
// is lifted or leaves the left quarter of the screen. The boost changes `playerSpeed`.
//
// Keys (arrows, WASD) and a gamepad's stick are a thumb on the pad: while no touch holds the
// stick, the pressed direction puts a finger of their own at the knob's rest position plus
// that direction at full reach, and letting go lifts it.
#include "game/dog/DogStick.h"

namespace game {

class PlayerJoyStick : public DogStick {
public:
    DW_SCRIPT(PlayerJoyStick);
    static void bind(dw::Binding<PlayerJoyStick>& b);

    // The knob's height (screen fraction) below which the stick counts as pulled back, and the
    // knob distances that pick the gait; compared in double precision.
    static constexpr double kBackwardBelow = 0.11;
    static constexpr double kStrideFrom = 0.04;
    static constexpr double kStrideUpTo = 0.07;
    // Playback speed of the dog's gait clips.
    static constexpr float kGaitClipSpeed = 1.5f;
    // The finger id of the keys' and gamepad's thumb (touches have ids from 0).
    static constexpr int kPadFinger = -2;

    int touchToWatch = -1;              // index of the watched touch this frame
    bool isWallAppear = false;          // set in the scene; not used

    PlayerJoyStick() { animIndex = 2; }

    void onFirstFrame() override;
    void everyFrame() override;
    void moveHorseWithRotation();

private:
    dw::Vec3 moveJoyStick(dw::Vec2 at);
    // Where the watched finger is this frame; false when it is gone.
    bool watched(dw::Vec2& at);
    void grab();
    void letGo();

    int finger_ = -1;  // the finger that holds the stick (kPadFinger for keys and gamepad)
    bool noElementReported_ = false;
};

}  // namespace game
