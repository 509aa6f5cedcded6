/*
 * These are the steps both stick controllers share: `findDog` fills the handles and records the
 * knob's rest position, and `placeKnob` turns a raw offset into a knob position, a direction and a
 * distance. `findDog` must run first, because the other knob methods measure from that rest
 * position. The `dogstick` functions keep no state of their own.
 */
#include "game/dog/DogStick.h"

#include <string>

#include "game/state/Names.h"

namespace game {

namespace dogstick {

dw::Vec3 clampKnob(const dw::Vec3& rest, const dw::Vec3& raw, float maxDelta) {
    dw::Vec3 offset = raw;
    // Comparing squared lengths needs no root, and a zero offset never reaches `normalize`, which
    // would divide by zero. With `maxDelta` 0.05, the offset (0.3, 0.4, 0) of length 0.5 becomes
    // (0.03, 0.04, 0).
    if (glm::dot(offset, offset) > maxDelta * maxDelta) offset = glm::normalize(offset) * maxDelta;
    return rest + offset;
}

// A width of 1082 gives 270 rather than 270.5, so an x of 270.2 is already outside.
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

dw::ObjectRef DogStick::findDog() {
    dw::ObjectRef dog = find(Objects::GermanShepherd);
    player = dogstick::transformOf(dog);
    joyTrans = dogstick::transformOf(gameObject());
    // The rest position is wherever the knob stands now, so this must run before the knob is first
    // moved.
    joystickOrigionalpos = transform().position();
    if (dog) {
        controller = dog->get<dw::CharacterController>();
        dogAnim_ = dog->get<dw::AnimationPlayer>();
        if (!controller) log(typeName() + ": \"GermanShepherd\" has no CharacterController; the dog only turns");
        if (!dogAnim_) log(typeName() + ": \"GermanShepherd\" has no AnimationPlayer; no gait is played");
    } else {
        log(typeName() + ": no \"GermanShepherd\" in the scene; the stick drives no dog");
    }
    return dog;
}

dw::Vec3 DogStick::placeKnob(const dw::Vec3& raw) {
    const dw::Vec3 rest = joystickOrigionalpos;
    const dw::Vec3 knob = dogstick::clampKnob(rest, raw, maxJoyDelta);
    // The offset is turned into the ground plane: a knob at (0.03, 0.04, 0) from rest gives
    // `joyDelta` (-0.04, 0, 0.03) and `distanceSpeed` 0.05.
    joyDelta = dw::Vec3(-(knob.y - rest.y), 0, knob.x - rest.x);
    distanceSpeed = glm::distance(knob, rest);
    return knob;
}

void DogStick::knobToRest() { joyTrans->setPosition(joystickOrigionalpos); }

void DogStick::runIdleAnim() {
    dogstick::playClip(*this, dogAnim_, AnimationClipsIdle, animIndex, "AnimationClipsIdle");
    // From the default 1 the clips alternate 1, 2, 1, 2; entry 0 plays only if `animIndex` is set
    // to 0. The index moves on even when nothing was played.
    animIndex = animIndex >= 2 ? 1 : animIndex + 1;
}

void DogStick::runWalkAnim(int animIndexX) {
    dogstick::playClip(*this, dogAnim_, AnimationClipsWalk, animIndexX, "AnimationClipsWalk");
}

}  // namespace game
