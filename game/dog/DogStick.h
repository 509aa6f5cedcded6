#pragma once
// What both stick controllers on "JoyStick" share: the dog they drive, the knob (this
// object's own position) and its rest position, the knob's offset and gait, and the idle and
// gait clips. `PlayerJoyStickMouse` feeds the knob from the on-screen stick's axes,
// `PlayerJoyStick` from the watched touch; each has its own movement step.
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/physics/Collider.h"
#include "game/GameScript.h"
#include "game/dog/AudioScript.h"

namespace game {

class DogStick : public GameScript {
public:
    dw::Ref<dw::Transform> player;      // "GermanShepherd", set on the first frame
    dw::Ref<dw::CharacterController> controller;
    dw::ObjectRef MainCamera;           // not used by the controllers
    float speed = 1;                    // gait factor: 2 or 3 once the stick has moved
    bool isMovingBackWard = false;
    float playerSpeed = 0.5f;           // units per second per unit of speed
    float maxJoyDelta = 0.05f;          // farthest the knob goes from rest
    dw::Vec3 joystickOrigionalpos{0, 0, 0};
    dw::Vec3 joyDelta{0, 0, 0};         // (-vertical offset, 0, horizontal offset)
    dw::Ref<dw::Transform> joyTrans;    // the knob: this object's transform
    bool isJoyStickTouched = false;
    float distanceSpeed = 0;
    std::vector<std::string> AnimationClipsIdle;
    std::vector<std::string> AnimationClipsWalk;
    int animIndex = 1;
    // The sound board of "HudCamera" (stored only).
    dw::Ref<AudioScript> mAudioScript;

    void runIdleAnim();
    void runWalkAnim(int animIndexX);

    // The fields and handlers both controllers show to the scene.
    template <class T>
    static void bindShared(dw::Binding<T>& b) {
        b.field("MainCamera", &T::MainCamera)
            .field("speed", &T::speed)
            .field("isMovingBackWard", &T::isMovingBackWard)
            .field("playerSpeed", &T::playerSpeed)
            .field("maxJoyDelta", &T::maxJoyDelta)
            .field("animIndex", &T::animIndex);
        b.handler("runIdleAnim", &T::runIdleAnim)
            .handler("runWalkAnim", &T::runWalkAnim)
            .handler("moveHorseWithRotation", &T::moveHorseWithRotation);
    }

protected:
    // First frame: the dog, its controller and animation player, the knob and its rest
    // position; each missing piece is logged once under the script's name.
    dw::ObjectRef findDog();
    // Sets the knob for a raw offset from rest (shortened to `maxJoyDelta`, direction kept),
    // with `joyDelta` and `distanceSpeed`; returns the knob's new position.
    dw::Vec3 placeKnob(const dw::Vec3& raw);
    void knobToRest();

    dw::Ref<dw::AnimationPlayer> dogAnim_;
};

// Pieces of the stick controllers that stand on their own.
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

}  // namespace game
