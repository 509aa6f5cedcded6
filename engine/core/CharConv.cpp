#include "engine/core/CharConv.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// libstdc++ and MSVC define this when the floating-point overloads exist.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define DW_STD_FLOAT_CHARCONV 1
#else
#define DW_STD_FLOAT_CHARCONV 0
#endif

namespace dw {

namespace charconv_fallback {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool startsWithNoCase(const char* p, const char* last, const char* word) {
    for (; *word; ++p, ++word)
        if (p == last || lower(*p) != *word) return false;
    return true;
}

// The length of the number at p in from_chars' general format, 0 when there is none;
// `special` is set for inf and nan, `nonZero` when a digit of the mantissa is not 0.
size_t matchNumber(const char* p, const char* last, bool& special, bool& nonZero) {
    const char* start = p;
    special = false;
    nonZero = false;
    if (p != last && *p == '-') ++p;
    if (startsWithNoCase(p, last, "infinity")) {
        special = true;
        return static_cast<size_t>(p + 8 - start);
    }
    if (startsWithNoCase(p, last, "inf")) {
        special = true;
        return static_cast<size_t>(p + 3 - start);
    }
    if (startsWithNoCase(p, last, "nan")) {
        special = true;
        p += 3;
        // nan(n-char-sequence) is read whole only when its bracket closes.
        if (p != last && *p == '(') {
            const char* q = p + 1;
            while (q != last && (isDigit(*q) || (lower(*q) >= 'a' && lower(*q) <= 'z') || *q == '_')) ++q;
            if (q != last && *q == ')') p = q + 1;
        }
        return static_cast<size_t>(p - start);
    }
    size_t digits = 0;
    for (; p != last && isDigit(*p); ++p, ++digits) nonZero |= *p != '0';
    if (p != last && *p == '.') {
        ++p;
        for (; p != last && isDigit(*p); ++p, ++digits) nonZero |= *p != '0';
    }
    if (digits == 0) return 0;
    // An exponent counts only with at least one digit; "1e" is the number 1 followed by "e".
    if (p != last && lower(*p) == 'e') {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && isDigit(*q)) {
            while (q != last && isDigit(*q)) ++q;
            p = q;
        }
    }
    return static_cast<size_t>(p - start);
}

template <class T>
std::from_chars_result readNumber(const char* first, const char* last, T& value) {
    bool special = false, nonZero = false;
    const size_t n = matchNumber(first, last, special, nonZero);
    if (n == 0) return {first, std::errc::invalid_argument};
    const std::string text(first, n);
    errno = 0;
    char* end = nullptr;
    T v;
    if constexpr (sizeof(T) == sizeof(float)) v = std::strtof(text.c_str(), &end);
    else v = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + n) return {first, std::errc::invalid_argument};
    // Too large or so small that nothing but zero is left: out of range, as std reports it
    // (a subnormal result is still a value).
    if (!special && (std::isinf(v) || (v == 0 && nonZero))) return {first + n, std::errc::result_out_of_range};
    value = v;
    return {first + n, std::errc()};
}

// The digits and decimal exponent of a "%.Ne" text: d.ddd x 10^exp.
void splitScientific(const char* text, std::string& digits, int& exp) {
    digits.clear();
    const char* p = text;
    for (; *p && *p != 'e'; ++p)
        if (isDigit(*p)) digits += *p;
    exp = std::atoi(p + 1);
}

bool readsBackAs(const std::string& digits, int exp, double v) {
    std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(exp);
    return std::strtod(text.c_str(), nullptr) == v;
}

// The digits one unit in the last place away (up or down), with carry; false past 9...9 or 0...0.
bool step(std::string& digits, int& exp, bool up) {
    std::string d = digits;
    int i = static_cast<int>(d.size()) - 1;
    for (; i >= 0; --i) {
        char& c = d[static_cast<size_t>(i)];
        if (up ? c < '9' : c > '0') {
            c = static_cast<char>(c + (up ? 1 : -1));
            break;
        }
        c = up ? '0' : '9';
    }
    if (i < 0) {
        if (!up) return false;
        d = "1" + d.substr(0, d.size() - 1);
        ++exp;
    } else if (d[0] == '0') {
        return false;
    }
    digits = d;
    return true;
}

// The shortest decimal mantissa that reads back as v (v > 0), and of that length the nearest
// to v: its digits and decimal exponent (v ~ d.ddd x 10^exp).
void shortestDigits(double v, std::string& digits, int& exp) {
    char buf[40];
    // Seventeen figures always read back.
    for (int precision = 0; precision <= 16; ++precision) {
        std::snprintf(buf, sizeof buf, "%.*e", precision, v);
        splitScientific(buf, digits, exp);
        if (readsBackAs(digits, exp, v)) break;
        // Next to a power of two the gap below v is half the gap above: the nearest text of
        // this length may miss while its neighbour reads back.
        std::string other = digits;
        int otherExp = exp;
        if (step(other, otherExp, v > std::strtod(buf, nullptr)) && readsBackAs(other, otherExp, v)) {
            digits = other;
            exp = otherExp;
            break;
        }
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

}  // namespace

std::from_chars_result fromChars(const char* first, const char* last, float& value) {
    return readNumber(first, last, value);
}

std::from_chars_result fromChars(const char* first, const char* last, double& value) {
    return readNumber(first, last, value);
}

std::to_chars_result toChars(char* first, char* last, double value) {
    std::string out;
    if (std::signbit(value)) out += '-';
    if (std::isnan(value)) out += "nan";
    else if (std::isinf(value)) out += "inf";
    else if (value == 0) out += '0';
    else {
        std::string digits;
        int exp = 0;
        shortestDigits(std::fabs(value), digits, exp);
        // Scientific: d[.ddd]e±XX, at least two digits of exponent.
        std::string sci = digits.substr(0, 1);
        if (digits.size() > 1) sci += "." + digits.substr(1);
        char e[16];
        std::snprintf(e, sizeof e, "e%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
        sci += e;
        // Fixed: the same digits, padded with zeros to the decimal point.
        std::string fixed;
        const int count = static_cast<int>(digits.size());
        if (exp < 0) fixed = "0." + std::string(static_cast<size_t>(-exp - 1), '0') + digits;
        else if (exp + 1 >= count) {
            // A whole number is written exactly (as many characters as the padded digits).
            char whole[400];
            std::snprintf(whole, sizeof whole, "%.0f", std::fabs(value));
            fixed = whole;
        }
        else fixed = digits.substr(0, static_cast<size_t>(exp + 1)) + "." + digits.substr(static_cast<size_t>(exp + 1));
        // The shorter of the two; fixed on a tie.
        out += fixed.size() <= sci.size() ? fixed : sci;
    }
    if (static_cast<size_t>(last - first) < out.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, out.data(), out.size());
    return {first + out.size(), std::errc()};
}

}  // namespace charconv_fallback

std::from_chars_result fromChars(const char* first, const char* last, float& value) {
#if DW_STD_FLOAT_CHARCONV
    return std::from_chars(first, last, value);
#else
    return charconv_fallback::fromChars(first, last, value);
#endif
}

std::from_chars_result fromChars(const char* first, const char* last, double& value) {
#if DW_STD_FLOAT_CHARCONV
    return std::from_chars(first, last, value);
#else
    return charconv_fallback::fromChars(first, last, value);
#endif
}

std::to_chars_result toChars(char* first, char* last, double value) {
#if DW_STD_FLOAT_CHARCONV
    return std::to_chars(first, last, value);
#else
    return charconv_fallback::toChars(first, last, value);
#endif
}

}  // namespace dw
