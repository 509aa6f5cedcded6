#pragma once
// A button on the screen overlay. Its bindings name handlers on the scripts of a target object
// (its own object when no target is set): `onClick` when a touch or click that began on it is
// lifted on it, `onPress` when one begins on it, `onRelease` when it is lifted (inside or
// not). A handler that takes an integer gets `argument`; one that takes an object gets the
// button's object. A button that is not interactable takes no press and no click.
//
// The UI system (UiSystem) routes touches and the mouse to buttons; press(), release() and
// click() here are the same steps for scripted input.
#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "engine/ui/ScreenElement.h"

namespace dw {

class Button : public ScreenElement {
public:
    static constexpr const char* kType = "Button";
    static void bind(Binding<Button>& b);

    bool interactable = true;
    ObjectRef target;
    std::string onClick;
    std::string onPress;
    std::string onRelease;
    int argument = 0;

    // Called from code, before the named handlers.
    std::function<void()> clicked;
    std::function<void()> pressedFn;
    std::function<void()> releasedFn;

    void setInteractable(bool on) { interactable = on; }
    bool isInteractable() const { return interactable; }
    // Held down by a touch, the mouse or a scripted press (for drawing).
    bool isPressed() const { return pressed_; }

    // The steps of one touch. press() does nothing (and returns false) when not interactable.
    bool press();
    // The touch lifted: a click first when `inside` and interactable, then the release.
    void release(bool inside);
    // A whole tap: press, then release inside. False (nothing called) when not interactable.
    bool click();
    // Forgets a press without calling anything.
    void cancelPress() { pressed_ = false; }

    // Hidden while held, the button is let go: its release handler runs (no click), so that
    // what the press started (a boost draining its gauge) stops with it.
    void onDisable() override;
    void describe(std::vector<ScreenItem>& out, int W, int H) override;

    // Calls the handler `name` on every script of `target` that has it, with the argument it
    // takes; logs one line when none has it. Returns how many were called.
    static int callHandler(Engine& engine, Object& target, std::string_view name, int argument,
                           Object& source, std::string_view who);

private:
    void fire(const std::string& handler, const std::function<void()>& fn);
    bool pressed_ = false;
};

}  // namespace dw
