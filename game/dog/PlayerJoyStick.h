#pragma once
// The dog's stick controller driven by raw touches. A touch that lands on the "JoyStick"
// object's screen element holds the stick; the watched touch's place on the screen moves the
// knob within `maxJoyDelta` of its rest position, and the knob's offset turns the dog and
// moves it along its own forward and right directions. The stick is let go when every touch
// is lifted or touch 0 leaves the left quarter of the screen. The boost changes
// `playerSpeed`.
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/physics/Collider.h"
#include "game/GameScript.h"
#include "game/dog/AudioScript.h"

namespace game {

class PlayerJoyStick : public GameScript {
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

    dw::Ref<dw::Transform> player;      // "GermanShepherd", set on the first frame
    dw::Ref<dw::CharacterController> controller;
    dw::ObjectRef MainCamera;           // "Main Camera", set on the first frame; not used
    float speed = 1;
    bool isMovingBackWard = false;
    float playerSpeed = 0.5f;           // the boost sets 6 while boosting, 4.5 while refilling
    float maxJoyDelta = 0.05f;
    dw::Vec3 joystickOrigionalpos{0, 0, 0};
    dw::Vec3 joyDelta{0, 0, 0};         // (-vertical offset, 0, horizontal offset)
    dw::Ref<dw::Transform> joyTrans;    // the knob: this object's transform
    bool isJoyStickTouched = false;
    int touchToWatch = -1;              // index of the touch that grabbed the stick
    float distanceSpeed = 0;
    std::vector<std::string> AnimationClipsIdle;
    std::vector<std::string> AnimationClipsWalk;
    int animIndex = 2;
    // The sound board of "HudCamera" (stored only).
    dw::Ref<AudioScript> mAudioScript;
    bool isWallAppear = false;          // set in the scene; not used

    void onFirstFrame() override;
    void everyFrame() override;

    void runIdleAnim();
    void runWalkAnim(int animIndexX);
    void moveHorseWithRotation();

private:
    dw::Vec3 moveJoyStick();
    void knobToRest();

    dw::Ref<dw::AnimationPlayer> dogAnim_;
    bool noElementReported_ = false;
    bool lostTouchReported_ = false;
};

}  // namespace game
