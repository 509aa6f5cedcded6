#pragma once
// The window's input source: SDL's touch, mouse, keyboard and game-controller events become
// the game's input, as the very timeline events the headless program plays (Timeline.h), so
// that a session recorded here replays there to the same end.
//
// - Touches keep their own finger ids (from 1, the lowest free one); SDL's normalised
//   coordinates become drawable pixels with the origin at the bottom left.
// - The mouse is the pointer and touch 0 while its left button is held. A press that lands
//   on no screen element is the primary button as well (for drags that turn things); one on
//   a button or the stick is touch 0 only, or the screen overlay would take it twice. SDL's
//   synthesis of mouse events from touches (and of touches from the mouse) is turned off, so
//   that one finger is never counted twice.
// - Keys: arrows and WASD (the virtual joystick's keyboard axes), Escape (the back key),
//   Space (also holds the boost button: the one the scene hint "boost" names, else the
//   button of the object "Boost" or "Booster"), Enter (also clicks the objective panel's
//   OK: the button the scene hint "ok" names, else the first active, interactable button
//   named "OK"), F3 and M.
// - A game controller: the left stick drives the axes "Horizontal" and "Vertical", the
//   d-pad the arrow keys, A is OK and Enter, B (and Start) the back key, either shoulder
//   holds boost.
//
// Events are gathered as they arrive and given to the game in the next frame's input phase.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/input/Timeline.h"

namespace app {

class SdlInput : public dw::InputSource {
public:
    static constexpr int kMouseFinger = 0;

    // `log` takes the window's own lines (controllers coming and going), not the game's.
    SdlInput(dw::Engine& engine, dw::Log& log);
    ~SdlInput() override;
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // The window's size in window units (what mouse events count in) and in drawable pixels
    // (what the game counts in). They differ on high-DPI screens.
    void setGeometry(int unitsW, int unitsH, int pixelsW, int pixelsH);

    // Takes one SDL event. True when it was the player's input (used, or dropped while
    // blocked); false for anything else (window events, quit...).
    bool handle(const SDL_Event& event);

    // While blocked (an ad covers the screen) the game gets no input: blocking lets go of
    // everything held, then input events are dropped.
    void setBlocked(bool blocked);
    bool blocked() const { return blocked_; }
    // Lets go of every touch, key, button and stick held (the window went to the background).
    void releaseAll();

    // The frame's input phase: gives the gathered events to the game.
    void sample(dw::Input& input) override;

    // Recording: the timeline line of every event given to the game ("f 12 touch down 0 ...").
    void setRecording(bool on) { recording_ = on; }
    // While recording, the line of something the window did to the game between frames (the
    // screen resized, an ad closed, the game sent to the background and back), written for
    // the coming frame: a replay applies it before that frame, where the window did.
    void recordBetweenFrames(dw::TimelineEvent e);
    std::vector<std::string> takeRecordedLines();

    // What is held now (tests and the window's status).
    int touchesHeld() const { return static_cast<int>(fingers_.size()) + (mouseDown_ ? 1 : 0); }
    bool boostHeld() const { return !boostHolders_.empty(); }

    // The key of the game an SDL key stands for, if any.
    static std::optional<dw::Key> gameKey(SDL_Keycode key);

private:
    enum class Intent { Event, BoostDown, BoostUp, Ok, MouseButton };
    struct Pending {
        Intent intent = Intent::Event;
        dw::TimelineEvent event;
    };

    dw::Vec2 mouseToPixels(float x, float y) const;
    dw::Vec2 fingerToPixels(float x, float y) const;
    void queue(dw::TimelineEvent e);
    void queueTouch(const std::string& verb, int finger, dw::Vec2 pos);
    void queueKey(dw::Key k, bool down);
    void queueMouseButton(bool down);
    void hold(dw::Key k, int source);
    void let(dw::Key k, int source);
    void holdBoost(int source);
    void letBoost(int source);
    void pollStick();
    void openController(int deviceIndex);
    void closeController(SDL_JoystickID id);
    // Button paths for the boost and OK intents; empty when there is none to press.
    std::string boostButton() const;
    std::string okButton() const;

    dw::Engine& engine_;
    dw::Log& log_;
    int unitsW_ = 800, unitsH_ = 480, pixelsW_ = 800, pixelsH_ = 480;
    bool blocked_ = false;
    bool recording_ = false;

    std::vector<Pending> pending_;
    std::vector<std::string> recorded_;

    bool mouseDown_ = false;
    bool mouseButton_ = false;  // the game was told the primary button is down
    dw::Vec2 mousePos_{0, 0};
    struct Finger {
        int id = 0;
        dw::Vec2 pos{0, 0};
    };
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, Finger> fingers_;
    std::map<dw::Key, std::set<int>> keyHolders_;
    std::set<int> boostHolders_;
    std::string boostPressed_;  // the button the boost intent pressed
    std::vector<SDL_GameController*> controllers_;
    bool controllersStarted_ = false;
    bool stickSet_ = false;
    dw::Vec2 stick_{0, 0};
};

}  // namespace app
