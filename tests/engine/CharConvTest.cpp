#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "engine/core/CharConv.h"

namespace fb = dw::charconv_fallback;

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
    uint64_t b = 0;
    std::memcpy(&b, &v, sizeof v);
    return b;
}

template <class T, class F>
Read<T> readWith(const std::string& s, F from) {
    T v = T(42);  // left as it is on an error
    const auto r = from(s.data(), s.data() + s.size(), v);
    return {bitsOf(v), r.ptr - s.data(), r.ec};
}

std::string writeStd(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return {buf, r.ptr};
}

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

TEST(CharConv, FallbackReadsEveryTextAsStdDoes) {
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
    std::mt19937_64 rng(17);
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = rng();
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) continue;
        ASSERT_EQ(writeFallback(v), writeStd(v));
    }
    std::uniform_real_distribution<double> everyday(-1000.0, 1000.0);
    for (int i = 0; i < 20000; ++i) {
        const double v = std::round(everyday(rng) * 1000.0) / 1000.0;  // what a game stores
        ASSERT_EQ(writeFallback(v), writeStd(v));
    }
}

TEST(CharConv, FallbackWriteRefusesABufferTooShort) {
    char buf[4];
    const auto r = fb::toChars(buf, buf + sizeof buf, 0.125);
    EXPECT_EQ(r.ec, std::errc::value_too_large);
    EXPECT_EQ(r.ptr, buf + sizeof buf);
}
