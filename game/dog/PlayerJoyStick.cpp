/*
 * Turns one held touch, or the keys and gamepad posing as a touch, into knob position, gait and
 * dog movement. Each unpaused frame grab looks for a holder if there is none, watched finds where
 * that holder is, moveJoyStick places the knob and picks the speed, and moveHorseWithRotation
 * applies both to the dog. finger_ and isJoyStickTouched carry the hold from frame to frame and
 * are set and cleared together.
 */
#include "game/dog/PlayerJoyStick.h"

#include <algorithm>
#include <string>

#include "engine/input/Input.h"
#include "engine/ui/ScreenElement.h"
#include "game/state/Names.h"
#include "game/state/StaticVariables.h"

namespace game {

void PlayerJoyStick::bind(dw::Binding<PlayerJoyStick>& b) {
    bindShared(b);
    b.field("isWallAppear", &PlayerJoyStick::isWallAppear);
}

void PlayerJoyStick::onFirstFrame() {
    dw::ObjectRef dog = findDog();
    MainCamera = find(Objects::MainCamera);
    if (!MainCamera) log("PlayerJoyStick: no \"" + std::string(Objects::MainCamera) + "\" in the scene");
    if (dw::AnimationPlayer* a = dogAnim_.get())
        for (const char* clip : {"run", "Run 2", "walk", "walk2"}) a->setSpeed(clip, kGaitClipSpeed);
    if (!object().find<dw::ScreenElement>()) {
        log("PlayerJoyStick: \"" + object().name() + "\" has no screen element; no touch can hold the stick");
        // Keeps grab from logging the same message again at the first touch.
        noElementReported_ = true;
    }
    AnimationClipsIdle = {"idle", "idle", "idle"};
    AnimationClipsWalk = {"walk", "run", "walk"};
    mAudioScript = dogstick::findSoundBoard(*this);
    (void)dog;
}

bool PlayerJoyStick::watched(dw::Vec2& at) {
    dw::Input& in = input();
    // Stays -1 for the pad and for a lost finger, since neither has an index in the touch list.
    touchToWatch = -1;
    if (finger_ == kPadFinger) {
        dw::Vec2 d = in.padStick();
        if (d.x == 0.0f && d.y == 0.0f) return false;
        // Limits the reach on diagonals: (1, 1) has length 1.41 and becomes about (0.71, 0.71),
        // while a half-pushed stick keeps its smaller offset.
        if (glm::length(d) > 1.0f) d = glm::normalize(d);
        const dw::Vec3 rest = joystickOrigionalpos;
        // Builds a point in pixels so that the pad takes the same path as a touch. With rest.x
        // 0.1, maxJoyDelta 0.05 and a 1000-pixel screen, full right gives x = 150, which
        // moveJoyStick divides back to 0.15.
        at = dw::Vec2((rest.x + d.x * maxJoyDelta) * float(in.screenWidth()),
                      (rest.y + d.y * maxJoyDelta) * float(in.screenHeight()));
        return true;
    }
    // The finger is matched by id, because its index can change as other touches come and go. Its
    // phase is not looked at: the hold lasts until the id has left the list.
    const std::vector<dw::Touch>& touches = in.touches();
    for (size_t i = 0; i < touches.size(); ++i)
        if (touches[i].fingerId == finger_) {
            touchToWatch = static_cast<int>(i);
            at = touches[i].position;
            return true;
        }
    return false;
}

void PlayerJoyStick::grab() {
    dw::Input& in = input();
    const dw::ScreenElement* element = object().find<dw::ScreenElement>();
    const std::vector<dw::Touch>& touches = in.touches();
    if (!touches.empty() && !element && !noElementReported_) {
        log("PlayerJoyStick: \"" + object().name() + "\" has no screen element; no touch can hold the stick");
        noElementReported_ = true;
    }
    // The first touch on the element wins. Touches that end in this frame are passed over, so a
    // finger on its way out cannot take the stick.
    if (element)
        for (const dw::Touch& t : touches)
            if (t.phase != dw::TouchPhase::Ended && t.phase != dw::TouchPhase::Cancelled &&
                element->hitTest(dw::Vec3(t.position.x, t.position.y, 0))) {
                finger_ = t.fingerId;
                isJoyStickTouched = true;
                StaticVariables::isTouchPressed = true;
                return;
            }
    // Reached only when no touch took the stick, so a touch goes before the pad.
    const dw::Vec2 d = in.padStick();
    if (d.x != 0.0f || d.y != 0.0f) {
        finger_ = kPadFinger;
        isJoyStickTouched = true;
        StaticVariables::isTouchPressed = true;
    }
}

void PlayerJoyStick::letGo() {
    isJoyStickTouched = false;
    StaticVariables::isTouchPressed = false;
    knobToRest();
    touchToWatch = -1;
    finger_ = -1;
    runIdleAnim();
}

void PlayerJoyStick::everyFrame() {
    // Runs before the pause check, so a free stick keeps asking for idle during a pause too.
    if (!isJoyStickTouched) runIdleAnim();
    // A pause leaves the hold as it is; the same finger goes on driving afterwards if it is still
    // down.
    if (StaticVariables::game_Pause) return;

    // A stick grabbed here already drives the dog in this same frame.
    if (!isJoyStickTouched) grab();
    if (!isJoyStickTouched) return;

    dw::Vec2 at;
    if (!watched(at)) {
        // The finger that held the stick was lifted (or the keys let go).
        letGo();
        return;
    }
    if (dogstick::inLeftQuarter(at.x, input().screenWidth())) {
        // The knob goes first: moveJoyStick sets the speed that moveHorseWithRotation multiplies
        // by.
        joyTrans->setPosition(moveJoyStick(at));
        moveHorseWithRotation();
    } else {
        isJoyStickTouched = false;
        // With the holder cleared, the finger can take the stick again on a later frame once it is
        // back on the element.
        finger_ = -1;
        knobToRest();
        runIdleAnim();
    }
}

dw::Vec3 PlayerJoyStick::moveJoyStick(dw::Vec2 at) {
    dw::Input& in = input();
    const float fx = at.x / static_cast<float>(in.screenWidth());
    const float fy = at.y / static_cast<float>(in.screenHeight());
    const dw::Vec3 rest = joystickOrigionalpos;
    // Where the knob is now, before this step moves it.
    isMovingBackWard = static_cast<double>(joyTrans->position().y) < kBackwardBelow;
    const dw::Vec3 knob = placeKnob(dw::Vec3(fx - rest.x, fy - rest.y, 0));

    // For example, distance 0.05 gives speed 2 and 0.08 gives speed 3. A pulled-back knob takes
    // the first branch at any distance.
    const double d = distanceSpeed;
    if (d < kStrideFrom || isMovingBackWard) {
        speed = 3;
        runWalkAnim(2);
    } else if (d <= kStrideUpTo) {
        speed = 2;
        runWalkAnim(0);
    } else {
        speed = 3;
        runWalkAnim(1);
    }
    return knob;
}

void PlayerJoyStick::moveHorseWithRotation() {
    dw::Transform* dog = player.get();
    if (!dog) return;  // reported on the first frame
    // No frame time enters the turn, so it is an amount per call: joyDelta.z 0.05 at speed 2 gives
    // a factor of 1.5 on the up axis.
    const float k = joyDelta.z * speed * 15;
    const dw::Vec3 u = dog->up();
    dog->rotate(dw::Vec3(u.x * k, u.y * k, u.z * k));

    const float dt = static_cast<float>(deltaTime());
    const dw::Vec3 d =
        (dog->forward() * joyDelta.x - dog->right() * joyDelta.z) * playerSpeed * dt * -1.0f * speed * 10.0f;
    // Without a character controller the dog still turns but does not move.
    if (dw::CharacterController* c = controller.get()) c->move(d);
}

}  // namespace game
