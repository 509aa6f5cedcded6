/*
 * Reads the on-screen stick's axes each frame, places the knob from them and drives the dog.
 * moveJoyStick1 sets the direction flag and the speed, and moveHorseWithRotation then uses them,
 * so the two are called in that order. On iPhone the touch list also decides whether the stick is
 * held, and a held stick that leaves its screen area goes back to rest.
 */
#include "game/dog/PlayerJoyStickMouse.h"

#include <string>

#include "engine/input/Input.h"
#include "engine/ui/ScreenElement.h"
#include "game/state/StaticVariables.h"

namespace game {

void PlayerJoyStickMouse::bind(dw::Binding<PlayerJoyStickMouse>& b) {
    bindShared(b);
    b.field("fingerId", &PlayerJoyStickMouse::fingerId);
}

void PlayerJoyStickMouse::onFirstFrame() {
    dw::ObjectRef dog = findDog();
    AnimationClipsIdle = {"idle", "idle", "idle"};
    AnimationClipsWalk = {"walk", "run", "walk2"};
    mAudioScript = dogstick::findSoundBoard(*this);
    if (dog) controller = dog->get<dw::CharacterController>();
}

dw::Vec2 PlayerJoyStickMouse::axes() const { return input().screenStick(); }

void PlayerJoyStickMouse::everyFrame() {
    dw::Input& in = input();
    const dw::Vec2 a = axes();

    if (a.x != 0.0f) {
        joyTrans->setPosition(moveJoyStick1());
        moveHorseWithRotation();
    }

    const double vd = a.y;
    // Done here as well as in moveJoyStick1, so the flag follows the axis on frames when the knob
    // is not moved.
    if (vd < kBackwardBelow) isMovingBackWard = true;
    else if (vd > kBackwardBelow) isMovingBackWard = false;

    if (onIPhone()) {
        // The hold is worked out anew each frame: a touch must be on the element now to count, and
        // the first such touch gives fingerId.
        isJoyStickTouched = false;
        const dw::ScreenElement* element = object().find<dw::ScreenElement>();
        for (const dw::Touch& t : in.touches()) {
            const dw::Vec3 at(t.position.x, t.position.y, 0);
            if (element && element->hitTest(at) && !isJoyStickTouched) {
                TouchPosition = at;
                isJoyStickTouched = true;
                fingerId = t.fingerId;
            }
            // Comes after the hit test, so a finger lifted while over the element is first taken
            // as the holder and then released within the same pass.
            if (t.phase == dw::TouchPhase::Ended && t.fingerId == fingerId) {
                isJoyStickTouched = false;
                knobToRest();
                StaticVariables::isTouchPressed = false;
                log("Iphone: joystick not touched..");
                runIdleAnim();
                log("Finger ID: " + std::to_string(fingerId));
                log("iphone no joystick touch counter" + std::to_string(1));
            }
        }
    }

    if (!isJoyStickTouched) return;

    if (dogstick::inLeftQuarter(in.pointerPosition().x, in.screenWidth())) {
        // A finger resting on the stick without pushing it gives no axes: the dog stays.
        if (a.x == 0.0f && a.y == 0.0f) return;
        joyTrans->setPosition(moveJoyStick1());
        moveHorseWithRotation();
    } else {
        // Ends the hold for this frame only; the next pass over the touches decides again.
        isJoyStickTouched = false;
        knobToRest();
        runIdleAnim();
    }
}

dw::Vec3 PlayerJoyStickMouse::moveJoyStick1() {
    const dw::Vec2 a = axes();
    // Scales the axes to the knob's reach: with maxJoyDelta 0.06, axes (0.5, -1) ask for an offset
    // of (0.03, -0.06).
    const dw::Vec3 knob = placeKnob(dw::Vec3(a.x, a.y, 0) * maxJoyDelta);

    const double vd = a.y;
    isMovingBackWard = vd < kBackwardBelow;
    // The vertical axis alone picks the gait: -0.95 gives speed 2 with index 2, 0.5 gives speed 2
    // with index 1, and 0.95 gives speed 3 with index 1.
    if (vd < kWalkBelow) {
        speed = 2;
        runWalkAnim(2);
    } else if (vd > kWalkBelow && vd <= kTrotUpTo) {
        speed = 2;
        runWalkAnim(1);
    } else if (vd > kTrotUpTo) {
        speed = 3;
        runWalkAnim(1);
    }
    return knob;
}

void PlayerJoyStickMouse::moveHorseWithRotation() {
    dw::Transform* dog = player.get();
    if (!dog) return;  // reported on the first frame
    // The turn is per call, not per second: it goes on while the game is paused.
    const float k = joyDelta.z * 2 * speed * 10;
    const dw::Vec3 u = dog->up();
    dog->rotate(dw::Vec3(u.x * k, u.y * k, u.z * k));

    const float dt = static_cast<float>(deltaTime());
    // Backing up has a fixed rate of 10 units per second, which playerSpeed and the gait do not
    // change. At dt 0.02 that is 0.2 back, while playerSpeed 5 at speed 3 gives 0.3 forward.
    const dw::Vec3 local = isMovingBackWard ? dw::Vec3(0, 0, 1) * dt * 10.0f * -1.0f
                                            : dw::Vec3(0, 0, 1) * dt * playerSpeed * speed;
    // The local step is turned into world space after the rotation above, so the dog already moves
    // along its new heading.
    if (dw::CharacterController* c = controller.get()) c->move(dog->transformDirection(local));
}

}  // namespace game
