#pragma once
// What the screen shows, as plain data: rectangles and texts in pixels (origin bottom left),
// drawn in the order listed. Screen elements describe themselves in these; the window's
// renderer draws them and tests read them, with no OpenGL in between.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

namespace dw {

enum class RectShape : uint8_t {
    Rect,     // sharp corners
    Rounded,  // corners of cornerRadius pixels
    Circle,   // the largest round-ended shape in the rect: a circle when the rect is square
};

enum class FillMethod : uint8_t {
    None,        // fillAmount is ignored
    Horizontal,  // shown from the left edge (from the right when fillReversed)
    Vertical,    // shown from the bottom edge (from the top when fillReversed)
    Radial,      // a clock hand from 12 o'clock clockwise (anticlockwise when fillReversed)
};

struct ScreenRect {
    glm::vec2 position{0.0f};  // bottom-left corner, pixels
    glm::vec2 size{0.0f};      // pixels
    glm::vec4 colour{1.0f};    // rgba
    float alpha = 1.0f;        // multiplies the alpha of the colour and of the outline
    RectShape shape = RectShape::Rect;
    float cornerRadius = 0.0f;  // pixels, for Rounded
    FillMethod fill = FillMethod::None;
    float fillAmount = 1.0f;  // 0..1 (clamped)
    bool fillReversed = false;
    float outlineWidth = 0.0f;  // pixels, drawn inside the edge; 0 = no outline
    glm::vec4 outlineColour{0.0f, 0.0f, 0.0f, 1.0f};
};

enum class TextAlign : uint8_t { Left, Centre, Right };
enum class TextVAlign : uint8_t { Top, Middle, Bottom };

struct ScreenText {
    std::string text;          // UTF-8; "\n" breaks lines; characters beyond Latin-1 show as '?'
    glm::vec2 position{0.0f};  // bottom-left corner of the rect the text is laid out in
    glm::vec2 size{0.0f};      // that rect's size; text is not clipped to it
    float pixelSize = 24.0f;   // font size in pixels (the em square)
    glm::vec4 colour{1.0f};
    float alpha = 1.0f;
    TextAlign align = TextAlign::Left;
    TextVAlign vAlign = TextVAlign::Middle;
    bool wrap = false;  // break lines at spaces to keep them inside the rect's width
};

enum class ScreenItemKind : uint8_t { Rect, Text };

// One entry of the screen list: a rectangle or a text, as `kind` says.
struct ScreenItem {
    ScreenItemKind kind = ScreenItemKind::Rect;
    ScreenRect rect;  // used when kind is Rect
    ScreenText text;  // used when kind is Text
};

inline void addScreenItem(std::vector<ScreenItem>& list, const ScreenRect& rect) {
    ScreenItem item;
    item.kind = ScreenItemKind::Rect;
    item.rect = rect;
    list.push_back(std::move(item));
}
inline void addScreenItem(std::vector<ScreenItem>& list, const ScreenText& text) {
    ScreenItem item;
    item.kind = ScreenItemKind::Text;
    item.text = text;
    list.push_back(std::move(item));
}

}  // namespace dw
