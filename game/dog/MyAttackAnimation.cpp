/*
 * Two click handlers and a coroutine switch one group of objects between the attack view and the
 * play view. attackButtonCalled opens the attack view and starts Normalizing, which waits and then
 * restores play; skipButtonCalled restores play without waiting.
 */
#include "game/dog/MyAttackAnimation.h"

#include "game/missions/MissionSteps.h"

namespace game {

namespace {
constexpr const char* kAttackNail = "attackNail";
constexpr const char* kAttack = "attack";  // the wait is timed on this clip
constexpr const char* kIdle = "idle";
}  // namespace

void MyAttackAnimation::bind(dw::Binding<MyAttackAnimation>& b) {
    b.field("SideCamera", &MyAttackAnimation::SideCamera)
        .field("MainCamera", &MyAttackAnimation::MainCamera)
        .field("Controls", &MyAttackAnimation::Controls)
        .field("AttackButton", &MyAttackAnimation::AttackButton)
        .field("Player", &MyAttackAnimation::Player)
        .field("Skip", &MyAttackAnimation::Skip);
    b.handler("attackButtonCalled", &MyAttackAnimation::attackButtonCalled)
        .handler("skipButtonCalled", &MyAttackAnimation::skipButtonCalled);
}

// Skip has a use only during an attack, so it starts hidden whatever the scene set.
void MyAttackAnimation::onFirstFrame() { off(Skip); }

void MyAttackAnimation::attackButtonCalled() {
    on(SideCamera);
    off(MainCamera, Controls, AttackButton);
    on(Skip);
    capture::play(*this, Player, kAttackNail);
    start(Normalizing());
}

void MyAttackAnimation::skipButtonCalled() {
    off(SideCamera);
    on(MainCamera, Controls, AttackButton);
    off(Skip);
    capture::play(*this, Player, kIdle);
}

dw::Sequence MyAttackAnimation::Normalizing() {
    co_await dw::seconds(intro::clipLength(*this, Player, kAttack));
    off(Skip);
    // Play resumes at normal speed, whatever the time scale was during the wait.
    setTimeScale(1.0);
    on(AttackButton);
    off(SideCamera);
    on(MainCamera, Controls);
    // Replaces the attack clip, so the dog does not stay in it.
    capture::play(*this, Player, kIdle);
}

}  // namespace game
