// Clip playback: play and continue, lengths, per-clip speed, wrap modes at the end, events once
// per pass and per lap, rest-then-clip poses and the cross-fade between clips.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/ClipPlayback.h"
#include "engine/core/Log.h"

namespace {

using dw::ClipPlayback;
using dw::JointPose;
using dw::Vec3;

// Two joints, root at index 0 and arm at index 1; the tests sample them by these numbers. The
// arm's quarter turn at rest makes the order of rest and clip rotation visible in the result.
constexpr const char* kRig = R"(
rig: Stick
joints:
  name: root
  children:
    - name: arm
      position: [0, 1, 0]
      rotation: [0, 90, 0]
      parts:
        - {name: skin, shape: box, size: 0.1}
)";

// walk lists step before lap although lap comes first in time, so the expected order lap, step
// depends on sorting. once and hold put an event exactly at their end, the edge where it could be
// lost or repeated. flat and pitched have a single key and so a constant pose, which leaves the
// cross-fade as the only movement when one follows the other.
constexpr const char* kClips = R"(
clips:
  - name: walk
    length: 1.0
    wrap: loop
    tracks:
      arm:
        - {t: 0, rot: [0, 0, 0]}
        - {t: 0.5, rot: [10, 0, 0]}
    events:
      - {t: 0.25, handler: step}
      - {t: 0, handler: lap}
  - name: once
    length: 0.5
    wrap: once
    events:
      - {t: 0.5, handler: done}
  - name: hold
    length: 0.5
    wrap: clamp
    events:
      - {t: 0.5, handler: held}
  - name: "Run 2"
    length: 0.6
    wrap: loop
  - name: flat
    length: 1.0
    wrap: loop
    tracks:
      arm: [{t: 0, rot: [0, 0, 0]}]
  - name: pitched
    length: 1.0
    wrap: loop
    tracks:
      arm: [{t: 0, rot: [90, 0, 0], pos: [0, 0, 0.5]}]
  - name: ramp
    length: 1.0
    wrap: once
    interpolation: linear
    tracks:
      arm:
        - {t: 0, pos: [0, 0, 0]}
        - {t: 1, pos: [0, 0, 2]}
)";

class Playback : public ::testing::Test {
protected:
    void SetUp() override {
        log.setEcho(false);
        auto rig = dw::parseRig(kRig, "stick.yaml", log);
        auto clips = dw::parseClips(kClips, "stick-clips.yaml", log);
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests may use p
        // without checking it.
        ASSERT_TRUE(rig && clips) << (log.lines().empty() ? "" : log.lines().front());
        // The set is put together by hand from parsed text, without a folder, so its name has to
        // be given here.
        auto set = std::make_shared<dw::ClipSet>();
        set->name = "Stick";
        set->clips = std::move(*clips);
        p = std::make_unique<ClipPlayback>(std::make_shared<dw::Rig>(std::move(*rig)), set, log,
                                           "Stick");
    }

    // Takes equal steps and gathers the events of all of them in one list, in the order they fire.
    std::vector<std::string> run(double dt, int steps) {
        std::vector<std::string> fired;
        for (int i = 0; i < steps; ++i) p->advance(dt, fired);
        return fired;
    }

    // Declared before p and so destroyed after it, because the playback goes on writing to this
    // log while it lives.
    dw::Log log;
    std::unique_ptr<ClipPlayback> p;
};

struct AdvanceCase {
    const char* what;
    const char* clip;
    float speed;
    double dt;
    int steps;
    double time;  // expected clip time afterwards
    bool playing;
    std::vector<std::string> events;
};

// Takes the parameter through WithParamInterface because Playback is already a gtest Test;
// TestWithParam would bring in a second one.
class PlaybackAdvance : public Playback, public ::testing::WithParamInterface<AdvanceCase> {};

