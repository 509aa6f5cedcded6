/*
 * Stages an intro whose progress comes from three named handlers. onLoad sets the opening scene
 * and onFirstFrame applies its camera and control states again; doneAnimatingHalf sets the
 * suspects running, spwanPoliceSound adds the siren, and doneAnimatingFull brings in the policemen
 * and the player and hands over. Until that last step everyFrame keeps the controls hidden.
 */
#include "game/missions/Level4Start.h"

#include "engine/paths/PathFollower.h"
#include "game/missions/MissionSteps.h"
#include "game/state/Names.h"

namespace game {

namespace {
constexpr const char* kIdle = "idle";
constexpr const char* kRun = "run";

// An object without a follower is passed over, so the caller can still play its clip.
void enableFollower(const dw::Script& who, const dw::ObjectRef& o) {
    if (dw::PathFollower* f = intro::follower(who, o)) f->setEnabled(true);
}
}  // namespace

void Level4Start::bind(dw::Binding<Level4Start>& b) {
    b.field("dummyCam", &Level4Start::dummyCam)
        .field("mainCam", &Level4Start::mainCam)
        .field("buttons", &Level4Start::buttons)
        .field("pause", &Level4Start::pause)
        .field("boost", &Level4Start::boost)
        .field("player", &Level4Start::player)
        .field("policeSiren", &Level4Start::policeSiren)
        .field("mainSuspect", &Level4Start::mainSuspect)
        .field("others", &Level4Start::others)
        .field("policeMen", &Level4Start::policeMen);
    b.handler("doneAnimatingHalf", &Level4Start::doneAnimatingHalf)
        .handler("spwanPoliceSound", &Level4Start::spwanPoliceSound)
        .handler("doneAnimatingFull", &Level4Start::doneAnimatingFull);
}

void Level4Start::playOthers(const char* clip) {
    // An index for which intro::at gives no reference is skipped, and the remaining ones still get
    // the clip.
    for (size_t i = 0; i < kOthers; ++i)
        if (const dw::ObjectRef* o = intro::at(*this, others, "others", i)) capture::play(*this, *o, clip);
}

void Level4Start::showPoliceMen(bool active) {
    for (size_t i = 0; i < kPoliceMen; ++i) {
        const dw::ObjectRef* o = intro::at(*this, policeMen, "policeMen", i);
        if (!o) continue;
        if (active) on(*o);
        else off(*o);
    }
}

void Level4Start::onLoad() {
    intro::starts(*this);
    off(policeSiren);
    playOthers(kIdle);
    showPoliceMen(false);
    // The player stays off until doneAnimatingFull switches it back on.
    off(player);
    capture::play(*this, mainSuspect, "backpack idle");
    on(dummyCam);
    off(mainCam);
    // Must come before the off() below and before the first everyFrame, as both act on the object
    // found here.
    buttons = find(Objects::Controls);
    off(buttons, pause, boost);
}

void Level4Start::onFirstFrame() {
    on(dummyCam);
    off(mainCam, buttons, pause, boost);
}

void Level4Start::everyFrame() {
    // The controls stay hidden through the intro, whatever else shows them.
    if (!doneAni) off(buttons);
}

// The others and the main suspect start moving together, each with its follower enabled and a run
// clip; the main suspect has a clip of his own.
void Level4Start::doneAnimatingHalf() {
    log("Entered in Animating");
    for (size_t i = 0; i < kOthers; ++i) {
        const dw::ObjectRef* o = intro::at(*this, others, "others", i);
        if (!o) continue;
        enableFollower(*this, *o);
        capture::play(*this, *o, kRun);
    }
    enableFollower(*this, mainSuspect);
    capture::play(*this, mainSuspect, "backpack run");
}

void Level4Start::spwanPoliceSound() { on(policeSiren); }

void Level4Start::doneAnimatingFull() {
    off(dummyCam);
    on(mainCam, buttons, pause, boost);
    // Only the others return to idle; the main suspect keeps his run clip.
    playOthers(kIdle);
    showPoliceMen(true);
    on(player);
    // Without this, everyFrame would switch the buttons off again on its next call.
    doneAni = true;
    intro::handsOver(*this);
}

}  // namespace game
