// SDL events as the game's input: touches with their own finger ids, the mouse as touch 0,
// keys, the boost and OK shortcuts, controllers, blocking, and the recorded timeline lines.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "app/common/SdlInput.h"
#include "engine/input/Input.h"
#include "engine/input/Timeline.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "support/GameWorld.h"

namespace app {
namespace {

using testing_support::GameWorld;

// The position is in window units from the top left, as SDL gives it; the tests expect drawable
// pixels from the bottom left, so y is turned round on the way. `which` tells a real mouse (0
// here) from the one SDL makes out of touches.
SDL_Event mouseButton(bool down, int x, int y, Uint32 which = 0, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}
// Only the absolute position is filled in, not xrel and yrel, so a delta the tests expect has to
// come from the difference between positions.
SDL_Event mouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}
// x and y are fractions of the window from 0 to 1, measured from the top left. Every finger has
// the same touchId, so two fingers differ by their fingerId alone.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
// Only the key symbol is set, with no scancode or modifiers. `repeat` stands for the extra
// key-down events SDL sends while a key is held.
SDL_Event key(bool down, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}
// No controller has to be attached for these: the event goes straight to SdlInput::handle. Stick
// axes are another matter, and have a test with a virtual pad at the end.
SDL_Event pad(bool down, Uint8 button) {
    SDL_Event e{};
    e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = button;
    return e;
}

// The HUD's buttons, counting what they are told.
const char* kScene = R"(
hints: {ok: [Objective/Panel/OK]}
objects:
  - name: Canvas
    components: [{type: Canvas}]
    children:
      - name: Boost
        components: [{type: UiRect, anchor: [1, 0, 0], offset: [-100, 100, 0], size: [110, 110, 0]}, {type: Button}]
      - name: OK
        components: [{type: UiRect, size: [80, 40, 0]}, {type: Button, interactable: false}]
  - name: Objective
    children:
      - name: Panel
        children:
          - name: OK
            components: [{type: UiRect, size: [80, 40, 0]}, {type: Button}]
)";

// Each test sends events to the source, plays a frame, then reads the engine's Input or the
// buttons' counters. The frame is what carries the events across, so a check made before it would
// still see the old state.
class SdlInputTest : public ::testing::Test {
protected:
    SdlInputTest() : sdl(std::make_shared<SdlInput>(w.e, windowLog)), in(w.e.service<dw::Input>()) {
        windowLog.setEcho(false);
        // A high-DPI window: 400 x 240 units, 800 x 480 pixels.
        sdl->setGeometry(400, 240, 800, 480);
        in.setSource(sdl);
    }
    // Members are destroyed in reverse order, windowLog before the world. Taking the source out
    // first keeps the input service from holding one whose log is already gone.
    ~SdlInputTest() override { in.setSource(nullptr); }

    // A failed ASSERT leaves only this helper, not the test that called it. The test goes on, and
    // its button look-ups then fail as well.
    void load(const std::string& yaml) {
        ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText(yaml, "Test")) << w.e.log.lines().back();
    }
    // Even events the game ignores, such as a right click, F5 or anything sent while blocked, must
    // be reported as handled.
    void send(const SDL_Event& e) { EXPECT_TRUE(sdl->handle(e)); }
    void frame() { w.frames(1); }
    // A path that finds nothing is recorded as a failure, and the engine's inert button is
    // returned so that the caller can go on without a null pointer.
    dw::Button& button(const std::string& path) {
        dw::Button* b = w.e.service<dw::UiSystem>().findButton(path);
        EXPECT_TRUE(b) << path;
        return b ? *b : w.e.inert<dw::Button>();
    }
    struct Counts {
        int pressed = 0, released = 0, clicked = 0;
    };
    // The callbacks keep a reference to `c`, so the counters have to live until the last frame the
    // test plays. Callbacks the button had before are replaced.
    void count(dw::Button& b, Counts& c) {
        b.pressedFn = [&c] { ++c.pressed; };
        b.releasedFn = [&c] { ++c.released; };
        b.clicked = [&c] { ++c.clicked; };
    }

    // The order of these members matters: `sdl` is built from w.e and windowLog, and `in` refers
    // to a service inside `w`, so both must come after what they use.
    GameWorld w;
    dw::Log windowLog;
    std::shared_ptr<SdlInput> sdl;
    dw::Input& in;
};

