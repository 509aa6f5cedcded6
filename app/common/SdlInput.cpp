/*
 * Gathers SDL input as it arrives and hands it to the game once per frame as timeline text.
 * handle() turns each event into entries of pending_ and tracks what is held, so that a release is
 * queued only for a press that was queued before. Entries whose target depends on the scene wait
 * as intents until sample(), which resolves them, stamps the frame number, formats them as lines,
 * records those if asked and plays the parsed text into dw::Input. The left stick is polled in
 * sample() instead. Positions are converted on arrival, so setGeometry() has to be current before
 * handle() runs.
 */
#include "app/common/SdlInput.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/common/Autoplay.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/UiSystem.h"

namespace app {

namespace {
constexpr int kKeyboard = 0;
// The offset keeps pad sources apart from the keyboard's 0: SDL numbers button A as 0 too, so A
// becomes 100 and B becomes 101.
constexpr int kPad = 100;            // + the controller button
constexpr float kStickDeadZone = 0.25f;

int padSource(int button) { return kPad + button; }
}  // namespace

SdlInput::SdlInput(dw::Engine& engine, dw::Log& log) : engine_(engine), log_(log) {
    // One finger is one touch: no mouse events made from touches, no touches from the mouse.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A failure here costs only the controllers: the constructor logs it and returns, and mouse,
    // touch and keyboard still work.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        log_.write(std::string("window: no game controllers: ") + SDL_GetError());
        return;
    }
    controllersStarted_ = true;
    for (int i = 0; i < SDL_NumJoysticks(); ++i) openController(i);
}

// Controllers are closed while their subsystem is still running, and the subsystem is quit only if
// the constructor managed to start it.
SdlInput::~SdlInput() {
    for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
    controllers_.clear();
    if (controllersStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Sizes are raised to at least 1, so that mouseToPixels() doesn't divide by zero when a window
// reports an empty size.
void SdlInput::setGeometry(int unitsW, int unitsH, int pixelsW, int pixelsH) {
    unitsW_ = std::max(unitsW, 1);
    unitsH_ = std::max(unitsH, 1);
    pixelsW_ = std::max(pixelsW, 1);
    pixelsH_ = std::max(pixelsH, 1);
}

// Scales window units to drawable pixels and flips y, as SDL counts down from the top. With 800 x
// 480 units on 1600 x 960 pixels, (100, 60) becomes (200, 840).
dw::Vec2 SdlInput::mouseToPixels(float x, float y) const {
    const float sx = float(pixelsW_) / float(unitsW_), sy = float(pixelsH_) / float(unitsH_);
    return {x * sx, float(pixelsH_) - y * sy};
}

// Clamps before scaling, so a finger reported slightly outside 0..1 lands on the screen's edge. On
// 800 x 480 pixels, (0.25, 0.25) becomes (200, 360).
dw::Vec2 SdlInput::fingerToPixels(float x, float y) const {
    return {std::clamp(x, 0.0f, 1.0f) * float(pixelsW_), (1.0f - std::clamp(y, 0.0f, 1.0f)) * float(pixelsH_)};
}

std::optional<dw::Key> SdlInput::gameKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_ESCAPE:
        // SDL reports Android's back button as this key.
        case SDLK_AC_BACK: return dw::Key::Escape;
        case SDLK_UP: return dw::Key::Up;
        case SDLK_DOWN: return dw::Key::Down;
        case SDLK_LEFT: return dw::Key::Left;
        case SDLK_RIGHT: return dw::Key::Right;
        case SDLK_w: return dw::Key::W;
        case SDLK_a: return dw::Key::A;
        case SDLK_s: return dw::Key::S;
        case SDLK_d: return dw::Key::D;
        case SDLK_SPACE: return dw::Key::Space;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return dw::Key::Enter;
        case SDLK_F3: return dw::Key::F3;
        case SDLK_m: return dw::Key::M;
        default: return std::nullopt;
    }
}

// ---------------------------------------------------------------- gathering

