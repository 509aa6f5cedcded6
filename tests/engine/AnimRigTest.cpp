// Rig files: the joint tree, parts and colours, world poses, and errors that name file, line
// and field.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "engine/anim/ReadOnce.h"
#include "engine/anim/Rig.h"
#include "engine/core/Log.h"

namespace {

using dw::Vec3;

// Feeds rig text to the parser, from strings and from files in a temporary folder, and checks the
// joints, poses, bounds and log lines that come back. One tripod text serves the parsing, pose and
// file tests, so a change to its numbers moves expected values in several of them. parseRig turns
// the text into a flat joint list, restPose and worldPose turn that into world positions, and
// rigBounds measures them. The last two tests cover a rig that is kept once read: an unchanged
// file gives the same object, an edited one is read again, and two threads share one reading.
constexpr const char* kRig = R"(rig: Tripod
clips: Sticks
joints:
  - name: base
    position: [1, 0, 0]
    rotation: [0, 90, 0]
    parts:
      - {name: wood, shape: cylinder, size: [0.1, 1, 0.1], offset: [0, 0.5, 0], colour: "#ff8000"}
    children:
      - name: leg_a
        position: [0, 0, 1]
        children:
          - name: foot_a
            position: [0, -1, 0]
            parts:
              - {name: rubber, shape: sphere, size: 0.2, color: [0, 0.5, 1]}
      - name: leg_b
        position: [0, 0, -1]
  - name: loose
)";

// A parent stands before its children in the flat list: base 0, leg_a 1, foot_a 2, leg_b 3, loose
// 4. leg_b's parent is 0, not 2, so the walk has come back to base after leg_a's branch. A root
// has parent -1, and find gives -1 for an unknown name.
TEST(Rig, ReadsTheJointTreeDepthFirstWithParts) {
    dw::Log log;
    log.setEcho(false);
    const auto rig = dw::parseRig(kRig, "tripod.yaml", log);
    ASSERT_TRUE(rig) << (log.lines().empty() ? "" : log.lines().front());
    EXPECT_EQ(rig->name, "Tripod");
    EXPECT_EQ(rig->clipSet, "Sticks");
    ASSERT_EQ(rig->joints.size(), 5u);
    const char* names[] = {"base", "leg_a", "foot_a", "leg_b", "loose"};
    const int parents[] = {-1, 0, 1, 0, -1};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(rig->joints[i].name, names[i]);
        EXPECT_EQ(rig->joints[i].parent, parents[i]) << names[i];
        EXPECT_EQ(rig->find(names[i]), i);
    }
    EXPECT_EQ(rig->find("leg_c"), -1);

    const dw::RigPart& wood = rig->joints[0].parts.at(0);
    EXPECT_EQ(wood.shape, dw::PartShape::Cylinder);
    EXPECT_NEAR(wood.colour.r, 1.0f, 1e-6);
    // Hex channels are divided by 255: 80 hex is 128, so green is about 0.502.
    EXPECT_NEAR(wood.colour.g, 128 / 255.0f, 1e-6);
    const dw::RigPart& rubber = rig->joints[2].parts.at(0);
    EXPECT_EQ(rubber.size, Vec3(0.2f)) << "a single number sizes all three axes";
    // This part spells the field "color" and gives a list, while wood has "colour" and a hex
    // string; both end up in the same member.
    EXPECT_EQ(rubber.colour, Vec3(0, 0.5f, 1));
}

TEST(Rig, ClipSetDefaultsToTheRigName) {
    dw::Log log;
    log.setEcho(false);
    // joints holds one mapping here instead of a list, and is read as a single joint.
    const auto rig = dw::parseRig("rig: Solo\njoints:\n  name: only\n", "solo.yaml", log);
    ASSERT_TRUE(rig);
    EXPECT_EQ(rig->clipSet, "Solo");
    EXPECT_EQ(rig->joints.size(), 1u);
}

