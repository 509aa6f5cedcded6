// The animation player and the animator on scene objects: the shipped dog rig, and a tiny rig
// written into a temporary data folder for events and transitions (the shipped clips carry
// no events).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/common/App.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Engine.h"
#include "engine/core/Script.h"

using namespace dw;

namespace {

// Starts a whole app with its log kept off the console and steps the engine by hand, 60 frames to
// the second, to see what clip players do over time. One fixture uses the shipped data for clip
// time, speed and posed parts; the other writes its own rig and clips for events, loading and
// transitions. Clip time moves, events fire and transitions are taken while frames runs, so the
// expected values are mostly counts of frames. Checks around a clip's end or an event fall clearly
// before or after that moment, where rounding of the summed steps cannot decide them.
constexpr double kStep = 1.0 / 60.0;

// Without a dataDir the option stays unset and the app finds the shipped data by itself; TinyRig
// passes its own folder.
app::AppOptions quiet(std::optional<std::string> dataDir = std::nullopt) {
    app::AppOptions o;
    o.memoryPrefs = true;
    o.echoLog = false;
    o.dataDir = std::move(dataDir);
    return o;
}

// Each call moves engine time by kStep times the time scale, so 60 calls make one second at scale
// 1.
void frames(Engine& e, int n) {
    for (int i = 0; i < n; ++i) e.frame(kStep);
}

// A character as the scene loader makes one: the fields are set before the object joins the
// world (a player reads its rig when it loads).
template <class P = AnimationPlayer>
P& character(Engine& e, const std::string& name, const std::string& rig) {
    // The order matters: the component is added and its rig named while the object is still
    // detached, and addToWorld then lets it load. The returned reference points into the object,
    // so it is good as long as the object keeps the component.
    auto o = e.makeDetached(name);
    auto& p = o->add<P>();
    p.rig = rig;
    e.addToWorld(o);
    return p;
}

// Takes the tiny rig's events; records when each call came.
class Listener : public Script {
public:
    static constexpr const char* kType = "AnimListener";
    // The string is what a clip's handler field is matched against, so it has to agree with the
    // handler names in kTinyClips.
    static void bind(Binding<Listener>& b) { b.handler("Woof", &Listener::Woof); }
    void Woof() {
        // Frame number and time are both kept, so a test can tell in which frame a call came and
        // what the clock showed during it.
        frames.push_back(engine().time.frame);
        times.push_back(engine().time.time);
    }
    std::vector<uint64_t> frames;
    std::vector<double> times;
};

// ---------------------------------------------------------------- the shipped dog

class ShippedRig : public ::testing::Test {
protected:
    // Listener has to be registered with each new engine, as the fixture builds a fresh app for
    // each test. The check for Howl stops a test early when the data folder is not found, instead
    // of letting later checks fail for unclear reasons.
    void SetUp() override {
        e.registry.add<Listener>(Listener::kType);
        player = &character(e, "Dog", "GermanShepherd");
        dog = player->object().ref();
        ASSERT_TRUE(player->has("Howl")) << "the shipped rigs were not found";
    }
    // Seconds within the clip, already scaled by its speed, not engine time.
    double clipTime() const { return player->playback()->time(); }

    // Members are built in the order they are declared, so app must stay above e, which refers to
    // its engine.
    app::App app{quiet()};
    Engine& e = app.engine();
    ObjectRef dog;
    AnimationPlayer* player = nullptr;
};

// Names must match in case and spacing: "howl" and "Howl " are not "Howl". An unknown or empty
// name has length 0 and is no error.
TEST_F(ShippedRig, HasAndLengthNameTheRigsClipsExactly) {
    const struct {
        const char* name;
        bool has;
        float length;
    } cases[] = {
        {"Howl", true, 2.0f}, {"walk", true, 1.0f}, {"Run 2", true, 0.6f},
        {"howl", false, 0.0f}, {"Howl ", false, 0.0f}, {"", false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.name + "\"");
        EXPECT_EQ(player->has(c.name), c.has);
        EXPECT_FLOAT_EQ(player->length(c.name), c.length);
    }
}

TEST_F(ShippedRig, PlayingTheClipThatPlaysContinuesItAndAnEndedOnceClipStartsAgain) {
    player->play("Howl");
    EXPECT_EQ(player->current(), "Howl");
    frames(e, 60);
    EXPECT_NEAR(clipTime(), 1.0, 1e-6);

    player->play("Howl");  // already playing: goes on
    EXPECT_NEAR(clipTime(), 1.0, 1e-6);
    // 60 + 58 frames make 1.967 s, just short of the 2 s length; the next three make 2.017 s, just
    // past it.
    frames(e, 58);
    EXPECT_TRUE(player->isPlaying());
    frames(e, 3);  // past 2 s: a once clip ends and holds its last pose
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->current(), "Howl");

