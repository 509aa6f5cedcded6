// The game in its window: screenshots of real frames (sky, HUD, the dog, night, ads), the
// window's own keys, going to the background and back, and a session driven with SDL events,
// recorded and replayed headless to the same end.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>

#include <SDL.h>
#include <gtest/gtest.h>

#include "GameSupport.h"
#include "app/common/FrameBuilder.h"
#include "app/common/Sim.h"
#include "app/common/WindowGame.h"
#include "engine/ads/AdMediation.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Script.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/render/Renderer.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "game/ads/AdsManager.h"
#include "game/state/GameConstants.h"

namespace app::test {
namespace {

namespace fs = std::filesystem;
using dw::test::Image;

// ---- a street of the test's own -------------------------------------------------------------

struct StreetOptions {
    // The tests name these in designated initialisers, which C++ wants in the order of
    // declaration: {.hud = false, .night = true} stops compiling if night is moved above hud.
    bool dog = true;
    bool hud = true;
    bool night = false;
};

// A camera behind the dog looking down the road; a high "sun" by day, one street lamp by night.
std::string street(const StreetOptions& o = {}) {
    // The scene is put together as text. The list of objects comes last and each piece is indented
    // as an item of it, so a caller can add an object by appending text in the same form.
    std::string s;
    s += o.night ? "settings: {sky: night, ambient: [0, 0, 0]}\n" : "settings: {sky: day, ambient: [0.45, 0.45, 0.5]}\n";
    s += R"(objects:
  - name: Main Camera
    position: [0, 3, -6]
    rotation: [15, 0, 0]
    components: [{type: Camera, fieldOfView: 60, depth: 1}]
  - name: Watch
    components: [{type: AppWatch}]
  - name: Road
    position: [0, 0, 20]
    components: [{type: MeshRenderer, mesh: box, size: [8, 0.1, 80], colour: [0.45, 0.45, 0.47, 1]}]
  - name: Grass
    position: [0, -0.05, 20]
    components: [{type: MeshRenderer, mesh: plane, size: [200, 1, 200], colour: [0.3, 0.55, 0.25, 1]}]
)";
    // The light is the only one in the scene. At night the ambient is zero as well, so whatever
    // lies beyond the lamp's range of 8 gets no light from the scene's lamp.
    if (o.night) {
        s += R"(  - name: Lamp
    position: [2, 3, 8]
    components: [{type: Light, intensity: 3, range: 8, colour: [1, 0.9, 0.7, 1]}]
)";
    } else {
        s += R"(  - name: Sun
    position: [-40, 120, -20]
    components: [{type: Light, intensity: 1.1, range: 400}]
)";
    }
    if (o.dog) {
        s += R"(  - name: GermanShepherd
    tag: Player
    position: [0, 0.05, 0]
    components: [{type: AnimationPlayer, rig: GermanShepherd, clip: idle}]
)";
    }
    // The sizes and offsets here are used again as numbers by the screenshot tests, such as 110
    // for the stick and 100 and 40 for the boost button. Change them together.
    if (o.hud) {
        s += R"(  - name: Canvas
    components: [{type: Canvas}]
    children:
      - name: Stick
        components:
          - {type: UiRect, anchor: [0, 0, 0], offset: [110, 110, 0], size: [140, 140, 0]}
          - {type: VirtualJoystick, radius: 70}
      - name: Boost
        components:
          - {type: UiRect, anchor: [1, 0, 0], offset: [-100, 100, 0], size: [110, 110, 0]}
          - {type: Image, colour: [0.9, 0.3, 0.1, 1], sprite: circle}
          - {type: Button}
        children:
          - name: Label
            components:
              - {type: UiRect, fill: true}
              - {type: Text, text: BOOST, size: 22}
      - name: OK
        components:
          - {type: UiRect, anchor: [0.5, 0.5, 0], size: [120, 50, 0]}
          - {type: Button}
)";
    }
    return s;
}

// Tells the log when the game is sent to the background and back, and when it quits.
class AppWatch : public dw::Script {
public:
    // This is the name the scene text uses in `type:`. The class has to be added to the engine's
    // registry under it before the scene is loaded.
    static constexpr const char* kType = "AppWatch";
    static void bind(dw::Binding<AppWatch>&) {}
    void onAppPause(bool paused) override { log(paused ? "watch: paused" : "watch: resumed"); }
    void onAppQuit() override { log("watch: quit"); }
};

// Shows an interstitial as soon as one is ready, and tells the log when it opens and closes.
class AdShower : public dw::Script {
public:
    static constexpr const char* kType = "AdShower";
    static void bind(dw::Binding<AdShower>&) {}
    void onFirstFrame() override {
        ads_ = engine().findService<dw::AdMediation>();
        if (!ads_) return;
        dw::Log& out = engine().log;
        // The callback has its own share of the flag and does not touch the script, so it can
        // still run after the script is gone. The callbacks are set before the loading starts, so
        // that no ad becomes ready unheard.
        ads_->onInterstitialReady([ready = ready_] { *ready = true; });
        ads_->onInterstitialOpened([&out] { out.write("shower: opened"); });
        ads_->onInterstitialClosed([&out] { out.write("shower: closed"); });
        ads_->init("0123abcd");
        ads_->loadInterstitial();
    }
    void everyFrame() override {
        // The ad is shown from the frame and not from inside the ready callback. `shown_` goes up
        // before the call, which keeps it to one ad for the whole run.
        if (shown_ || !ads_ || !*ready_) return;
        shown_ = true;
        ads_->showInterstitial();
    }

private:
    dw::AdMediation* ads_ = nullptr;
    std::shared_ptr<bool> ready_ = std::make_shared<bool>(false);
    bool shown_ = false;
};

// The same position and 15 degree tilt as the Main Camera in street(). Points projected with them
// miss their targets if only one of the two places is changed.
const glm::vec3 kCamPos{0, 3, -6};
glm::quat camRot() { return dw::eulerToQuat({15, 0, 0}); }

// Each channel is tested by itself, and a and b may be given in either order: with a = 0.8, b =
// 0.5 and tol = 0.03, values from 0.47 to 0.83 pass.
bool between(glm::vec3 c, glm::vec3 a, glm::vec3 b, float tol) {
    for (int i = 0; i < 3; ++i)
        if (c[i] < std::min(a[i], b[i]) - tol || c[i] > std::max(a[i], b[i]) + tol) return false;
    return true;
}

float distance(glm::vec3 a, glm::vec3 b) { return glm::length(a - b); }

// A headless game of the repository's scenes with a store of its own and a quiet log.
AppOptions quietOptions() {
    AppOptions o;
    o.memoryPrefs = true;
    o.echoLog = false;
    return o;
}

// ---- screenshots written by the program ----------------------------------------------------

// The program run as a child process, as a player starts it.
class GameScreenshots : public ::testing::Test {
protected:
    // A failed ASSERT in SetUp keeps the test body from running, so a program that was not built
    // gives one clear message and not a row of failed runs.
    void SetUp() override { ASSERT_TRUE(dogwatchBuilt()) << "build the dogwatch target first"; }
};

// Plays a window's recording of Level1 headless for `frames` frames in `replay`: the dog must end
// where it ended in the window.
void expectReplayEndsAt(App& replay, const std::string& recording, uint64_t frames, glm::vec3 end) {
    // `frames` and `end` must be read at the same moment of the window's game, with nothing played
    // in between. The replay stops after that many frames and looks at the dog there.
    SimOptions so;
    so.scene = "Level1";
    so.frames = static_cast<long long>(frames);
    so.inputFile = recording;
    ASSERT_EQ(runSimulation(so, &replay).status, kConditionMet);
    dw::ObjectRef replayDog = replay.engine().find("GermanShepherd");
    ASSERT_TRUE(replayDog);
    // The positions are compared exactly, with no tolerance: a replay is the same steps again, so
    // even a small drift is a difference worth hearing about.
    EXPECT_EQ(replayDog->transform().position(), end);
}

