#pragma once
// A clue on the dog's route, on its trigger volume. The first entry of any collider, while
// `player` is the dog, fires it once: the buttons go while the dog sniffs it (clip and sound),
// then the clue message shows for 2 s, and the clue's marker is replaced by one that points
// to the runner.
#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class HideClue : public GameScript {
public:
    DW_SCRIPT(HideClue);
    static void bind(dw::Binding<HideClue>& b);

    dw::ObjectRef clue;           // hidden once sniffed
    dw::ObjectRef cluePointer;    // marker over the clue; hidden once sniffed
    dw::ObjectRef runnerPointer;  // marker towards the runner; shown once sniffed
    dw::ObjectRef clueText;       // the clue message, 2 s
    dw::ObjectRef player;         // the dog: clips "Sniff", "idle"; its hierarchy's top is tested
    dw::ObjectRef buttons;        // hidden while the dog sniffs
    dw::ObjectRef sounds;         // the sniffing sound, on while the dog sniffs
    int counter = 0;              // 1 once the clue has fired

    void onTriggerEntry(dw::Collider& other) override;

private:
    dw::Sequence giveClueForSniff();
};

}  // namespace game
