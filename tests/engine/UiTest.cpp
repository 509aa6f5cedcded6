#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Script.h"
#include "engine/input/Input.h"
#include "engine/ui/Ui.h"

using namespace dw;

namespace {

constexpr double kStep = 1.0 / 60;

class Recorder : public Script {
public:
    static constexpr const char* kType = "Recorder";
    static void bind(Binding<Recorder>& b) {
        b.handler("Clicked", &Recorder::Clicked);
        b.handler("Pressed", &Recorder::Pressed);
        b.handler("Released", &Recorder::Released);
        b.handler("Level", &Recorder::Level);
    }
    void Clicked() { calls.push_back("click"); }
    void Pressed() { calls.push_back("press"); }
    void Released() { calls.push_back("release"); }
    void Level(int n) { calls.push_back("level " + std::to_string(n)); }
    std::vector<std::string> calls;
};

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        e.log.setEcho(false);
        registerUiTypes(e.registry);
        e.registry.add<Recorder>(Recorder::kType);
        input.setScreenSize(800, 480);
        canvas = e.create("Canvas");
        canvas->add<Canvas>();
        handlers = e.create("Handlers");
        recorder = &handlers->add<Recorder>();
    }

    struct FocusStep {
        Key key;
        Button* then;
    };
    // Presses each step's key for a frame and lets go; the focus must then be on its button.
    void walkFocus(std::initializer_list<FocusStep> steps) {
        for (const FocusStep& s : steps) {
            SCOPED_TRACE(std::string(keyName(s.key)) + " to " + s.then->object().name());
            input.setKey(s.key, true);
            e.frame(kStep);
            input.setKey(s.key, false);
            e.frame(kStep);
            EXPECT_EQ(ui.focused(), s.then);
        }
    }

    // A button of 100 x 50 reference pixels with its bottom-left corner at (x, y).
    Button& button(const std::string& name, float x, float y, Object* parent = nullptr) {
        ObjectRef o = e.create(name, parent ? parent : canvas.get());
        UiRect& r = o->add<UiRect>();
        r.anchor = r.pivot = Vec3(0, 0, 0);
        r.offset = Vec3(x, y, 0);
        r.size = Vec3(100, 50, 0);
        o->add<Image>();
        Button& b = o->add<Button>();
        b.target = handlers;
        b.onClick = "Clicked";
        b.onPress = "Pressed";
        b.onRelease = "Released";
        return b;
    }

    void tap(Vec2 down, Vec2 up, int finger = 0) {
        input.touchDown(finger, down);
        e.frame(kStep);
        input.touchUp(finger, up);
        e.frame(kStep);
    }

    Engine e;
    Input& input = e.addSystem<Input>({Phase::SampleInput});
    UiSystem& ui = e.addSystem<UiSystem>({Phase::SampleInput});
    ObjectRef canvas, handlers;
    Recorder* recorder = nullptr;
};

using Calls = std::vector<std::string>;

