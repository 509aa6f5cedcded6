/*
 * Runs two independent strands: a camera cut-scene that starts on the first frame, and a chain set
 * off by a collision with the object named by Objects::hit. In that chain dropdown waits, shows
 * the runner and starts dropdown1, which waits again and opens the panel. OkPressed ends the intro
 * and shows the items hidden on the first frame.
 */
#include "game/missions/HitnRunLevel6.h"

#include "game/missions/MissionSteps.h"
#include "game/state/Names.h"

namespace game {

namespace {
constexpr const char* kRacer = "dropDown";
constexpr const char* kRunner = "dropdown";
constexpr const char* kPanel = "dropdown1";
constexpr double kToRunner = 2.0;
constexpr double kToPanel = 1.0;
}  // namespace

void HitnRunLevel6::bind(dw::Binding<HitnRunLevel6>& b) {
    b.field("items", &HitnRunLevel6::items)
        .field("RacerCam1", &HitnRunLevel6::RacerCam1)
        .field("RacerCam2", &HitnRunLevel6::RacerCam2)
        .field("RacerCam3", &HitnRunLevel6::RacerCam3)
        .field("Runner", &HitnRunLevel6::Runner)
        .field("FinalCam", &HitnRunLevel6::FinalCam)
        .field("policeLights", &HitnRunLevel6::policeLights)
        .field("objective", &HitnRunLevel6::objective);
    b.handler("OkPressed", &HitnRunLevel6::OkPressed);
}

void HitnRunLevel6::onFirstFrame() {
    intro::starts(*this);
    intro::showAll(*this, items, false);
    start(kRacer, dropDown());
}

// Camera 1, 2, 3, 2, 1 for 2 s each, then camera 3 from 10 s on.
dw::Sequence HitnRunLevel6::dropDown() {
    using cameras::hide, cameras::show;
    cameras::Cycle racer;
    // Each shot after the first hides the camera of the shot before it, so a shot added or moved
    // needs its neighbours' hide entries changed too.
    racer.shots = {{show(RacerCam1)},
                   {hide(RacerCam1), show(RacerCam2)},
                   {show(RacerCam3), hide(RacerCam2)},
                   {hide(RacerCam3), show(RacerCam2)},
                   {hide(RacerCam2), show(RacerCam1)},
                   {hide(RacerCam1), show(RacerCam3)}};
    racer.end = cameras::AtTheEnd::StopsItsName;
    return cameras::run(*this, kRacer, std::move(racer));
}

void HitnRunLevel6::onCollision(const dw::Collision& collision) {
    log("collided");
    // The other object can be null, so that is checked before its name is read.
    const dw::Object* other = collision.other.get();
    if (!other || other->name() != Objects::hit) return;
    // The racer cut-scene runs on; the camera depths decide what is seen meanwhile.
    on(policeLights, FinalCam);
    start(kRunner, dropdown());
}

dw::Sequence HitnRunLevel6::dropdown() {
    co_await dw::seconds(kToRunner);
    on(Runner);
    // The panel's wait begins only now, so it opens 2 + 1 = 3 s after the collision.
    start(kPanel, dropdown1());
}

dw::Sequence HitnRunLevel6::dropdown1() {
    co_await dw::seconds(kToPanel);
    on(objective);
}

// The police lights and the runner stay on for the chase.
void HitnRunLevel6::OkPressed() {
    intro::showAll(*this, items, true);
    off(FinalCam, objective);
    intro::handsOver(*this);
}

}  // namespace game