void SdlInput::queue(dw::TimelineEvent e) {
    // Of several moves of one finger (or pointer moves) in a row, the last one is enough.
    if (!pending_.empty() && pending_.back().intent == Intent::Event) {
        // Only the entry directly before is a candidate for merging. A press, release or intent in
        // between keeps both moves, so their order relative to it survives.
        dw::TimelineEvent& last = pending_.back().event;
        const bool bothMoves = e.action == "touch" && e.verb == "move" && last.action == "touch" &&
                               last.verb == "move" && last.finger == e.finger;
        const bool bothPointer = e.action == "pointer" && last.action == "pointer";
        if (bothMoves || bothPointer) {
            last = std::move(e);
            return;
        }
    }
    pending_.push_back({Intent::Event, std::move(e)});
}

void SdlInput::queueTouch(const std::string& verb, int finger, dw::Vec2 pos) {
    dw::TimelineEvent e;
    e.action = "touch";
    e.verb = verb;
    e.finger = finger;
    e.position = pos;
    queue(std::move(e));
}

// Bypasses queue() and leaves the action empty: sample() decides whether this press reaches the
// game at all. The position comes from mousePos_, which callers update first.
void SdlInput::queueMouseButton(bool down) {
    Pending p;
    p.intent = Intent::MouseButton;
    p.event.verb = down ? "down" : "up";
    p.event.position = mousePos_;
    pending_.push_back(std::move(p));
}

void SdlInput::queueKey(dw::Key k, bool down) {
    dw::TimelineEvent e;
    e.action = "key";
    e.verb = down ? "down" : "up";
    e.name = dw::keyName(k);
    queue(std::move(e));
}

// A key may be held by several sources at once, and the game hears "down" only for the first. With
// B (101) and Start (106) both holding Escape, one "down" is queued, and "up" follows when the
// second of them is let go.
void SdlInput::hold(dw::Key k, int source) {
    auto& holders = keyHolders_[k];
    const bool was = !holders.empty();
    holders.insert(source);
    if (!was) queueKey(k, true);
}

void SdlInput::let(dw::Key k, int source) {
    auto it = keyHolders_.find(k);
    // A release from a source that wasn't holding the key queues nothing, for instance when the
    // press was dropped while input was blocked.
    if (it == keyHolders_.end() || !it->second.erase(source)) return;
    if (it->second.empty()) {
        keyHolders_.erase(it);
        queueKey(k, false);
    }
}

// Counts holders as hold() does, but queues an intent, because which button boost means is looked
// up only in sample().
void SdlInput::holdBoost(int source) {
    const bool was = !boostHolders_.empty();
    boostHolders_.insert(source);
    if (!was) pending_.push_back({Intent::BoostDown, {}});
}

void SdlInput::letBoost(int source) {
    if (!boostHolders_.erase(source)) return;
    if (boostHolders_.empty()) pending_.push_back({Intent::BoostUp, {}});
}

// Takes a device index, which SDL may reassign as devices come and go, so duplicates are found by
// instance id. A pad opened by the constructor can also be announced by a device-added event, and
// this check keeps it from being opened twice.
void SdlInput::openController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* c : controllers_)
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id) return;
    if (SDL_GameController* c = SDL_GameControllerOpen(deviceIndex)) {
        controllers_.push_back(c);
        const char* name = SDL_GameControllerName(c);
        log_.write(std::string("window: game controller \"") + (name ? name : "?") + "\" connected");
    }
}

// Takes an instance id, not a device index: that is what SDL puts in the device-removed event.
void SdlInput::closeController(SDL_JoystickID id) {
    for (auto it = controllers_.begin(); it != controllers_.end(); ++it) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) != id) continue;
        SDL_GameControllerClose(*it);
        controllers_.erase(it);
        // The loop must end here, since the erase invalidated its iterator.
        break;
    }
    // Whatever that pad held is let go.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
        for (dw::Key k : {dw::Key::Escape, dw::Key::Up, dw::Key::Down, dw::Key::Left, dw::Key::Right})
            let(k, padSource(b));
        letBoost(padSource(b));
    }
}

