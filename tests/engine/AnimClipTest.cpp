// Clip files: keys, wrap modes, interpolation, events and shared tracks; channel sampling;
// clip sets; and errors that name file, line and field.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/anim/Clip.h"
#include "engine/core/Log.h"

namespace {

using dw::Interpolation;
using dw::Vec3;
using dw::VecKey;

TEST(Clip, ReadsKeysWrapInterpolationEventsAndAliases) {
    dw::Log log;
    log.setEcho(false);
    // Both ways to write a track are used: leg is a bare list of keys, head is a map with its own
    // interpolation. The events stand out of time order on purpose of the check below, and the
    // second clip reuses the whole track map through a YAML alias.
    const auto clips = dw::parseClips(R"(
clips:
  - name: "Run 2"
    length: 0.6
    wrap: loop
    tracks: &gallop
      leg:
        - {t: 0, rot: [10, 0, 0], pos: [0, 0.1, 0]}
        - {t: 0.3, rot: [-10, 0, 0]}
      head:
        interpolation: linear
        keys:
          - {t: 0.1, pos: [0, 0, 0.2]}
    events:
      - {t: 0.5, handler: late}
      - {t: 0.2, handler: early}
  - name: Tarsus
    length: 0.6
    wrap: clamp
    interpolation: linear
    tracks: *gallop
)",
                                      "gaits.yaml", log);
    // The log may be empty even on failure, and front() on an empty list is undefined, hence the
    // test before it.
    ASSERT_TRUE(clips) << (log.lines().empty() ? "" : log.lines().front());
    ASSERT_EQ(clips->size(), 2u);
    const dw::Clip& run = (*clips)[0];
    EXPECT_EQ(run.name, "Run 2");
    EXPECT_EQ(run.wrap, dw::WrapMode::Loop);
    const dw::JointTrack* leg = run.track("leg");
    ASSERT_NE(leg, nullptr);
    // Neither the clip nor the track names an interpolation here, so this is the default.
    EXPECT_EQ(leg->interpolation, Interpolation::Smooth);
    EXPECT_EQ(leg->rotation.size(), 2u);
    EXPECT_EQ(leg->position.size(), 1u) << "a key without pos adds no position key";
    // A track's own setting wins over what the clip would give it.
    EXPECT_EQ(run.track("head")->interpolation, Interpolation::Linear);
    ASSERT_EQ(run.events.size(), 2u);
    EXPECT_EQ(run.events[0].handler, "early") << "events are kept in time order";

    const dw::Clip& tarsus = (*clips)[1];
    EXPECT_EQ(tarsus.wrap, dw::WrapMode::Clamp);
    ASSERT_NE(tarsus.track("leg"), nullptr);
    EXPECT_EQ(tarsus.track("leg")->interpolation, Interpolation::Linear)
        << "shared tracks take the interpolation of the clip that uses them";
}

// One sampling of a channel. The clip length is fixed at 1 in the test, so t and the key times can
// be read as fractions of the clip.
struct ChannelCase {
    const char* what;
    std::vector<VecKey> keys;
    Interpolation interp;
    bool loop;
    float t;
    float expect;
};

class Channel : public ::testing::TestWithParam<ChannelCase> {};

TEST_P(Channel, SamplesAsExpected) {
    const ChannelCase& c = GetParam();
    // The keys carry their value in x alone, so one number describes the result.
    EXPECT_NEAR(dw::sampleChannel(c.keys, c.interp, c.t, 1.0f, c.loop).x, c.expect, 1e-4);
}

