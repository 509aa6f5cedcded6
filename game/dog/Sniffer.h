#pragma once
// The dog sniffs on request (`sniffObject`, bound in the scene): for the length of its "Sniff"
// clip its animation is held on "Sniff", asked for every frame.
#include "game/GameScript.h"

namespace game {

class Sniffer : public GameScript {
public:
    DW_SCRIPT(Sniffer);
    static void bind(dw::Binding<Sniffer>& b);

    dw::ObjectRef playerObject;  // the dog, with the clip "Sniff"
    bool snif = false;           // a sniff is running

    void everyFrame() override;

    // A second call during a sniff starts a second wait; the first to end clears `snif`.
    void sniffObject();

private:
    dw::Sequence snifWait();
};

}  // namespace game