// Works in two passes: the first filters out events that aren't input, drops input while blocked
// and deals with controllers coming and going; the second translates what is left. Input with no
// meaning for the game still returns true.
bool SdlInput::handle(const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION:
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
        case SDL_CONTROLLERAXISMOTION:
        case SDL_MOUSEWHEEL:
        case SDL_TEXTINPUT:
            if (blocked_) return true;
            break;
        // Handled even while blocked, so the list of open controllers stays current under an ad.
        case SDL_CONTROLLERDEVICEADDED: openController(ev.cdevice.which); return true;
        case SDL_CONTROLLERDEVICEREMOVED: closeController(ev.cdevice.which); return true;
        default: return false;
    }

    switch (ev.type) {
        case SDL_MOUSEBUTTONDOWN: {
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return true;
            mousePos_ = mouseToPixels(float(ev.button.x), float(ev.button.y));
            // A second press without a release in between is ignored, so touch 0 goes down once
            // per release.
            if (!mouseDown_) {
                mouseDown_ = true;
                queueTouch("down", kMouseFinger, mousePos_);
                queueMouseButton(true);
            }
            return true;
        }
        case SDL_MOUSEBUTTONUP: {
            if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) return true;
            mousePos_ = mouseToPixels(float(ev.button.x), float(ev.button.y));
            if (mouseDown_) {
                mouseDown_ = false;
                queueTouch("up", kMouseFinger, mousePos_);
                queueMouseButton(false);
            }
            return true;
        }
        case SDL_MOUSEMOTION: {
            if (ev.motion.which == SDL_TOUCH_MOUSEID) return true;
            mousePos_ = mouseToPixels(float(ev.motion.x), float(ev.motion.y));
            // With the button held, motion is a move of touch 0; otherwise it is a bare pointer
            // position.
            if (mouseDown_) {
                queueTouch("move", kMouseFinger, mousePos_);
            } else {
                dw::TimelineEvent e;
                e.action = "pointer";
                e.position = mousePos_;
                queue(std::move(e));
            }
            return true;
        }
        case SDL_FINGERDOWN: {
            // The device id is part of the key so that equal finger ids on two touch devices stay
            // separate.
            const auto key = std::make_pair(ev.tfinger.touchId, ev.tfinger.fingerId);
            const dw::Vec2 pos = fingerToPixels(ev.tfinger.x, ev.tfinger.y);
            auto it = fingers_.find(key);
            if (it == fingers_.end()) {
                // Finds the lowest free id, starting at 1 because 0 is the mouse. With 1 and 3 in
                // use, a new finger gets 2.
                int id = 1;
                while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.second.id == id; }))
                    ++id;
                it = fingers_.emplace(key, Finger{id, pos}).first;
            }
            it->second.pos = pos;
            queueTouch("down", it->second.id, pos);
            return true;
        }
        case SDL_FINGERMOTION: {
            auto it = fingers_.find(std::make_pair(ev.tfinger.touchId, ev.tfinger.fingerId));
            // The finger's press was never taken, or it was already cancelled by releaseAll(), so
            // its moves and its release are ignored.
            if (it == fingers_.end()) return true;
            it->second.pos = fingerToPixels(ev.tfinger.x, ev.tfinger.y);
            queueTouch("move", it->second.id, it->second.pos);
            return true;
        }
        case SDL_FINGERUP: {
            auto it = fingers_.find(std::make_pair(ev.tfinger.touchId, ev.tfinger.fingerId));
            if (it == fingers_.end()) return true;
            queueTouch("up", it->second.id, fingerToPixels(ev.tfinger.x, ev.tfinger.y));
            // Frees the id for the next finger, after the "up" that still needs it has been
            // queued.
            fingers_.erase(it);
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = ev.type == SDL_KEYDOWN;
            // Auto-repeat must stop here: hold() would absorb it, but the Ok intent below would be
            // queued again for each repeat.
            if (down && ev.key.repeat) return true;
            const SDL_Keycode sym = ev.key.keysym.sym;
            const std::optional<dw::Key> k = gameKey(sym);
            if (!k) return true;
            if (down) hold(*k, kKeyboard);
            else let(*k, kKeyboard);
            // Space does two jobs: it is a key of the game and it holds the boost button.
            if (*k == dw::Key::Space) {
                if (down) holdBoost(kKeyboard);
                else letBoost(kKeyboard);
            }
            if (*k == dw::Key::Enter && down) pending_.push_back({Intent::Ok, {}});
            return true;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = ev.type == SDL_CONTROLLERBUTTONDOWN;
            const int b = ev.cbutton.button;
            const int source = padSource(b);
            std::optional<dw::Key> k;
            // Each case that leaves this switch by break has set k; the others return, so k can be
            // dereferenced below.
            switch (b) {
                case SDL_CONTROLLER_BUTTON_A:
                    // OK on the objective panel, and Enter for the menus' focus.
                    if (down) pending_.push_back({Intent::Ok, {}});
                    k = dw::Key::Enter;
                    break;
                case SDL_CONTROLLER_BUTTON_B:
                case SDL_CONTROLLER_BUTTON_START: k = dw::Key::Escape; break;
                case SDL_CONTROLLER_BUTTON_DPAD_UP: k = dw::Key::Up; break;
                case SDL_CONTROLLER_BUTTON_DPAD_DOWN: k = dw::Key::Down; break;
                case SDL_CONTROLLER_BUTTON_DPAD_LEFT: k = dw::Key::Left; break;
                case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: k = dw::Key::Right; break;
                case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
                case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
                    // The shoulders are separate sources, so boost lasts until both are released.
                    if (down) holdBoost(source);
                    else letBoost(source);
                    return true;
                default: return true;
            }
            if (down) hold(*k, source);
            else let(*k, source);
            return true;
        }
        default: return true;  // wheel, text, stick motion (read in sample)
    }
}

