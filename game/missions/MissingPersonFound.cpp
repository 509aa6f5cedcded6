/*
 * Ends a search when the dog enters the trigger. The first frame looks up the dog, and
 * onTriggerEntry then clears the screen, turns the dog and starts reunion, which switches cameras,
 * plays the clips and opens the level-complete canvas after the howl. found_ is set once and not
 * cleared here, so the reunion starts a single time.
 */
#include "game/missions/MissingPersonFound.h"

#include <cmath>

#include "engine/anim/AnimationPlayer.h"
#include "game/missions/MissionSteps.h"
#include "game/state/Names.h"

namespace game {

void MissingPersonFound::bind(dw::Binding<MissingPersonFound>& b) {
    b.field("player", &MissingPersonFound::player)
        .field("person", &MissingPersonFound::person)
        .field("controls", &MissingPersonFound::controls)
        .field("canVas", &MissingPersonFound::canVas)
        .field("canVasboost", &MissingPersonFound::canVasboost)
        .field("canVasComplete", &MissingPersonFound::canVasComplete)
        .field("dogsense", &MissingPersonFound::dogsense)
        .field("foundCam", &MissingPersonFound::foundCam)
        .field("mainCam", &MissingPersonFound::mainCam)
        .field("dogHowl", &MissingPersonFound::dogHowl)
        .field("foundClip", &MissingPersonFound::foundClip);
}

void MissingPersonFound::onFirstFrame() {
    off(foundCam, canVasComplete);
    player = find(Objects::GermanShepherd);
}

void MissingPersonFound::onTriggerEntry(dw::Collider& other) {
    // Further colliders of the dog can enter later, so found_ is set before anything else happens.
    if (found_ || !capture::isDog(other)) return;
    found_ = true;
    dw::Object* p = person.get();
    log(typeName() + ": the dog found \"" + (p ? p->name() : std::string("(no person)")) + "\"");
    off(controls, canVas, canVasboost, dogsense);
    faceThePerson();
    start(reunion());
}

// The dog stops where it is and turns to her (about the vertical only).
void MissingPersonFound::faceThePerson() {
    dw::Object* dog = player.get();
    dw::Object* p = person.get();
    if (!dog || !p) return;
    dw::Vec3 to = p->transform().position() - dog->transform().position();
    // Dropping the height keeps the dog level: from (1, 0, 1) to a person at (4, 2, 5), the offset
    // becomes (3, 0, 4) and the dog looks at (4, 0, 5).
    to.y = 0;
    // Standing within a millimetre of her horizontally leaves no usable direction, so the dog
    // keeps its heading.
    if (std::hypot(to.x, to.z) < 1e-3f) return;
    dog->transform().lookAt(dog->transform().position() + to);
}

dw::Sequence MissingPersonFound::reunion() {
    on(foundCam);
    off(mainCam);
    if (!foundClip.empty()) capture::play(*this, person, foundClip);
    capture::play(*this, player, capture::kHowl);
    on(dogHowl);
    co_await dw::seconds(capture::howlLength(*this, player) + capture::kAfterHowl);

    off(canVasboost);
    on(canVasComplete);
}

}  // namespace game
