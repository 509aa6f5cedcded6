/*
 * A trigger entry starts a one-time clue scene: the dog sniffs with sound, a message shows, then
 * the clue and its pointer give way to the runner's pointer. `counter` keeps the scene from
 * starting twice.
 */
#include "game/dog/HideClue.h"

#include "game/missions/MissionSteps.h"
#include "game/state/Names.h"

namespace game {

namespace {
constexpr const char* kSniff = "Sniff";
constexpr double kMessage = 2.0;
}  // namespace

void HideClue::bind(dw::Binding<HideClue>& b) {
    b.field("clue", &HideClue::clue)
        .field("cluePointer", &HideClue::cluePointer)
        .field("runnerPointer", &HideClue::runnerPointer)
        .field("clueText", &HideClue::clueText)
        .field("player", &HideClue::player)
        .field("buttons", &HideClue::buttons)
        .field("sounds", &HideClue::sounds)
        .field("counter", &HideClue::counter);
}

// Whatever entered: the test is on `player`, so any collider fires the clue once the dog is set.
void HideClue::onTriggerEntry(dw::Collider&) {
    if (counter != 0) return;
    const dw::Object* p = player.get();
    // Returning before `counter` goes up leaves the clue ready for a later entry.
    if (!p) {
        log((player.label().empty() ? std::string("HideClue.player") : player.label()) + "; the clue waits for a dog");
        return;
    }
    if (p->transform().rootTag() != Tags::Player) return;
    start(giveClueForSniff());
    ++counter;
}

dw::Sequence HideClue::giveClueForSniff() {
    // The buttons stay hidden through both waits and come back only after the message.
    off(buttons);
    capture::play(*this, player, kSniff);
    on(sounds);
    // Waiting for the clip's own length ends the sound together with the sniff.
    co_await dw::seconds(intro::clipLength(*this, player, kSniff));

    off(sounds);
    capture::play(*this, player, "idle");
    on(clueText);
    co_await dw::seconds(kMessage);

    off(clueText);
    on(buttons);
    off(clue, cluePointer);
    on(runnerPointer);
}

}  // namespace game