// Ends what is held by queuing the matching events, which reach the game at the next sample().
// Touches end with "cancel" rather than "up".
void SdlInput::releaseAll() {
    if (mouseDown_) {
        mouseDown_ = false;
        queueTouch("cancel", kMouseFinger, mousePos_);
        queueMouseButton(false);
    }
    for (const auto& f : fingers_) queueTouch("cancel", f.second.id, f.second.pos);
    fingers_.clear();
    // Iterates over a copy, because let() erases from keyHolders_ and from the sets inside it. The
    // boost holders below are copied for the same reason.
    const auto keys = keyHolders_;
    for (const auto& [k, holders] : keys)
        for (int s : holders) let(k, s);
    const auto boost = boostHolders_;
    for (int s : boost) letBoost(s);
    if (stickSet_) {
        for (const char* axis : {"Horizontal", "Vertical"}) {
            dw::TimelineEvent e;
            e.action = "axis";
            e.name = axis;
            e.verb = "clear";
            queue(std::move(e));
        }
        // Forgetting the last value means that a stick still tilted when polling resumes is sent
        // afresh.
        stickSet_ = false;
        stick_ = dw::Vec2(0, 0);
    }
}

void SdlInput::setBlocked(bool blocked) {
    // Only the change to blocked releases things; repeated calls with true do nothing more.
    if (blocked && !blocked_) releaseAll();
    blocked_ = blocked;
}

// ---------------------------------------------------------------- the frame's input phase

void SdlInput::pollStick() {
    dw::Vec2 v(0, 0);
    for (SDL_GameController* c : controllers_) {
        const dw::Vec2 raw(SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTX) / 32767.0f,
                           -SDL_GameControllerGetAxis(c, SDL_CONTROLLER_AXIS_LEFTY) / 32767.0f);
        const float len = glm::length(raw);
        // The first controller tilted past the dead zone wins, and the others are not read this
        // frame.
        if (len <= kStickDeadZone) continue;
        // Rescaled so that the edge of the dead zone is 0 and full tilt is 1.
        const float out = std::min((len - kStickDeadZone) / (1.0f - kStickDeadZone), 1.0f);
        // Keeps the direction and replaces the length: a tilt of 0.625 gives (0.625 - 0.25) / 0.75
        // = 0.5. The limit of 1 also holds for diagonals.
        v = raw / len * out;
        break;
    }
    // Four decimals, as the timeline writes them.
    v = glm::round(v * 10000.0f) / 10000.0f;
    const bool zero = v.x == 0.0f && v.y == 0.0f;
    // Sends nothing while the stick rests or its rounded value is unchanged, so an idle stick adds
    // no lines to a recording. Returning to rest sends one "clear" per axis.
    if (zero && !stickSet_) return;
    if (!zero && stickSet_ && v == stick_) return;
    for (int i = 0; i < 2; ++i) {
        dw::TimelineEvent e;
        e.action = "axis";
        e.name = i == 0 ? "Horizontal" : "Vertical";
        if (zero) e.verb = "clear";
        else e.value = i == 0 ? v.x : v.y;
        queue(std::move(e));
    }
    stickSet_ = !zero;
    stick_ = v;
}