TEST(Rig, WorldPoseComposesParentsBeforeChildren) {
    dw::Log log;
    log.setEcho(false);
    const auto rig = dw::parseRig(kRig, "tripod.yaml", log);
    ASSERT_TRUE(rig);
    const auto world = dw::worldPose(*rig, rig->restPose(), log);
    // base sits at x = 1 turned 90 degrees right, so its +z child lands at x = 2.
    EXPECT_NEAR(glm::distance(world[1].position, Vec3(2, 0, 0)), 0, 1e-5);
    // A turn about y leaves foot_a's (0, -1, 0) as it is, so it adds straight to leg_a's (2, 0,
    // 0). leg_b's (0, 0, -1) turns into (-1, 0, 0), which takes it from x = 1 back to the origin.
    EXPECT_NEAR(glm::distance(world[2].position, Vec3(2, -1, 0)), 0, 1e-5);
    EXPECT_NEAR(glm::distance(world[3].position, Vec3(0, 0, 0)), 0, 1e-5);

    const dw::Bounds b = dw::rigBounds(*rig, world);
    // The lowest point is the bottom of foot_a's sphere, at y = -1 less half of 0.2. The highest
    // is the top of base's cylinder, 0.5 + 1 / 2 = 1.
    EXPECT_NEAR(b.min.y, -1.1f, 1e-5);
    EXPECT_NEAR(b.max.y, 1.0f, 1e-5);

    // An empty pose does not fail: the result still has one entry per joint, so it can be indexed
    // by joint, and the mismatch is logged.
    const auto padded = dw::worldPose(*rig, {}, log);
    EXPECT_EQ(padded.size(), 5u);
    EXPECT_TRUE(log.contains("pose has 0 joints, the rig 5"));
}

// One faulty text and the message it must cause. what also becomes the test's name, and line
// counts from 1 within text.
struct RigError {
    const char* what;
    const char* text;
    int line;
    const char* field;  // text the log line must carry after "file:line: "
};

class RigErrors : public ::testing::TestWithParam<RigError> {};

