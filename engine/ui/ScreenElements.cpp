// Canvas, rect placement and the plain screen elements.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"

namespace dw {

void registerUiTypes(Registry& r) {
    r.addComponent<Canvas>(Canvas::kType);
    r.addComponent<UiRect>(UiRect::kType);
    r.addComponent<Image>(Image::kType);
    r.addComponent<Button>(Button::kType);
    r.addComponent<Text>(Text::kType);
    r.addComponent<GuiTexture>(GuiTexture::kType);
    r.addComponent<SpriteRenderer>(SpriteRenderer::kType);
    r.addComponent<VirtualJoystick>(VirtualJoystick::kType);
}

namespace {
// NaN needs its own test, since std::clamp would pass it through.
float clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// Compares without regard to case; the length check first also keeps b[i] in range.
bool sameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

// ---------------------------------------------------------------- Canvas, UiRect

void Canvas::bind(Binding<Canvas>& b) {
    b.field("sortOrder", &Canvas::sortOrder);
    b.field("keyNavigation", &Canvas::keyNavigation);
}

float Canvas::scaleFor(int W, int H) {
    // Without a usable screen size the scale is 1, so callers never get a zero or negative factor.
    if (W <= 0 || H <= 0) return 1.0f;
    return std::min(float(W) / kReferenceWidth, float(H) / kReferenceHeight);
}

void UiRect::bind(Binding<UiRect>& b) {
    b.field("anchor", &UiRect::anchor);
    b.field("offset", &UiRect::offset);
    b.field("size", &UiRect::size);
    b.field("pivot", &UiRect::pivot);
    b.field("fill", &UiRect::fill);
}

// Worked example: on a 1600 x 960 screen the scale is 2. If the parent covers it all, anchor (1,
// 0), offset (-10, 10), size 100 x 50 and pivot (1, 0) give 200 x 100 pixels, a pivot point at
// (1580, 20) and a bottom-left corner at (1380, 20).
Rect UiRect::screenRect(int W, int H) const {
    // The parent rect: the nearest ancestor with a placement, up to the canvas (the screen
    // less what the banner takes).
    Rect parent{0, 0, float(W), float(H)};
    if (const UiSystem* ui = engine().findService<UiSystem>()) parent = ui->layoutArea(W, H);
    for (Object* o = object().parent(); o; o = o->parent()) {
        // Tested before the canvas check below, so a canvas object that has its own UiRect still
        // serves as the parent rect. The call recurses, so that ancestor resolves its own parents
        // first.
        if (const UiRect* r = o->find<UiRect>()) {
            parent = r->screenRect(W, H);
            break;
        }
        if (o->find<Canvas>()) break;
    }
    // Anchor, offset, size and pivot are all ignored in this case.
    if (fill) return parent;
    const float s = Canvas::scaleFor(W, H);
    const Vec2 sizePx = Vec2(size) * s;
    const Vec2 at = Vec2(parent.x, parent.y) + Vec2(anchor) * Vec2(parent.w, parent.h) + Vec2(offset) * s;
    const Vec2 corner = at - Vec2(pivot) * sizePx;
    return Rect{corner.x, corner.y, sizePx.x, sizePx.y};
}

// ---------------------------------------------------------------- ScreenElement

bool ScreenElement::isInert() const { return &object() == &engine().inert<Object>(); }

// A UiRect wins over a GuiTexture on the same object. The g != this test stops a GuiTexture from
// being asked for its own placement.
Rect ScreenElement::screenRect(int W, int H) const {
    if (const UiRect* r = object().find<UiRect>()) return r->screenRect(W, H);
    if (const GuiTexture* g = object().find<GuiTexture>(); g && g != this) return g->screenRect(W, H);
    return Rect{};
}

bool ScreenElement::hitTest(Vec2 point) const {
    // The engine's shared inert object stands for no real element, so it is never hit.
    if (isInert()) return false;
    const Input& in = engine().service<Input>();
    return contains(point, in.screenWidth(), in.screenHeight());
}

const Canvas* ScreenElement::canvas() const {
    // Begins with the element's own object, so a canvas on the same object counts.
    for (Object* o = &object(); o; o = o->parent())
        if (const Canvas* c = o->find<Canvas>()) return c;
    return nullptr;
}

// An element outside any canvas sorts as order 0, level with a canvas left at its default.
int ScreenElement::sortOrder() const {
    const Canvas* c = canvas();
    return c ? c->sortOrder : 0;
}

// ---------------------------------------------------------------- Image

void Image::bind(Binding<Image>& b) {
    b.field("colour", &Image::colour);
    // Both spellings write the same field.
    b.field("color", &Image::colour);
    b.field("sprite", &Image::sprite);
    b.field("fillMethod", &Image::fillMethod);
    b.field("fillReversed", &Image::fillReversed);
    // fillAmount and alpha are bound to the raw members, bypassing the clamping setters. That is
    // why the getters clamp again.
    b.field("fillAmount", &Image::fillAmount_);
    b.field("alpha", &Image::alpha_);
    b.field("raycastTarget", &Image::raycastTarget);
}

Image::Fill Image::parseFill(std::string_view t) {
    if (sameText(t, "horizontal")) return Fill::Horizontal;
    if (sameText(t, "vertical")) return Fill::Vertical;
    if (sameText(t, "radial")) return Fill::Radial;
    return Fill::None;
}

float Image::fillAmount() const { return clamp01(fillAmount_); }
void Image::setFillAmount(float amount) { fillAmount_ = clamp01(amount); }

float Image::alpha() const { return clamp01(alpha_); }

void Image::setAlpha(float a) {
    alpha_ = clamp01(a);
    // Otherwise everyFrame() would overwrite the new value on the next frame.
    fading_ = false;
}

void Image::crossFadeAlpha(float target, float duration, bool ignoreTimeScale) {
    const float to = clamp01(target);
    // Written as a negation so that NaN is also set at once; past this point fadeDuration_ is
    // above 0, which everyFrame() relies on when dividing.
    if (!(duration > 0)) {
        setAlpha(to);
        return;
    }
    // Starting from the present value lets a new fade take over from a running one without a jump.
    fadeFrom_ = alpha();
    fadeTo_ = to;
    fadeTime_ = 0;
    fadeDuration_ = duration;
    fadeUnscaled_ = ignoreTimeScale;
    fading_ = true;
}

void Image::everyFrame() {
    if (!fading_) return;
    const Time& t = engine().time;
    fadeTime_ += fadeUnscaled_ ? t.unscaledDeltaTime : t.deltaTime;
    // Capped at 1 so a long frame cannot carry the alpha past its target. A fade from 1 to 0 over
    // 2 seconds reads 0.75 after half a second.
    const double f = std::min(1.0, fadeTime_ / fadeDuration_);
    alpha_ = fadeFrom_ + (fadeTo_ - fadeFrom_) * static_cast<float>(f);
    if (f >= 1.0) {
        // Stores the target itself, free of rounding from the interpolation.
        alpha_ = fadeTo_;
        fading_ = false;
    }
}

// ---------------------------------------------------------------- Text, GuiTexture, sprite

void Text::bind(Binding<Text>& b) {
    b.field("text", &Text::text);
    b.field("size", &Text::size);
    b.field("colour", &Text::colour);
    b.field("color", &Text::colour);
    b.field("alignment", &Text::alignment);
    b.field("wrap", &Text::wrap);
    b.field("raycastTarget", &Text::raycastTarget);
}

// Unknown text falls back to left.
Text::Align Text::parseAlign(std::string_view t) {
    if (sameText(t, "centre") || sameText(t, "center") || sameText(t, "middle")) return Align::Centre;
    if (sameText(t, "right")) return Align::Right;
    return Align::Left;
}

void GuiTexture::bind(Binding<GuiTexture>& b) {
    b.field("colour", &GuiTexture::colour);
    b.field("color", &GuiTexture::colour);
    b.field("texture", &GuiTexture::texture);
    b.field("pixelInset", &GuiTexture::pixelInset);
    b.field("raycastTarget", &GuiTexture::raycastTarget);
}

Rect GuiTexture::screenRect(int W, int H) const {
    const Vec3 v = transform().position();
    Vec2 k(1, 1);
    // Scales each axis on its own: an inset made for 800 x 480 and shown at 1600 x 480 gives k =
    // (2, 1), so a left inset of 10 becomes 20 pixels and a width of 100 becomes 200, while
    // heights stay as they are. Without a recorded screen k stays 1.
    if (insetScreen.x > 0 && insetScreen.y > 0) k = Vec2(float(W) / insetScreen.x, float(H) / insetScreen.y);
    // The object's position is a fraction of the current screen and needs no k. In pixelInset, z
    // is the width and w the height.
    return Rect{v.x * float(W) + pixelInset.x * k.x, v.y * float(H) + pixelInset.y * k.y, pixelInset.z * k.x,
                pixelInset.w * k.y};
}

void SpriteRenderer::bind(Binding<SpriteRenderer>& b) {
    b.field("sprite", &SpriteRenderer::sprite);
    b.field("colour", &SpriteRenderer::colour);
    b.field("color", &SpriteRenderer::colour);
    b.field("size", &SpriteRenderer::size);
}

// ---------------------------------------------------------------- Button

void Button::bind(Binding<Button>& b) {
    b.field("interactable", &Button::interactable);
    b.field("target", &Button::target);
    b.field("onClick", &Button::onClick);
    b.field("onPress", &Button::onPress);
    b.field("onRelease", &Button::onRelease);
    b.field("argument", &Button::argument);
    b.field("raycastTarget", &Button::raycastTarget);
}

int Button::callHandler(Engine& engine, Object& target, std::string_view name, int argument, Object& source,
                        std::string_view who) {
    int called = 0;
    const auto comps = target.components();  // a handler may add or remove components
    for (const auto& c : comps) {
        // An earlier handler in this loop may have destroyed a later component of the list.
        if (!c || c->destroyed()) continue;
        const TypeInfo* t = engine.registry.typeOf(*c);
        const HandlerInfo* h = t ? t->handler(name) : nullptr;
        if (!h) continue;
        bool ok = false;
        // The handler's declared argument kind picks the call, so the button needs no knowledge of
        // the signature.
        switch (h->arg) {
            case ArgKind::None: ok = engine.registry.call(*c, name); break;
            case ArgKind::Integer: ok = engine.registry.call(*c, name, argument); break;
            case ArgKind::Object: ok = engine.registry.call(*c, name, source.ref()); break;
        }
        if (ok) ++called;
    }
    if (called == 0)
        engine.log.write(std::string(who) + ": no script of \"" + target.name() + "\" has the handler \"" +
                         std::string(name) + "\"");
    return called;
}

void Button::fire(const std::string& handler, const std::function<void()>& fn) {
    if (fn) fn();
    // The code callback above may have destroyed this button; the named handler is then skipped.
    if (handler.empty() || destroyed()) return;
    Object* t = target.get();
    // An unset or unresolved target falls back to the button's own object.
    Object& dest = t ? *t : object();
    callHandler(engine(), dest, handler, argument, object(), "button \"" + object().name() + "\"");
}

bool Button::press() {
    if (isInert() || !interactable) return false;
    // Set before the handlers run, so they already see isPressed() as true.
    pressed_ = true;
    fire(onPress, pressedFn);
    return true;
}

void Button::release(bool inside) {
    if (isInert()) return;
    // Cleared before any handler runs: if the click handler hides the button, onDisable() finds no
    // press and does not fire a second release.
    pressed_ = false;
    if (inside && interactable) fire(onClick, clicked);
    // Not tied to interactable, so a button switched off while held still ends what its press
    // began.
    fire(onRelease, releasedFn);
}

void Button::onDisable() {
    if (!pressed_) return;
    // Cleared first so that a release handler leading back here does not fire again.
    pressed_ = false;
    if (!isInert()) fire(onRelease, releasedFn);
}

bool Button::click() {
    // press() does the checking, so a refused press leaves release() uncalled and no handler runs.
    if (!press()) return false;
    release(true);
    return true;
}

}  // namespace dw
