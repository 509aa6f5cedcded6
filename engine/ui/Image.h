#pragma once
// An image on the screen overlay: a colour, an optional sprite, a fill amount (how much of it
// shows, for gauges), and an alpha that multiplies the colour's and can cross-fade.
#include <string>

#include "engine/ui/ScreenElement.h"

namespace dw {

class Image : public ScreenElement {
public:
    static constexpr const char* kType = "Image";
    static void bind(Binding<Image>& b);

    enum class Fill { None, Horizontal, Vertical, Radial };
    // "none", "horizontal", "vertical", "radial"; anything else reads as none.
    static Fill parseFill(std::string_view text);

    Vec4 colour{1, 1, 1, 1};
    std::string sprite;              // name of a sprite; empty draws the plain colour
    std::string fillMethod = "none"; // how fillAmount shows: from the left, the bottom, or clockwise from 12
    bool fillReversed = false;       // from the right / top / anticlockwise

    Fill fill() const { return parseFill(fillMethod); }
    // Always within 0..1: writes are clamped (a value below 0 becomes 0, above 1 becomes 1).
    float fillAmount() const;
    void setFillAmount(float amount);

    // 0..1; writes are clamped. Setting it ends a running cross-fade.
    float alpha() const;
    void setAlpha(float a);
    // Fades the alpha from its present value to `target` (clamped) over `duration` seconds of
    // game time, or of real time with ignoreTimeScale. A duration of 0 or less sets it at once.
    void crossFadeAlpha(float target, float duration, bool ignoreTimeScale);
    bool fading() const { return fading_; }

    void everyFrame() override;
    void describe(std::vector<ScreenItem>& out, int W, int H) override;

private:
    float fillAmount_ = 1.0f;
    float alpha_ = 1.0f;
    bool fading_ = false;
    bool fadeUnscaled_ = false;
    float fadeFrom_ = 1, fadeTo_ = 1;
    double fadeTime_ = 0, fadeDuration_ = 0;
};

}  // namespace dw