TEST_F(UiTest, FillAmountAndAlphaAreClampedToZeroToOne) {
    ObjectRef o = e.create("Gauge", canvas.get());
    Image& img = o->add<Image>();
    struct Case {
        float written, read;
    };
    const Case cases[] = {{-0.5f, 0}, {0, 0}, {0.3f, 0.3f}, {1, 1}, {1.7f, 1}, {80, 1},
                          {std::numeric_limits<float>::quiet_NaN(), 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        img.setFillAmount(c.written);
        EXPECT_EQ(img.fillAmount(), c.read);
        img.setAlpha(c.written);
        EXPECT_EQ(img.alpha(), c.read);
        img.crossFadeAlpha(c.written, 0, false);  // no duration: at once
        EXPECT_EQ(img.alpha(), c.read);
    }
    // A gauge draining past zero lands exactly on 0, as the boost gauge needs.
    img.setFillAmount(0.002f);
    img.setFillAmount(img.fillAmount() - 0.003f);
    EXPECT_EQ(img.fillAmount(), 0.0f);

    // Values from a scene file are read clamped too.
    FieldValue v;
    v.number = 2.5;
    e.registry.find("Image")->field("fillAmount")->set(img, v);
    EXPECT_EQ(img.fillAmount(), 1.0f);
}

TEST_F(UiTest, CrossFadeAlphaReachesItsMidpointHalfWayInGameTime) {
    ObjectRef o = e.create("Panel", canvas.get());
    Image& img = o->add<Image>();
    img.crossFadeAlpha(0.2f, 1.0f, false);
    for (int i = 0; i < 30; ++i) e.frame(kStep);
    EXPECT_NEAR(img.alpha(), 0.6f, 1e-4);
    EXPECT_TRUE(img.fading());
    for (int i = 0; i < 40; ++i) e.frame(kStep);
    EXPECT_EQ(img.alpha(), 0.2f);
    EXPECT_FALSE(img.fading());

    // Held by a pause, unless it ignores the time scale.
    e.time.timeScale = 0;
    img.crossFadeAlpha(1.0f, 1.0f, false);
    for (int i = 0; i < 30; ++i) e.frame(kStep);
    EXPECT_EQ(img.alpha(), 0.2f);
    img.crossFadeAlpha(1.0f, 1.0f, true);
    for (int i = 0; i < 30; ++i) e.frame(kStep);
    EXPECT_NEAR(img.alpha(), 0.6f, 1e-4);
}

TEST_F(UiTest, TouchesPressClickAndReleaseTheButtonUnderThem) {
    button("OK", 100, 100);
    tap({150, 120}, {160, 125});
    EXPECT_EQ(recorder->calls, (Calls{"press", "click", "release"}));

    // Lifted outside: no click.
    recorder->calls.clear();
    tap({150, 120}, {500, 400});
    EXPECT_EQ(recorder->calls, (Calls{"press", "release"}));

    // The mouse works the same way.
    recorder->calls.clear();
    input.setPointer({120, 110});
    input.setPrimaryButton(true);
    e.frame(kStep);
    input.setPrimaryButton(false);
    e.frame(kStep);
    EXPECT_EQ(recorder->calls, (Calls{"press", "click", "release"}));

    // A touch that begins and ends within one frame is still a tap.
    recorder->calls.clear();
    input.touchDown(3, {150, 120});
    input.touchUp(3, {150, 120});
    e.frame(kStep);
    EXPECT_EQ(recorder->calls, (Calls{"press", "click", "release"}));
}

TEST_F(UiTest, ANonInteractableButtonIgnoresClicks) {
    Button& b = button("Boost", 100, 100);
    b.setInteractable(false);
    tap({150, 120}, {150, 120});
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_FALSE(b.isPressed());

    EXPECT_FALSE(ui.click("Boost"));
    EXPECT_FALSE(ui.press("Boost"));
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(e.log.count("button \"Boost\" is not interactable"), 2u);

    b.setInteractable(true);
    EXPECT_TRUE(ui.click("Boost"));
    EXPECT_EQ(recorder->calls, (Calls{"press", "click", "release"}));
}

TEST_F(UiTest, TheTopmostElementDecidesAndOverlaysBlockWhatIsUnder) {
    Button& level = button("Level 2", 100, 100);
    level.onClick = "Level";
    level.onPress.clear();
    level.onRelease.clear();
    level.argument = 2;
    // A label on the button lets the touch through to it.
    ObjectRef label = e.create("Label", &level.object());
    label->add<UiRect>().fill = true;
    Text& text = label->add<Text>();
    text.text = "2";
    text.raycastTarget = true;  // it catches the touch and hands it to the button above it
    tap({150, 120}, {150, 120});
    EXPECT_EQ(recorder->calls, (Calls{"level 2"}));

    // A lock image drawn over it takes the touch and nothing is called.
    recorder->calls.clear();
    ObjectRef lock = e.create("Lock", canvas.get());
    UiRect& r = lock->add<UiRect>();
    r.anchor = r.pivot = Vec3(0, 0, 0);
    r.offset = Vec3(90, 90, 0);
    r.size = Vec3(120, 70, 0);
    lock->add<Image>();
    tap({150, 120}, {150, 120});
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_EQ(ui.elementAt({150, 120}, 800, 480), lock->find<Image>());

    lock->setActive(false);
    tap({150, 120}, {150, 120});
    EXPECT_EQ(recorder->calls, (Calls{"level 2"}));

    // A canvas with a higher sort order is on top whatever the scene order.
    ObjectRef front = e.create("Front canvas");
    front->add<Canvas>().sortOrder = 5;
    Button& over = button("Over", 120, 110, front.get());
    over.target = ObjectRef();  // calls its own object's scripts
    auto& own = over.object().add<Recorder>();
    ObjectRef later = e.create("Later canvas");
    later->add<Canvas>();
    button("Under", 100, 100, later.get());
    recorder->calls.clear();
    tap({150, 120}, {150, 120});
    EXPECT_EQ(own.calls, (Calls{"press", "click", "release"}));
    EXPECT_TRUE(recorder->calls.empty());
}

TEST_F(UiTest, HandlersMissingOnTheTargetAreLoggedOnce) {
    Button& b = button("Home", 100, 100);
    b.onPress.clear();
    b.onRelease.clear();
    b.onClick = "GoHome";
    EXPECT_TRUE(ui.click("Home"));
    EXPECT_EQ(e.log.count("button \"Home\": no script of \"Handlers\" has the handler \"GoHome\""), 1u);
    EXPECT_FALSE(ui.click("Nowhere"));
    EXPECT_EQ(e.log.count("ui: no active button \"Nowhere\""), 1u);
}

TEST_F(UiTest, ScriptedPressesFromTheInputServiceAreTakenEachFrame) {
    button("Boost", 100, 100);
    ObjectRef panel = e.create("Panel", canvas.get());
    Button& ok = button("OK", 300, 100, panel.get());
    ok.onPress.clear();
    ok.onRelease.clear();

    input.pendingPresses().push_back({"press", "Boost"});
    e.frame(kStep);
    EXPECT_EQ(recorder->calls, (Calls{"press"}));
    input.pendingPresses().push_back({"release", "Boost"});
    input.pendingPresses().push_back({"click", "Canvas/Panel/OK"});
    e.frame(kStep);
    EXPECT_EQ(recorder->calls, (Calls{"press", "click", "release", "click"}));
    EXPECT_TRUE(input.pendingPresses().empty());
}

// Hidden while held, the button is released (what its press started stops); the touch lifted
// later calls nothing more.
TEST_F(UiTest, AButtonHiddenWhileHeldIsReleasedOnce) {
    Button& b = button("Boost", 100, 100);
    input.touchDown(0, {150, 120});
    e.frame(kStep);
    EXPECT_TRUE(b.isPressed());
    b.object().setActive(false);
    e.frame(kStep);
    b.object().setActive(true);
    input.touchUp(0, {150, 120});
    e.frame(kStep);
    EXPECT_EQ(recorder->calls, (Calls{"press", "release"}));
    EXPECT_FALSE(b.isPressed());
}

// A menu worked with keys: the focus starts on the highest button (the leftmost of a row),
// the arrows move it to the nearest button that way, Enter clicks it.
TEST_F(UiTest, ArrowsMoveTheFocusOfAKeyMenuAndEnterClicks) {
    canvas->find<Canvas>()->keyNavigation = true;
    Button& play = button("Play", 300, 300);
    Button& more = button("More", 200, 150);
    Button& rate = button("Rate", 420, 150);
    Button& like = button("Like", 650, 20);
    e.frame(kStep);
    EXPECT_EQ(ui.focused(), &play);
    walkFocus({
        {Key::Down, &more},  // More and Rate are as far down; More is less off to the side
        {Key::Right, &rate}, {Key::Right, &like}, {Key::Right, &like},  // nothing further right
        {Key::Up, &rate},    {Key::Left, &more},  {Key::Up, &play},
    });
    input.setKey(Key::Enter, true);
    e.frame(kStep);
    e.frame(kStep);  // held: one click per press
    input.setKey(Key::Enter, false);
    e.frame(kStep);
    EXPECT_EQ(recorder->calls, (Calls{"press", "click", "release"}));

    // A non-interactable button is passed over; a dialog over the menu takes the focus.
    rate.setInteractable(false);
    ObjectRef dialog = e.create("Dialog");
    dialog->add<Canvas>().sortOrder = 5;
    dialog->find<Canvas>()->keyNavigation = true;
    ObjectRef dim = e.create("Dim", dialog.get());  // covers the menu below
    dim->add<UiRect>().fill = true;
    dim->add<Image>();
    Button& yes = button("Yes", 290, 290, dialog.get());
    e.frame(kStep);
    EXPECT_EQ(ui.focused(), &yes);
    dialog->setActive(false);
    e.frame(kStep);
    EXPECT_EQ(ui.focused(), &play);
    input.setKey(Key::Down, true);
    e.frame(kStep);
    EXPECT_EQ(ui.focused(), &more);

    // A canvas without key navigation (a level's HUD) never takes the focus.
    canvas->find<Canvas>()->keyNavigation = false;
    e.frame(kStep);
    EXPECT_EQ(ui.focused(), nullptr);
}

// Two buttons as near one way (a dialog's two answers under its main one): the focus goes the
// way one reads, to the left one going down, to the higher one going sideways.
TEST_F(UiTest, AnEvenSplitOfTheFocusGoesTheWayOneReads) {
    canvas->find<Canvas>()->keyNavigation = true;
    Button& right = button("Right", 400, 150);
    Button& left = button("Left", 200, 150);
    Button& top = button("Top", 300, 300);
    button("Low", 550, 75);
    Button& high = button("High", 550, 225);
    e.frame(kStep);
    ASSERT_EQ(ui.focused(), &top);
    walkFocus({{Key::Down, &left}, {Key::Right, &right}, {Key::Right, &high}});
}

// The focus leaves a button in the very frame it stops counting, whatever stopped it.
TEST_F(UiTest, TheFocusLeavesAButtonTheFrameItStopsCounting) {
    canvas->find<Canvas>()->keyNavigation = true;
    struct Case {
        const char* what;
        std::function<void(Button&)> stop;
    };
    const Case cases[] = {
        {"made not interactable", [](Button& b) { b.setInteractable(false); }},
        {"its object deactivated", [](Button& b) { b.object().setActive(false); }},
        {"the button disabled", [](Button& b) { b.setEnabled(false); }},
        {"covered by a new element", [this](Button&) {
             ObjectRef cover = e.create("Cover", canvas.get());
             UiRect& r = cover->add<UiRect>();
             r.anchor = r.pivot = Vec3(0, 0, 0);
             r.offset = Vec3(300, 300, 0);
             r.size = Vec3(100, 50, 0);
             cover->add<Image>();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Button& top = button("Top", 300, 300);
        Button& low = button("Low", 300, 100);
        e.frame(kStep);
        ASSERT_EQ(ui.focused(), &top);
        c.stop(top);
        e.frame(kStep);
        EXPECT_EQ(ui.focused(), &low);
        for (Transform* k = canvas->transform().child(0); k; k = canvas->transform().child(0)) {
            k->object().destroy();
            k->setParent(nullptr);
        }
        e.frame(kStep);
    }
}

// What is on top and where a button is can change with no object or component changing: a
// button slid onto the screen, a canvas raised over another. The focus follows both.
TEST_F(UiTest, TheFocusFollowsButtonsThatMoveAndCanvasesThatRise) {
    canvas->find<Canvas>()->keyNavigation = true;
    ObjectRef slider = e.create("Slider", canvas.get());
    slider->transform().setLocalPosition({0.1f, 0.1f, 0});
    slider->add<GuiTexture>().pixelInset = Vec4(0, 0, 100, 50);
    Button& slid = slider->add<Button>();
    ObjectRef cover = e.create("Cover", canvas.get());  // drawn over the slider where it starts
    UiRect& r = cover->add<UiRect>();
    r.anchor = r.pivot = Vec3(0, 0, 0);
    r.size = Vec3(400, 200, 0);
    cover->add<Image>();
    e.frame(kStep);
    EXPECT_EQ(ui.focused(), nullptr);
    slider->transform().setLocalPosition({0.6f, 0.6f, 0});  // out from under the cover
    e.frame(kStep);
    EXPECT_EQ(ui.focused(), &slid);

    ObjectRef dialog = e.create("Dialog");
    Canvas& dc = dialog->add<Canvas>();
    dc.keyNavigation = true;
    dc.sortOrder = -1;  // under the menu for now
    ObjectRef dim = e.create("Dim", dialog.get());
    dim->add<UiRect>().fill = true;
    dim->add<Image>();
    Button& yes = button("Yes", 50, 20, dialog.get());
    e.frame(kStep);
    EXPECT_EQ(ui.focused(), &slid);
    dc.sortOrder = 5;
    e.frame(kStep);
    EXPECT_EQ(ui.focused(), &yes);
}

// A strip reserved along an edge (the ad banner) is left out of the canvas's layout.
TEST_F(UiTest, PlacementsLeaveAReservedStripFree) {
    Button& low = button("Low", 10, 0);
    const Rect before = low.screenRect(800, 480);
    EXPECT_EQ(before.y, 0.0f);
    ui.reservedStrip = [](int, int H) { return UiSystem::Strip{false, float(H) / 10}; };
    EXPECT_EQ(low.screenRect(800, 480).y, 48.0f);
    ui.reservedStrip = [](int, int) { return UiSystem::Strip{true, 60.0f}; };
    EXPECT_EQ(low.screenRect(800, 480).y, 0.0f);
    ObjectRef top = e.create("Top", canvas.get());
    UiRect& r = top->add<UiRect>();
    r.anchor = r.pivot = Vec3(0, 1, 0);
    r.size = Vec3(100, 50, 0);
    EXPECT_EQ(r.screenRect(800, 480).y + r.screenRect(800, 480).h, 420.0f);
}

TEST_F(UiTest, RectPlacementScalesTheReferenceScreenToFit) {
    ObjectRef o = e.create("Corner", canvas.get());
    UiRect& r = o->add<UiRect>();
    r.anchor = Vec3(1, 0, 0);
    r.pivot = Vec3(1, 0, 0);
    r.offset = Vec3(-20, 20, 0);
    r.size = Vec3(100, 50, 0);
    ObjectRef inner = e.create("Inner", o.get());
    inner->add<UiRect>().fill = true;
    Image& img = inner->add<Image>();
    struct Case {
        int W, H;
        float scale;
        Rect rect;
    };
    const Case cases[] = {
        {800, 480, 1.0f, {680, 20, 100, 50}},
        {1920, 1080, 2.25f, {1650, 45, 225, 112.5f}},  // height decides on a wide screen
        {480, 800, 0.6f, {408, 12, 60, 30}},           // width decides on a tall one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        EXPECT_FLOAT_EQ(Canvas::scaleFor(c.W, c.H), c.scale);
        const Rect got = r.screenRect(c.W, c.H);
        EXPECT_FLOAT_EQ(got.x, c.rect.x);
        EXPECT_FLOAT_EQ(got.y, c.rect.y);
        EXPECT_FLOAT_EQ(got.w, c.rect.w);
        EXPECT_FLOAT_EQ(got.h, c.rect.h);
        EXPECT_EQ(img.screenRect(c.W, c.H), got);
    }
}

TEST_F(UiTest, GuiTextureHitTestUsesViewportPositionAndPixelInset) {
    ObjectRef o = e.create("JoyStick");
    o->transform().setPosition({0.5f, 0.5f, 0});
    GuiTexture& g = o->add<GuiTexture>();
    g.pixelInset = Vec4(-50, -25, 100, 50);
    struct Case {
        int W, H;
        Vec2 point;
        bool hit;
    };
    const Case cases[] = {
        {800, 480, {400, 240}, true},    {800, 480, {350, 215}, true},  // bottom-left corner is in
        {800, 480, {450, 240}, false},   {800, 480, {349, 240}, false},
        {800, 480, {400, 265}, false},   {1920, 1080, {960, 540}, true},
        {1920, 1080, {400, 240}, false}, {1920, 1080, {1009, 564}, true},
        {1920, 1080, {1010, 540}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " at " + std::to_string(c.point.x) + "," +
                     std::to_string(c.point.y));
        input.setScreenSize(c.W, c.H);
        EXPECT_EQ(g.hitTest(c.point), c.hit);
        EXPECT_EQ(g.hitTest(Vec3(c.point, 0)), c.hit);
    }
    input.setScreenSize(1920, 1080);
    EXPECT_EQ(g.screenRect(1920, 1080), (Rect{910, 515, 100, 50}));
    // Moving the knob moves the rect by viewport fractions.
    o->transform().setPosition({0.25f, 0.5f, 0});
    EXPECT_TRUE(g.hitTest(Vec2(480, 540)));
}

class JoystickTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ObjectRef o = e.create("Stick", canvas.get());
        UiRect& r = o->add<UiRect>();
        r.anchor = Vec3(0, 0, 0);
        r.offset = Vec3(100, 100, 0);
        r.size = Vec3(120, 120, 0);
        stick = &o->add<VirtualJoystick>();
        stick->radius = 60;
    }
    Vec2 axes() const { return {input.axis("Horizontal"), input.axis("Vertical")}; }
    VirtualJoystick* stick = nullptr;
};

TEST_F(JoystickTest, AHeldTouchSuppliesTheAxesAndReleaseReturnsThemToZero) {
    input.touchDown(4, {130, 100});
    e.frame(kStep);
    EXPECT_TRUE(stick->isHeld());
    EXPECT_EQ(axes(), Vec2(0.5f, 0));
    EXPECT_EQ(stick->knobOffset(800, 480), Vec2(30, 0));

    input.touchMove(4, {100, 400});  // far outside: kept on the unit circle
    e.frame(kStep);
    EXPECT_NEAR(axes().x, 0, 1e-6);
    EXPECT_NEAR(axes().y, 1, 1e-6);

    input.touchMove(4, {100 - 30, 100 - 30});
    e.frame(kStep);
    EXPECT_NEAR(axes().x, -0.5f, 1e-6);
    EXPECT_NEAR(axes().y, -0.5f, 1e-6);

    input.touchUp(4, {70, 70});
    e.frame(kStep);
    EXPECT_FALSE(stick->isHeld());
    EXPECT_EQ(axes(), Vec2(0, 0));

    // A touch that begins outside the circle does not take it.
    input.touchDown(5, {100, 165});
    e.frame(kStep);
    EXPECT_FALSE(stick->isHeld());
}

TEST_F(JoystickTest, KeysFeedTheAxesWhenNoTouchHoldsTheStick) {
    input.setKey(Key::D, true);
    input.setKey(Key::Up, true);
    e.frame(kStep);
    EXPECT_EQ(axes(), Vec2(1, 1));
    EXPECT_NEAR(glm::length(stick->displayAxes()), 1, 1e-6);  // the knob stays in its circle

    // A held stick wins over the keys, and the keys are back after release.
    input.touchDown(0, {100, 70});
    e.frame(kStep);
    EXPECT_EQ(axes(), Vec2(0, -0.5f));
    input.touchUp(0, {100, 70});
    e.frame(kStep);
    EXPECT_EQ(axes(), Vec2(1, 1));
}

TEST_F(JoystickTest, TheMouseHoldsItTooAndHidingTheStickLetsGo) {
    input.setScreenSize(1600, 960);  // scale 2: centre (200, 200), radius 120
    input.setPointer({260, 200});
    input.setPrimaryButton(true);
    e.frame(kStep);
    EXPECT_EQ(stick->holder(), UiSystem::kMouse);
    EXPECT_EQ(axes(), Vec2(0.5f, 0));
    input.setPointer({200, 320});
    e.frame(kStep);
    EXPECT_EQ(axes(), Vec2(0, 1));

    stick->object().setActive(false);
    EXPECT_EQ(axes(), Vec2(0, 0));
    e.frame(kStep);
    stick->object().setActive(true);
    input.setPointer({260, 200});
    e.frame(kStep);
    EXPECT_FALSE(stick->isHeld());  // the press began while it was hidden
    EXPECT_EQ(axes(), Vec2(0, 0));
}

}  // namespace
