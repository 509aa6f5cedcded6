#pragma once
// Counters the menus keep in the preference store only ever grow by one. At the top of the
// 32-bit range a counter stays where it is instead of wrapping round to a negative value.
#include <climits>

namespace game {

inline int storedCountPlusOne(int value) { return value == INT_MAX ? INT_MAX : value + 1; }

}  // namespace game