    // Unlike the call made halfway through, this one starts again from 0, because the clip has
    // ended.
    player->play("Howl");
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(clipTime(), 0.0);

    player->play("walk");  // another clip replaces it from its start
    EXPECT_EQ(player->current(), "walk");
    EXPECT_EQ(clipTime(), 0.0);

    player->play("no such clip");  // logged, and the walk goes on
    EXPECT_TRUE(e.log.contains("no clip \"no such clip\""));
    EXPECT_EQ(player->current(), "walk");
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(ShippedRig, ASpeedScalesTheClipsTimeAndIsKeptAcrossPlays) {
    player->setSpeed("Howl", 2.0f);
    EXPECT_FLOAT_EQ(player->speed("Howl"), 2.0f);
    EXPECT_FLOAT_EQ(player->speed("walk"), 1.0f);
    EXPECT_FLOAT_EQ(player->length("Howl"), 2.0f);  // the length is not scaled

    player->play("Howl");
    // 30 frames at speed 2 give 30 / 60 * 2 = 1 s of clip time. After 58 frames it is 1.933 s and
    // after 61 it is 2.033 s, so the clip ends in half the usual frames.
    frames(e, 30);
    EXPECT_NEAR(clipTime(), 1.0, 1e-6);
    frames(e, 28);
    EXPECT_TRUE(player->isPlaying());
    frames(e, 3);  // 1 s of frames at speed 2
    EXPECT_FALSE(player->isPlaying());

    // Speed belongs to the clip's name and not to the current play, so a change to walk and back
    // does not reset it.
    player->play("walk");
    player->play("Howl");
    EXPECT_FLOAT_EQ(player->speed("Howl"), 2.0f);

    player->setSpeed("Howl", -1.0f);  // refused, logged
    EXPECT_FLOAT_EQ(player->speed("Howl"), 2.0f);
    player->setSpeed("nope", 3.0f);
    EXPECT_TRUE(e.log.contains("no clip \"nope\" to set the speed of"));
}

TEST_F(ShippedRig, TimeScaleZeroHoldsTheClip) {
    player->play("walk");
    // 12 frames reach 0.2 s of walk's 1 s, so the single frame after the hold cannot wrap to a new
    // lap and make the time smaller.
    frames(e, 12);
    const double t = clipTime();
    e.time.timeScale = 0.0;
    frames(e, 30);
    // Exact equality is meant: frames still run at scale 0, but add nothing to the clip time.
    EXPECT_EQ(clipTime(), t);
    e.time.timeScale = 1.0;
    frames(e, 1);
    EXPECT_GT(clipTime(), t);
}

TEST_F(ShippedRig, PosedPartsFollowTheObjectsTransform) {
    // The dog has not been moved yet, so these matrices are the parts in the object's own space.
    // No frame runs before the second call, so the pose is the same in both and just the transform
    // differs.
    std::vector<PosedPart> atOrigin;
    player->posedParts(atOrigin);
    size_t parts = 0;
    for (const RigJoint& j : player->playback()->rig()->joints) parts += j.parts.size();
    ASSERT_EQ(atOrigin.size(), parts);
    // Guards against a nearly empty rig, with which the loop below would prove little.
    ASSERT_GT(parts, 10u);

    // Under a moved, turned parent, itself moved, turned and scaled.
    ObjectRef van = e.create("Van");
    van->transform().setPosition(Vec3(10, 0, -4));
    van->transform().setEulerAngles(Vec3(0, 30, 0));
    dog->transform().setParent(&van->transform(), false);
    dog->transform().setLocalPosition(Vec3(1, 0.5f, 2));
    dog->transform().setLocalEulerAngles(Vec3(0, 90, 0));
    dog->transform().setLocalScale(Vec3(2.0f));

    std::vector<PosedPart> moved;
    player->posedParts(moved);
    ASSERT_EQ(moved.size(), parts);
    const Mat4 toWorld = dog->transform().localToWorld();
    for (size_t i = 0; i < parts; ++i) {
        SCOPED_TRACE("part " + std::to_string(i));
        // The object's matrix goes on the left: a part is placed within the dog first, then by the
        // dog's scale, turn and position, then by the van's.
        const Mat4 expected = toWorld * atOrigin[i].model;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) EXPECT_NEAR(moved[i].model[c][r], expected[c][r], 1e-4f);
        EXPECT_EQ(moved[i].shape, atOrigin[i].shape);
        EXPECT_EQ(moved[i].colour, atOrigin[i].colour);
    }
    // The first part's centre is where the dog's transform puts it.
    const Vec3 centre(moved[0].model[3]);
    const Vec3 local(atOrigin[0].model[3]);
    EXPECT_LT(glm::length(centre - dog->transform().transformPoint(local)), 1e-4f);
}

