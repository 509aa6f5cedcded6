#include "game/missions/Level2Start.h"

#include "engine/paths/PathFollower.h"
#include "game/missions/MissionSteps.h"

namespace game {

void Level2Start::bind(dw::Binding<Level2Start>& b) {
    b.field("suspect", &Level2Start::suspect)
        .field("canVas", &Level2Start::canVas)
        .field("buttons", &Level2Start::buttons)
        .field("mainCam", &Level2Start::mainCam)
        .field("dummyCam", &Level2Start::dummyCam)
        .field("Clues", &Level2Start::Clues)
        .field("missionObjective", &Level2Start::missionObjective)
        .field("sound1", &Level2Start::sound1)
        .field("gunfire", &Level2Start::gunfire)
        .field("doneAni", &Level2Start::doneAni)
        .field("fireParticle", &Level2Start::fireParticle)
        .field("path2", &Level2Start::path2);
    b.handler("doneAnimating", &Level2Start::doneAnimating);
}

void Level2Start::onFirstFrame() {
    intro::starts(*this);
    off(canVas, buttons, mainCam, Clues, fireParticle);
    on(dummyCam);
    off(fireParticle);
}

void Level2Start::doneAnimating() {
    doneAni = true;
    on(sound1);
}

void Level2Start::everyFrame() {
    if (!doneAni) return;
    on(canVas, buttons, mainCam, Clues);
    off(dummyCam, missionObjective, fireParticle);
    // The suspect's level-of-detail group would be disabled here: this engine draws one mesh
    // per part at every distance and has no level-of-detail group to disable.
    start(MissionObjective());
    doneAni = false;
    intro::handsOver(*this);
}

void Level2Start::onTriggerEntry(dw::Collider&) { start(waitTillFire()); }

dw::Sequence Level2Start::MissionObjective() {
    on(missionObjective);
    co_await dw::seconds(2.0);
    off(missionObjective);
}

dw::Sequence Level2Start::waitTillFire() {
    static constexpr const char* kGunFire = "Gun Fire";
    on(gunfire);
    capture::play(*this, suspect, kGunFire);
    on(fireParticle);
    co_await dw::seconds(intro::clipLength(*this, suspect, kGunFire));

    off(gunfire, fireParticle);
    co_await dw::seconds(3.5);

    dw::PathFollower* f = intro::restartAlong(*this, suspect, path2);
    off(fireParticle);
    capture::play(*this, suspect, "female run");
    // Written after the start, so it counts from the follower's next run or lap.
    if (f) f->speedValue = 12.0f;
}

}  // namespace game
