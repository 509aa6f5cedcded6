#include "game/missions/PusherLevel4Script.h"

#include "game/missions/CatchTheBadGuy.h"
#include "game/state/Names.h"

namespace game {

namespace {
constexpr double kCut = 2.0;  // seconds on each camera
constexpr double kToObjective = 2.0;
constexpr const char* kCycle = "dropDown";
constexpr const char* kPushed = "dropDown1";
constexpr const char* kFall = "Fall";
}  // namespace

void PusherLevel4Script::bind(dw::Binding<PusherLevel4Script>& b) {
    b.field("items", &PusherLevel4Script::items)
        .field("ThiefCam", &PusherLevel4Script::ThiefCam)
        .field("VictimCam", &PusherLevel4Script::VictimCam)
        .field("finalCam", &PusherLevel4Script::finalCam)
        .field("objective", &PusherLevel4Script::objective);
    b.handler("pressedOk", &PusherLevel4Script::pressedOk);
}

void PusherLevel4Script::onFirstFrame() {
    start(kCycle, dropDown());
    for (const dw::ObjectRef& o : items) off(o);
}

void PusherLevel4Script::onTriggerEntry(dw::Collider& other) {
    log("triggered");
    if (!once) return;
    if (other.name() == Objects::Hitter) {
        stopSequences(kCycle);
        capture::play(*this, object().ref(), kFall);
        off(ThiefCam, VictimCam);
        on(finalCam);
        start(kPushed, dropDown1());
    }
    // Whoever came first, the incident is decided.
    once = false;
}

void PusherLevel4Script::pressedOk() {
    object().setActive(false);  // the fallen victim leaves the scene
    off(VictimCam, ThiefCam);
    on(finalCam);
    for (const dw::ObjectRef& o : items) on(o);
    off(objective);
}

dw::Sequence PusherLevel4Script::dropDown() {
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
    co_await dw::seconds(kCut);

    on(ThiefCam);
    off(VictimCam);
    co_await dw::seconds(kCut);

    off(ThiefCam);
    on(VictimCam);
    start(kCycle, dropDown());
}

dw::Sequence PusherLevel4Script::dropDown1() {
    co_await dw::seconds(kToObjective);
    on(objective);
}

}  // namespace game
