/*
 * Stores 1 under Keys::ChartBoastPart when the script's first frame comes.
 */
#include "game/ads/AdScript.h"

#include "game/state/Names.h"

namespace game {

void AdScript::onFirstFrame() { prefs().setInt(Keys::ChartBoastPart, 1); }

}  // namespace game
