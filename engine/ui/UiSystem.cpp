/*
 * Turns queued scripted actions, touches, the mouse and keys into presses, drags and clicks on
 * screen elements, once a frame from sampleInput(). Touches and the mouse share down(), move() and
 * up(), which record in holds_ which finger holds which component; the holds are weak, so a
 * destroyed component just drops out. Hit tests walk the draw order backwards from the topmost
 * element and then climb to a button. The draw order and the list of focus candidates are cached
 * against worldChanges(), while plain fields such as sortOrder are read again at each use. Within
 * a frame, stale holds go first and keyboard focus is settled last.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>

#include "engine/input/Input.h"
#include "engine/ui/Ui.h"

namespace dw {

UiSystem::UiSystem(Engine& engine) : engine_(engine) {
    // The input service samples before the UI reads it: make sure it exists first.
    engine.service<Input>();
}

// The reference points at the cached order_, which a later call may rebuild, so a caller that runs
// handlers while walking it needs a copy.
const std::vector<ScreenElement*>& UiSystem::drawOrder() const {
    bool sort = false;
    if (layersAt_ != engine_.worldChanges()) {
        layersAt_ = engine_.worldChanges();
        layers_.clear();
        engine_.forEachActive<ScreenElement>([&](ScreenElement& e) { layers_.push_back({&e, e.canvas(), 0}); });
        sort = true;
    }
    // The loop runs to the end even once a sort is due, because each layer must record its
    // canvas's current sortOrder for the next comparison. An element without a canvas counts as 0.
    for (Layer& l : layers_) {
        const int order = l.canvas ? l.canvas->sortOrder : 0;
        if (sort || order != l.sortOrder) {
            l.sortOrder = order;
            sort = true;
        }
    }
    if (sort) {
        // A copy is sorted so that layers_ stays in world order, which breaks ties. With
        // sortOrders 0, 5, 0 the elements draw as first, third, second; if the 5 later becomes 0,
        // they return to first, second, third, which sorting layers_ in place would have lost.
        std::vector<Layer> sorted = layers_;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Layer& a, const Layer& b) { return a.sortOrder < b.sortOrder; });
        order_.clear();
        for (const Layer& l : sorted) order_.push_back(l.element);
    }
    return order_;
}

void UiSystem::forEachInDrawOrder(const std::function<void(ScreenElement&)>& fn) const {
    // A copy: fn may change the world, and with it the order.
    const std::vector<ScreenElement*> order = drawOrder();
    for (ScreenElement* e : order) fn(*e);
}

ScreenElement* UiSystem::elementAt(const std::vector<ScreenElement*>& order, Vec2 p, int W, int H) const {
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if ((*it)->raycastTarget && (*it)->contains(p, W, H)) return *it;
    return nullptr;
}

ScreenElement* UiSystem::elementAt(Vec2 p, int W, int H) const { return elementAt(drawOrder(), p, W, H); }

namespace {
// The button an element leads to: on its own object or the nearest ancestor.
Button* buttonFor(ScreenElement& e) {
    // A disabled button is passed over and the climb goes on, but one that is merely not
    // interactable ends it, so a press there never reaches a button further up.
    for (Object* o = &e.object(); o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* b = dynamic_cast<Button*>(c.get()); b && b->isActiveAndEnabled()) return b;
    return nullptr;
}
}  // namespace

Button* UiSystem::buttonAt(Vec2 p, int W, int H) const {
    ScreenElement* e = elementAt(p, W, H);
    return e ? buttonFor(*e) : nullptr;
}

// The pointer is good only until holds_ next changes.
UiSystem::Hold* UiSystem::holdOf(int finger) {
    for (Hold& h : holds_)
        if (h.finger == finger) return &h;
    return nullptr;
}

void UiSystem::down(int finger, Vec2 p, int W, int H) {
    // A finger that begins again while still holding something gives up the old hold as cancelled,
    // so the old button is released without a click and a finger has one hold at most.
    if (holdOf(finger)) up(finger, p, W, H, true);
    ScreenElement* e = elementAt(p, W, H);
    if (!e) return;
    if (auto* js = dynamic_cast<VirtualJoystick*>(e)) {
        if (js->isHeld()) return;  // another finger has it
        js->grab(finger, p, W, H);
        holds_.push_back({finger, js->object().shareComponent(js)});
        return;
    }
    Button* b = buttonFor(*e);
    if (!b) return;
    // This share keeps the button's memory alive through press(), whatever that sets off. The hold
    // itself keeps only a weak pointer, and is added only if the press took.
    auto keep = b->object().shareComponent(b);
    if (b->press()) holds_.push_back({finger, keep});
}

void UiSystem::move(int finger, Vec2 p, int W, int H) {
    Hold* h = holdOf(finger);
    if (!h) return;
    auto c = h->what.lock();
    // Only sticks follow movement. A held button ignores it, since up() alone decides whether the
    // finger is still on it; an expired hold casts to null and does nothing.
    if (auto* js = dynamic_cast<VirtualJoystick*>(c.get())) js->drag(p, W, H);
}

void UiSystem::up(int finger, Vec2 p, int W, int H, bool cancelled) {
    auto it = std::find_if(holds_.begin(), holds_.end(), [&](const Hold& h) { return h.finger == finger; });
    if (it == holds_.end()) return;
    auto c = it->what.lock();
    // The hold goes before the component is told, so anything the release sets off finds the
    // finger free and cannot upset an iterator still in use.
    holds_.erase(it);
    if (!c || c->destroyed()) return;
    if (auto* js = dynamic_cast<VirtualJoystick*>(c.get())) {
        js->letGo();
    } else if (auto* b = dynamic_cast<Button*>(c.get())) {
        // Compared by button rather than by element, so lifting on a child image of the same
        // button still counts as inside, while lifting where another element covers it does not.
        const bool inside = !cancelled && buttonAt(p, W, H) == b;
        b->release(inside);
    }
}

void UiSystem::dropHidden() {
    holds_.erase(std::remove_if(holds_.begin(), holds_.end(),
                                [](const Hold& h) {
                                    auto c = h.what.lock();
                                    if (!c) return true;
                                    if (auto* js = dynamic_cast<VirtualJoystick*>(c.get())) {
                                        // A hold survives only while the stick is visible and
                                        // still reports itself held, so one let go by other means
                                        // is cleared here too.
                                        if (js->isActiveAndEnabled() && js->isHeld()) return false;
                                        js->letGo();
                                        return true;
                                    }
                                    auto* b = dynamic_cast<Button*>(c.get());
                                    if (b && b->isActiveAndEnabled() && b->isPressed()) return false;
                                    if (b) b->cancelPress();
                                    return true;
                                }),
                 holds_.end());
}

Rect UiSystem::layoutArea(int W, int H) const {
    Rect r{0, 0, float(W), float(H)};
    if (!reservedStrip) return r;
    const Strip s = reservedStrip(W, H);
    // At most half the screen is given up. On a 1000 x 800 screen a bottom strip of 100 leaves y =
    // 100 and height 700; a strip of 600 is cut to 400.
    const float h = std::clamp(s.height, 0.0f, float(H) * 0.5f);
    r.h -= h;
    if (!s.top) r.y += h;
    return r;
}

Button* UiSystem::focused() const {
    auto c = focus_.lock();
    auto* b = dynamic_cast<Button*>(c.get());
    return b && !b->destroyed() && b->isActiveAndEnabled() ? b : nullptr;
}

std::vector<Button*> UiSystem::focusable(int W, int H) const {
    if (keyButtonsAt_ != engine_.worldChanges()) {
        keyButtonsAt_ = engine_.worldChanges();
        keyButtons_.clear();
        engine_.forEachActive<Button>([&](Button& b) {
            if (const Canvas* c = b.canvas()) keyButtons_.emplace_back(&b, c);
        });
    }
    std::vector<Button*> out;
    const std::vector<ScreenElement*>* order = nullptr;  // worked out only when a button may count
    for (const auto& [b, c] : keyButtons_) {
        // These can change without worldChanges() moving, so they are tested on each call and not
        // when the list is built.
        if (!c->enabled() || !c->keyNavigation || !b->isInteractable() || !b->isActiveAndEnabled()) continue;
        const Rect r = b->screenRect(W, H);
        if (r.w <= 0 || r.h <= 0) continue;
        if (!order) order = &drawOrder();
        // The hit test at the centre drops a button covered there by another element that catches
        // input. A child that leads back to the same button does not disqualify it.
        ScreenElement* top = elementAt(*order, r.centre(), W, H);
        if (top && buttonFor(*top) == b) out.push_back(b);
    }
    return out;
}

namespace {
// The way one reads: the higher first (within a pixel), then the left.
bool readsBefore(Vec2 a, Vec2 b) {
    // y grows upwards, so the larger y reads first. Centres at y 500.4 and 500 count as one row,
    // and x decides.
    if (std::abs(a.y - b.y) > 1.0f) return a.y > b.y;
    return a.x < b.x;
}
}  // namespace

void UiSystem::navigate(const Input& in, int W, int H) {
    const std::vector<Button*> all = focusable(W, H);
    Button* f = focused();
    // A focused button that has become covered or not interactable loses the focus, and the choice
    // below starts afresh.
    if (f && std::find(all.begin(), all.end(), f) == all.end()) f = nullptr;
    if (all.empty()) {
        focus_.reset();
        return;
    }
    if (!f) {
        // The highest button, the leftmost of a row.
        f = *std::min_element(all.begin(), all.end(), [&](Button* a, Button* b) {
            return readsBefore(a->screenRect(W, H).centre(), b->screenRect(W, H).centre());
        });
        focus_ = f->object().shareComponent(f);
    }
    Vec2 dir(0, 0);
    // One direction a frame: up wins over down, then left, then right. A direction key also takes
    // precedence over Enter.
    if (in.keyDown(Key::Up) || in.keyDown(Key::W)) dir = Vec2(0, 1);
    else if (in.keyDown(Key::Down) || in.keyDown(Key::S)) dir = Vec2(0, -1);
    else if (in.keyDown(Key::Left) || in.keyDown(Key::A)) dir = Vec2(-1, 0);
    else if (in.keyDown(Key::Right) || in.keyDown(Key::D)) dir = Vec2(1, 0);
    if (dir != Vec2(0, 0)) {
        const Vec2 from = f->screenRect(W, H).centre();
        Button* best = nullptr;
        float bestScore = 0;
        Vec2 bestAt(0, 0);
        for (Button* b : all) {
            if (b == f) continue;
            const Vec2 at = b->screenRect(W, H).centre();
            const Vec2 d = at - from;
            // The distance in the chosen direction; sideways distance counts double in the score.
            // Going down from (100, 300), a button at (100, 200) scores 100 and one at (140, 240)
            // scores 60 + 2 * 40 = 140, so the straight one wins though it is further away.
            const float along = d.x * dir.x + d.y * dir.y;
            if (along <= 1.0f) continue;
            // Straight on beats off to the side; an even split goes the way one reads.
            const float score = along + 2.0f * std::abs(d.x * dir.y - d.y * dir.x);
            // Going down from (100, 300), buttons at (60, 200) and (140, 200) both score 180, and
            // the left one is taken whatever their order in the list.
            const bool even = best && std::abs(score - bestScore) <= 0.5f;
            if (!best || (even ? readsBefore(at, bestAt) : score < bestScore)) {
                best = b;
                bestScore = score;
                bestAt = at;
            }
        }
        // With no button that way the focus stays put; it does not wrap round.
        if (best) focus_ = best->object().shareComponent(best);
    } else if (in.keyDown(Key::Enter)) {
        auto keep = f->object().shareComponent(f);
        f->click();
    }
}

void UiSystem::sampleInput() {
    Input& in = engine_.service<Input>();
    const int W = in.screenWidth(), H = in.screenHeight();
    // Comes before any new input, so a button hidden since the last frame is released without a
    // click before a lifted finger could reach it.
    dropHidden();

    // The queue is taken out and emptied before any action runs, so actions queued by a handler
    // wait for the next frame and do not disturb this loop.
    auto pending = std::move(in.pendingPresses());
    in.pendingPresses().clear();
    for (const auto& [kind, name] : pending) {
        if (kind == "click" || kind == "tap") click(name);
        else if (kind == "press") press(name);
        else if (kind == "release") release(name);
        else engine_.log.write("ui: unknown button action \"" + kind + "\" for \"" + name + "\"");
    }

    const std::vector<Touch> touches = in.touches();
    for (const Touch& t : touches) {
        switch (t.phase) {
            case TouchPhase::Began:
                if (std::find(seen_.begin(), seen_.end(), t.fingerId) == seen_.end()) seen_.push_back(t.fingerId);
                down(t.fingerId, t.position, W, H);
                break;
            case TouchPhase::Moved:
            case TouchPhase::Stationary: move(t.fingerId, t.position, W, H); break;
            case TouchPhase::Ended:
            case TouchPhase::Cancelled: {
                // A touch that began and ended within one frame was never seen beginning.
                auto s = std::find(seen_.begin(), seen_.end(), t.fingerId);
                if (s == seen_.end()) down(t.fingerId, t.position, W, H);
                else seen_.erase(s);
                up(t.fingerId, t.position, W, H, t.phase == TouchPhase::Cancelled);
                break;
            }
        }
    }

    const Vec2 pointer = in.pointerPosition();
    if (in.primaryButtonDown()) down(kMouse, pointer, W, H);
    else if (in.primaryButton()) move(kMouse, pointer, W, H);
    else if (in.primaryButtonUp()) up(kMouse, pointer, W, H, false);

    // Last, so the focus is chosen from the buttons as this frame's presses and clicks left them.
    navigate(in, W, H);
}

Button* UiSystem::findButton(std::string_view name) const {
    Button* found = nullptr;
    const bool byPath = name.find('/') != std::string_view::npos;
    engine_.forEachActive<Button>([&](Button& b) {
        // The walk cannot be stopped from here, so later matches are skipped and the first in the
        // world's order wins.
        if (found) return;
        if (byPath ? b.object().path() == name : b.object().name() == name) found = &b;
    });
    return found;
}

bool UiSystem::press(std::string_view name) {
    Button* b = findButton(name);
    if (!b) {
        engine_.log.write("ui: no active button \"" + std::string(name) + "\"; press ignored");
        return false;
    }
    if (!b->isInteractable()) {
        engine_.log.write("ui: button \"" + std::string(name) + "\" is not interactable; press ignored");
        return false;
    }
    auto keep = b->object().shareComponent(b);
    if (!b->press()) return false;
    // Scripted presses share one id, so several buttons can be held at once; release() therefore
    // finds its hold by button. Being in holds_ also lets dropHidden() cancel the press.
    holds_.push_back({kScript, keep});
    return true;
}

bool UiSystem::release(std::string_view name) {
    Button* b = findButton(name);
    if (!b) {
        engine_.log.write("ui: no active button \"" + std::string(name) + "\"; release ignored");
        return false;
    }
    // Read before the release, so a button that was not pressed is released without a click.
    const bool wasPressed = b->isPressed();
    // Drops holds by fingers and the mouse as well, so lifting one of them later does not release
    // the button twice.
    holds_.erase(std::remove_if(holds_.begin(), holds_.end(),
                                [&](const Hold& h) { return h.what.lock().get() == b; }),
                 holds_.end());
    b->release(wasPressed);
    return true;
}

bool UiSystem::click(std::string_view name) {
    Button* b = findButton(name);
    if (!b) {
        engine_.log.write("ui: no active button \"" + std::string(name) + "\"; click ignored");
        return false;
    }
    if (!b->isInteractable()) {
        engine_.log.write("ui: button \"" + std::string(name) + "\" is not interactable; click ignored");
        return false;
    }
    return b->click();
}

}  // namespace dw