TEST_F(GameScreenshots, ArgumentsHelpAndVersion) {
    // Status 2 stands for a bad argument, and the message must name the flag at fault. "12x" lacks
    // a height, "20x20" is below the smallest size, and --screenshot-at needs --screenshot with
    // it.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    } cases[] = {
        {{"--help"}, 0, "--screenshot-at"},
        {{"--version"}, 0, "dogwatch " DOGWATCH_VERSION},
        {{"--size", "12x"}, 2, "--size"},
        {{"--size", "20x20"}, 2, "from 64"},
        {{"--platform", "windows"}, 2, "--platform"},
        {{"--screenshot-at", "1"}, 2, "--screenshot"},
        {{"--bench-frames", "0"}, 2, "--bench-frames"},
        {{"--no-such-flag"}, 2, "no-such-flag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const ProgramRun r = runDogwatch(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

TEST_F(GameScreenshots, AFolderWithoutScenesIsABadArgument) {
    // The folder exists but is empty, so it is the missing scenes that are refused and not a wrong
    // path. The preference store is put there too, which keeps the run away from the player's own.
    TempFolder empty("empty");
    const ProgramRun r = runDogwatch({"--data", empty.path().string(), "--prefs", (empty / "p.sqlite").string(),
                                      "--screenshot-at", "0", "--screenshot", (empty / "x.png").string()});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_FALSE(fs::exists(empty / "x.png"));
}

TEST_F(GameScreenshots, BenchmarkPrintsMedianAndPercentile) {
    TempFolder out("bench");
    const ProgramRun r = runDogwatch({"--data", repoData().string(), "--prefs", (out / "p.sqlite").string(),
                                      "--scene", "Level1", "--size", "320x200", "--bench-frames", "20"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("bench: 20 frames at 320x200: median [0-9.]+ ms, 99th percentile [0-9.]+ ms")))
        << r.out;
    // The start, as it went, and the memory the run took at its peak.
    std::smatch start;
    // The matches point into r.out, so that string must stay as it is while `start` is read.
    ASSERT_TRUE(std::regex_search(r.out, start,
                                  std::regex("bench: first frame presented ([0-9.]+) ms after the start \\(game "
                                             "ready ([0-9.]+) ms, window open ([0-9.]+) ms, renderer ([0-9.]+) ms, "
                                             "scene ([0-9.]+) ms\\)")))
        << r.out;
    // The line prints the presented time first, so it is group 1, and the stages follow in the
    // order they were reached.
    const double presented = std::stod(start[1]), ready = std::stod(start[2]), window = std::stod(start[3]),
                 renderer = std::stod(start[4]), scene = std::stod(start[5]);
    EXPECT_GT(ready, 0);
    // The times are all counted from the start and not from the stage before, so each must be at
    // least as large as the one before it, up to the first frame shown.
    EXPECT_LE(ready, window);
    EXPECT_LE(window, renderer);
    EXPECT_LE(renderer, scene);
    EXPECT_LE(scene, presented);
    EXPECT_TRUE(std::regex_search(r.out, std::regex("bench: peak memory [1-9][0-9.]* MiB"))) << r.out;
}

// Level1 opens on the purse snatch: at 3 s the program's frame is the intro's, without the HUD.
TEST_F(GameScreenshots, Level1OpensOnTheSnatchWithoutTheHud) {
    const int W = 800, H = 480;
    TempFolder out("level1");
    const fs::path png = out / "level1.png";
    const ProgramRun r = runDogwatch({"--data", repoData().string(), "--prefs", (out / "p.sqlite").string(),
                                      "--scene", "Level1", "--size", "800x480", "--screenshot-at", "3",
                                      "--screenshot", png.string()});
    ASSERT_EQ(r.status, 0) << r.out;
    const Image shot = loadPng(png);
    ASSERT_EQ(shot.width, W);
    ASSERT_EQ(shot.height, H);

    // The same three seconds headless: the boost button is hidden, so its spot shows the street.
    App sim(quietOptions());
    SimOptions so;
    so.scene = "Level1";
    // Three seconds at 60 frames a second are 180 frames, the moment the program took its picture.
    so.frames = 180;
    ASSERT_EQ(runSimulation(so, &sim).status, kConditionMet);
    dw::Engine& e = sim.engine();
    EXPECT_FALSE(e.find("Face")) << "the HUD waits for the objective panel's OK";
    dw::ObjectRef victim = e.find("Victim");
    ASSERT_TRUE(victim);
    // The camera is looked up in the headless run, which stands for what the program showed at the
    // same time, as the child process cannot be asked.
    dw::Camera* cam = dw::activeCamera(e);
    ASSERT_TRUE(cam);
    EXPECT_EQ(cam->object().name(), "Victim Camera") << "the snatch is seen from the victim's camera";
    // The spot is 92 pixels in from the right and up from the bottom, (708, 92) at this size. Its
    // colour has to be well away from the button's red.
    const glm::vec2 boostSpot(W - 92.0f, 92.0f);
    EXPECT_GT(glm::length(shot.at(int(boostSpot.x), int(boostSpot.y)) - glm::vec3(0.85f, 0.2f, 0.16f)), 0.2f);
}

// ---- the window game in this process -----------------------------------------------------------

class WindowGameTest : public ::testing::Test {
protected:
    // The last argument is 0, so a driver already chosen in the environment is kept. This runs
    // before the first window of the suite is opened.
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 0); }

    // Other windows on a desktop may take the focus while the tests run: only the test of
    // going to the background follows it.
    std::unique_ptr<WindowGame> open(const DataFolder& data, const std::string& scene, int W = 400, int H = 240,
                                     bool followFocus = false) {
        // The preference store lies in the test's own data folder, so each test starts without
        // saved progress, and `data` has to outlive the window.
        WindowOptions o;
        o.followFocus = followFocus;
        o.app.dataDir = data.path().string();
        o.app.prefsPath = (data / "prefs.sqlite").string();
        o.app.echoLog = false;
        o.scene = scene;
        o.width = W;
        o.height = H;
        o.sizeGiven = true;
        auto g = std::make_unique<WindowGame>(o);
        // Registered before start(), since that loads the scene, and the street has a Watch object
        // that needs this type.
        g->engine().registry.add<AppWatch>(AppWatch::kType);
        EXPECT_TRUE(g->start()) << (g->windowLog().lines().empty() ? "" : g->windowLog().lines().back());
        return g;
    }
    // frame() gives false once the game has ended, which fails here. The ASSERT leaves only this
    // helper, so the caller goes on with its next line.
    static void turns(WindowGame& g, int n) {
        for (int i = 0; i < n; ++i) ASSERT_TRUE(g.frame()) << "turn " << i;
    }
    // A key pressed for a turn and let go, and two turns more for what it does.
    static void pressKey(WindowGame& g, SDL_Keycode k) {
        // Press and release go in separate turns, so the key is held for one turn at least. Use it
        // only where the game goes on afterwards, as `turns` fails if it ends.
        pushKey(true, k);
        turns(g, 1);
        pushKey(false, k);
        turns(g, 2);
    }
    // Turns until the game has played n frames: a turn plays as many 1/60 s steps as the real
    // time since the last one holds, none when the window turns faster than that.
    static void gameFrames(WindowGame& g, int n) {
        // The target is an absolute frame number, since one turn may play several steps or none.
        // The limit on turns makes a game that stands still fail and not hang.
        const uint64_t until = g.engine().time.frame + uint64_t(n);
        for (int turn = 0; g.engine().time.frame < until; ++turn) {
            ASSERT_LT(turn, 10000) << "no game frame in 10000 turns";
            ASSERT_TRUE(g.frame()) << "turn " << turn;
        }
    }
    // The event is taken by value because SDL_PushEvent wants a pointer it may write through. It
    // returns 1 when the event was queued, 0 when a filter dropped it and a negative number on an
    // error.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void pushKey(bool down, SDL_Keycode sym, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        push(e);
    }
    // Motion and button events are different members of SDL's union, so the type decides which of
    // them is filled. Positions are window units from the top left.
    static void pushMouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        push(e);
    }
    // The event carries this window's id, as SDL's own events do, so it can be told from another
    // window's.
    static void pushWindow(WindowGame& g, Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = g.window().id();
        e.window.event = event;
        push(e);
    }
    // The size is the drawable's, in pixels, and can be larger than the window's on a high-DPI
    // screen. Image::at then counts y from the bottom.
    static Image pixels(WindowGame& g) {
        const glm::ivec2 size = g.window().drawableSize();
        return Image{size.x, size.y, g.readPixels()};
    }
};

