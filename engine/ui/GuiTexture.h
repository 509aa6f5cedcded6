#pragma once
// The older kind of screen element: placed by its object's transform, whose x and y are
// fractions of the viewport (0 to 1, from the bottom left), plus a pixel inset rectangle:
// on a W x H screen it covers (x * W + inset.x, y * H + inset.y, inset.w, inset.h).
#include <string>

#include "engine/ui/ScreenElement.h"

namespace dw {

class GuiTexture : public ScreenElement {
public:
    static constexpr const char* kType = "GuiTexture";
    static void bind(Binding<GuiTexture>& b);

    GuiTexture() { raycastTarget = false; }  // scripts hit-test it themselves

    Vec4 colour{1, 1, 1, 1};
    std::string texture;         // sprite name; empty draws the plain colour
    Vec4 pixelInset{0, 0, 0, 0}; // x, y, width, height in pixels

    // The screen size the inset's pixels were worked out for; (0, 0) means any screen. A
    // later resize scales the drawn and hit-tested rectangle by the change, so a texture
    // placed once for the screen keeps its place and size when the window changes.
    Vec2 insetScreen{0, 0};

    Rect inset() const { return Rect{pixelInset.x, pixelInset.y, pixelInset.z, pixelInset.w}; }
    void setInset(const Rect& r) { pixelInset = Vec4(r.x, r.y, r.w, r.h); }
    // The inset as pixels of a W x H screen.
    void setInsetFor(const Rect& r, int W, int H) {
        setInset(r);
        insetScreen = Vec2(float(W), float(H));
    }

    Rect screenRect(int W, int H) const override;
    void describe(std::vector<ScreenItem>& out, int W, int H) override;
};

}  // namespace dw
