#include "game/missions/PurseSnatchScene.h"

#include "game/missions/CatchTheBadGuy.h"
#include "game/state/Names.h"

namespace game {

namespace {
constexpr double kCut = 2.0;        // seconds on each camera
constexpr double kToObjective = 2.0;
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
    for (const dw::ObjectRef& o : items) off(o);
    start(kCycle, dropDown());
}

void PurseSnatchScene::onTriggerEntry(dw::Collider& other) {
    if (other.name() != Objects::Thug) return;
    log("Triggered");
    capture::play(*this, Thief, "run");
    snatched = true;
    off(VictimBag);
    on(ThiefBag);
    start(kDone, done());
}

void PurseSnatchScene::OkPressesd() {
    for (const dw::ObjectRef& o : items) on(o);
    off(objective);
}

dw::Sequence PurseSnatchScene::dropDown() {
    on(ThiefCam);
    off(VictimCam);
    co_await dw::seconds(kCut);

    off(ThiefCam);
    on(VictimCam);
    if (snatched) {
        // Stops this cycle too: it does not come back from the wait below.
        stopSequences(kCycle);
        off(VictimCam, ThiefCam);
        on(camera);
    }
    co_await dw::seconds(kCut);

    on(ThiefCam);
    off(VictimCam);
    co_await dw::seconds(kCut);

    off(ThiefCam);
    on(VictimCam);
    co_await dw::seconds(kCut);

    on(ThiefCam);
    off(VictimCam);
    co_await dw::seconds(kCut);

    off(ThiefCam);
    on(VictimCam);
    start(kCycle, dropDown());
}

dw::Sequence PurseSnatchScene::done() {
    co_await dw::seconds(kToObjective);
    on(objective);
}

}  // namespace game
