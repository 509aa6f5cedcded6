/*
 * Plays a street incident with two named sequences and one flag. The first frame hides the HUD and
 * starts the camera cycle. The trigger handler leaves that cycle running: it sets `snatched` and
 * starts the countdown to the objective panel. The cycle's own callback reads the flag later and
 * ends the cycle, so the camera change and the panel are timed independently.
 */
#include "game/missions/PurseSnatchScene.h"

#include "game/missions/MissionSteps.h"
#include "game/state/Names.h"

namespace game {

namespace {
constexpr double kToObjective = 2.0;
// Starting, running and stopping the cycle all use this name; if one of them differed,
// stopSequences would miss the cycle.
constexpr const char* kCycle = "dropDown";
constexpr const char* kDone = "done";
}  // namespace

void PurseSnatchScene::bind(dw::Binding<PurseSnatchScene>& b) {
    b.field("ThiefCam", &PurseSnatchScene::ThiefCam)
        .field("VictimCam", &PurseSnatchScene::VictimCam)
        .field("VictimBag", &PurseSnatchScene::VictimBag)
        .field("ThiefBag", &PurseSnatchScene::ThiefBag)
        .field("Thief", &PurseSnatchScene::Thief)
        .field("objective", &PurseSnatchScene::objective)
        .field("camera", &PurseSnatchScene::camera)
        .field("items", &PurseSnatchScene::items)
        .field("Victim", &PurseSnatchScene::Victim)
        .field("buttons", &PurseSnatchScene::buttons)
        .field("canvas", &PurseSnatchScene::canvas);
    b.handler("OkPressesd", &PurseSnatchScene::OkPressesd);
}

void PurseSnatchScene::onFirstFrame() {
    intro::starts(*this);
    intro::showAll(*this, items, false);
    start(kCycle, dropDown());
}

void PurseSnatchScene::onTriggerEntry(dw::Collider& other) {
    if (other.name() != Objects::Thug) return;
    log("Triggered");
    capture::play(*this, Thief, "run");
    snatched = true;
    off(VictimBag);
    on(ThiefBag);
    // Runs under its own name, so stopping kCycle does not cancel the countdown.
    start(kDone, done());
}

void PurseSnatchScene::OkPressesd() {
    intro::showAll(*this, items, true);
    off(objective);
    intro::handsOver(*this);
}

dw::Sequence PurseSnatchScene::dropDown() {
    cameras::Cycle cycle = cameras::turnAbout(ThiefCam, VictimCam);
    // The snatch check falls on the victim's first shot, 2 s into each cycle.
    cycle.afterShot = [this](size_t shot) {
        // A snatch that comes after this shot is acted on in the next cycle.
        if (shot != 1 || !snatched) return;
        // Stops this cycle too: it does not come back from its wait.
        stopSequences(kCycle);
        // Both go off, whichever was showing, before `camera` takes over.
        off(VictimCam, ThiefCam);
        on(camera);
    };
    return cameras::run(*this, kCycle, std::move(cycle));
}

dw::Sequence PurseSnatchScene::done() {
    co_await dw::seconds(kToObjective);
    on(objective);
}

}  // namespace game
