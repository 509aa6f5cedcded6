/*
 * Holds a suspect still by disabling his path follower, then lets the dog's first entry release
 * him and start a timed camera change. onTriggerEntry switches the view and hides the items; done
 * reverses that after kCutAway.
 */
#include "game/missions/Level10Script.h"

#include "engine/paths/PathFollower.h"
#include "game/missions/MissionSteps.h"

namespace game {

namespace {
constexpr double kCutAway = 1.5;
}

void Level10Script::bind(dw::Binding<Level10Script>& b) {
    b.field("sus", &Level10Script::sus)
        .field("cam", &Level10Script::cam)
        .field("mainCam", &Level10Script::mainCam)
        .field("items", &Level10Script::items)
        .field("once", &Level10Script::once);
}

// Goes from the animator to its object and looks for the follower there; callers must check for
// null.
dw::PathFollower* Level10Script::suspectPath() {
    dw::Animator* a = sus.get();
    if (!a) {
        log((sus.label().empty() ? std::string("Level10Script.sus") : sus.label()) + "; no suspect to run");
        return nullptr;
    }
    return intro::follower(*this, a->object().ref());
}

// The suspect stands still until the dog comes.
void Level10Script::onFirstFrame() {
    if (dw::PathFollower* f = suspectPath()) f->setEnabled(false);
}

void Level10Script::onTriggerEntry(dw::Collider& other) {
    if (!capture::isDog(other) || !once) return;
    // Cleared before the cut-away starts, so a second entry during the 1.5 s cannot start another.
    once = false;
    off(mainCam);
    on(cam);
    // Animation and movement are set separately: the bool changes the clip, the follower moves him
    // along the path.
    if (dw::Animator* a = sus.get()) a->setBool("run", true);
    if (dw::PathFollower* f = suspectPath()) f->setEnabled(true);
    intro::showAll(*this, items, false);
    start("done", done());
}

dw::Sequence Level10Script::done() {
    co_await dw::seconds(kCutAway);
    intro::showAll(*this, items, true);
    off(cam);
    on(mainCam);
}

}  // namespace game
