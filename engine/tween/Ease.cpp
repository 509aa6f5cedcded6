/*
 * Evaluates easing curves and converts between Ease values and their text names. ease() clamps its
 * input and computes one closed formula per curve, with the bounce family sharing outBounce(). The
 * names sit in a single table that parseEase() searches after normalising both sides and
 * easeName() reads back, so an entry added there works in both directions.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace dw {

namespace {
constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas of equal steepness, joined where they reach 1. As n equals d * d, t = 1 / d gives
// 1, and the next piece starts there at 0.25 + 0.75 = 1. The added constants grow, so each dip is
// shallower than the last.
float outBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.0f / d) return n * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

struct Named {
    Ease ease;
    const char* name;
};
constexpr Named kNames[] = {
    {Ease::Linear, "linear"},
    {Ease::InQuad, "inQuad"},         {Ease::OutQuad, "outQuad"},       {Ease::InOutQuad, "inOutQuad"},
    {Ease::InCubic, "inCubic"},       {Ease::OutCubic, "outCubic"},     {Ease::InOutCubic, "inOutCubic"},
    {Ease::InSine, "inSine"},         {Ease::OutSine, "outSine"},       {Ease::InOutSine, "inOutSine"},
    {Ease::InBack, "inBack"},         {Ease::OutBack, "outBack"},       {Ease::InOutBack, "inOutBack"},
    {Ease::InElastic, "inElastic"},   {Ease::OutElastic, "outElastic"}, {Ease::InOutElastic, "inOutElastic"},
    {Ease::InBounce, "inBounce"},     {Ease::OutBounce, "outBounce"},   {Ease::InOutBounce, "inOutBounce"},
};

// Turns "In-Out_Back" into "inoutback". The cast to unsigned char matters because tolower is
// undefined for negative char values.
std::string squash(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '-' && c != '_' && c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}
}  // namespace

float ease(Ease e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1) / 2;
        // Dips below zero first: at t = 0.5 it gives 0.338 - 0.425, about -0.088.
        case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            const float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        // Each half works on its own u, and both give 0.5 at t = 0.5, so the curve has no jump
        // there.
        case Ease::InOutBack: {
            const float s = kBackInOut;
            if (t < 0.5f) {
                const float u = 2 * t;
                return u * u * ((s + 1) * u - s) / 2;
            }
            const float u = 2 * t - 2;
            return (u * u * ((s + 1) * u + s) + 2) / 2;
        }
        case Ease::InElastic: {
            // The ends are returned directly because the formula misses one of them slightly: at t
            // = 0 it would give about -0.0005.
            if (t == 0 || t == 1) return t;
            return -std::pow(2.0f, 10 * t - 10) * std::sin((t * 10 - 10.75f) * (2 * kPi / 3));
        }
        case Ease::OutElastic: {
            if (t == 0 || t == 1) return t;
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
        }
        case Ease::InOutElastic: {
            if (t == 0 || t == 1) return t;
            const float c = 2 * kPi / 4.5f;
            return t < 0.5f ? -(std::pow(2.0f, 20 * t - 10) * std::sin((20 * t - 11.125f) * c)) / 2
                            : (std::pow(2.0f, -20 * t + 10) * std::sin((20 * t - 11.125f) * c)) / 2 + 1;
        }
        // The in curve is the out curve turned round in both time and value.
        case Ease::InBounce: return 1 - outBounce(1 - t);
        case Ease::OutBounce: return outBounce(t);
        case Ease::InOutBounce:
            return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    }
    return t;
}

std::optional<Ease> parseEase(std::string_view name) {
    std::string key = squash(name);
    // A bare "ease" is not stripped and so matches no entry.
    if (key.rfind("ease", 0) == 0 && key.size() > 4) key = key.substr(4);
    for (const Named& n : kNames)
        if (squash(n.name) == key) return n.ease;
    return std::nullopt;
}

const char* easeName(Ease e) {
    for (const Named& n : kNames)
        if (n.ease == e) return n.name;
    return "linear";
}

}  // namespace dw