TEST_F(WindowGameTest, DaySkyHudAndDogInTheFrame) {
    DataFolder data({{"Day", street()}, {"NoHud", street({.hud = false})}, {"NoDog", street({.dog = false})}});
    const int W = 400, H = 240;
    // Each picture comes from a game of its own that is closed on return. The three scenes differ
    // in one thing only, so a difference between pictures is due to that thing.
    auto shotOf = [&](const std::string& scene) {
        auto g = open(data, scene, W, H);
        turns(*g, 10);
        return pixels(*g);
    };
    const Image day = shotOf("Day");
    const Image noHud = shotOf("NoHud");
    const Image noDog = shotOf("NoDog");
    ASSERT_EQ(day.width, W);
    ASSERT_EQ(day.height, H);

    // The top of the view looks 15 degrees above the horizon: the day sky's blue.
    const dw::Sky sky = *dw::RenderSettings::namedSky("day");
    // The view is 60 degrees high and tilted 15 down, so its upper edge looks 30 - 15 = 15 degrees
    // up. y = H - 2 is just under that edge, as y counts from the bottom.
    const glm::vec3 top = day.at(W / 2, H - 2);
    EXPECT_TRUE(between(top, glm::vec3(sky.horizon), glm::vec3(sky.top), 0.03f))
        << top.r << " " << top.g << " " << top.b;
    EXPECT_GT(top.b, top.r);

    // The stick at the bottom left (its knob), the boost button at the bottom right.
    const float s = dw::Canvas::scaleFor(W, H);
    EXPECT_GT(glm::length(day.at(int(110 * s), int(110 * s)) - noHud.at(int(110 * s), int(110 * s))), 0.2f);
    // The sample is 40 units above the button's centre: clear of the label's 22-unit text, but
    // still inside the circle with its radius of 55.
    EXPECT_TRUE(dw::test::coloursNear(day.at(int(W - 100 * s), int(100 * s + 40 * s)), {0.9f, 0.3f, 0.1f}));
    EXPECT_FALSE(dw::test::coloursNear(noHud.at(int(W - 100 * s), int(100 * s + 40 * s)), {0.9f, 0.3f, 0.1f}, 0.1f))
        << "without the HUD the corner shows the street";

    // The dog's pixels differ from the street's, around where the dog stands.
    int differing = 0;
    // The box starts inside out, so the first differing pixel sets both corners. If no pixel
    // differs, the box stays empty and the check below fails.
    glm::vec2 lo(1e9f), hi(-1e9f);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (glm::length(day.at(x, y) - noDog.at(x, y)) > 0.1f) {
                ++differing;
                lo = glm::min(lo, glm::vec2(x, y));
                hi = glm::max(hi, glm::vec2(x, y));
            }
    EXPECT_GT(differing, 100);
    // A point 0.6 above the ground where the dog stands. It has to fall inside the box of
    // differing pixels, which shows that the dog is drawn where the camera should see it.
    const glm::vec2 dog = project({0, 0.6f, 0}, kCamPos, camRot(), 60, W, H);
    EXPECT_TRUE(dog.x >= lo.x && dog.x <= hi.x && dog.y >= lo.y && dog.y <= hi.y)
        << "dog at " << dog.x << "," << dog.y << "; differences from " << lo.x << "," << lo.y << " to " << hi.x
        << "," << hi.y;
}

TEST_F(WindowGameTest, NightIsDarkerThanDayAndTheLampLightsTheRoad) {
    DataFolder data({{"Day", street({.hud = false})}, {"Night", street({.hud = false, .night = true})}});
    auto shotOf = [&](const std::string& scene) {
        auto g = open(data, scene);
        turns(*g, 5);
        return pixels(*g);
    };
    const Image day = shotOf("Day");
    const Image night = shotOf("Night");
    EXPECT_LT(night.meanLuminance(), 0.4f * day.meanLuminance());
    // A point on the road right below the lamp. The road is a box 0.1 high around y = 0, so its
    // surface is at 0.05.
    const glm::vec2 lit = project({2, 0.05f, 8}, kCamPos, camRot(), 60, day.width, day.height);
    // This one is more than 20 units from the lamp, whose range is 8, so the lamp does not reach
    // it.
    const glm::vec2 dark = project({-3, 0.05f, 30}, kCamPos, camRot(), 60, day.width, day.height);
    // The added 0.02 matters when the dark point is black: three times zero is zero, and without
    // it the faintest light would pass.
    EXPECT_GT(Image::luminance(night.at(int(lit.x), int(lit.y))),
              3.0f * Image::luminance(night.at(int(dark.x), int(dark.y))) + 0.02f);
}

TEST_F(WindowGameTest, AnAdCoversTheScreenTakesNoGameInputAndClosesOnItsButton) {
    DataFolder data({{"Day", street()}});
    auto g = open(data, "Day", 400, 240);
    dw::AdMediation* ads = g->engine().findService<dw::AdMediation>();
    ASSERT_TRUE(ads);
    ASSERT_TRUE(ads->init("0123abcd"));
    ads->loadInterstitial();
    // Loading takes a while, so the game is played on until the ad is ready; after 5000 turns the
    // next check fails.
    for (int i = 0; i < 5000 && !ads->isInterstitialReady(); ++i) turns(*g, 1);
    ASSERT_TRUE(ads->isInterstitialReady());
    ads->showInterstitial();
    turns(*g, 2);
    ASSERT_TRUE(g->overlayShowing());

    const Image shot = pixels(*g);
    // The pixel near the corner stands for the plain cover. It is checked not to be the sky's
    // colour first, since every other pixel is compared with it.
    const glm::vec3 cover = shot.at(2, 2);
    EXPECT_FALSE(dw::test::coloursNear(cover, glm::vec3(dw::RenderSettings::namedSky("day")->top), 0.1f));
    // Outside the message card in the middle and the close button, only the cover shows.
    const float s = dw::Canvas::scaleFor(400, 240);
    const dw::Rect close = FrameBuilder::overlayCloseRect(400, 240);
    // The card is 560 by 220 units, but never wider than nine tenths of the window, here 360
    // pixels. The two rectangles are made 2 pixels larger on each side to keep blended edges out
    // of the count.
    const glm::vec2 card(std::min(560 * s, 400 * 0.9f), 220 * s);
    const dw::Rect middle{(400 - card.x) / 2 - 2, (240 - card.y) / 2 - 2, card.x + 4, card.y + 4};
    const dw::Rect button{close.x - 2, close.y - 2, close.w + 4, close.h + 4};
    int through = 0, covered = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            const glm::vec2 p(x + 0.5f, y + 0.5f);
            if (middle.contains(p) || button.contains(p)) continue;
            ++covered;
            if (!dw::test::coloursNear(shot.at(x, y), cover)) ++through;
        }
    // More than half of the 96000 pixels must have been compared. Otherwise a card or button
    // rectangle that had grown too large would make the next check pass with little left to look
    // at.
    EXPECT_GT(covered, 400 * 240 / 2);
    EXPECT_EQ(through, 0) << "nothing of the scene shows through";
    EXPECT_GT(Image::luminance(shot.at(int(close.centre().x), int(close.centre().y + close.h * 0.3f))), 0.8f)
        << "the close button";

    // Keys and clicks do not reach the game while it shows.
    pushKey(true, SDLK_ESCAPE);
    pushMouse(SDL_MOUSEBUTTONDOWN, 200, 120);
    turns(*g, 2);
    EXPECT_FALSE(g->engine().service<dw::Input>().key(dw::Key::Escape));
    EXPECT_EQ(g->engine().service<dw::Input>().touchCount(), 0);
    // Both are let go while the ad still shows, so nothing is held when the game gets its input
    // back.
    pushKey(false, SDLK_ESCAPE);
    pushMouse(SDL_MOUSEBUTTONUP, 200, 120);

    // The close button, in window units from the top left.
    pushMouse(SDL_MOUSEBUTTONDOWN, int(close.x + close.w / 2), int(240 - (close.y + close.h / 2)));
    turns(*g, 2);
    EXPECT_FALSE(g->overlayShowing());
    EXPECT_TRUE(g->engine().log.contains("ads: close overlay"));
    // The ad closed on the press, so this release arrives when the game takes input again. It
    // belongs to the click on the ad and must not start or end a touch in the game.
    pushMouse(SDL_MOUSEBUTTONUP, int(close.x + close.w / 2), int(240 - (close.y + close.h / 2)));
    turns(*g, 2);
    const Image after = pixels(*g);
    // The same spot on the boost button as in the day test: 100 units from the right edge and 100
    // + 40 from the bottom.
    EXPECT_TRUE(dw::test::coloursNear(after.at(int(400 - 100 * s), int(140 * s)), {0.9f, 0.3f, 0.1f}))
        << "the game shows again";
    EXPECT_EQ(g->engine().service<dw::Input>().touchCount(), 0) << "the click on the close button was not the game's";
}

