/*
 * Lets advertising scripts fetch the service in one call, leaving a log line when there is none.
 */
#include "game/ads/AdsLog.h"

namespace game {

dw::AdMediation* adServiceOrLog(const GameScript& script, std::string_view call) {
    if (dw::AdMediation* s = script.adService()) return s;
    script.log(script.typeName() + ": no ad service in this run; " + std::string(call) + " skipped");
    return nullptr;
}

}  // namespace game
