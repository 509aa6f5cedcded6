#pragma once
// Checks of command-line values that the flag parser lets through or words poorly: whole
// numbers past what the program can use, NaN and infinities, empty paths. Each check prints
// one short line, "PROGRAM: --flag: what was expected", on standard error and says false;
// the program then exits with status 2.
#include <optional>
#include <string>

namespace app {

// A whole number from `lo` to `hi` written in decimal digits.
std::optional<long long> wholeNumberArg(const char* program, const char* flag, const std::string& text, long long lo,
                                        long long hi);
// A finite number from `lo` to `hi`; `lo` itself is allowed only when `loIncluded`.
std::optional<double> finiteNumberArg(const char* program, const char* flag, const std::string& text, double lo,
                                      bool loIncluded, double hi);
// A path that is not empty (an empty --prefs would otherwise mean the player's own store).
bool pathArg(const char* program, const char* flag, const std::string& text);

}  // namespace app
