#pragma once
// A line (or lines) of text on the screen overlay, laid out in its element's rect.
#include <string>

#include "engine/ui/ScreenElement.h"

namespace dw {

class Text : public ScreenElement {
public:
    static constexpr const char* kType = "Text";
    static void bind(Binding<Text>& b);

    enum class Align { Left, Centre, Right };
    // "left", "centre" / "center", "right"; anything else reads as left.
    static Align parseAlign(std::string_view text);

    Text() { raycastTarget = false; }  // labels let touches through to what is under them

    std::string text;
    float size = 24.0f;            // font size in reference pixels
    Vec4 colour{1, 1, 1, 1};
    std::string alignment = "centre";
    bool wrap = false;

    Align align() const { return parseAlign(alignment); }
    // Font size in pixels on a W x H screen.
    float pixelSize(int W, int H) const { return size * scale(W, H); }
    void describe(std::vector<ScreenItem>& out, int W, int H) override;
};

}  // namespace dw
