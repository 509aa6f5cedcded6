#pragma once
// What the player does this frame: touches, pointer, keys, axes, screen size. Filled by an
// input source (the window's SDL events or a scripted timeline) in the frame's input phase.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"

namespace dw {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int fingerId = 0;
    Vec2 position{0, 0};  // pixels from the bottom left
    Vec2 deltaPosition{0, 0};
    TouchPhase phase = TouchPhase::Began;
};

enum class Key { Escape, Up, Down, Left, Right, W, A, S, D, Space, Enter, F3, M, Other };
const char* keyName(Key k);
bool parseKey(std::string_view name, Key& out);

// Fills the input state at the start of every frame.
class InputSource {
public:
    virtual ~InputSource() = default;
    virtual void sample(class Input& input) = 0;
};

class Input : public System {
public:
    explicit Input(Engine& engine) : engine_(engine) {}

    // ---- read by scripts ----
    int touchCount() const { return static_cast<int>(touches_.size()); }
    // Out of range gives a default touch and one log line.
    Touch touch(int index) const;
    const std::vector<Touch>& touches() const { return touches_; }
    Vec2 pointerPosition() const { return pointer_; }
    bool primaryButton() const { return button_; }
    bool primaryButtonDown() const { return button_ && !buttonPrev_; }
    bool primaryButtonUp() const { return !button_ && buttonPrev_; }
    bool key(Key k) const { return keys_.count(k) > 0; }
    bool keyDown(Key k) const { return keys_.count(k) > 0 && keysPrev_.count(k) == 0; }
    // "Horizontal", "Vertical", "Mouse X", "Mouse Y"; unknown names read 0.
    float axis(std::string_view name) const;
    int screenWidth() const { return width_; }
    int screenHeight() const { return height_; }

    // ---- written by input sources and the virtual joystick ----
    void setScreenSize(int w, int h) { width_ = w; height_ = h; }
    // Touch state: a touch lives from began to ended/cancelled; sources call these.
    void touchDown(int fingerId, Vec2 pos);
    void touchMove(int fingerId, Vec2 pos);
    void touchUp(int fingerId, Vec2 pos, bool cancelled = false);
    void setPointer(Vec2 pos) { pointer_ = pos; }
    // A press is seen for at least one frame, even when it is let go before the frame samples
    // it (a quick tap, or a back key whose down and up arrive together).
    void setPrimaryButton(bool down) {
        buttonNext_ = down;
        if (down) buttonTapped_ = true;
    }
    void setKey(Key k, bool down) {
        if (down) {
            keysNext_.insert(k);
            keysTapped_.insert(k);
        } else {
            keysNext_.erase(k);
        }
    }
    void setAxis(const std::string& name, float v) { axesSet_[name] = v; }
    void clearAxis(const std::string& name) { axesSet_.erase(name); }
    // Joystick axes from the on-screen stick override keys while it is held.
    void setStickAxes(bool held, Vec2 v) { stickHeld_ = held; stick_ = v; }
    bool stickHeld() const { return stickHeld_; }
    Vec2 keyboardStick() const;
    // The on-screen stick's axes while a touch holds it, else (0, 0): what a thumb on the
    // drawn stick says, without the keys or a gamepad.
    Vec2 screenStick() const { return stickHeld_ ? stick_ : Vec2(0, 0); }
    // The keys' and gamepad's direction: the gamepad's axes (or a timeline's) where set,
    // else the arrows and WASD; each part in -1..1.
    Vec2 padStick() const;

    void setSource(std::shared_ptr<InputSource> s) { source_ = std::move(s); }
    InputSource* source() const { return source_.get(); }

    // The frame's input phase.
    void sampleInput() override;

    // Presses of named buttons requested by a timeline or the bot, taken by the UI system.
    std::vector<std::pair<std::string, std::string>>& pendingPresses() { return pendingPresses_; }

private:
    Engine& engine_;
    std::shared_ptr<InputSource> source_;
    std::vector<Touch> touches_;
    struct Pending {
        int fingerId;
        Vec2 pos;
        int kind;  // 0 down, 1 move, 2 up, 3 cancel
    };
    std::vector<Pending> pending_;
    Vec2 pointer_{0, 0}, pointerPrev_{0, 0}, pointerSampled_{0, 0};
    bool button_ = false, buttonPrev_ = false, buttonNext_ = false, buttonTapped_ = false;
    std::set<Key> keys_, keysPrev_, keysNext_, keysTapped_;
    std::map<std::string, float, std::less<>> axesSet_;
    bool stickHeld_ = false;
    Vec2 stick_{0, 0};
    int width_ = 800, height_ = 480;
    std::vector<std::pair<std::string, std::string>> pendingPresses_;
};

}  // namespace dw
