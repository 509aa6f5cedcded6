#pragma once
// Routes the player's touches and the mouse's primary button to the screen overlay, in the
// frame's input phase (after the input service has sampled them):
// - a touch (or mouse press) that begins goes to the topmost element under it that catches
//   input; the button on that element's object (or its nearest ancestor with one) is pressed
//   when it is interactable; a joystick there is grabbed;
// - when the touch is lifted on the same button, the button clicks, then releases; lifted
//   elsewhere, it only releases; a cancelled touch only releases;
// - a button hidden while held is released (its release handler runs, no click); a stick
//   hidden while held is let go.
// Scripted input and the bot use press(), release() and click() by object name (or by path,
// "Canvas/Panel/OK"); the input service's pendingPresses() are taken here each frame, as
// (kind, name) with kind "click" (or "tap"), "press" or "release".
//
// Topmost: canvases with a higher sortOrder first, then later elements in scene order (which
// are drawn later); forEachInDrawOrder() gives the renderer the same order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/ScreenElement.h"

namespace dw {

class Input;
class Button;
class ScreenElement;
class VirtualJoystick;

class UiSystem : public System {
public:
    static constexpr int kMouse = -1;   // the holder id of the mouse
    static constexpr int kScript = -2;  // the holder id of scripted presses

    explicit UiSystem(Engine& engine);

    void sampleInput() override;

    // Scripted input by name. False (and one log line) when no active button of that name
    // exists or it is not interactable.
    bool press(std::string_view name);
    bool release(std::string_view name);  // lifted on the button: click, then release
    bool click(std::string_view name);    // press and release in one go
    Button* findButton(std::string_view name) const;

    // The topmost element that catches input at a screen point, and the button it leads to.
    ScreenElement* elementAt(Vec2 point, int W, int H) const;
    Button* buttonAt(Vec2 point, int W, int H) const;

    // Every active element, lowest first.
    void forEachInDrawOrder(const std::function<void(ScreenElement&)>& fn) const;

    // A strip along the top or bottom edge that something drawn over the game takes (the ad
    // banner). Placements at the top of a canvas lay out in the rest of the screen, so no
    // button ends up under it, whatever the aspect ratio. Asked for at every layout; none by
    // default.
    struct Strip {
        bool top = false;
        float height = 0;  // pixels
    };
    std::function<Strip(int W, int H)> reservedStrip;
    // The screen less the reserved strip.
    Rect layoutArea(int W, int H) const;

    // The button with the keyboard's focus, on a canvas with keyNavigation (nothing when no
    // such canvas shows a button). While such buttons show, one always has the focus (at
    // first the highest, then leftmost); the arrows move it to the nearest button that way,
    // Enter clicks it. Only buttons that are interactable and on top at their centre count,
    // so a dialog over a menu takes the focus.
    Button* focused() const;

private:
    struct Hold {
        int finger = 0;
        std::weak_ptr<Component> what;  // a Button or a VirtualJoystick
    };
    // Every active element, lowest first; kept while the world stays the same (and the
    // canvases keep their sortOrder).
    const std::vector<ScreenElement*>& drawOrder() const;
    ScreenElement* elementAt(const std::vector<ScreenElement*>& order, Vec2 point, int W, int H) const;
    void down(int finger, Vec2 p, int W, int H);
    void move(int finger, Vec2 p, int W, int H);
    void up(int finger, Vec2 p, int W, int H, bool cancelled);
    void dropHidden();
    Hold* holdOf(int finger);
    void navigate(const Input& in, int W, int H);
    std::vector<Button*> focusable(int W, int H) const;
    std::weak_ptr<Component> focus_;

    // The active elements in the world's order with the canvas each is on, listed again only
    // when worldChanges() moves; the sortOrder is read again at every use.
    struct Layer {
        ScreenElement* element = nullptr;
        const Canvas* canvas = nullptr;
        int sortOrder = 0;
    };
    mutable std::uint64_t layersAt_ = ~0ull;
    mutable std::vector<Layer> layers_;
    mutable std::vector<ScreenElement*> order_;
    // The active buttons that are on a canvas, with it, listed again only when worldChanges()
    // moves: the menus' focus looks at them every frame. Whether each is interactable and its
    // canvas navigable by keys (plain fields) is read every frame.
    mutable std::uint64_t keyButtonsAt_ = ~0ull;
    mutable std::vector<std::pair<Button*, const Canvas*>> keyButtons_;

    Engine& engine_;
    std::vector<Hold> holds_;
    std::vector<int> seen_;  // fingers whose touch began in an earlier frame
};

}  // namespace dw
