#pragma once
// Screen elements: the base of everything drawn on the screen overlay, the canvas they are laid
// out on, and the rect placement that puts an element on its canvas.
//
// Screen positions are pixels with the origin at the bottom left.
//
// A canvas lays its elements out on a reference screen of 800 x 480 pixels and scales them
// to the real one by shrink-to-fit: scale = min(W / 800, H / 480), so everything authored
// inside the reference stays on screen (on screens wider than 5:3 this is the height ratio).
// Anchors are fractions of the real screen (or of the parent element's rect), so an element
// anchored at the right edge stays at the right edge whatever the shape of the screen.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Registry.h"
#include "engine/ui/ScreenItems.h"

namespace dw {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0;  // bottom-left corner and size, pixels
    // Left and bottom edges inside, right and top edges outside.
    bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
    Vec2 centre() const { return Vec2(x + w * 0.5f, y + h * 0.5f); }
    bool operator==(const Rect&) const = default;
};

class Canvas : public Component {
public:
    static constexpr const char* kType = "Canvas";
    static void bind(Binding<Canvas>& b);

    static constexpr float kReferenceWidth = 800.0f;
    static constexpr float kReferenceHeight = 480.0f;
    // Pixels per reference pixel on a W x H screen.
    static float scaleFor(int W, int H);

    // Canvases with a higher order are drawn later, on top, and take input first.
    int sortOrder = 0;
    // Menus: the arrow keys (and a gamepad's d-pad) move a focus between this canvas's
    // buttons, Enter (a gamepad's A) clicks the focused one.
    bool keyNavigation = false;

    Rect screenRect(int W, int H) const { return Rect{0, 0, float(W), float(H)}; }
};

// Placement of the screen element(s) on its object: a point of the parent rect (the nearest
// ancestor with a UiRect, else the whole canvas) chosen by `anchor` (0..1 of its width and
// height), moved by `offset` reference pixels, with the element's `pivot` (0..1 of its own
// size) on that point. `size` is in reference pixels. With `fill` set the element covers the
// parent rect exactly. Only x and y of the vectors are used.
class UiRect : public Component {
public:
    static constexpr const char* kType = "UiRect";
    static void bind(Binding<UiRect>& b);

    Vec3 anchor{0.5f, 0.5f, 0};
    Vec3 offset{0, 0, 0};
    Vec3 size{100, 100, 0};
    Vec3 pivot{0.5f, 0.5f, 0};
    bool fill = false;

    Rect screenRect(int W, int H) const;
};

class Canvas;

class ScreenElement : public Component {
public:
    // Whether the element catches touches and clicks: the topmost one under a touch decides
    // which button (on its object or an ancestor) gets it; a catching element without a
    // button above it blocks the ones below.
    bool raycastTarget = true;

    // The element's rectangle in pixels of a W x H screen. By default the rect placement of
    // its object, else the GUI texture of its object; nothing placed gives an empty rect.
    virtual Rect screenRect(int W, int H) const;
    // Whether a screen point lies on the element (its rect; the joystick uses its circle).
    virtual bool contains(Vec2 point, int W, int H) const { return screenRect(W, H).contains(point); }
    // What the element shows on a W x H pixel screen, appended to `out` in drawing order: each
    // kind of element draws itself (engine/ui/ScreenLook.cpp), the frame builder only walks them.
    virtual void describe(std::vector<ScreenItem>& out, int W, int H);
    // Hit test against the current screen size of the input service.
    bool hitTest(Vec2 point) const;
    bool hitTest(const Vec3& point) const { return hitTest(Vec2(point)); }

    // The canvas the element is on (its own object or the nearest ancestor), or nullptr.
    const Canvas* canvas() const;
    int sortOrder() const;
    // Pixels per reference pixel.
    static float scale(int W, int H) { return Canvas::scaleFor(W, H); }

protected:
    bool isInert() const;
};

}  // namespace dw
