#pragma once
// The rotating "Ads" counter: one step logs one of five fixed lines, picked by the stored
// value modulo 5, and stores the value plus one. A step requests no advertisement; the
// callers (level-complete screen, capture, gangster level) decide when a step is taken.
#include <string_view>

namespace dw {
class Log;
class Prefs;
}  // namespace dw

namespace game {

// The line a counter value c logs: "Interstitial = GamePlay" for c % 5 == 0, then
// "Interstitial = GamePlay1" to "Interstitial = GamePlay4".
std::string_view adsCounterLine(int c);

// Reads "Ads" (default 0), logs its line and stores the value plus one.
void stepAdsCounter(dw::Prefs& prefs, dw::Log& log);

}  // namespace game