TEST_F(WindowGameTest, GoingToTheBackgroundPausesAndComingBackResumes) {
    DataFolder data({{"Day", street()}});
    // Three ways of leaving, each with its way back. The window events need the window's id; the
    // system's own events, as sent on phones, concern the whole program.
    struct Case {
        const char* what;
        std::function<void(WindowGame&)> leave, back;
    } cases[] = {
        {"focus", [](WindowGame& g) { pushWindow(g, SDL_WINDOWEVENT_FOCUS_LOST); },
         [](WindowGame& g) { pushWindow(g, SDL_WINDOWEVENT_FOCUS_GAINED); }},
        {"minimised", [](WindowGame& g) { pushWindow(g, SDL_WINDOWEVENT_MINIMIZED); },
         [](WindowGame& g) { pushWindow(g, SDL_WINDOWEVENT_RESTORED); }},
        {"the system",
         [](WindowGame&) {
             SDL_Event e{};
             e.type = SDL_APP_WILLENTERBACKGROUND;
             push(e);
         },
         [](WindowGame&) {
             SDL_Event e{};
             e.type = SDL_APP_DIDENTERFOREGROUND;
             push(e);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case opens a game of its own. The checks search the whole log, and in a shared one
        // the lines of the case before would be found.
        auto g = open(data, "Day", 400, 240, /*followFocus=*/true);
        turns(*g, 3);
        c.leave(*g);
        turns(*g, 1);
        EXPECT_TRUE(g->inBackground());
        EXPECT_TRUE(g->engine().log.contains("watch: paused")) << "in the same turn";
        // The turns go on and return true in the background, but the game's frame counter must
        // stand still.
        const uint64_t frame = g->engine().time.frame;
        turns(*g, 3);
        EXPECT_EQ(g->engine().time.frame, frame) << "no frames are played in the background";

        c.back(*g);
        turns(*g, 2);
        EXPECT_FALSE(g->inBackground());
        EXPECT_TRUE(g->engine().log.contains("watch: resumed"));
        EXPECT_GT(g->engine().time.frame, frame);
        // The time spent away is not played as one long step: the step after coming back is no
        // longer than kMaxStep.
        EXPECT_LE(g->engine().time.unscaledDeltaTime, WindowGame::kMaxStep);
    }
}

TEST_F(WindowGameTest, ClosingTheWindowQuitsTheGame) {
    DataFolder data({{"Day", street()}});
    auto g = open(data, "Day");
    turns(*g, 2);
    SDL_Event e{};
    e.type = SDL_QUIT;
    push(e);
    // The turn that takes the quit event is the one that returns false, so `turns` cannot be used
    // here. The script must have heard of the quit exactly once by then.
    EXPECT_FALSE(g->frame());
    EXPECT_EQ(g->engine().log.count("watch: quit"), 1u);
    EXPECT_FALSE(g->frame()) << "stays stopped";
    g.reset();
}

TEST_F(WindowGameTest, WindowKeysScreenshotsFullScreenFrameTimeAndMute) {
    DataFolder data({{"Day", street()}});
    auto g = open(data, "Day", 320, 200);
    int clicks = 0;
    g->engine().service<dw::UiSystem>().findButton("OK")->clicked = [&] { ++clicks; };
    turns(*g, 2);

    // F10: numbered screenshots in the preference store's folder, never over an older one.
    { std::ofstream(data / "dogwatch-0001.png") << "an older one"; }
    // Number 0001 is taken, so the two pictures get 0002 and 0003. Press and release are queued
    // together and one turn handles both.
    for (int i = 0; i < 2; ++i) {
        pushKey(true, SDLK_F10);
        pushKey(false, SDLK_F10);
        turns(*g, 1);
    }
    EXPECT_EQ(loadPng(data / "dogwatch-0002.png").width, 320);
    EXPECT_EQ(loadPng(data / "dogwatch-0003.png").height, 200);
    std::ifstream old(data / "dogwatch-0001.png");
    std::string oldText;
    std::getline(old, oldText);
    EXPECT_EQ(oldText, "an older one");

    // Alt+Enter: full screen, and the Enter is not the game's.
    pushKey(true, SDLK_RETURN, KMOD_LALT);
    turns(*g, 2);
    EXPECT_TRUE(g->window().isFullscreen());
    // The release comes without Alt, as when Alt is let go first. It must not reach the game as an
    // Enter of its own.
    pushKey(false, SDLK_RETURN);
    turns(*g, 2);
    pushKey(true, SDLK_F11);
    pushKey(false, SDLK_F11);
    turns(*g, 2);
    EXPECT_FALSE(g->window().isFullscreen());
    EXPECT_EQ(clicks, 0) << "no OK from Alt+Enter";
    pushKey(true, SDLK_RETURN);
    pushKey(false, SDLK_RETURN);
    // Game frames are awaited here and not turns: a click needs a frame of the game to be played,
    // and a fast window can turn without playing one.
    gameFrames(*g, 2);
    EXPECT_EQ(clicks, 1) << "a plain Enter is";

    // F3 shows the frame time; M mutes and unmutes.
    pushKey(true, SDLK_F3);
    pushKey(false, SDLK_F3);
    turns(*g, 1);
    ASSERT_TRUE(g->showsFrameTime());
    // The frame time is the last item of the screen list, so it is drawn over the HUD. An item
    // added after it would break this look at back().
    EXPECT_NE(g->lastFrame().screen.back().text.text.find(" ms"), std::string::npos);
    auto& audio = g->engine().service<dw::AudioSystem>();
    // The press switches the sound and the release does nothing; if both did, one tap would leave
    // it as it was.
    pushKey(true, SDLK_m);
    pushKey(false, SDLK_m);
    turns(*g, 1);
    EXPECT_TRUE(audio.muted());
    pushKey(true, SDLK_m);
    pushKey(false, SDLK_m);
    turns(*g, 1);
    EXPECT_FALSE(audio.muted());
}

// ---- Level1 after the hand-over -------------------------------------------------------------------

TEST_F(WindowGameTest, Level1AfterTheHandOverShowsTheStreetTheDogAndTheHud) {
    const int W = 800, H = 480;
    TempFolder folder("level1-hud");
    WindowOptions o;
    o.app.dataDir = repoData().string();
    o.app.prefsPath = (folder / "prefs.sqlite").string();
    o.app.echoLog = false;
    o.scene = "Level1";
    o.followFocus = false;
    o.width = W;
    o.height = H;
    o.sizeGiven = true;
    auto g = std::make_unique<WindowGame>(o);
    ASSERT_TRUE(g->start());
    dw::Engine& e = g->engine();
    // The panel opens when the snatch is over, so the wait is for the button and not for a fixed
    // time. If it has not come after 1200 turns, the check below says so.
    for (int i = 0; i < 1200 && !e.find("OK"); ++i) turns(*g, 1);
    ASSERT_TRUE(e.find("OK")) << "the objective panel opens";
    pushKey(true, SDLK_RETURN);
    pushKey(false, SDLK_RETURN);
    // Twenty turns give the HUD time to appear after OK, before the picture is taken.
    turns(*g, 20);
    const Image shot = pixels(*g);
    ASSERT_EQ(shot.width, W);
    ASSERT_EQ(shot.height, H);
    dw::Camera* cam = dw::activeCamera(e);
    ASSERT_TRUE(cam);
    dw::ObjectRef dog = e.find("GermanShepherd");
    ASSERT_TRUE(dog);

    // The boost button and the stick's knob, in their own colours.
    dw::ObjectRef face = e.find("Face");
    ASSERT_TRUE(face) << "OK showed the HUD";
    const dw::Image* faceImage = face->find<dw::Image>();
    const dw::Rect faceRect = faceImage->screenRect(W, H);
    // The point is 0.35 of the height below the centre, where the label's text does not cover the
    // button's own colour.
    const glm::vec2 belowLabel = faceRect.centre() - glm::vec2(0, faceRect.h * 0.35f);
    EXPECT_TRUE(dw::test::coloursNear(shot.at(int(belowLabel.x), int(belowLabel.y)), glm::vec3(faceImage->colour),
                                      4.0f / 255.0f))
        << "the boost button";
    dw::ObjectRef knob = e.find("Knob");
    ASSERT_TRUE(knob);
    const dw::GuiTexture* knobTexture = knob->find<dw::GuiTexture>();
    const glm::vec2 k = knobTexture->screenRect(W, H).centre();
    EXPECT_LT(glm::length(shot.at(int(k.x), int(k.y)) - glm::vec3(knobTexture->colour)), 0.12f) << "the stick's knob";

    // The dog stands out from the street around it.
    const glm::vec3 body = dog->transform().position() + glm::vec3(0, 0.55f, 0);
    // The camera follows the game here, so its position, rotation and angle are read from the
    // scene at the moment of the picture and not from the constants used for the street.
    const glm::vec2 d = project(body, cam->transform().position(), cam->transform().rotation(), cam->fieldOfView, W, H);
    ASSERT_TRUE(d.x > 0 && d.x < W && d.y > 0 && d.y < H) << "the dog is in view";
    const glm::vec3 right = cam->transform().right();
    const glm::vec2 beside =
        project(body + right * 1.5f - glm::vec3(0, 0.5f, 0), cam->transform().position(), cam->transform().rotation(),
                cam->fieldOfView, W, H);
    const glm::vec3 dogColour = shot.at(int(d.x), int(d.y));
    const glm::vec3 streetColour = shot.at(int(beside.x), int(beside.y));
    EXPECT_GT(glm::length(dogColour - streetColour), 0.15f);
    // Grey means that red and blue are nearly equal; grass or a coloured object in that place
    // would show up here.
    EXPECT_LT(std::abs(streetColour.r - streetColour.b), 0.08f) << "the road beside it is grey";
}

// ---- a session on Level1, recorded and replayed headless ------------------------------------------

TEST_F(WindowGameTest, Level1SessionDrivenBySdlEventsReplaysHeadlessToTheSameEnd) {
    TempFolder folder("session");
    WindowOptions o;
    o.app.dataDir = repoData().string();
    o.app.prefsPath = (folder / "prefs.sqlite").string();
    o.app.echoLog = false;
    o.scene = "Level1";
    o.followFocus = false;
    o.recordFile = (folder / "session.txt").string();
    o.width = 960;
    o.height = 540;
    o.sizeGiven = true;
    auto g = std::make_unique<WindowGame>(o);
    ASSERT_TRUE(g->start());
    dw::Engine& e = g->engine();
    ASSERT_EQ(g->window().drawableSize(), glm::ivec2(960, 540)) << "a recording is made at any size";
    turns(*g, 30);
    dw::ObjectRef dog = e.find("GermanShepherd");
    ASSERT_TRUE(dog);
    // Kept from before the run, to measure later how far the stick has taken the dog.
    const glm::vec3 start = dog->transform().position();

    // The snatch plays; Enter for the objective panel's OK, then a thumb on the stick pushed up.
    for (int i = 0; i < 1200 && !e.find("OK"); ++i) turns(*g, 1);
    ASSERT_TRUE(e.find("OK")) << "the objective panel opens";
    pushKey(true, SDLK_RETURN);
    pushKey(false, SDLK_RETURN);
    turns(*g, 5);
    ASSERT_TRUE(e.find("JoyStick")) << "OK handed the controls over";
    // The window is made smaller: the HUD is laid out anew, and the thumb goes where the stick is now.
    SDL_SetWindowSize(g->window().sdlWindow(), 800, 480);
    turns(*g, 2);
    ASSERT_EQ(g->window().drawableSize(), glm::ivec2(800, 480));
    ASSERT_EQ(e.service<dw::Input>().screenWidth(), 800);
    // Looked up again and measured at the new size, as the place it had at 960 by 540 is no longer
    // right.
    dw::ObjectRef stick = e.find("JoyStick");
    ASSERT_TRUE(stick);
    const dw::Rect pad = stick->find<dw::GuiTexture>()->screenRect(800, 480);
    // The rectangle counts y from the bottom and the mouse from the top, so y is turned round with
    // the new height of 480.
    const glm::ivec2 at(int(pad.centre().x), int(480 - pad.centre().y));
    pushMouse(SDL_MOUSEBUTTONDOWN, at.x, at.y);
    turns(*g, 2);
    // The thumb goes up 30 units in ten turns of 3 each. Window y grows downwards, so up means
    // taking away.
    for (int i = 1; i <= 10; ++i) {
        pushMouse(SDL_MOUSEMOTION, at.x, at.y - 3 * i);
        turns(*g, 1);
    }
    turns(*g, 40);
    EXPECT_GT(distance(dog->transform().position(), start), 2.0f) << "the dog runs";

    // Space holds the boost button.
    dw::Button* booster = e.service<dw::UiSystem>().findButton("Booster");
    ASSERT_TRUE(booster);
    pushKey(true, SDLK_SPACE);
    turns(*g, 30);
    EXPECT_TRUE(booster->isPressed());
    pushKey(false, SDLK_SPACE);
    // Let go where the last motion left it, at.y - 30, so that the release does not add a move.
    pushMouse(SDL_MOUSEBUTTONUP, at.x, at.y - 30);
    turns(*g, 10);
    EXPECT_FALSE(booster->isPressed());

    // Escape: the pause menu freezes the game.
    pushKey(true, SDLK_ESCAPE);
    turns(*g, 2);
    pushKey(false, SDLK_ESCAPE);
    turns(*g, 5);
    EXPECT_EQ(e.time.timeScale, 0.0);
    EXPECT_TRUE(e.find("Pause Panel")) << "the pause panel shows";
    // Position and frame number are read together, before anything more is played. The replay runs
    // to exactly this frame and must find the dog at this place.
    const glm::vec3 end = dog->transform().position();
    const uint64_t frames = e.time.frame;
    std::vector<std::string> windowLines;
    // Lines starting with "audio:" are left out, since the window opens a sound device and the
    // headless replay is not expected to say the same about it.
    for (const auto& l : e.log.lines())
        if (l.rfind("audio:", 0) != 0) windowLines.push_back(l);
    // The game is stopped before the file is read, so that the recording is complete, with its
    // closing line of frames.
    g->stop();

    std::ifstream rec(o.recordFile.value());
    std::stringstream text;
    text << rec.rdbuf();
    // The head of the file has the fixed step, 1/60 s in full precision, and the size at the
    // start. The later change to 800 by 480 is a line of its own with a frame number.
    EXPECT_NE(text.str().find("\nstep 0.016666666666666666\nscreen 960 540\n"), std::string::npos) << text.str();
    EXPECT_TRUE(std::regex_search(text.str(), std::regex("\nf [0-9]+ screen 800 480\n"))) << text.str();
    EXPECT_TRUE(std::regex_search(text.str(), std::regex("f [0-9]+ press [^\\n]*Booster"))) << text.str();
    EXPECT_NE(text.str().find("key down Escape"), std::string::npos);
    // The count at the end must be the frame number read above; otherwise the replay and the
    // window would be compared at different moments.
    EXPECT_NE(text.str().find("# frames " + std::to_string(frames)), std::string::npos);

    // The headless program plays the recording: the dog ends at the same place, the log is the same.
    App replay(quietOptions());
    expectReplayEndsAt(replay, o.recordFile.value(), frames, end);
    // The replay's log is compared whole, without leaving lines out: it must have no "audio:"
    // lines, and the same others in the same order.
    EXPECT_EQ(replay.engine().log.lines(), windowLines);
    EXPECT_EQ(replay.engine().time.timeScale, 0.0);
}

// ---- the bot in the window ------------------------------------------------------------------------

// --autoplay in the window: the bot presses what the scenes' hints name, before each fixed frame as
// headless, so the main menu reaches Level1 in the same frame with the same log.
TEST_F(WindowGameTest, TheBotPlaysTheWindowAsItPlaysHeadless) {
    TempFolder folder("autoplay");
    WindowOptions o;
    o.app.dataDir = repoData().string();
    o.app.prefsPath = (folder / "prefs.sqlite").string();
    o.app.echoLog = false;
    o.scene = "MainMenu";
    o.followFocus = false;
    o.autoplay = true;
    o.width = 800;
    o.height = 480;
    o.sizeGiven = true;
    auto g = std::make_unique<WindowGame>(o);
    ASSERT_TRUE(g->start());
    dw::Engine& e = g->engine();
    auto& scenes = e.service<dw::SceneManager>();
    // The wait is counted in game frames, since the bot acts before each of them: 1200 frames are
    // 20 s of play, however fast the window turns.
    for (int i = 0; i < 1200 && scenes.currentName() != "Level1"; ++i) gameFrames(*g, 1);
    ASSERT_EQ(scenes.currentName(), "Level1") << "the bot pressed Start, then the first mission";
    const uint64_t frames = e.time.frame;
    const std::vector<std::string> windowLines = e.log.lines();

    App sim(quietOptions());
    SimOptions so;
    so.scene = "MainMenu";
    so.autoplay = true;
    // The headless game ends by itself on reaching Level1. Nothing was recorded here: the bot
    // plays both runs, so equal frame numbers show that it pressed at the same times.
    so.untilScene = "Level1";
    ASSERT_EQ(runSimulation(so, &sim).status, kConditionMet);
    EXPECT_EQ(static_cast<uint64_t>(sim.engine().time.frame), frames);
    EXPECT_EQ(sim.engine().log.lines(), windowLines);
}

// ---- an ad closed and a trip to the background, recorded and replayed headless -------------------

TEST_F(WindowGameTest, ASessionWithAnAdClosedAndATripToTheBackgroundReplaysHeadlessToTheSameLog) {
    // The added object is indented like the others, so it becomes one more item at the end of the
    // street's list.
    DataFolder data({{"Day", street() + "  - name: Shower\n    components: [{type: AdShower}]\n"}});
    const int W = 400, H = 240;
    WindowOptions o;
    o.app.dataDir = data.path().string();
    o.app.prefsPath = (data / "prefs.sqlite").string();
    o.app.echoLog = false;
    o.scene = "Day";
    o.width = W;
    o.height = H;
    o.sizeGiven = true;
    o.followFocus = false;
    o.recordFile = (data / "session.txt").string();
    auto g = std::make_unique<WindowGame>(o);
    // `open` is not used here because this test needs a recording and a second script type. Both
    // types must be known before start() loads the scene.
    g->engine().registry.add<AppWatch>(AppWatch::kType);
    g->engine().registry.add<AdShower>(AdShower::kType);
    ASSERT_TRUE(g->start());
    dw::Engine& e = g->engine();
    for (int i = 0; i < 300 && !g->overlayShowing(); ++i) turns(*g, 1);
    ASSERT_TRUE(g->overlayShowing());
    turns(*g, 20);

    // Closed with its button long before its time is up.
    const dw::Rect close = FrameBuilder::overlayCloseRect(W, H);
    const glm::ivec2 at(int(close.centre().x), int(H - close.centre().y));
    pushMouse(SDL_MOUSEBUTTONDOWN, at.x, at.y);
    turns(*g, 2);
    ASSERT_FALSE(g->overlayShowing());
    // The ad was closed by the press; the release comes afterwards and must leave nothing in the
    // recording that changes the replay.
    pushMouse(SDL_MOUSEBUTTONUP, at.x, at.y);
    turns(*g, 10);

    // Away for a few turns, then back.
    SDL_Event away{};
    away.type = SDL_APP_WILLENTERBACKGROUND;
    push(away);
    turns(*g, 3);
    ASSERT_TRUE(g->inBackground());
    SDL_Event back{};
    back.type = SDL_APP_DIDENTERFOREGROUND;
    push(back);
    turns(*g, 10);
    ASSERT_TRUE(e.log.contains("shower: closed"));
    ASSERT_TRUE(e.log.contains("watch: resumed"));
    // Taken after the checks that the ad has closed and the game has resumed, so both events lie
    // within the frames that are replayed.
    const uint64_t frames = e.time.frame;
    // The game's log with its times, but for the window's sound device.
    auto printed = [](const dw::Log& log) {
        std::vector<std::string> out;
        // The log keeps its lines and their times in two lists with the same index. The time is
        // put before the text, so a line written at another moment counts as a difference.
        for (size_t i = 0; i < log.lines().size(); ++i)
            if (log.lines()[i].rfind("audio:", 0) != 0)
                out.push_back(std::to_string(log.times().at(i)) + " " + log.lines()[i]);
        return out;
    };
    const std::vector<std::string> windowLines = printed(e.log);
    g->stop();

    std::ifstream rec(o.recordFile.value());
    std::stringstream text;
    text << rec.rdbuf();
    const std::string recorded = text.str();
    EXPECT_NE(recorded.find("\nscreen 400 240\n"), std::string::npos) << recorded;
    EXPECT_TRUE(std::regex_search(recorded, std::regex("\nf [0-9]+ ad close\n"))) << recorded;
    // No frames are played in the background: both lines are for the frame after.
    EXPECT_TRUE(std::regex_search(recorded, std::regex("\nf ([0-9]+) app pause\nf \\1 app resume\n")))
        << recorded;

    // The scene exists only in the test's data folder, so the replay has to be pointed there. The
    // options are made in a lambda that is called at once, as App wants them when it is built.
    App replay([&] {
        AppOptions a = quietOptions();
        a.dataDir = data.path().string();
        return a;
    }());
    // The replay is another engine with a registry of its own, so both scripts are added again
    // before the scene is loaded.
    replay.engine().registry.add<AppWatch>(AppWatch::kType);
    replay.engine().registry.add<AdShower>(AdShower::kType);
    SimOptions so;
    so.scene = "Day";
    so.frames = static_cast<long long>(frames);
    so.inputFile = o.recordFile;
    ASSERT_EQ(runSimulation(so, &replay).status, kConditionMet);
    // The headless game was given no size, so its width of 400 comes from the recording's screen
    // line.
    EXPECT_EQ(replay.engine().service<dw::Input>().screenWidth(), W);
    EXPECT_EQ(printed(replay.engine().log), windowLines);
}


// ---- play with keys, a gamepad and the menus' focus -------------------------------------------

namespace play {

// The store and the recording are put in `folder`, so that folder has to live longer than the
// game. A new folder means a game without saved progress.
WindowOptions levelOptions(const TempFolder& folder, const std::string& scene, int W, int H, bool record) {
    WindowOptions o;
    o.app.dataDir = repoData().string();
    o.app.prefsPath = (folder / "prefs.sqlite").string();
    o.app.echoLog = false;
    o.scene = scene;
    o.followFocus = false;
    if (record) o.recordFile = (folder / "session.txt").string();
    o.width = W;
    o.height = H;
    o.sizeGiven = true;
    return o;
}

// Degrees around the vertical axis: 0 looks along +z and 90 along +x, as atan2(1, 0) shows for a
// forward of (1, 0, 0). The result lies between -180 and 180.
float yawOf(const dw::Object& o) {
    const glm::vec3 f = o.transform().forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

// A dog without an animation player gives an empty name, so a comparison with "run" or "idle"
// fails and nothing null is used.
std::string clipOf(dw::Object& dog) {
    const dw::AnimationPlayer* a = dog.find<dw::AnimationPlayer>();
    return a ? a->current() : std::string();
}

// Lines the ad manager writes for each pause advertisement asked for (or skipped, or asked
// for with no manager loaded).
size_t pauseAdRequests(const dw::Log& log) {
    size_t n = 0;
    // The three texts are alternatives joined by "or", so a line counts once even if it held two
    // of them. A caller compares two counts, as the log keeps what was written before.
    for (const std::string& l : log.lines())
        if (l.find("AdsManager ShowInterstitial") != std::string::npos ||
            l.find("Pause First Ad Skiped") != std::string::npos ||
            l.find(game::AdsManager::kUnavailableLine) != std::string::npos)
            ++n;
    return n;
}

}  // namespace play

// Until the controls show: Enter now and then, for the objective panel's OK. The first
// second lets the intro hide the controls it starts with.
#define PLAY_UNTIL_THE_STICK_SHOWS(g, e)                                             \
    for (int turn = 0; (turn < 60 || !(e).find("JoyStick")) && turn < 1500; ++turn) { \
        if (turn % 30 == 10) pushKey(true, SDLK_RETURN);                            \
        if (turn % 30 == 12) pushKey(false, SDLK_RETURN);                           \
        ASSERT_TRUE((g).frame());                                                   \
    }                                                                               \
    ASSERT_TRUE((e).find("JoyStick")) << "the objective panel's OK gives the dog its controls"

TEST_F(WindowGameTest, TheUpKeyOrAGamepadAloneRunTheDogStraightAndTheSessionReplaysHeadless) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    // Each round plays its own game from the start, so the second does not inherit where the first
    // left the dog.
    for (const bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "a gamepad's stick pushed up" : "the Up key");
        TempFolder folder("keys");
        const WindowOptions o = play::levelOptions(folder, "Level1", 960, 540, true);
        auto g = std::make_unique<WindowGame>(o);
        ASSERT_TRUE(g->start());
        dw::Engine& e = g->engine();
        PLAY_UNTIL_THE_STICK_SHOWS(*g, e);
        turns(*g, 10);
        dw::ObjectRef dog = e.find("GermanShepherd");
        ASSERT_TRUE(dog);
        const glm::vec3 start = dog->transform().position();
        const float yaw = play::yawOf(*dog);

        int index = -1;
        SDL_Joystick* stick = nullptr;
        if (pad) {
            // The pad is attached while the level is already running, so the game has to notice
            // one that was not there when its window opened.
            index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
            ASSERT_GE(index, 0) << SDL_GetError();
            stick = SDL_JoystickOpen(index);
            ASSERT_TRUE(stick) << SDL_GetError();
            // SDL's y axis grows downwards, so the negative end is the stick pushed up.
            SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32767);  // up
        } else {
            pushKey(true, SDLK_UP);
        }
        turns(*g, 120);  // 2 s at the window's fixed 1/60 s
        EXPECT_EQ(play::clipOf(*dog), "run");
        const glm::vec3 moved = dog->transform().position() - start;
        // The height is left out. Fifteen units in two seconds is an average of 7.5 a second, the
        // time to get up to speed included.
        EXPECT_GE(glm::length(glm::vec2(moved.x, moved.z)), 15.0f);
        EXPECT_LT(std::abs(play::yawOf(*dog) - yaw), 5.0f);
        const glm::vec3 forward = dog->transform().forward();
        // Here the way travelled is compared with where the dog looks: a cosine over 0.99 allows
        // about 8 degrees between them. The yaw check before it sees only a turn of the dog
        // itself.
        EXPECT_GT(glm::dot(glm::normalize(moved), forward), 0.99f) << "straight ahead";

        if (pad) SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, 0);
        else pushKey(false, SDLK_UP);
        turns(*g, 5);
        EXPECT_EQ(play::clipOf(*dog), "idle");
        // Place and frame number are read after the stop, so the replay has to repeat the let-go
        // as well as the run.
        const glm::vec3 end = dog->transform().position();
        const uint64_t frames = e.time.frame;
        g->stop();
        // The game is stopped before the pad is closed and detached, so losing the pad cannot get
        // into the recording.
        if (pad) {
            SDL_JoystickClose(stick);
            SDL_JoystickDetachVirtual(index);
        }

        // The replay has neither pad nor keys. What the stick did must all be in the file, or the
        // dog would stay where it started.
        App replay(quietOptions());
        expectReplayEndsAt(replay, o.recordFile.value(), frames, end);
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Escape pauses once per press however long it is held, and the next press resumes; after ten
// pauses the dog's colliders are still with the dog.
TEST_F(WindowGameTest, TenPausesWithEscapeAskForTenAdsAndLeaveTheDogInOnePiece) {
    TempFolder folder("pauses");
    auto g = std::make_unique<WindowGame>(play::levelOptions(folder, "Level1", 800, 480, false));
    ASSERT_TRUE(g->start());
    dw::Engine& e = g->engine();
    PLAY_UNTIL_THE_STICK_SHOWS(*g, e);
    dw::ObjectRef dog = e.find("GermanShepherd");
    ASSERT_TRUE(dog);
    // The log may hold such lines already, so the pauses below are counted from here.
    const size_t before = play::pauseAdRequests(e.log);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE("pause " + std::to_string(i + 1));
        // The dog runs for a while before each pause, so it is stopped in the middle of its
        // movement and not at rest.
        pushKey(true, SDLK_UP);
        turns(*g, 12);
        pushKey(false, SDLK_UP);
        pushKey(true, SDLK_ESCAPE);
        // The turns while the key is held would show a second pause or a resume if a held key
        // counted again. The later rounds use a short press.
        turns(*g, i == 0 ? 30 : 2);  // the first press held for half a second
        pushKey(false, SDLK_ESCAPE);
        turns(*g, 2);
        EXPECT_EQ(e.time.timeScale, 0.0);
        EXPECT_EQ(play::pauseAdRequests(e.log) - before, size_t(i + 1));
        // An ad over the screen keeps keys from the game, so it is closed first; otherwise the
        // Escape below could not resume the level.
        if (dw::AdMediation* ads = e.findService<dw::AdMediation>(); ads && ads->overlay().kind != dw::AdOverlay::None)
            ads->closeOverlay();
        turns(*g, 20);
        pushKey(true, SDLK_ESCAPE);
        turns(*g, 1);
        pushKey(false, SDLK_ESCAPE);
        turns(*g, 2);
        EXPECT_EQ(e.time.timeScale, 1.0) << "the next press resumes";
    }
    // A second and a half of play after the last resume, so that a collider parted from the dog
    // has time to drift away and be seen.
    turns(*g, 90);
    auto& physics = e.service<dw::PhysicsSystem>();
    const glm::vec3 at = dog->transform().position();
    int colliders = 0;
    // A std::function, because the lambda calls itself by this name for the children. Only
    // colliders that have a body in the physics world (id 0 or more) are measured.
    std::function<void(dw::Object&)> check = [&](dw::Object& o) {
        for (const auto& c : o.components())
            if (auto* col = dynamic_cast<dw::Collider*>(c.get()); col && col->bodyId() >= 0) {
                ++colliders;
                EXPECT_LT(glm::length(physics.world().pose(col->bodyId()).position - at), 1.0f) << o.name();
            }
        for (dw::Object* child : o.children()) check(*child);
    };
    check(*dog);
    // Without this the test would also pass if the walk had found no collider at all.
    EXPECT_GE(colliders, 2);
}

