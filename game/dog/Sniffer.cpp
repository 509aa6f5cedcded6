/*
 * The flag snif joins the two halves: sniffObject raises it and starts the wait, everyFrame asks
 * for the clip while it is up, and snifWait lowers it after the clip's length.
 */
#include "game/dog/Sniffer.h"

#include "game/missions/MissionSteps.h"

namespace game {

namespace {
constexpr const char* kSniff = "Sniff";
}

void Sniffer::bind(dw::Binding<Sniffer>& b) {
    b.field("playerObject", &Sniffer::playerObject).field("snif", &Sniffer::snif);
    b.handler("sniffObject", &Sniffer::sniffObject);
}

void Sniffer::sniffObject() {
    snif = true;
    start(snifWait());
}

void Sniffer::everyFrame() {
    if (snif) capture::play(*this, playerObject, kSniff);
}

dw::Sequence Sniffer::snifWait() {
    co_await dw::seconds(intro::clipLength(*this, playerObject, kSniff));
    snif = false;
}

}  // namespace game