TEST_F(SdlInputTest, MouseIsThePointerAndTouchZeroInDrawablePixelsFromTheBottomLeft) {
    send(mouseMotion(100, 60));
    frame();
    // The window has two pixels to a unit, so (100, 60) becomes (200, 120) from the top, and y is
    // then 480 - 120 = 360 from the bottom.
    EXPECT_EQ(in.pointerPosition(), dw::Vec2(200, 480 - 120));
    EXPECT_EQ(in.touchCount(), 0) << "no button: only the pointer";

    send(mouseButton(true, 100, 60));
    frame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).fingerId, 0);
    EXPECT_EQ(in.touch(0).phase, dw::TouchPhase::Began);
    EXPECT_TRUE(in.primaryButtonDown()) << "pressed on no screen element: the primary button too";

    // Two motions in one frame make one Moved touch. It goes from (200, 360) to (240, 380) in
    // pixels, which is a delta of (40, 20); y grows because the mouse went up.
    send(mouseMotion(110, 60));
    send(mouseMotion(120, 50));
    frame();
    ASSERT_EQ(in.touchCount(), 1);
    EXPECT_EQ(in.touch(0).phase, dw::TouchPhase::Moved);
    EXPECT_EQ(in.touch(0).position, dw::Vec2(240, 380));
    EXPECT_EQ(in.touch(0).deltaPosition, dw::Vec2(40, 20)) << "moves within a frame add up";

    send(mouseButton(false, 120, 50));
    frame();
    EXPECT_EQ(in.touch(0).phase, dw::TouchPhase::Ended);
    EXPECT_TRUE(in.primaryButtonUp());
    // An ended touch is listed for one frame, so that the game can see it end, and is gone in the
    // next.
    frame();
    EXPECT_EQ(in.touchCount(), 0);
}

// Press and release come in separate frames, and each callback must run once. A press taken both
// as a touch and as the primary button could otherwise count twice.
TEST_F(SdlInputTest, AMouseClickOnAButtonIsOneClick) {
    load(kScene);
    Counts boost;
    count(button("Canvas/Boost"), boost);
    // The boost button's centre, (700, 100) in pixels, is (350, 190) in window units.
    send(mouseButton(true, 350, 190));
    frame();
    EXPECT_FALSE(in.primaryButton()) << "on a button the press is touch 0 only";
    send(mouseButton(false, 350, 190));
    frame();
    EXPECT_EQ(boost.pressed, 1);
    EXPECT_EQ(boost.clicked, 1);
    EXPECT_EQ(boost.released, 1);
}

// SDL can send mouse events of its own for a touch, marked SDL_TOUCH_MOUSEID. Taking them would
// count a finger twice, so neither the press nor the motion may have an effect; the pointer still
// at (0, 0) shows the motion was dropped.
TEST_F(SdlInputTest, OnlyTheLeftButtonAndNoMouseMadeFromTouches) {
    send(mouseButton(true, 10, 10, SDL_TOUCH_MOUSEID));
    send(mouseMotion(20, 20, SDL_TOUCH_MOUSEID));
    send(mouseButton(true, 10, 10, 0, SDL_BUTTON_RIGHT));
    frame();
    EXPECT_EQ(in.touchCount(), 0);
    EXPECT_FALSE(in.primaryButton());
    EXPECT_EQ(in.pointerPosition(), dw::Vec2(0, 0));
}

TEST_F(SdlInputTest, FingersGetSmallIdsOfTheirOwnAndNormalisedPositionsBecomePixels) {
    // SDL's finger ids can be any number, and here 9001 and 42 become 1 and 2, as 0 is the
    // mouse's. The position (0.25, 0.75) becomes x = 200 and y = 480 - 360 = 120.
    send(finger(SDL_FINGERDOWN, 9001, 0.25f, 0.75f));
    send(finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
    frame();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touch(0).fingerId, 1);
    EXPECT_EQ(in.touch(0).position, dw::Vec2(200, 120));
    EXPECT_EQ(in.touch(1).fingerId, 2);
    EXPECT_EQ(in.touch(1).position, dw::Vec2(400, 240));
    EXPECT_FALSE(in.primaryButton()) << "a finger is not the mouse";

    send(finger(SDL_FINGERMOTION, 42, 0.75f, 0.5f));
    send(finger(SDL_FINGERUP, 9001, 0.25f, 0.75f));
    frame();
    EXPECT_EQ(in.touch(0).phase, dw::TouchPhase::Ended);
    EXPECT_EQ(in.touch(1).position, dw::Vec2(600, 240));

    // Finger 9001 has ended and given back id 1, so the new finger takes it. It is listed after
    // finger 42, which still has id 2: the place in the list and the id are separate things.
    send(finger(SDL_FINGERDOWN, 7, 0.1f, 0.1f));
    frame();
    ASSERT_EQ(in.touchCount(), 2);
    EXPECT_EQ(in.touch(1).fingerId, 1) << "the freed id is taken again";
    EXPECT_EQ(sdl->touchesHeld(), 2);
}

