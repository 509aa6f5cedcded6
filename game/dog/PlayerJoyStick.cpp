#include "game/dog/PlayerJoyStick.h"

#include <string>

#include "engine/input/Input.h"
#include "engine/ui/ScreenElement.h"
#include "game/dog/PlayerJoyStickMouse.h"
#include "game/state/Names.h"
#include "game/state/StaticVariables.h"

namespace game {

void PlayerJoyStick::bind(dw::Binding<PlayerJoyStick>& b) {
    b.field("MainCamera", &PlayerJoyStick::MainCamera)
        .field("speed", &PlayerJoyStick::speed)
        .field("isMovingBackWard", &PlayerJoyStick::isMovingBackWard)
        .field("playerSpeed", &PlayerJoyStick::playerSpeed)
        .field("maxJoyDelta", &PlayerJoyStick::maxJoyDelta)
        .field("animIndex", &PlayerJoyStick::animIndex)
        .field("isWallAppear", &PlayerJoyStick::isWallAppear);
    b.handler("runIdleAnim", &PlayerJoyStick::runIdleAnim)
        .handler("runWalkAnim", &PlayerJoyStick::runWalkAnim)
        .handler("moveHorseWithRotation", &PlayerJoyStick::moveHorseWithRotation);
}

void PlayerJoyStick::onFirstFrame() {
    dw::ObjectRef dog = find(Objects::GermanShepherd);
    player = dogstick::transformOf(dog);
    joyTrans = dogstick::transformOf(gameObject());
    joystickOrigionalpos = transform().position();
    MainCamera = find(Objects::MainCamera);
    if (!MainCamera) log("PlayerJoyStick: no \"" + std::string(Objects::MainCamera) + "\" in the scene");
    if (dog) {
        controller = dog->get<dw::CharacterController>();
        dogAnim_ = dog->get<dw::AnimationPlayer>();
        if (!controller) log("PlayerJoyStick: \"GermanShepherd\" has no CharacterController; the dog only turns");
        if (dw::AnimationPlayer* a = dogAnim_.get()) {
            for (const char* clip : {"run", "Run 2", "walk", "walk2"}) a->setSpeed(clip, kGaitClipSpeed);
        } else {
            log("PlayerJoyStick: \"GermanShepherd\" has no AnimationPlayer; no gait is played");
        }
    } else {
        log("PlayerJoyStick: no \"GermanShepherd\" in the scene; the stick drives no dog");
    }
    if (!object().find<dw::ScreenElement>()) {
        log("PlayerJoyStick: \"" + object().name() + "\" has no screen element; no touch can hold the stick");
        noElementReported_ = true;
    }

    AnimationClipsIdle = {"idle", "idle", "idle"};
    AnimationClipsWalk = {"walk", "run", "walk"};

    mAudioScript = dogstick::findSoundBoard(*this);
}

void PlayerJoyStick::everyFrame() {
    if (!isJoyStickTouched) runIdleAnim();
    if (StaticVariables::game_Pause) return;

    dw::Input& in = input();
    const int touches = in.touchCount();

    if (touches > 0 && !isJoyStickTouched) {
        const dw::ScreenElement* element = object().find<dw::ScreenElement>();
        if (element) {
            for (int i = 0; i < touches; ++i) {
                const dw::Vec2 p = in.touches()[static_cast<size_t>(i)].position;
                if (element->hitTest(dw::Vec3(p.x, p.y, 0))) {
                    isJoyStickTouched = true;
                    StaticVariables::isTouchPressed = true;
                    touchToWatch = i;
                    lostTouchReported_ = false;
                    break;
                }
            }
        } else if (!noElementReported_) {
            log("PlayerJoyStick: \"" + object().name() + "\" has no screen element; no touch can hold the stick");
            noElementReported_ = true;
        }
    }

    if (touches == 0 && isJoyStickTouched) {
        isJoyStickTouched = false;
        StaticVariables::isTouchPressed = false;
        knobToRest();
        touchToWatch = -1;
        runIdleAnim();
    }

    if (isJoyStickTouched && touches > 0) {
        if (dogstick::inLeftQuarter(in.touches()[0].position.x, in.screenWidth())) {
            if (touchToWatch < 0 || touchToWatch >= touches) {
                // The touch that grabbed the stick is no longer in the list (an earlier touch
                // was lifted): the stick holds still until it is let go.
                if (!lostTouchReported_) {
                    log("PlayerJoyStick: the stick's touch " + std::to_string(touchToWatch) + " is gone (" +
                        std::to_string(touches) + " touches); the knob holds still");
                    lostTouchReported_ = true;
                }
                return;
            }
            joyTrans->setPosition(moveJoyStick());
            moveHorseWithRotation();
        } else {
            isJoyStickTouched = false;
            knobToRest();
            runIdleAnim();
        }
    }
}

void PlayerJoyStick::knobToRest() { joyTrans->setPosition(joystickOrigionalpos); }

dw::Vec3 PlayerJoyStick::moveJoyStick() {
    dw::Input& in = input();
    const dw::Vec2 p = in.touches()[static_cast<size_t>(touchToWatch)].position;
    const float fx = p.x / static_cast<float>(in.screenWidth());
    const float fy = p.y / static_cast<float>(in.screenHeight());
    const dw::Vec3 rest = joystickOrigionalpos;
    const dw::Vec3 raw(fx - rest.x, fy - rest.y, 0);
    const dw::Vec3 knob = dogstick::clampKnob(rest, raw, maxJoyDelta);
    joyDelta = dw::Vec3(-(knob.y - rest.y), 0, knob.x - rest.x);
    distanceSpeed = glm::distance(knob, rest);

    // Where the knob is now, before this step moves it.
    isMovingBackWard = static_cast<double>(joyTrans->position().y) < kBackwardBelow;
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
    const float k = joyDelta.z * speed * 15;
    const dw::Vec3 u = dog->up();
    dog->rotate(dw::Vec3(u.x * k, u.y * k, u.z * k));

    const float dt = static_cast<float>(deltaTime());
    const dw::Vec3 d =
        (dog->forward() * joyDelta.x - dog->right() * joyDelta.z) * playerSpeed * dt * -1.0f * speed * 10.0f;
    if (dw::CharacterController* c = controller.get()) c->move(d);
}

void PlayerJoyStick::runIdleAnim() {
    dogstick::playClip(*this, dogAnim_, AnimationClipsIdle, animIndex, "AnimationClipsIdle");
    animIndex = animIndex >= 2 ? 1 : animIndex + 1;
}

void PlayerJoyStick::runWalkAnim(int animIndexX) {
    dogstick::playClip(*this, dogAnim_, AnimationClipsWalk, animIndexX, "AnimationClipsWalk");
}

}  // namespace game
