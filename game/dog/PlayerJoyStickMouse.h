#pragma once
// The dog's stick controller driven by the virtual joystick's axes. The script sits on the
// "JoyStick" object, whose own position is the stick's knob: the knob follows the axes within
// `maxJoyDelta` of its rest position, its horizontal offset turns the dog and the vertical
// axis picks the gait. On iPhone it also follows the finger that holds the stick and drives
// the dog only while the pointer stays in the left quarter of the screen.
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/physics/Collider.h"
#include "game/GameScript.h"
#include "game/dog/AudioScript.h"

namespace game {

// Pieces both stick controllers share.
namespace dogstick {
// The knob for a raw offset from rest: the offset shortened to `maxDelta` when it is longer,
// direction kept.
dw::Vec3 clampKnob(const dw::Vec3& rest, const dw::Vec3& raw, float maxDelta);
// Whether a screen x lies in the left quarter: the width is divided as an integer first.
bool inLeftQuarter(float x, int screenWidth);
// The transform of an object as a handle (empty for an empty handle).
dw::Ref<dw::Transform> transformOf(const dw::ObjectRef& o);
// The sound board script on "HudCamera"; empty, with one line logged, when there is none.
dw::Ref<AudioScript> findSoundBoard(const dw::Script& who);
// Plays clips[index] on the dog; an index outside the list is logged and plays nothing.
void playClip(const dw::Script& who, const dw::Ref<dw::AnimationPlayer>& anim,
              const std::vector<std::string>& clips, int index, const char* listName);
}  // namespace dogstick

class PlayerJoyStickMouse : public GameScript {
public:
    DW_SCRIPT(PlayerJoyStickMouse);
    static void bind(dw::Binding<PlayerJoyStickMouse>& b);

    // Thresholds of the vertical axis, compared in double precision.
    static constexpr double kBackwardBelow = -0.98;
    static constexpr double kWalkBelow = -0.9;
    static constexpr double kTrotUpTo = 0.9;

    dw::Ref<dw::Transform> player;      // "GermanShepherd", set on the first frame
    bool isMovingBackWard = false;
    dw::ObjectRef MainCamera;           // set in the scene; not used here
    float speed = 1;                    // gait factor: 2 or 3 once the stick has moved
    float playerSpeed = 0.5f;           // units per second per unit of speed
    float maxJoyDelta = 0.05f;          // farthest the knob goes from rest
    dw::Vec3 joystickOrigionalpos{0, 0, 0};
    dw::Vec3 joyDelta{0, 0, 0};         // (-vertical offset, 0, horizontal offset)
    dw::Ref<dw::Transform> joyTrans;    // the knob: this object's transform
    bool isJoyStickTouched = false;     // a finger holds the stick (iPhone)
    float distanceSpeed = 0;
    std::vector<std::string> AnimationClipsIdle;
    std::vector<std::string> AnimationClipsWalk;
    int animIndex = 1;
    dw::Vec3 TouchPosition{0, 0, 0};
    dw::Ref<dw::CharacterController> controller;
    int fingerId = 0;
    // The sound board of "HudCamera" (stored only).
    dw::Ref<AudioScript> mAudioScript;

    void onFirstFrame() override;
    void everyFrame() override;

    void runIdleAnim();
    void runWalkAnim(int animIndexX);
    void moveHorseWithRotation();

private:
    dw::Vec3 moveJoyStick1();
    void knobToRest();

    dw::Ref<dw::AnimationPlayer> dogAnim_;
};

}  // namespace game