// Linear at 0.25 is half way up, 5. Looping at 0.75 is half way between the last key at 0.5 and
// the first key met again at 1.0, so 10 falls back to 5; without looping the last value, 10, is
// held.
const std::vector<VecKey> kUpDown{{0, Vec3(0)}, {0.5f, Vec3(10, 0, 0)}};
// The same curve with the return written out as a key at the very end. Looping must give the same
// 5 at 0.75, with no extra segment between the end key and the first.
const std::vector<VecKey> kUpDownEnd{{0, Vec3(0)}, {0.5f, Vec3(10, 0, 0)}, {1.0f, Vec3(0)}};
// No key at 0, so a loop has to bridge the seam: from 8 at 0.75 to 4 at 1.25, which is the first
// key one lap later. Time 0 counts as 1.0, half way across, and gives 6. A clip that does not loop
// holds 4 before its first key.
const std::vector<VecKey> kLate{{0.25f, Vec3(4, 0, 0)}, {0.75f, Vec3(8, 0, 0)}};
// At 0.125 the neighbours are -10 (from 0.75, one lap back), 0, 10 and 0. A Catmull-Rom curve half
// way between the middle two gives (10 + 0 + 90 - 0) / 16 = 6.25, where a straight line would give
// 5.
const std::vector<VecKey> kWave{
    {0, Vec3(0)}, {0.25f, Vec3(10, 0, 0)}, {0.5f, Vec3(0)}, {0.75f, Vec3(-10, 0, 0)}};

INSTANTIATE_TEST_SUITE_P(
    Cases, Channel,
    ::testing::Values(
        ChannelCase{"linear half way", kUpDown, Interpolation::Linear, false, 0.25f, 5},
        ChannelCase{"once holds the last key", kUpDown, Interpolation::Linear, false, 0.9f, 10},
        ChannelCase{"loop runs from the last key back to the first", kUpDown,
                    Interpolation::Linear, true, 0.75f, 5},
        ChannelCase{"a loop's key at the end repeats its first", kUpDownEnd,
                    Interpolation::Linear, true, 0.75f, 5},
        ChannelCase{"before the first key a once clip holds it", kLate, Interpolation::Smooth,
                    false, 0.1f, 4},
        ChannelCase{"before the first key a loop comes round from the last", kLate,
                    Interpolation::Linear, true, 0.0f, 6},
        ChannelCase{"smooth passes through its keys", kWave, Interpolation::Smooth, true, 0.25f,
                    10},
        ChannelCase{"smooth rounds the curve between keys (cubic, not 5)", kWave,
                    Interpolation::Smooth, true, 0.125f, 6.25f},
        ChannelCase{"one key is a constant", {{0.3f, Vec3(2, 0, 0)}}, Interpolation::Smooth, true,
                    0.9f, 2},
        ChannelCase{"no keys is zero", {}, Interpolation::Smooth, false, 0.5f, 0}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) {
        // gtest names may hold only letters, digits and underscores, and the descriptions contain
        // spaces and brackets, so the index serves as the name.
        return "case" + std::to_string(info.index);
    });

// A broken clip file and the message it must cause. line counts from 1 within text; field is the
// start of the message after the file and line, and may stop early where the rest is not worth
// fixing, as with "YAML: ".
struct ClipError {
    const char* what;
    const char* text;
    int line;
    const char* field;
};

class ClipErrors : public ::testing::TestWithParam<ClipError> {};

TEST_P(ClipErrors, NameFileLineAndField) {
    const ClipError& c = GetParam();
    dw::Log log;
    log.setEcho(false);
    EXPECT_FALSE(dw::parseClips(c.text, "bad.yaml", log));
    // Stops here on an empty log, since the failure message below reads its first line.
    ASSERT_FALSE(log.lines().empty());
    // For the zero length case this becomes: bad.yaml:3: clip "c".length: a clip lasts at least
    // 0.001 s.
    const std::string want = "bad.yaml:" + std::to_string(c.line) + ": " + c.field;
    EXPECT_TRUE(log.contains(want)) << "wanted \"" << want << "\", got \"" << log.lines().front()
                                    << "\"";
}

#define CLIP_HEAD "clips:\n  - name: c\n    length: 1\n    wrap: loop\n"

