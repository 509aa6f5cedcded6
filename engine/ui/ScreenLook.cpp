// How each kind of screen element looks: what it hands the frame for a W x H screen. There
// are no bitmaps: a sprite or texture name that contains "circle", "disc", "knob" or "stick"
// draws a disc, one that contains "panel", "button" or "rounded" a rounded rectangle, any other
// a plain rectangle (a button's own image: rounded).
#include <algorithm>
#include <cctype>

#include "engine/ui/Ui.h"

namespace dw {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

RectShape shapeFor(std::string_view name, bool isButton) {
    const std::string n = lower(name);
    for (const char* word : {"circle", "disc", "knob", "stick"})
        if (n.find(word) != std::string::npos) return RectShape::Circle;
    for (const char* word : {"panel", "button", "rounded"})
        if (n.find(word) != std::string::npos) return RectShape::Rounded;
    return isButton ? RectShape::Rounded : RectShape::Rect;
}

// The button that decides the look of an element: on its own object.
const Button* buttonOn(Object& o) {
    const Button* b = o.find<Button>();
    return b && b->isActiveAndEnabled() ? b : nullptr;
}

// The nearest button on the element's object or an ancestor (labels fade with it).
const Button* buttonAbove(Object& o) {
    for (Object* p = &o; p; p = p->parent())
        if (const Button* b = buttonOn(*p)) return b;
    return nullptr;
}

// Pressed: darker. Not interactable: greyed and faded.
void applyButtonLook(ScreenRect& r, const Button* b) {
    if (!b) return;
    if (!b->isInteractable()) {
        const float grey = 0.2126f * r.colour.r + 0.7152f * r.colour.g + 0.0722f * r.colour.b;
        r.colour = glm::vec4(glm::mix(glm::vec3(r.colour), glm::vec3(grey), 0.7f), r.colour.a);
        r.alpha *= 0.5f;
    } else if (b->isPressed()) {
        r.colour = glm::vec4(glm::vec3(r.colour) * 0.65f, r.colour.a);
    }
}

FillMethod fillOf(Image::Fill f) {
    switch (f) {
        case Image::Fill::Horizontal: return FillMethod::Horizontal;
        case Image::Fill::Vertical: return FillMethod::Vertical;
        case Image::Fill::Radial: return FillMethod::Radial;
        case Image::Fill::None: break;
    }
    return FillMethod::None;
}

ScreenRect rectAt(const Rect& r) {
    ScreenRect s;
    s.position = {r.x, r.y};
    s.size = {r.w, r.h};
    return s;
}

bool empty(const Rect& r) { return r.w <= 0 || r.h <= 0; }

// The plate of an image or a GUI texture: its rect in its colour, shaped by its sprite's name.
ScreenRect plate(const Rect& r, const Vec4& colour, std::string_view sprite, const Button* button, float scale) {
    const RectShape shape = shapeFor(sprite, button != nullptr);
    // A disc stays round on every screen, however its rect was stretched to fit it (a GUI
    // texture's inset is scaled per axis): the largest circle centred in the rect.
    const float d = std::min(r.w, r.h);
    ScreenRect s = rectAt(shape == RectShape::Circle ? Rect{r.x + (r.w - d) * 0.5f, r.y + (r.h - d) * 0.5f, d, d} : r);
    s.colour = colour;
    s.shape = shape;
    s.cornerRadius = 10.0f * scale;
    return s;
}

}  // namespace

void ScreenElement::describe(std::vector<ScreenItem>&, int, int) {}

void VirtualJoystick::describe(std::vector<ScreenItem>& out, int W, int H) {
    const glm::vec2 c = centre(W, H);
    const float r = radiusPixels(W, H);
    if (r <= 0) return;
    const float s = scale(W, H);
    ScreenRect base;
    base.position = c - glm::vec2(r);
    base.size = glm::vec2(2 * r);
    base.shape = RectShape::Circle;
    base.colour = {0.05f, 0.07f, 0.10f, 0.35f};
    base.outlineWidth = std::max(2.0f, 3.0f * s);
    base.outlineColour = {1, 1, 1, 0.55f};
    addScreenItem(out, base);
    if (!showKnob) return;
    const float kr = r * 0.45f;
    ScreenRect knob;
    knob.position = c + knobOffset(W, H) - glm::vec2(kr);
    knob.size = glm::vec2(2 * kr);
    knob.shape = RectShape::Circle;
    knob.colour = isHeld() ? glm::vec4(0.85f, 0.90f, 1.0f, 0.9f) : glm::vec4(0.95f, 0.95f, 0.95f, 0.75f);
    knob.outlineWidth = std::max(1.0f, 2.0f * s);
    knob.outlineColour = {0.1f, 0.1f, 0.1f, 0.5f};
    addScreenItem(out, knob);
}

void Image::describe(std::vector<ScreenItem>& out, int W, int H) {
    const Rect r = screenRect(W, H);
    if (empty(r)) return;
    const Button* b = buttonOn(object());
    ScreenRect s = plate(r, colour, sprite, b, scale(W, H));
    s.alpha = alpha();
    s.fill = fillOf(fill());
    s.fillAmount = fillAmount();
    s.fillReversed = fillReversed;
    applyButtonLook(s, b);
    addScreenItem(out, s);
}

void GuiTexture::describe(std::vector<ScreenItem>& out, int W, int H) {
    const Rect r = screenRect(W, H);
    if (empty(r)) return;
    const Button* b = buttonOn(object());
    ScreenRect s = plate(r, colour, texture, b, scale(W, H));
    applyButtonLook(s, b);
    addScreenItem(out, s);
}

void Text::describe(std::vector<ScreenItem>& out, int W, int H) {
    if (text.empty()) return;
    const Rect r = screenRect(W, H);
    ScreenText s;
    s.text = text;
    s.position = {r.x, r.y};
    s.size = {r.w, r.h};
    s.pixelSize = pixelSize(W, H);
    s.colour = colour;
    switch (align()) {
        case Align::Left: s.align = TextAlign::Left; break;
        case Align::Centre: s.align = TextAlign::Centre; break;
        case Align::Right: s.align = TextAlign::Right; break;
    }
    s.vAlign = TextVAlign::Middle;
    s.wrap = wrap;
    if (const Button* b = buttonAbove(object()); b && !b->isInteractable()) s.alpha = 0.5f;
    addScreenItem(out, s);
}

void Button::describe(std::vector<ScreenItem>& out, int W, int H) {
    // A button with nothing to show of its own gets a plain face.
    if (object().find<Image>() || object().find<GuiTexture>()) return;
    const Rect r = screenRect(W, H);
    if (empty(r)) return;
    const float sc = scale(W, H);
    ScreenRect s = rectAt(r);
    s.colour = {0.20f, 0.36f, 0.62f, 0.95f};
    s.shape = RectShape::Rounded;
    s.cornerRadius = 10.0f * sc;
    s.outlineWidth = std::max(1.0f, 2.0f * sc);
    s.outlineColour = {1, 1, 1, 0.6f};
    applyButtonLook(s, this);
    addScreenItem(out, s);
}

}  // namespace dw