TEST_F(SdlInputTest, GameKeysAreHeldUntilReleasedAndOthersIgnored) {
    send(key(true, SDLK_RIGHT));
    send(key(true, SDLK_w));
    send(key(true, SDLK_F5));
    frame();
    EXPECT_TRUE(in.keyDown(dw::Key::Right));
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 1) << "arrows feed the joystick's axes";
    EXPECT_FLOAT_EQ(in.axis("Vertical"), 1);

    // The key stays held through the repeat, but keyDown is true only in the frame of the real
    // press.
    send(key(true, SDLK_RIGHT, /*repeat=*/true));
    frame();
    EXPECT_TRUE(in.key(dw::Key::Right));
    EXPECT_FALSE(in.keyDown(dw::Key::Right)) << "a key repeat is not a new press";

    send(key(false, SDLK_RIGHT));
    send(key(true, SDLK_ESCAPE));
    frame();
    EXPECT_FALSE(in.key(dw::Key::Right));
    EXPECT_TRUE(in.key(dw::Key::Escape));
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), 0);
}

TEST_F(SdlInputTest, SpaceHoldsTheBoostButtonAndEnterClicksTheObjectivePanelsOk) {
    load(kScene);
    Counts boost, panelOk, canvasOk;
    count(button("Canvas/Boost"), boost);
    count(button("Objective/Panel/OK"), panelOk);
    count(button("Canvas/OK"), canvasOk);

    send(key(true, SDLK_SPACE));
    frame();
    EXPECT_TRUE(in.key(dw::Key::Space));
    EXPECT_EQ(boost.pressed, 1);
    EXPECT_TRUE(button("Canvas/Boost").isPressed());
    frame();
    EXPECT_EQ(boost.pressed, 1) << "held, not pressed again";
    // The button is let go by the key's release, not by the end of the frame, so `released` has to
    // stay at one for a single press.
    send(key(false, SDLK_SPACE));
    frame();
    EXPECT_EQ(boost.released, 1);
    EXPECT_FALSE(button("Canvas/Boost").isPressed());

    // Press and release fall in the same frame and still make a click, so a quick tap is not lost.
    // Two buttons are named OK here, and the scene's hint decides which one Enter means.
    send(key(true, SDLK_RETURN));
    send(key(false, SDLK_RETURN));
    frame();
    EXPECT_EQ(panelOk.clicked, 1) << "the hint's button";
    EXPECT_EQ(canvasOk.clicked, 0);
}

TEST_F(SdlInputTest, WithoutHintsTheObjectBoostAndTheFirstInteractableOkAreUsed) {
    load(R"(
objects:
  - name: Canvas
    components: [{type: Canvas}]
    children:
      - name: Boost
        components: [{type: UiRect, size: [10, 10, 0]}, {type: Button, interactable: false}]
      - name: OK
        components: [{type: UiRect, size: [10, 10, 0]}, {type: Button, interactable: false}]
      - name: Panel
        children:
          - name: OK
            components: [{type: UiRect, size: [10, 10, 0]}, {type: Button}]
)");
    Counts locked, ok;
    count(button("Canvas/Boost"), locked);
    count(button("Canvas/Panel/OK"), ok);
    // The count is taken after loading, so only lines written because of the keys can make a
    // difference.
    const size_t lines = w.e.log.lines().size();
    send(key(true, SDLK_SPACE));
    // The keypad's Enter is not let go in this test: the click comes from the press alone. The
    // first OK is not interactable, so the one in the Panel gets it.
    send(key(true, SDLK_KP_ENTER));
    frame();
    send(key(false, SDLK_SPACE));
    frame();
    EXPECT_EQ(locked.pressed + locked.released, 0) << "a locked boost button is left alone";
    EXPECT_EQ(ok.clicked, 1);
    EXPECT_EQ(w.e.log.lines().size(), lines) << "and nothing is logged for it";
}

