#include "game/dog/PlayerJoyStickMouse.h"

#include <string>

#include "engine/input/Input.h"
#include "engine/ui/ScreenElement.h"
#include "game/state/Names.h"
#include "game/state/StaticVariables.h"

namespace game {

namespace dogstick {

dw::Vec3 clampKnob(const dw::Vec3& rest, const dw::Vec3& raw, float maxDelta) {
    dw::Vec3 offset = raw;
    if (glm::dot(offset, offset) > maxDelta * maxDelta) offset = glm::normalize(offset) * maxDelta;
    return rest + offset;
}

bool inLeftQuarter(float x, int screenWidth) { return x < static_cast<float>(screenWidth / 4); }

dw::Ref<dw::Transform> transformOf(const dw::ObjectRef& o) {
    auto shared = o.weak().lock();
    if (!shared) return {};
    return dw::detail::transformRef(shared, &shared->engine());
}

dw::Ref<AudioScript> findSoundBoard(const dw::Script& who) {
    dw::ObjectRef hud = who.find(Objects::HudCamera);
    if (!hud) {
        who.log(who.typeName() + ": no \"" + Objects::HudCamera + "\"; no sound board");
        return {};
    }
    if (AudioScript* board = hud->find<AudioScript>())
        return dw::Ref<AudioScript>(std::static_pointer_cast<AudioScript>(hud->shareComponent(board)), &who.engine(),
                                    "\"HudCamera\" sound board");
    who.log(who.typeName() + ": \"" + Objects::HudCamera + "\" has no sound board");
    return {};
}

void playClip(const dw::Script& who, const dw::Ref<dw::AnimationPlayer>& anim,
              const std::vector<std::string>& clips, int index, const char* listName) {
    if (index < 0 || index >= static_cast<int>(clips.size())) {
        who.log(who.typeName() + ": " + listName + " has no entry " + std::to_string(index) + " (" +
                std::to_string(clips.size()) + " clips); nothing played");
        return;
    }
    // A dog without an animation player was reported on the first frame.
    if (dw::AnimationPlayer* a = anim.get()) a->play(clips[static_cast<size_t>(index)]);
}

}  // namespace dogstick

void PlayerJoyStickMouse::bind(dw::Binding<PlayerJoyStickMouse>& b) {
    b.field("isMovingBackWard", &PlayerJoyStickMouse::isMovingBackWard)
        .field("MainCamera", &PlayerJoyStickMouse::MainCamera)
        .field("speed", &PlayerJoyStickMouse::speed)
        .field("playerSpeed", &PlayerJoyStickMouse::playerSpeed)
        .field("maxJoyDelta", &PlayerJoyStickMouse::maxJoyDelta)
        .field("animIndex", &PlayerJoyStickMouse::animIndex)
        .field("fingerId", &PlayerJoyStickMouse::fingerId);
    b.handler("runIdleAnim", &PlayerJoyStickMouse::runIdleAnim)
        .handler("runWalkAnim", &PlayerJoyStickMouse::runWalkAnim)
        .handler("moveHorseWithRotation", &PlayerJoyStickMouse::moveHorseWithRotation);
}

void PlayerJoyStickMouse::onFirstFrame() {
    dw::ObjectRef dog = find(Objects::GermanShepherd);
    player = dogstick::transformOf(dog);
    joyTrans = dogstick::transformOf(gameObject());
    joystickOrigionalpos = transform().position();
    if (dog) {
        controller = dog->get<dw::CharacterController>();
        dogAnim_ = dog->get<dw::AnimationPlayer>();
        if (!controller) log("PlayerJoyStickMouse: \"GermanShepherd\" has no CharacterController; the dog only turns");
        if (!dogAnim_) log("PlayerJoyStickMouse: \"GermanShepherd\" has no AnimationPlayer; no gait is played");
    } else {
        log("PlayerJoyStickMouse: no \"GermanShepherd\" in the scene; the stick drives no dog");
    }

    AnimationClipsIdle = {"idle", "idle", "idle"};
    AnimationClipsWalk = {"walk", "run", "walk2"};

    mAudioScript = dogstick::findSoundBoard(*this);
    if (dog) controller = dog->get<dw::CharacterController>();
}

void PlayerJoyStickMouse::everyFrame() {
    dw::Input& in = input();
    const float h = in.axis("Horizontal");
    const float v = in.axis("Vertical");

    if (h != 0.0f) {
        joyTrans->setPosition(moveJoyStick1());
        moveHorseWithRotation();
    }

    const double vd = v;
    if (vd < kBackwardBelow) isMovingBackWard = true;
    else if (vd > kBackwardBelow) isMovingBackWard = false;

    if (onIPhone()) {
        isJoyStickTouched = false;
        const dw::ScreenElement* element = object().find<dw::ScreenElement>();
        const std::vector<dw::Touch>& touches = in.touches();
        for (const dw::Touch& t : touches) {
            const dw::Vec3 at(t.position.x, t.position.y, 0);
            if (element && element->hitTest(at) && !isJoyStickTouched) {
                TouchPosition = at;
                isJoyStickTouched = true;
                fingerId = t.fingerId;
            }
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
        joyTrans->setPosition(moveJoyStick1());
        moveHorseWithRotation();
    } else {
        isJoyStickTouched = false;
        knobToRest();
        runIdleAnim();
    }
}

void PlayerJoyStickMouse::knobToRest() { joyTrans->setPosition(joystickOrigionalpos); }

dw::Vec3 PlayerJoyStickMouse::moveJoyStick1() {
    const float h = input().axis("Horizontal");
    const float v = input().axis("Vertical");
    const dw::Vec3 rest = joystickOrigionalpos;
    const dw::Vec3 raw(h - rest.x, v - rest.y, 0);
    const dw::Vec3 knob = dogstick::clampKnob(rest, raw, maxJoyDelta);
    joyDelta = dw::Vec3(-(knob.y - rest.y), 0, knob.x - rest.x);
    distanceSpeed = glm::distance(knob, rest);

    const double vd = v;
    isMovingBackWard = vd < kBackwardBelow;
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
    const dw::Vec3 local = isMovingBackWard ? dw::Vec3(0, 0, 1) * dt * 10.0f * -1.0f
                                            : dw::Vec3(0, 0, 1) * dt * playerSpeed * speed;
    if (dw::CharacterController* c = controller.get()) c->move(dog->transformDirection(local));
}

void PlayerJoyStickMouse::runIdleAnim() {
    dogstick::playClip(*this, dogAnim_, AnimationClipsIdle, animIndex, "AnimationClipsIdle");
    animIndex = animIndex >= 2 ? 1 : animIndex + 1;
}

void PlayerJoyStickMouse::runWalkAnim(int animIndexX) {
    dogstick::playClip(*this, dogAnim_, AnimationClipsWalk, animIndexX, "AnimationClipsWalk");
}

}  // namespace game