// ---------------------------------------------------------------- a tiny rig of our own

const char* kTinyRig = R"(rig: Tiny
joints:
  - name: root
    parts:
      - {name: body, shape: box, size: [1, 1, 1]}
    children:
      - name: head
        position: [0, 1, 0]
        parts:
          - {name: head, shape: sphere, size: 0.5}
)";

// The event times lie between two frames: at speed 1 frame 30 is at 0.5 s and frame 31 at 0.517 s,
// so 0.51 falls plainly to frame 31. mumble names a handler that Listener lacks. Most clips have
// no tracks, since the tests look at timing and names.
const char* kTinyClips = R"(clips:
  - name: bark
    length: 1
    wrap: once
    events:
      - {t: 0.51, handler: Woof}
  - name: pant
    length: 0.5
    wrap: loop
    events:
      - {t: 0.26, handler: Woof}
  - name: mumble
    length: 1
    wrap: once
    events:
      - {t: 0.1, handler: Nobody}
  - name: idle
    length: 1
    wrap: loop
    tracks:
      head:
        - {t: 0, rot: [0, 0, 0]}
        - {t: 0.5, rot: [10, 0, 0]}
  - name: run
    length: 0.5
    wrap: loop
  - name: trip
    length: 1
    wrap: once
  - name: fall
    length: 1
    wrap: once
)";

