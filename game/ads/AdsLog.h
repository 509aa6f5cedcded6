#pragma once
// Small pieces shared by the game's advertising scripts.
#include <string>
#include <string_view>

#include "game/GameScript.h"

namespace game {

// The tag the advertising scripts put in front of their own log lines.
inline constexpr std::string_view kAdsScriptTag = "ads-script: ";

inline std::string adsScriptLine(std::string_view text) {
    std::string s(kAdsScriptTag);
    s += text;
    return s;
}

// The run's ad service, or null after one log line naming the call that is skipped: a run
// without an ad service carries on without advertising.
dw::AdMediation* adServiceOrLog(const GameScript& script, std::string_view call);

}  // namespace game