// From the first scene, keys alone: the main menu (focus on PLAY), the level selection and
// back, level 1 and its objective panel's OK, the level's HUD; at three sizes, with the banner up,
// no button lies under the banner (the pixels at each button's lower edge are the button's)
// and the stick's knob is round.
TEST_F(WindowGameTest, TheKeyboardAloneWorksTheMenusAndTheBannerCoversNoButton) {
    const char* keep = std::getenv("DOGWATCH_KEEP_SHOTS");  // a folder to keep the pictures in
    for (const glm::ivec2 size : {glm::ivec2(1280, 720), glm::ivec2(2400, 1080), glm::ivec2(1024, 768)}) {
        const std::string label = std::to_string(size.x) + "x" + std::to_string(size.y);
        SCOPED_TRACE(label);
        TempFolder folder("menus");
        // The scene to load is a static value that outlives a game, and the round before ends in
        // Level1. It is set back so that every size starts at the menu.
        game::GameConstants::sceneToLoad = "MainMenu";  // as at a program's start
        auto g = std::make_unique<WindowGame>(play::levelOptions(folder, "", size.x, size.y, false));
        ASSERT_TRUE(g->start());
        dw::Engine& e = g->engine();
        auto& scenes = e.service<dw::SceneManager>();
        auto& ui = e.service<dw::UiSystem>();
        dw::AdMediation* ads = e.findService<dw::AdMediation>();
        ASSERT_TRUE(ads);
        // Gives false as soon as the game ends. The condition is asked once more after the loop,
        // so one met in the very last turn still counts.
        const auto until = [&](const std::function<bool()>& done, int most) {
            for (int i = 0; i < most && !done(); ++i)
                if (!g->frame()) return false;
            return done();
        };
        const auto checkScreen = [&](const std::string& name) {
            SCOPED_TRACE(name);
            const glm::ivec2 px = g->window().drawableSize();
            const Image shot = pixels(*g);
            if (keep) dw::writePng((fs::path(keep) / (name + "-" + label + ".png")).string(), px.x, px.y, shot.rgba);
            // The ASSERT leaves only this lambda: without a banner the rest of the picture's
            // checks are skipped, but the test goes on.
            const std::optional<int> pos = ads->bannerPosition();
            ASSERT_TRUE(pos) << "the banner is up";
            const dw::Rect strip = FrameBuilder::bannerRect(*pos, px.x, px.y);
            const glm::vec3 bannerColour(0.96f, 0.96f, 0.92f);
            // Three pixels from the left edge and half way up the strip, to see that the banner is
            // really drawn there and not only reported.
            EXPECT_TRUE(dw::test::coloursNear(shot.at(3, int(strip.y + strip.h * 0.5f)), bannerColour, 4.0f / 255));
            int buttons = 0;
            e.forEachActive<dw::Button>([&](dw::Button& b) {
                const dw::Canvas* c = b.canvas();
                if (c && !c->enabled()) return;
                const dw::Rect r = b.screenRect(px.x, px.y);
                // A button counts only if a click at its centre would reach it. Those without a
                // size, scrolled away or lying under something else are left out, as the player
                // cannot press them.
                if (r.w <= 0 || r.h <= 0 || ui.buttonAt(r.centre(), px.x, px.y) != &b) return;
                ++buttons;
                // Clear means wholly above or wholly below the strip, and touching is allowed:
                // with a strip from 0 to 50, a button starting at 50 passes and one starting at 49
                // does not.
                const bool clear = r.y >= strip.y + strip.h || r.y + r.h <= strip.y;
                EXPECT_TRUE(clear) << b.object().name() << " lies under the banner";
                // The sample is 3 pixels inside the edge that faces the banner: the upper edge for
                // a banner at the top, the lower edge for one at the bottom.
                const glm::vec2 edge(r.centre().x, *pos == dw::kBannerTop ? r.y + r.h - 3 : r.y + 3);
                EXPECT_FALSE(dw::test::coloursNear(shot.at(int(edge.x), int(edge.y)), bannerColour, 8.0f / 255))
                    << b.object().name() << "'s lower edge shows the banner";
            });
            // If the filter above let no button through, the checks inside it would have passed
            // without looking at anything.
            EXPECT_GT(buttons, 0);
        };

        ASSERT_TRUE(until([&] { return scenes.currentName() == "MainMenu" && ads->bannerPosition(); }, 1800));
        turns(*g, 5);
        // The focus is there before any key is pressed, so the first Enter already works on Start.
        ASSERT_TRUE(ui.focused());
        EXPECT_EQ(ui.focused()->object().name(), "Start");
        checkScreen("main-menu");

        pressKey(*g, SDLK_RETURN);
        ASSERT_TRUE(until([&] { return scenes.currentName() == "LevelSelectionScroll"; }, 300));
        turns(*g, 5);
        checkScreen("ten-levels");
        // Escape goes back to the main menu and does not leave the game from here; the way in is
        // then taken a second time with Enter.
        pressKey(*g, SDLK_ESCAPE);
        ASSERT_TRUE(until([&] { return scenes.currentName() == "MainMenu"; }, 300));
        turns(*g, 5);
        pressKey(*g, SDLK_RETURN);
        ASSERT_TRUE(until([&] { return scenes.currentName() == "LevelSelectionScroll"; }, 300));
        turns(*g, 5);
        // The focus may start on another button, so it is walked to level 1: left along the level
        // buttons, down from anything else. Twelve presses are the limit, and the check after the
        // loop catches a miss.
        for (int i = 0; i < 12 && !(ui.focused() && ui.focused()->object().name() == "Level Button 1"); ++i) {
            const std::string at = ui.focused() ? ui.focused()->object().name() : "";
            pressKey(*g, at.rfind("Level Button", 0) == 0 ? SDLK_LEFT : SDLK_DOWN);
        }
        ASSERT_TRUE(ui.focused() && ui.focused()->object().name() == "Level Button 1");
        pressKey(*g, SDLK_RETURN);
        ASSERT_TRUE(until([&] { return scenes.currentName() == "Level1"; }, 600));
        PLAY_UNTIL_THE_STICK_SHOWS(*g, e);
        turns(*g, 30);
        checkScreen("level1");

        // The knob: as wide as it is tall.
        const glm::ivec2 px = g->window().drawableSize();
        const Image shot = pixels(*g);
        dw::ObjectRef knob = e.find("Knob");
        ASSERT_TRUE(knob);
        const glm::vec2 c = knob->find<dw::GuiTexture>()->screenRect(px.x, px.y).centre();
        const glm::vec3 inside = shot.at(int(c.x), int(c.y));
        // Counts pixels from the knob's centre in one direction until the colour is off by 0.1.
        // The limit of 400 ends the walk if the colour never changes.
        const auto reach = [&](glm::ivec2 step) {
            int n = 0;
            while (n < 400 && glm::length(shot.at(int(c.x) + step.x * n, int(c.y) + step.y * n) - inside) < 0.1f) ++n;
            return n;
        };
        // The centre pixel is counted in both directions, but the same goes for the height, so the
        // comparison is fair: reaches of 30 and 30 give 60 either way.
        const int wide = reach({1, 0}) + reach({-1, 0});
        const int tall = reach({0, 1}) + reach({0, -1});
        // A lower limit is needed too: a knob that was not drawn could give two small and equal
        // numbers.
        EXPECT_GT(wide, 20);
        EXPECT_NEAR(wide, tall, 4) << "a round knob";
        g->stop();
    }

    // Escape on the main menu leaves the game; with the rate-us dialog open (by keys, where
    // down from RATE NOW goes to NOT NOW, the left of the two below it), it closes the dialog.
    TempFolder folder("quit");
    auto g = std::make_unique<WindowGame>(play::levelOptions(folder, "MainMenu", 800, 480, false));
    ASSERT_TRUE(g->start());
    turns(*g, 10);
    auto& ui = g->engine().service<dw::UiSystem>();
    const auto focus = [&] { return ui.focused() ? ui.focused()->object().name() : std::string(); };
    // The menu's buttons do not lie in one column, so from More Games the way is to the right and
    // otherwise down.
    for (int i = 0; i < 4 && focus() != "Rate"; ++i) pressKey(*g, focus() == "More Games" ? SDLK_RIGHT : SDLK_DOWN);
    ASSERT_EQ(focus(), "Rate");
    pressKey(*g, SDLK_RETURN);
    // Opening the dialog moves the focus into it, so the next keys work on its buttons and not on
    // the menu behind.
    ASSERT_EQ(focus(), "Like It");
    pressKey(*g, SDLK_DOWN);
    EXPECT_EQ(focus(), "Not Now");
    // The same key has two meanings here: with the dialog open it closes the dialog only, so no
    // quit may be in the log yet.
    pressKey(*g, SDLK_ESCAPE);
    EXPECT_FALSE(g->engine().find("Rate Dialog"));
    EXPECT_FALSE(g->engine().log.contains("quit requested"));
    // pressKey would fail here, as it asserts that every turn goes on, and this Escape is meant to
    // end the game. The turns are played by hand until frame() gives false.
    pushKey(true, SDLK_ESCAPE);
    bool ended = false;
    for (int i = 0; i < 5 && !ended; ++i) ended = !g->frame();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(g->engine().log.contains("quit requested"));
}

}  // namespace
}  // namespace app::test