TEST_P(PlaybackAdvance, EndsAtTheExpectedTimeWithTheExpectedEvents) {
    const AdvanceCase& c = GetParam();
    ASSERT_TRUE(p->play(c.clip));
    p->setSpeed(c.clip, c.speed);
    // 25 steps of 0.1 make two laps and a half: lap fires at 0, 1 and 2, step at 0.25, 1.25 and
    // 2.25, and the time ends at 0.5. One step of 3.1 also passes 3.0, so it gives a fourth lap
    // and ends at 0.1. At speed 2, 13 steps of 0.01 reach 0.26 and pass the event at 0.25, while
    // 12 steps reach only 0.24.
    const auto fired = run(c.dt, c.steps);
    // The tolerance covers the rounding that builds up when 0.1 is added many times.
    EXPECT_NEAR(p->time(), c.time, 1e-9);
    EXPECT_EQ(p->playing(), c.playing);
    EXPECT_EQ(fired, c.events);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackAdvance,
    ::testing::Values(
        AdvanceCase{"loop laps fire every event once per lap, in time order", "walk", 1, 0.1, 25,
                    0.5, true, {"lap", "step", "lap", "step", "lap", "step"}},
        AdvanceCase{"one large step across three laps", "walk", 1, 3.1, 1, 0.1, true,
                    {"lap", "step", "lap", "step", "lap", "step", "lap"}},
        AdvanceCase{"speed 2: the event at 0.25 s is not reached by 0.12 s", "walk", 2, 0.01, 12,
                    0.24, true, {"lap"}},
        AdvanceCase{"speed 2: the event at 0.25 s fires by 0.13 s", "walk", 2, 0.01, 13, 0.26,
                    true, {"lap", "step"}},
        AdvanceCase{"speed 0 holds the clip and fires nothing", "walk", 0, 0.1, 10, 0.0, true, {}},
        AdvanceCase{"once stops at its end and fires its end event once", "once", 1, 0.1, 10, 0.5,
                    false, {"done"}},
        AdvanceCase{"clamp holds its end, still playing, end event once", "hold", 1, 0.1, 10, 0.5,
                    true, {"held"}},
        AdvanceCase{"once at speed 2 ends in half the time", "once", 2, 0.05, 5, 0.5, false,
                    {"done"}}),
    [](const ::testing::TestParamInfo<AdvanceCase>& info) {
        // Several cases use the same clip, so the index in front keeps the names unique.
        std::string name = std::to_string(info.index) + "_" + info.param.clip;
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(Playback, PlayingThePlayingClipContinuesItAndAnotherStartsFromZero) {
    p->play("walk");
    run(0.1, 3);
    // A second play of the running clip succeeds but leaves its time at 0.3, so a caller may ask
    // for the same clip again and again without restarting it.
    EXPECT_TRUE(p->play("walk"));
    EXPECT_NEAR(p->time(), 0.3, 1e-9);
    EXPECT_TRUE(p->play("Run 2"));
    EXPECT_EQ(p->current(), "Run 2");
    EXPECT_EQ(p->time(), 0.0);
}

TEST_F(Playback, AFinishedOnceClipRestartsButAClampClipKeepsHolding) {
    p->play("once");
    // Six steps make 0.6 s, past the end at 0.5.
    run(0.1, 6);
    ASSERT_FALSE(p->playing());
    p->play("once");
    EXPECT_TRUE(p->playing());
    EXPECT_EQ(p->time(), 0.0);

    p->play("hold");
    const auto fired = run(0.1, 6);
    // A clamp clip still counts as playing at its end, so play continues it there instead of
    // starting over, and its end event does not fire again.
    p->play("hold");
    EXPECT_NEAR(p->time(), 0.5, 1e-9);
    EXPECT_EQ(fired, std::vector<std::string>{"held"});
    EXPECT_TRUE(run(0.1, 3).empty());
}

TEST_F(Playback, HasAndLengthByName) {
    struct Row {
        const char* name;
        bool has;
        float length;
    };
    // "run 2" differs from "Run 2" only in case and must not be found. The length of an unknown
    // clip is 0.
    for (const Row& r : {Row{"walk", true, 1.0f}, Row{"Run 2", true, 0.6f}, Row{"run 2", false, 0},
                         Row{"", false, 0}, Row{"missing", false, 0}}) {
        EXPECT_EQ(p->has(r.name), r.has) << r.name;
        EXPECT_FLOAT_EQ(p->length(r.name), r.length) << r.name;
    }
    p->setSpeed("walk", 2);
    EXPECT_FLOAT_EQ(p->length("walk"), 1.0f) << "the length is not scaled by the speed";
}

TEST_F(Playback, UnknownNamesAndBadSpeedsLogAndChangeNothing) {
    p->play("walk");
    EXPECT_FALSE(p->play("Howl"));
    EXPECT_EQ(p->current(), "walk");
    EXPECT_TRUE(log.contains("Stick: no clip \"Howl\" to play"));

    // A negative speed is refused and the old one stays; 0 is allowed and holds the clip, as the
    // advance cases show.
    p->setSpeed("walk", -1);
    p->setSpeed("nothing", 2);
    EXPECT_FLOAT_EQ(p->speed("walk"), 1.0f);
    // One message each for the unknown clip, the negative speed and the speed of an unknown clip.
    EXPECT_EQ(log.count("Stick:"), 3u);
}

TEST_F(Playback, PoseIsRestThenClip) {
    // arm rests yawed 90 degrees; the clip pitches it 90 degrees in its rest frame and moves it
    // 0.5 m forward in the parent's frame.
    EXPECT_EQ(p->jointCount(), 2u);
    p->play("pitched");
    const JointPose arm = p->sample(1);
    // The clip's pitch acts first and takes forward (0, 0, 1) to (0, -1, 0); the yaw at rest then
    // leaves that unchanged. In the opposite order the yaw would give (1, 0, 0), which the pitch
    // about X cannot move, so the test tells the two orders apart.
    const Vec3 forward = arm.rotation * Vec3(0, 0, 1);
    EXPECT_NEAR(forward.x, 0, 1e-5);
    EXPECT_NEAR(forward.y, -1, 1e-5);
    EXPECT_NEAR(forward.z, 0, 1e-5);
    // The offset is added to the rest position without the joint's own turn: (0, 1, 0) plus (0, 0,
    // 0.5). Turned by the rest yaw it would have ended at (0.5, 1, 0).
    EXPECT_NEAR(glm::distance(arm.position, Vec3(0, 1, 0.5f)), 0, 1e-6);
    // A joint the clip does not move keeps its rest pose.
    EXPECT_NEAR(glm::length(p->sample(0).position), 0, 1e-6);
}

TEST_F(Playback, CrossFadesFromTheShownPoseOverAShortTime) {
    p->play("flat");
    run(0.1, 2);
    p->play("pitched");
    // 0 while the arm is level in flat, -1 once pitched has fully taken over.
    auto armForwardY = [&] { return (p->sample(1).rotation * Vec3(0, 0, 1)).y; };
    EXPECT_NEAR(armForwardY(), 0.0, 1e-5) << "right after play the old pose still shows";
    EXPECT_TRUE(p->fading());
    run(ClipPlayback::kCrossFade / 2, 1);
    // Half of the 90 degree pitch is 45 degrees, so the height is about -0.707; blending must go
    // by angle at this point.
    EXPECT_NEAR(armForwardY(), -std::sin(glm::radians(45.0f)), 1e-4) << "half way at mid-fade";
    // The extra 1e-6 makes sure that the two halves add up to at least the whole fade in spite of
    // rounding.
    run(ClipPlayback::kCrossFade / 2 + 1e-6, 1);
    EXPECT_FALSE(p->fading());
    EXPECT_NEAR(armForwardY(), -1.0, 1e-5);
}

TEST_F(Playback, FadeDoesNotAdvanceWhilePaused) {
    p->play("flat");
    p->play("ramp");
    // Steps of zero length must leave both the clip time and the fade where they are, however many
    // are taken.
    run(0.0, 10);
    EXPECT_TRUE(p->fading());
    EXPECT_EQ(p->time(), 0.0);
}

TEST_F(Playback, OutOfRangeJointLogsAndGivesIdentity) {
    const JointPose pose = p->sample(7);
    EXPECT_EQ(pose.position, Vec3(0.0f));
    EXPECT_TRUE(log.contains("Stick: joint 7 asked for, the rig has 2"));
    std::vector<JointPose> all;
    p->samplePose(all);
    // samplePose sizes the list itself, so an empty one may be passed in.
    EXPECT_EQ(all.size(), 2u);
}

TEST(PlaybackWithoutData, NoRigOrClipsNeverCrashes) {
    dw::Log log;
    log.setEcho(false);
    ClipPlayback p(nullptr, nullptr, log, "Ghost");
    EXPECT_FALSE(p.play("idle"));
    EXPECT_FALSE(p.has("idle"));
    EXPECT_EQ(p.length("idle"), 0.0f);
    std::vector<std::string> fired;
    p.advance(0.1, fired);
    EXPECT_EQ(p.current(), "");
    p.sample(0);
    // Two messages: the failed play and the sample of a joint that does not exist. The questions
    // has and length, and advance with nothing to play, stay quiet.
    EXPECT_EQ(log.count("Ghost:"), 2u);
}

TEST(PlaybackBinding, TracksOnJointsTheRigLacksAreReportedOnce) {
    dw::Log log;
    log.setEcho(false);
    auto rig = dw::parseRig(kRig, "stick.yaml", log);
    auto clips = dw::parseClips(R"(
clips:
  - name: wave
    length: 1
    wrap: loop
    tracks:
      hand: [{t: 0, rot: [0, 0, 10]}]
)",
                                "wave.yaml", log);
    ASSERT_TRUE(rig && clips);
    auto set = std::make_shared<dw::ClipSet>();
    set->clips = *clips;
    ClipPlayback p(std::make_shared<dw::Rig>(*rig), set, log);
    // Counted before anything is played, so the report comes from the constructor.
    EXPECT_EQ(log.count("clip \"wave\" moves joint \"hand\", which rig \"Stick\" does not have"), 1u);
    p.play("wave");
    // The track without a joint is passed over, and the arm keeps its rest position while the clip
    // plays.
    EXPECT_NEAR(glm::length(p.sample(1).position - Vec3(0, 1, 0)), 0, 1e-6);
}

}  // namespace
