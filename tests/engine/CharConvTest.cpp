/*
 * Holds the fallback number reader and writer to the answers of std::from_chars and std::to_chars.
 * Where std has the floating-point overloads, both sides get the same texts and values and their
 * results are compared; tables of expected answers are checked on every library. Reads pass
 * through readWith, which gathers value, length and error for one comparison, and writes pass
 * through writeStd and writeFallback. A last pair of tests needs no std answers: one writes random
 * doubles and reads them back, the other offers a buffer that is too small.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>

#include "engine/core/CharConv.h"

namespace fb = dw::charconv_fallback;

// libstdc++ and MSVC say so when the floating-point overloads exist; libc++ 13 (the web's)
// has only the integer ones, and there the fallback is held to a table of std's answers.
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
#define DW_TEST_STD_FLOAT_CHARCONV 1
#else
// With 0, writeStd and the two tests that compare with std are left out of the build.
#define DW_TEST_STD_FLOAT_CHARCONV 0
#endif

namespace {

// What std::from_chars and the fallback made of one text: the value (as bits, so that -0
// and nan compare), the characters read and the error.
template <class T>
struct Read {
    uint64_t bits = 0;
    long used = 0;
    std::errc ec{};
    bool operator==(const Read&) const = default;
};

template <class T>
uint64_t bitsOf(T v) {
    if (std::isnan(v)) return std::signbit(v) ? 2 : 1;  // any nan of that sign
    // A float fills four of these eight bytes, so the rest must start at zero or equal floats
    // could give different bits.
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof v);
    return b;
}

// The reader comes in as a lambda because an overloaded function such as std::from_chars cannot be
// deduced as F; the lambda's float& or double& picks the overload.
template <class T, class F>
Read<T> readWith(const std::string& s, F from) {
    // Both readers start from the same 42, so one that writes to v before failing shows up as a
    // difference in bits.
    T v = T(42);  // left as it is on an error
    const auto r = from(s.data(), s.data() + s.size(), v);
    return {bitsOf(v), r.ptr - s.data(), r.ec};
}

#if DW_TEST_STD_FLOAT_CHARCONV
std::string writeStd(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return {buf, r.ptr};
}
#endif

// No terminating zero is written, so the string is built from the two pointers. 64 bytes are
// ample: the longest shortest form of a double, such as -2.2250738585072014e-308, has 24
// characters.
std::string writeFallback(double v) {
    char buf[64];
    const auto r = fb::toChars(buf, buf + sizeof buf, v);
    EXPECT_EQ(r.ec, std::errc());
    return {buf, r.ptr};
}

const char* const kTexts[] = {
    "0", "-0", "1", "-1", "0.5", ".5", "5.", "-.5", "3.14159", "1e3", "1E3", "1e+3", "1e-3", "2.5e-7x",
    "1e", "1e+", "1e-x", "12abc", "0x10", "+1", " 1", "", "-", ".", "-.", "e5", "inf", "-inf", "INF",
    "infinity", "Infinityx", "infin", "nan", "-nan", "NaN", "nan(123_ab)", "nan(", "nan(1", "nan)",
    "1e39", "-1e39", "1e-40", "1e-46", "1e-50", "3.4028235e38", "3.4028236e38", "1e308", "1e309",
    "-1e400", "1e-320", "1e-400", "0e999", "0.000000000000000000000000000000000000000000000000001",
    "123456789012345678901234567890", "0.1000000000000000055511151231257827", "9007199254740993",
};

}  // namespace

#if DW_TEST_STD_FLOAT_CHARCONV
TEST(CharConv, FallbackReadsEveryTextAsStdDoes) {
    // Each text is read as both types because their limits differ: 1e39 is too large for a float
    // but an ordinary double, while 1e309 is too large for both.
    for (const std::string s : kTexts) {
        SCOPED_TRACE(s);
        EXPECT_EQ(readWith<float>(s, [](auto a, auto b, float& v) { return fb::fromChars(a, b, v); }),
                  readWith<float>(s, [](auto a, auto b, float& v) { return std::from_chars(a, b, v); }));
        EXPECT_EQ(readWith<double>(s, [](auto a, auto b, double& v) { return fb::fromChars(a, b, v); }),
                  readWith<double>(s, [](auto a, auto b, double& v) { return std::from_chars(a, b, v); }));
    }
}

TEST(CharConv, FallbackWritesTheShortestFormAsStdDoes) {
    const double kValues[] = {0.0, -0.0, 1.0, -1.0, 0.1, 0.5, 1.5, 100.0, 1e6, 1234567.0, 1e15, 1e16,
                              1e17, 1e20, 1e21, 1e22, 123456789012345680000.0, 1e-4, 1e-5, 0.001, 0.00012,
                              1.0 / 3.0, 2.0 / 3.0, 3.14159, 5e-324, 2.2250738585072014e-308,
                              std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(), std::nan(""), 9007199254740993.0,
                              0.3, 4.35, 100.5, 1e-7, 65536.0, 1024.0};
    for (double v : kValues) {
        SCOPED_TRACE(writeStd(v));
        EXPECT_EQ(writeFallback(v), writeStd(v));
    }
    // Powers of two (where the gap below a value is half the gap above) and values of every size.
    for (int e = -1074; e <= 1023; e += 7) {
        const double v = std::ldexp(1.0, e);
        EXPECT_EQ(writeFallback(v), writeStd(v)) << "2^" << e;
    }
    // A fixed seed, so a failing value comes up again on the next run.
    std::mt19937_64 rng(17);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        // Random bits reach all sizes of double, but an exponent of all ones, about one in 2048,
        // is an infinity or a nan and is passed over.
        if (!std::isfinite(v)) continue;
        ASSERT_EQ(writeFallback(v), writeStd(v));
    }
    std::uniform_real_distribution<double> everyday(-1000.0, 1000.0);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::round(everyday(rng) * 1000.0) / 1000.0;  // what a game stores
        ASSERT_EQ(writeFallback(v), writeStd(v));
    }
}

#endif

// What std answers on the desktop, for the standard libraries that have no std to ask.
TEST(CharConv, FallbackGivesStdsAnswersForTheHardCases) {
    struct ReadCase {
        const char* text;
        long used;
        std::errc ec;
        double value;  // checked when there is no error
    };
    const double inf = std::numeric_limits<double>::infinity();
    // The count shows where reading stops. An exponent without digits is given back, so 1e+ uses 1
    // character; infin uses the 3 of inf, but -Infinityx all 9 of -Infinity. A value out of range
    // still uses its whole text, 6 characters for 1e-400.
    const ReadCase kDoubles[] = {
        {"1e", 1, {}, 1},           {"1e+", 1, {}, 1},           {"2.5e-7x", 6, {}, 2.5e-7},
        {".5", 2, {}, 0.5},         {"5.", 2, {}, 5},            {"0x10", 1, {}, 0},
        {"+1", 0, std::errc::invalid_argument, 0},                {" 1", 0, std::errc::invalid_argument, 0},
        {"-.", 0, std::errc::invalid_argument, 0},                {"e5", 0, std::errc::invalid_argument, 0},
        {"infin", 3, {}, inf},      {"-Infinityx", 9, {}, -inf}, {"1e309", 5, std::errc::result_out_of_range, 0},
        {"1e-400", 6, std::errc::result_out_of_range, 0},         {"0e999", 5, {}, 0},
        {"1e-320", 6, {}, 1e-320},  {"9007199254740993", 16, {}, 9007199254740992.0},
        {"0.1000000000000000055511151231257827", 36, {}, 0.1},
    };
    for (const ReadCase& c : kDoubles) {
        SCOPED_TRACE(c.text);
        const std::string s = c.text;
        double v = 42;
        const auto r = fb::fromChars(s.data(), s.data() + s.size(), v);
        EXPECT_EQ(r.ptr - s.data(), c.used);
        EXPECT_EQ(r.ec, c.ec);
        // After an error the caller's 42 must still be there, not a zero or an infinity.
        EXPECT_EQ(v, c.ec == std::errc() ? c.value : 42.0);
    }
    const std::string nans[] = {"nan", "-nan(123_ab)", "nan(", "nan(1"};
    // A bracket counts only when it is closed: -nan(123_ab) uses all 12 characters, while nan(1
    // stops after the 3 of nan.
    const long nanUsed[] = {3, 12, 3, 3};
    for (size_t i = 0; i < std::size(nans); ++i) {
        double v = 42;
        const auto r = fb::fromChars(nans[i].data(), nans[i].data() + nans[i].size(), v);
        EXPECT_TRUE(std::isnan(v)) << nans[i];
        EXPECT_EQ(r.ptr - nans[i].data(), nanUsed[i]) << nans[i];
    }
    // A float's own range: too large, too small for anything but zero, and a subnormal.
    const std::pair<const char*, std::errc> kFloats[] = {
        {"3.4028236e38", std::errc::result_out_of_range}, {"1e-46", std::errc::result_out_of_range},
        {"3.4028235e38", std::errc()}, {"1e-40", std::errc()}};
    // 3.4028235e38 rounds to the largest float, and 3.4028236e38 lies more than half a step above
    // it. 1e-46 is less than half the smallest subnormal, about 1.4e-45, so it would round to
    // zero.
    for (const auto& [text, ec] : kFloats) {
        const std::string s = text;
        float v = 42;
        EXPECT_EQ(fb::fromChars(s.data(), s.data() + s.size(), v).ec, ec) << text;
    }
    // The shorter of plain and scientific form wins, and plain wins a tie: 0.00012 and 1.2e-04
    // both have 7 characters, so plain is written, while 1e-04 beats 0.0001. The plain form of a
    // large whole number has its exact digits, so 123456789012345683968 takes 21 characters
    // against 22 for the scientific form.
    const std::pair<double, const char*> kWrites[] = {
        {0.1, "0.1"}, {-0.0, "-0"}, {1e15, "1e+15"}, {1e16, "1e+16"}, {1234567.0, "1234567"},
        {123456789012345680000.0, "123456789012345683968"}, {1e21, "1e+21"}, {1e-4, "1e-04"},
        {1e-5, "1e-05"}, {0.00012, "0.00012"}, {1.0 / 3.0, "0.3333333333333333"}, {5e-324, "5e-324"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"}, {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {9007199254740993.0, "9007199254740992"}, {4.35, "4.35"}, {65536.0, "65536"}, {-inf, "-inf"}};
    for (const auto& [v, text] : kWrites) EXPECT_EQ(writeFallback(v), text);
}

// Every double written by the fallback reads back as itself, on every library.
TEST(CharConv, FallbackWritesWhatItReadsBack) {
    std::mt19937_64 rng(29);
    for (int i = 0; i < 5000; ++i) {
        uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        const std::string text = writeFallback(v);
        double back = 0;
        const auto r = fb::fromChars(text.data(), text.data() + text.size(), back);
        // Reading must use up the whole text; a right value from only part of it would not do.
        ASSERT_EQ(r.ptr, text.data() + text.size()) << text;
        ASSERT_EQ(bitsOf(back), bitsOf(v)) << text;
    }
}

// 0.125 needs five characters and the buffer has four. As with std::to_chars, the failure returns
// the end of the buffer.
TEST(CharConv, FallbackWriteRefusesABufferTooShort) {
    char buf[4];
    const auto r = fb::toChars(buf, buf + sizeof buf, 0.125);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
}