// A data folder with an empty build list, the tiny rig and its clips.
class TinyRig : public ::testing::Test {
protected:
    // Process id and counter give each test its own folder, even when several test processes run
    // at once. The clips go into a folder called Tiny because the rig names no clip set, and the
    // rig's name is then used.
    static std::filesystem::path makeDataDir() {
        static int counter = 0;
        const auto dir = std::filesystem::temp_directory_path() /
                         ("dogwatch-anim-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(dir / "scenes");
        std::filesystem::create_directories(dir / "assets" / "rigs");
        std::filesystem::create_directories(dir / "assets" / "clips" / "Tiny");
        std::ofstream(dir / "scenes" / "build.yaml") << "scenes: []\n";
        std::ofstream(dir / "assets" / "rigs" / "Tiny.yaml") << kTinyRig;
        std::ofstream(dir / "assets" / "clips" / "Tiny" / "clips.yaml") << kTinyClips;
        return dir;
    }

    void SetUp() override {
        ASSERT_TRUE(app.ready());
        e.registry.add<Listener>(Listener::kType);
    }
    // The error_code form does not throw if the folder cannot be removed.
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    template <class P = AnimationPlayer>
    P& character(const std::string& name) {
        // The leading :: is needed: this member hides the free function of the same name.
        return ::character<P>(e, name, "Tiny");
    }
    Listener& listener(AnimationPlayer& p) { return p.object().add<Listener>(); }

    // dir must stay above app: the folder and its files have to exist before the app is built on
    // them.
    std::filesystem::path dir = makeDataDir();
    app::App app{quiet(dir.string())};
    Engine& e = app.engine();
};

TEST_F(TinyRig, AnEventCallsTheHandlerOnTheObjectsScriptsAtItsTime) {
    // The event is at 0.51 s of clip time; clip time moves by speed / 60 a frame.
    const struct {
        // At speed 0.5, frame 61 is at 0.508 s and frame 62 at 0.517 s, so the call comes in 62. A
        // lap of pant takes 30 frames at speed 1, hence 16, 46, 76, and 15 at speed 2.
        const char* clip;
        float speed;
        std::vector<uint64_t> frames;
    } cases[] = {
        {"bark", 1.0f, {31}},
        {"bark", 2.0f, {16}},
        {"bark", 0.5f, {62}},
        {"pant", 1.0f, {16, 46, 76}},  // every lap of a loop (0.26 s into each 0.5 s lap)
        {"pant", 2.0f, {8, 23, 38, 53, 68, 83}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + " at speed " + std::to_string(c.speed));
        AnimationPlayer& p = character("Dog" + std::to_string(++n));
        // Two enabled listeners on the dog must both be called; a disabled one and one on another
        // object must not.
        Listener& first = listener(p);
        Listener& second = listener(p);
        Listener& disabled = listener(p);
        disabled.setEnabled(false);
        Listener& elsewhere = e.create("Bystander")->add<Listener>();

        p.setSpeed(c.clip, c.speed);
        p.play(c.clip);
        const uint64_t start = e.time.frame;
        const double startTime = e.time.time;
        frames(e, 90);

        std::vector<uint64_t> seen;
        for (uint64_t f : first.frames) seen.push_back(f - start);
        EXPECT_EQ(seen, c.frames);
        ASSERT_EQ(first.times.size(), c.frames.size());
        // Engine time, unlike clip time, is not scaled by the clip's speed: at speed 2 bark's
        // event comes at 16 / 60 = 0.267 s.
        for (size_t i = 0; i < c.frames.size(); ++i)
            EXPECT_NEAR(first.times[i] - startTime, static_cast<double>(c.frames[i]) * kStep, 1e-9);
        EXPECT_EQ(second.frames, first.frames);
        EXPECT_TRUE(disabled.frames.empty());
        EXPECT_TRUE(elsewhere.frames.empty());
        // The rows share one engine, so a looping clip would otherwise play on through the later
        // ones.
        p.stop();
    }
}

TEST_F(TinyRig, AnEventNoScriptTakesIsLoggedOnce) {
    AnimationPlayer& p = character("Mumbler");
    listener(p);  // has Woof, not Nobody
    p.play("mumble");
    // A once clip passes 0.1 s a single time in these 90 frames, so one line is expected and not
    // one for each frame.
    frames(e, 90);
    EXPECT_EQ(e.log.count("Mumbler: no script takes the animation event \"Nobody\""), 1u);
}

TEST_F(TinyRig, TheClipFieldPlaysWhenTheObjectLoads) {
    auto o = e.makeDetached("Sleeper");
    auto& p = o->add<AnimationPlayer>();
    p.rig = "Tiny";
    p.clip = "idle";
    // Loading waits for the object to become active: joining the world while inactive plays
    // nothing, and setActive then starts the clip at once, with no frame in between.
    o->setActive(false);
    e.addToWorld(o);
    EXPECT_EQ(p.current(), "");
    o->setActive(true);
    EXPECT_EQ(p.current(), "idle");
    EXPECT_TRUE(p.isPlaying());
}

TEST_F(TinyRig, TheAnimatorsParametersSwitchClipsThroughItsTransitions) {
    Animator& a = character<Animator>("Suspect");
    // Spaces around = and -> do not matter. The order of the list does, as it settles which
    // transition wins when several apply in one frame.
    a.transitions = {"run=true -> run", "run = false -> idle", "trip=true -> trip", "fall=true -> fall"};
    a.play("idle");
    frames(e, 2);
    EXPECT_EQ(a.current(), "idle");

    // Each row sets parameters, runs a frame and names the clip that plays after it.
    const struct {
        // A parameter fires a transition when it changes, not for as long as it holds: run is
        // still false when trip wins, though its transition stands earlier, and fall stays true in
        // the last row without playing fall. Values set before a frame count as they stand when it
        // runs, so on and off leaves idle.
        const char* what;
        std::vector<std::pair<std::string, bool>> set;
        const char* clip;
    } steps[] = {
        {"run on", {{"run", true}}, "run"},
        {"run stays on", {{"run", true}}, "run"},
        {"run off", {{"run", false}}, "idle"},
        {"an unknown parameter", {{"jump", true}}, "idle"},
        {"on and off within a frame", {{"trip", true}, {"trip", false}}, "idle"},
        {"two at once: the first transition listed wins", {{"fall", true}, {"trip", true}}, "trip"},
        {"a value no transition listens for", {{"trip", false}}, "trip"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        for (const auto& [name, value] : s.set) a.setBool(name, value);
        frames(e, 1);
        EXPECT_EQ(a.current(), s.clip);
    }
    // A parameter that lost to another transition keeps its value, and one never set reads as
    // false.
    EXPECT_TRUE(a.getBool("fall"));
    EXPECT_FALSE(a.getBool("trip"));
    EXPECT_FALSE(a.getBool("never set"));
}

TEST_F(TinyRig, AMalformedTransitionIsLoggedAndTheOthersWork) {
    Animator& a = character<Animator>("Suspect");
    // The first entry lacks "=true" or "=false". It is dropped with a log line, and the second
    // still works even with no clip playing before it.
    a.transitions = {"run -> run", "trip=true -> trip"};
    a.setBool("trip", true);
    frames(e, 1);
    EXPECT_TRUE(e.log.contains("animator transition \"run -> run\" is not \"param=true -> clip\""));
    EXPECT_EQ(a.current(), "trip");
}

}  // namespace