TEST_P(RigErrors, NameFileLineAndField) {
    const RigError& c = GetParam();
    dw::Log log;
    log.setEcho(false);
    EXPECT_FALSE(dw::parseRig(c.text, "bad.yaml", log));
    ASSERT_FALSE(log.lines().empty());
    const std::string want = "bad.yaml:" + std::to_string(c.line) + ": " + c.field;
    EXPECT_TRUE(log.contains(want)) << "wanted \"" << want << "\", got \"" << log.lines().front()
                                    << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RigErrors,
    ::testing::Values(
        RigError{"no rig name", "joints:\n  name: a\n", 1, "rig: missing"},
        RigError{"no joints", "rig: R\n", 1, "joints: missing"},
        RigError{"unknown top field", "rig: R\nbones: []\njoints:\n  name: a\n", 2,
                 "bones: unknown field"},
        RigError{"misspelt joint field", "rig: R\njoints:\n  name: a\n  positon: [0, 0, 0]\n", 4,
                 "joint \"a\".positon: unknown field"},
        RigError{"position of two numbers",
                 "rig: R\njoints:\n  name: a\n  children:\n    - name: b\n      position: [1, 2]\n",
                 6, "joint \"b\".position: expected 3 numbers"},
        RigError{"rotation not a number", "rig: R\njoints:\n  name: a\n  rotation: [0, up, 0]\n",
                 4, "joint \"a\".rotation: expected a number, got \"up\""},
        RigError{"same joint name twice",
                 "rig: R\njoints:\n  - name: a\n  - name: b\n    children:\n      - name: a\n", 6,
                 "joint \"a\".name: a joint of this name exists already"},
        RigError{"unknown shape",
                 "rig: R\njoints:\n  name: a\n  parts:\n    - name: p\n      shape: cube\n      "
                 "size: 1\n",
                 6, "joint \"a\".parts[0].shape: unknown shape \"cube\""},
        RigError{"part without size", "rig: R\njoints:\n  name: a\n  parts:\n    - {name: p, shape: box}\n",
                 5, "joint \"a\".parts[0].size: missing"},
        RigError{"zero extent",
                 "rig: R\njoints:\n  name: a\n  parts:\n    - {name: p, shape: box,\n       size: [1, 0, 1]}\n",
                 6, "joint \"a\".parts[0].size: every extent must be above 0"},
        RigError{"short hex colour",
                 "rig: R\njoints:\n  name: a\n  parts:\n    - name: p\n      shape: box\n      size: 1\n"
                 "      colour: \"#12345\"\n",
                 8, "joint \"a\".parts[0].colour: expected \"#rrggbb\""},
        RigError{"colour channel above 1",
                 "rig: R\njoints:\n  name: a\n  parts:\n    - name: p\n      shape: box\n      size: 1\n"
                 "      colour: [1, 2, 0]\n",
                 8, "joint \"a\".parts[0].colour: each colour channel must lie in 0..1"},
        RigError{"broken YAML", "rig: R\njoints:\n  name: a\n  position: [0, 0\n", 5, "YAML: "}),
    [](const ::testing::TestParamInfo<RigError>& info) {
        // GoogleTest wants unique names of letters, digits and underscores, so "no rig name"
        // becomes no_rig_name. Two rows whose what differs just in punctuation would collide.
        std::string name = info.param.what;
        // isalnum is undefined for negative values, which a plain char may hold, hence the cast.
        for (char& ch : name)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(Rig, LoadsFromAFileAndReportsAMissingOne) {
    dw::Log log;
    log.setEcho(false);
    const auto dir = std::filesystem::temp_directory_path() / "dw-anim-rig-test";
    std::filesystem::create_directories(dir);
    const auto file = (dir / "Tripod.yaml").string();
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // loadRig opens the file.
    std::ofstream(file) << kRig;
    EXPECT_TRUE(dw::loadRig(file, log));
    const auto missing = (dir / "Nobody.yaml").string();
    EXPECT_FALSE(dw::loadRig(missing, log));
    EXPECT_TRUE(log.contains(missing + ":0: cannot open the rig file"));
    std::filesystem::remove_all(dir);
}

TEST(Rig, IsReadOncePerProcessAndEachLogHearsItsProblems) {
    const auto dir = std::filesystem::temp_directory_path() / "dw-anim-rig-once-test";
    std::filesystem::create_directories(dir);
    const auto file = (dir / "Tripod.yaml").string();
    std::ofstream(file) << kRig;
    dw::Log log;
    log.setEcho(false);
    const auto first = dw::loadRigOnce(file, log);
    ASSERT_TRUE(first);
    EXPECT_EQ(dw::loadRigOnce(file, log), first);
    // kRig ends inside its joints list, so the added text becomes a sixth joint. The next call has
    // to notice the change and not hand out the kept rig, while first stays usable for the
    // comparison.
    std::ofstream(file) << std::string(kRig) + "  - name: spare\n";
    const auto edited = dw::loadRigOnce(file, log);
    ASSERT_TRUE(edited);
    EXPECT_EQ(edited->joints.size(), first->joints.size() + 1);

    std::ofstream(file) << "rig: Broken\njoints:\n  - name: a\n    shape: blob\n";
    // The second visit must fail as loudly as the first, because its log is new and has heard
    // nothing yet.
    for (int visit = 0; visit < 2; ++visit) {
        dw::Log fresh;
        fresh.setEcho(false);
        EXPECT_FALSE(dw::loadRigOnce(file, fresh));
        EXPECT_TRUE(fresh.contains(file + ":4: ")) << "visit " << visit;
    }
    dw::Log fresh;
    fresh.setEcho(false);
    EXPECT_FALSE(dw::loadRigOnce((dir / "Nobody.yaml").string(), fresh));
    EXPECT_TRUE(fresh.contains("Nobody.yaml:0: cannot open the rig file"));
    std::filesystem::remove_all(dir);
}

// The loading scene's reading ahead and its own characters may ask for one rig at once: the
// second waits for the first's reading and hears its lines, instead of reading again.
TEST(Rig, OneWhoAsksDuringAReadingWaitsForItInsteadOfReadingAgain) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "desktop only: the web build has no threads to start";
#endif
    dw::anim_detail::ReadOnce<int> kept;
    // Atomic because both threads would count here if a second reading took place.
    std::atomic<int> reads{0};
    std::promise<void> started;
    // The reading writes to the log that ReadOnce hands it, not to first or second, so ReadOnce
    // has to pass the line on to both.
    auto read = [&](dw::Log& quiet) -> std::optional<int> {
        // A promise can be set once; a second set_value would throw, so a repeated reading must
        // skip it to reach the count below.
        if (reads++ == 0) started.set_value();
        // Keeps the reading open long enough for the second request to arrive during it.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        quiet.write("read.yaml:1: a line of the reading");
        return 7;
    };
    dw::Log first, second;
    first.setEcho(false);
    second.setEcho(false);
    std::shared_ptr<const int> a, b;
    std::thread ahead([&] { a = kept.get("read.yaml", first, read); });
    // Without this wait the main thread might ask first and become the reader itself.
    started.get_future().wait();
    b = kept.get("read.yaml", second, read);
    // The other thread writes a, so it may be read here after the join and not before.
    ahead.join();
    EXPECT_EQ(reads.load(), 1);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(*b, 7);
    EXPECT_TRUE(first.contains("a line of the reading"));
    EXPECT_TRUE(second.contains("a line of the reading"));
}

}  // namespace
