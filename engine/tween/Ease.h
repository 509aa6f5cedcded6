#pragma once
// Ease curves: each maps progress t in 0..1 to an eased value, 0 at t = 0 and 1 at t = 1
// (back and elastic curves overshoot in between). The usual formulas of the common ease
// families; back curves use the overshoot 1.70158 (times 1.525 for in-out).
#include <optional>
#include <string_view>

namespace dw {

enum class Ease {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InSine, OutSine, InOutSine,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
};

// t is clamped to 0..1 first.
float ease(Ease e, float t);

// "linear", "inOutBack", "easeInOutBack", "in-out-back", "InOutBack" ... (case and the
// separators '-', '_' and ' ' do not matter; a leading "ease" is allowed). Unknown: nullopt.
std::optional<Ease> parseEase(std::string_view name);
const char* easeName(Ease e);

}  // namespace dw