// The first button found decides: if it isn't interactable the result is empty, and later names
// aren't tried. A hinted button is returned by its hint name, a default one by its object's path.
std::string SdlInput::boostButton() const {
    auto& ui = engine_.service<dw::UiSystem>();
    const auto& hints = engine_.service<dw::SceneManager>().hints();
    if (auto it = hints.find("boost"); it != hints.end())
        for (const std::string& name : it->second)
            if (dw::Button* b = ui.findButton(name)) return b->isInteractable() ? name : std::string();
    // The HUD's boost button is "Booster" (the boost script's name for it).
    for (const char* name : {"Boost", "Booster"})
        if (dw::Button* b = ui.findButton(name)) return b->isInteractable() ? b->object().path() : std::string();
    return {};
}

// Unlike boostButton(), passes over buttons that exist but aren't interactable, and falls back to
// a search for "OK" when no hinted one will do.
std::string SdlInput::okButton() const {
    auto& ui = engine_.service<dw::UiSystem>();
    const auto& hints = engine_.service<dw::SceneManager>().hints();
    if (auto it = hints.find("ok"); it != hints.end())
        for (const std::string& name : it->second)
            if (dw::Button* b = ui.findButton(name); b && b->isInteractable()) return name;
    std::string found;
    engine_.forEachActive<dw::Button>([&](dw::Button& b) {
        if (found.empty() && b.object().name() == "OK" && b.isInteractable()) found = b.object().path();
    });
    return found;
}

// All intents are resolved against the scene as it is before any of this batch is applied, since
// the events are played together at the end.
void SdlInput::sample(dw::Input& input) {
    // Polling while blocked would set the axes again after releaseAll() cleared them. Pending
    // entries are still delivered, so the releases it queued get through.
    if (!blocked_) pollStick();
    if (pending_.empty()) return;
    const uint64_t frame = engine_.time.frame;
    std::string text;
    for (Pending& p : pending_) {
        dw::TimelineEvent e = std::move(p.event);
        switch (p.intent) {
            case Intent::Event: break;
            case Intent::BoostDown:
                // The target is remembered so that the release goes to the button that was
                // pressed, even if the lookup would give another by then. When nothing was
                // pressed, the release is dropped too.
                boostPressed_ = boostButton();
                if (boostPressed_.empty()) continue;
                e.action = "press";
                e.target = boostPressed_;
                break;
            case Intent::BoostUp:
                if (boostPressed_.empty()) continue;
                e.action = "release";
                e.target = boostPressed_;
                boostPressed_.clear();
                break;
            case Intent::Ok:
                e.target = okButton();
                if (e.target.empty()) continue;
                e.action = "click";
                break;
            case Intent::MouseButton:
                if (e.verb == "down") {
                    // A press on a screen element is already touch 0, so it isn't sent as the
                    // primary button. mouseButton_ then stays false, which drops the matching
                    // release as well.
                    if (engine_.service<dw::UiSystem>().elementAt(e.position, input.screenWidth(), input.screenHeight()))
                        continue;
                    mouseButton_ = true;
                } else {
                    if (!mouseButton_) continue;
                    mouseButton_ = false;
                }
                e.action = "button";
                break;
        }
        e.byFrame = true;
        e.frame = frame;
        const std::string line = dw::formatEvent(e);
        text += line;
        text += '\n';
        // Stores the same text that is parsed below, after unresolved intents have been skipped,
        // so a recording holds only what was played.
        if (recording_) recorded_.push_back(line);
    }
    pending_.clear();
    if (text.empty()) return;
    // The game gets the events as written, so that a replay of the recording sees exactly
    // the same numbers.
    dw::Timeline tl = dw::parseTimeline(text, "window input");
    for (const std::string& err : tl.errors) engine_.log.write(err);
    dw::TimelineSource(engine_, std::move(tl), screenLocator(engine_)).sample(input);
}

void SdlInput::recordBetweenFrames(dw::TimelineEvent e) {
    if (!recording_) return;
    e.byFrame = true;
    // Between frames the counter still shows the last frame: after frame 41 the line is stamped
    // 42.
    e.frame = engine_.time.frame + 1;
    recorded_.push_back(dw::formatEvent(e));
}

// Hands over the lines gathered so far and leaves the list empty, so each line is returned once.
std::vector<std::string> SdlInput::takeRecordedLines() {
    std::vector<std::string> out;
    out.swap(recorded_);
    return out;
}

}  // namespace app