TEST_F(SdlInputTest, ControllerButtonsStandForOkBackAndBoost) {
    load(kScene);
    Counts boost, ok;
    count(button("Canvas/Boost"), boost);
    count(button("Objective/Panel/OK"), ok);
    // The events are handled one by one but checked after a single frame, so the four must not
    // disturb each other: A is OK, B is Escape, the shoulder is boost and the pad's left is -1 on
    // the horizontal axis.
    send(pad(true, SDL_CONTROLLER_BUTTON_A));
    send(pad(true, SDL_CONTROLLER_BUTTON_B));
    send(pad(true, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER));
    send(pad(true, SDL_CONTROLLER_BUTTON_DPAD_LEFT));
    frame();
    EXPECT_EQ(ok.clicked, 1);
    EXPECT_TRUE(in.key(dw::Key::Escape));
    EXPECT_EQ(boost.pressed, 1);
    EXPECT_FLOAT_EQ(in.axis("Horizontal"), -1);

    // Space and the shoulder together: boost ends when the last of them lets go.
    send(key(true, SDLK_SPACE));
    send(pad(false, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER));
    frame();
    EXPECT_EQ(boost.released, 0);
    send(key(false, SDLK_SPACE));
    send(pad(false, SDL_CONTROLLER_BUTTON_B));
    frame();
    EXPECT_EQ(boost.released, 1);
    EXPECT_FALSE(in.key(dw::Key::Escape));
}

