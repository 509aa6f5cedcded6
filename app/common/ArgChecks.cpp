/*
 * Turns the text of a command-line value into a checked number, or vets a path, and reports a bad
 * one in a single line on standard error. Both number checks word the allowed range first, parse
 * the text, then demand that all of it was used and that the value lies in range; their refusals
 * share one printer.
 */
#include "app/common/ArgChecks.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/CharConv.h"

namespace app {

namespace {

void refuse(const char* program, const char* flag, const std::string& expected, const std::string& text) {
    // The value is shown cut short: a flag given a screenful of digits gets a line, not a page.
    std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
    std::fprintf(stderr, "%s: %s: expected %s, not \"%s\"\n", program, flag, expected.c_str(), shown.c_str());
}

// %g drops trailing zeros, so a bound of 0.5 reads "0.5" where std::to_string would give
// "0.500000".
std::string number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

std::optional<long long> wholeNumberArg(const char* program, const char* flag, const std::string& text, long long lo,
                                        long long hi) {
    const std::string expected = "a whole number from " + std::to_string(lo) + " to " + std::to_string(hi);
    long long v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // Parsing stops at the first character that does not fit, so `ptr != end` is what refuses
    // "12abc" and "1.5". A number too large for long long comes back as an error in ec.
    if (text.empty() || ec != std::errc() || ptr != end || v < lo || v > hi) {
        refuse(program, flag, expected, text);
        return std::nullopt;
    }
    return v;
}

std::optional<double> finiteNumberArg(const char* program, const char* flag, const std::string& text, double lo,
                                      bool loIncluded, double hi) {
    const std::string expected =
        std::string("a number ") + (loIncluded ? "from " : "above ") + number(lo) + (loIncluded ? " to " : " and at most ") +
        number(hi);
    double v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = dw::fromChars(text.data(), end, v);
    // With lo = 0 and loIncluded false, 0 is refused and 0.001 passes.
    const bool inRange = std::isfinite(v) && (loIncluded ? v >= lo : v > lo) && v <= hi;
    if (text.empty() || ec != std::errc() || ptr != end || !inRange) {
        refuse(program, flag, expected, text);
        return std::nullopt;
    }
    return v;
}

bool pathArg(const char* program, const char* flag, const std::string& text) {
    if (!text.empty()) return true;
    std::fprintf(stderr, "%s: %s: expected a path, not an empty one\n", program, flag);
    return false;
}

}  // namespace app