INSTANTIATE_TEST_SUITE_P(
    Cases, ClipErrors,
    ::testing::Values(
        ClipError{"no clips list", "clip: []\n", 1, "clip: unknown field"},
        ClipError{"no name", "clips:\n  - length: 1\n    wrap: once\n", 2, "clips[0].name: missing"},
        ClipError{"no length", "clips:\n  - name: c\n    wrap: once\n", 2, "clip \"c\".length: missing"},
        ClipError{"zero length", "clips:\n  - name: c\n    length: 0\n    wrap: once\n", 3,
                  "clip \"c\".length: a clip lasts at least 0.001 s"},
        ClipError{"unknown wrap", "clips:\n  - name: c\n    length: 1\n    wrap: loops\n", 4,
                  "clip \"c\".wrap: expected once, loop or clamp, got \"loops\""},
        ClipError{"unknown interpolation", CLIP_HEAD "    interpolation: cubic\n", 5,
                  "clip \"c\".interpolation: expected linear or smooth"},
        ClipError{"key after the end",
                  CLIP_HEAD "    tracks:\n      arm:\n        - {t: 0, rot: [0, 0, 0]}\n"
                            "        - {t: 1.5, rot: [0, 0, 0]}\n",
                  8, "clip \"c\".tracks.arm[1].t: time 1.500000 lies outside the clip"},
        ClipError{"key times falling",
                  CLIP_HEAD "    tracks:\n      arm:\n        - {t: 0.5, rot: [0, 0, 0]}\n"
                            "        - {t: 0.2, rot: [0, 0, 0]}\n",
                  8, "clip \"c\".tracks.arm[1].t: key times must rise"},
        ClipError{"key with neither rot nor pos",
                  CLIP_HEAD "    tracks:\n      arm:\n        - {t: 0}\n", 7,
                  "clip \"c\".tracks.arm[0]: a key needs rot or pos"},
        ClipError{"misspelt key field",
                  CLIP_HEAD "    tracks:\n      arm:\n        - {t: 0, rotation: [0, 0, 0]}\n", 7,
                  "clip \"c\".tracks.arm[0].rotation: unknown field"},
        ClipError{"rot of two numbers",
                  CLIP_HEAD "    tracks:\n      arm:\n        - {t: 0, rot: [0, 0]}\n", 7,
                  "clip \"c\".tracks.arm[0].rot: expected 3 numbers"},
        ClipError{"track that is not a list", CLIP_HEAD "    tracks:\n      arm: 12\n", 6,
                  "clip \"c\".tracks.arm: expected a list of keys"},
        ClipError{"event without handler", CLIP_HEAD "    events:\n      - {t: 0.5}\n", 6,
                  "clip \"c\".events[0].handler: missing"},
        ClipError{"event after the end",
                  CLIP_HEAD "    events:\n      - {t: 0.5, handler: a}\n      - {t: 2, handler: b}\n",
                  7, "clip \"c\".events[1].t: time 2.000000 lies outside the clip"},
        ClipError{"same clip twice in a file", CLIP_HEAD "  - name: c\n    length: 2\n    wrap: once\n",
                  5, "clip \"c\".name: a clip of this name is in the file already"},
        ClipError{"broken YAML", CLIP_HEAD "    tracks: {arm: [\n", 6, "YAML: "}),
    [](const ::testing::TestParamInfo<ClipError>& info) {
        // Turns the description into a valid gtest name, so "no name" becomes no_name. Names must
        // stay unique, so two descriptions may not differ in punctuation alone.
        std::string name = info.param.what;
        // The cast to unsigned char matters because isalnum is undefined for negative values,
        // which a plain char can hold.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

class ClipSetFolder : public ::testing::Test {
protected:
    void SetUp() override {
        log.setEcho(false);
        // The test's own name is part of the folder name, so tests of this fixture that run at the
        // same time in separate processes do not touch each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("dw-anim-clipset-" + std::string(::testing::UnitTest::GetInstance()
                                                    ->current_test_info()
                                                    ->name()));
        // Clears what an interrupted earlier run may have left; a stray .yaml file would otherwise
        // become part of the set.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The stream is a temporary, so the file is flushed and closed by the end of the statement and
    // a load right after sees all of it. Writing the same name again replaces the old text.
    void write(const char* name, const char* text) { std::ofstream(dir / name) << text; }

    dw::Log log;
    std::filesystem::path dir;
};

TEST_F(ClipSetFolder, ReadsEveryYamlFileInNameOrder) {
    // b.yaml is written first so that order of creation cannot pass for order of name. Within one
    // file the clips keep their written order, which gives idle, sit, walk.
    write("b.yaml", "clips:\n  - {name: walk, length: 1, wrap: loop}\n");
    write("a.yaml", "clips:\n  - {name: idle, length: 2, wrap: loop}\n  - {name: sit, length: 1, wrap: clamp}\n");
    // This text is no valid clip file, so the load would fail if files without the .yaml extension
    // were read.
    write("notes.txt", "not a clip file");
    const auto set = dw::loadClipSet(dir.string(), log);
    ASSERT_TRUE(set) << (log.lines().empty() ? "" : log.lines().front());
    EXPECT_EQ(set->name, dir.filename().string());
    ASSERT_EQ(set->clips.size(), 3u);
    EXPECT_EQ(set->clips[0].name, "idle");
    EXPECT_EQ(set->clips[2].name, "walk");
    EXPECT_NE(set->find("sit"), nullptr);
    // Clip names are matched with their case.
    EXPECT_EQ(set->find("Sit"), nullptr);
}

TEST_F(ClipSetFolder, AClipNameInTwoFilesNamesBothPlaces) {
    write("a.yaml", "clips:\n  - {name: run, length: 1, wrap: loop}\n");
    write("b.yaml", "\nclips:\n  - {name: run, length: 1, wrap: loop}\n");
    EXPECT_FALSE(dw::loadClipSet(dir.string(), log));
    const std::string a = (dir / "a.yaml").string(), b = (dir / "b.yaml").string();
    EXPECT_TRUE(log.contains(b + ":3: clip \"run\".name: the clip set has a clip of this name "
                                 "already (" + a + ":2)"));
}

TEST_F(ClipSetFolder, ABadFileOrAMissingFolderGivesNothing) {
    // A sound file next to a bad one: the load gives no set at all rather than one with part of
    // the clips.
    write("a.yaml", "clips:\n  - {name: run, length: 1, wrap: loop}\n");
    write("b.yaml", "clips:\n  - {name: trip, length: -1, wrap: once}\n");
    EXPECT_FALSE(dw::loadClipSet(dir.string(), log));
    EXPECT_TRUE(log.contains("b.yaml:2: clip \"trip\".length"));
    EXPECT_FALSE(dw::loadClipSet((dir / "none").string(), log));
    EXPECT_TRUE(log.contains("none:0: no clip folder here"));
}

// Read once per process: the same files give the very same set, an edited file a new one, and
// a set with a problem says so in every log that asks for it, not only in the first.
TEST_F(ClipSetFolder, IsReadOncePerProcessAndEachLogHearsItsProblems) {
    write("a.yaml", "clips:\n  - {name: run, length: 1, wrap: loop}\n");
    const auto first = dw::loadClipSetOnce(dir.string(), log);
    ASSERT_TRUE(first);
    // Compares pointers, so an equal but freshly read copy would fail.
    EXPECT_EQ(dw::loadClipSetOnce(dir.string(), log), first);
    // Only one digit changes, so the file keeps its size and the edit has to be noticed by
    // something other than the byte count.
    write("a.yaml", "clips:\n  - {name: run, length: 2, wrap: loop}\n");
    const auto edited = dw::loadClipSetOnce(dir.string(), log);
    ASSERT_TRUE(edited);
    EXPECT_NE(edited, first);
    EXPECT_FLOAT_EQ(edited->clips.at(0).length, 2.0f);
    EXPECT_FLOAT_EQ(first->clips.at(0).length, 1.0f);  // what a game holds stays as it was read

    write("b.yaml", "clips:\n  - {name: run, length: 1, wrap: loop}\n  - {name: trip, length: -1}\n");
    for (int visit = 0; visit < 2; ++visit) {
        // A new log for each visit: the second load must repeat the message although the files
        // have not changed since the first.
        dw::Log fresh;
        fresh.setEcho(false);
        EXPECT_FALSE(dw::loadClipSetOnce(dir.string(), fresh));
        EXPECT_TRUE(fresh.contains("b.yaml:3: clip \"trip\".length")) << "visit " << visit;
    }
    // Removes the files but keeps the folder, to tell an empty folder, which is a valid set, from
    // a missing one.
    std::filesystem::remove(dir / "a.yaml");
    std::filesystem::remove(dir / "b.yaml");
    dw::Log fresh;
    fresh.setEcho(false);
    EXPECT_TRUE(dw::loadClipSetOnce(dir.string(), fresh));  // an empty folder is an empty set
    EXPECT_FALSE(dw::loadClipSetOnce((dir / "none").string(), fresh));
    EXPECT_TRUE(fresh.contains("none:0: no clip folder here"));
}

}  // namespace