TEST_F(SdlInputTest, BlockingLetsGoOfEverythingHeldAndDropsInputUntilUnblocked) {
    load(kScene);
    Counts boost;
    count(button("Canvas/Boost"), boost);
    send(mouseButton(true, 50, 50));
    send(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    send(key(true, SDLK_UP));
    send(key(true, SDLK_SPACE));
    frame();
    ASSERT_EQ(in.touchCount(), 2);

    // Everything held at this moment ends as Cancelled in the next frame, not as Ended, and the
    // boost button gets its release. The mouse-up sent while blocked must not change that.
    sdl->setBlocked(true);
    send(key(true, SDLK_ESCAPE));
    send(mouseButton(false, 50, 50));
    frame();
    EXPECT_EQ(in.touch(0).phase, dw::TouchPhase::Cancelled);
    EXPECT_EQ(in.touch(1).phase, dw::TouchPhase::Cancelled);
    EXPECT_FALSE(in.key(dw::Key::Up));
    EXPECT_FALSE(in.key(dw::Key::Escape)) << "dropped while blocked";
    EXPECT_FALSE(in.primaryButton());
    EXPECT_EQ(boost.released, 1);
    EXPECT_EQ(sdl->touchesHeld(), 0);

    sdl->setBlocked(false);
    // The Escape sent while blocked was dropped, not kept for later, so the key has to be pressed
    // again to count.
    send(key(true, SDLK_ESCAPE));
    frame();
    EXPECT_TRUE(in.key(dw::Key::Escape));
}

TEST_F(SdlInputTest, ReleaseAllLetsGoOfTouchesKeysAndBoost) {
    load(kScene);
    Counts boost;
    count(button("Canvas/Boost"), boost);
    send(finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f));
    send(key(true, SDLK_LEFT));
    // Boost is held by the left shoulder here and not by Space, so releaseAll has to clear the
    // controller's hold as well as the keyboard's.
    send(pad(true, SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
    frame();
    sdl->releaseAll();
    frame();
    EXPECT_EQ(in.touch(0).phase, dw::TouchPhase::Cancelled);
    EXPECT_FALSE(in.key(dw::Key::Left));
    EXPECT_EQ(boost.released, 1);
    EXPECT_FALSE(sdl->boostHeld());
}

TEST_F(SdlInputTest, RecordedLinesAreTheTimelineOfWhatTheGameGot) {
    load(kScene);
    sdl->setRecording(true);
    frame();  // frame 1: nothing
    // A line carries the number of the frame that takes the event. This press is sent after frame
    // 1, so it is written as frame 2.
    send(mouseButton(true, 100, 60));
    frame();  // frame 2
    send(mouseMotion(101, 61));
    send(key(true, SDLK_SPACE));
    frame();  // frame 3
    send(mouseButton(false, 101, 61));
    send(key(true, SDLK_RETURN));
    send(key(false, SDLK_SPACE));
    frame();  // frame 4
    const std::vector<std::string> lines = sdl->takeRecordedLines();
    // A key's own line comes first, then what it did to a button. The move to (101, 61) is written
    // in pixels from the bottom left: x = 202 and y = 480 - 122 = 358.
    const std::vector<std::string> expected = {
        "f 2 touch down 0 200.0 360.0",
        "f 2 button down",
        "f 3 touch move 0 202.0 358.0",
        "f 3 key down Space",
        "f 3 press Canvas/Boost",
        "f 4 touch up 0 202.0 358.0",
        "f 4 button up",
        "f 4 key down Enter",
        "f 4 click Objective/Panel/OK",
        "f 4 key up Space",
        "f 4 release Canvas/Boost",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(sdl->takeRecordedLines().empty()) << "taken once";

    std::string text;
    // The text has to go back through the parser with one event for each line and no errors, since
    // a recording is of use only if it can be replayed.
    for (const auto& l : lines) text += l + "\n";
    const dw::Timeline tl = dw::parseTimeline(text, "recording");
    EXPECT_TRUE(tl.errors.empty());
    EXPECT_EQ(tl.events.size(), lines.size());
}

TEST(SdlInputController, LeftStickDrivesTheAxesOutsideItsDeadZone) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_TRUE(pad) << SDL_GetError();
    {
        // The world and the source live in a scope of their own, so they are gone before the pad
        // is closed and the subsystem is shut down.
        GameWorld w;
        dw::Log log;
        log.setEcho(false);
        auto sdl = std::make_shared<SdlInput>(w.e, log);  // finds the pad that is there
        dw::Input& in = w.e.service<dw::Input>();
        in.setSource(sdl);
        sdl->setRecording(true);
        // The second case gives the dead zone: 20480 / 32768 = 0.625, and (0.625 - 0.25) / (1 -
        // 0.25) = 0.5. SDL's y axis grows downwards, so -32768 is +1 on the game's vertical axis.
        struct Case {
            Sint16 x, y;
            float horizontal, vertical;
        } cases[] = {
            {32767, 0, 1, 0},
            {20480, 0, 0.5f, 0},       // 0.625 of the way: half way past the dead zone
            {3000, -3000, 0, 0},       // inside the dead zone: the keys' axes again
            {0, -32768, 0, 1},         // pushed up
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, c.x);
            SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, c.y);
            // A virtual axis takes its new value at the update, so this comes before the frame. No
            // event is handed to the source here: it reads the stick itself.
            SDL_JoystickUpdate();
            w.frames(1);
            EXPECT_NEAR(in.axis("Horizontal"), c.horizontal, 1e-3);
            EXPECT_NEAR(in.axis("Vertical"), c.vertical, 1e-3);
        }
        const auto lines = sdl->takeRecordedLines();
        // Each case plays one frame, and the third is the one inside the dead zone, so the axis is
        // given back to the keys in frame 3.
        EXPECT_NE(std::find(lines.begin(), lines.end(), "f 3 axis Horizontal clear"), lines.end());
        in.setSource(nullptr);
    }
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// No engine is needed, as gameKey is called without an object. A symbol without a game key gives
// nullopt: F10 and F11 are the window's own, while F3 and M have a game key although the window
// acts on them too.
TEST(SdlInputKeys, TheGameHearsItsOwnKeysOnly) {
    struct Case {
        SDL_Keycode sym;
        std::optional<dw::Key> key;
    } cases[] = {
        {SDLK_ESCAPE, dw::Key::Escape}, {SDLK_AC_BACK, dw::Key::Escape}, {SDLK_a, dw::Key::A},
        {SDLK_RETURN, dw::Key::Enter},  {SDLK_KP_ENTER, dw::Key::Enter}, {SDLK_SPACE, dw::Key::Space},
        {SDLK_F3, dw::Key::F3},         {SDLK_m, dw::Key::M},            {SDLK_F10, std::nullopt},
        {SDLK_F11, std::nullopt},       {SDLK_q, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(SdlInput::gameKey(c.sym), c.key) << SDL_GetKeyName(c.sym);
}

}  // namespace
}  // namespace app
