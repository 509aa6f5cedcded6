// The shipped rigs and clips: every file loads, every clip moves only joints its rigs have,
// every clip the game plays is there, and the models and motions keep their shape (sizes,
// feet on the ground, a raised head for the howl, a paw strike for the claw, gait cycles).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/common/App.h"
#include "engine/anim/ClipPlayback.h"
#include "engine/core/Log.h"

namespace {

namespace fs = std::filesystem;
using dw::JointPose;
using dw::Vec3;

// Passes no folder of its own, so the search is left to app::findDataDir.
fs::path dataDir() { return app::findDataDir(std::nullopt); }

// Gives a sorted list of the .yaml files at any depth. A missing or unreadable folder gives a
// short or empty list instead of an exception, so a caller that must see files has to check the
// size itself.
std::vector<fs::path> yamlFilesUnder(const fs::path& dir) {
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code forms of the constructor and of increment do not throw; a folder that cannot
    // be opened ends the loop at once.
    for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".yaml") files.push_back(it->path());
    // Directory order is unspecified, so sorting keeps the order of failures the same on each
    // machine.
    std::sort(files.begin(), files.end());
    return files;
}

// The two halves are set together or not at all: load() hands back either a full pair or two null
// pointers.
struct Character {
    std::shared_ptr<const dw::Rig> rig;
    std::shared_ptr<const dw::ClipSet> clips;
};

class Assets : public ::testing::Test {
protected:
    void SetUp() override { log.setEcho(false); }

    // rigName is the file name without .yaml, and the rig itself names the folder of its clip set.
    // When either load fails the result is empty, so a test that has checked c.rig may use c.clips
    // too, and the other way round. The reason for a failure stays in log.
    Character load(const std::string& rigName) {
        auto rig = dw::loadRig((dataDir() / "assets" / "rigs" / (rigName + ".yaml")).string(), log);
        if (!rig) return {};
        auto clips = dw::loadClipSet((dataDir() / "assets" / "clips" / rig->clipSet).string(), log);
        if (!clips) return {};
        return {std::make_shared<dw::Rig>(std::move(*rig)),
                std::make_shared<dw::ClipSet>(std::move(*clips))};
    }

    // World pose of the character `t` seconds into a clip (no cross-fade: nothing played before).
    std::vector<JointPose> poseAt(const Character& c, const std::string& clip, double t) {
        // A fresh playback for each call, so t counts from the start of the clip and calls may
        // come in any order without affecting each other.
        dw::ClipPlayback p(c.rig, c.clips, log);
        // The rest pose is the starting value, and an empty clip name leaves it as it is. That is
        // how the tests ask for the rest pose.
        std::vector<JointPose> local = c.rig->restPose();
        if (!clip.empty()) {
            EXPECT_TRUE(p.play(clip)) << clip;
            std::vector<std::string> fired;
            // A single step covers the whole of t. Events passed on the way are collected only
            // because advance needs a place for them.
            p.advance(t, fired);
            p.samplePose(local);
        }
        // Sampled poses are relative to the parent joint; the checks on heights and reach need
        // them in world space.
        return dw::worldPose(*c.rig, local, log);
    }

    // Bounds of the parts of one joint in world space, children left out. It builds a rig of just
    // that joint and hands rigBounds the joint's finished world pose, so the paw or the head can
    // be measured apart from the rest of the body.
    static dw::Bounds jointBounds(const Character& c, const std::vector<JointPose>& world,
                                  const std::string& joint) {
        dw::Rig one;
        const int j = c.rig->find(joint);
        // ASSERT macros work only in functions returning void, so the helper records the failure
        // and then returns an empty result by hand.
        EXPECT_GE(j, 0) << joint;
        if (j < 0) return {};
        one.joints.push_back(c.rig->joints[static_cast<size_t>(j)]);
        // The copied joint still holds its parent's index in the full rig, which means nothing in
        // a list of one. It becomes a root, and its pose is already a world pose.
        one.joints.back().parent = -1;
        return dw::rigBounds(one, {world[static_cast<size_t>(j)]});
    }

    // Gives the joint's own origin, not the edge of its shape. Use jointBounds where the surface
    // matters, such as a sole touching the ground.
    Vec3 jointAt(const Character& c, const std::vector<JointPose>& world, const std::string& joint) {
        const int j = c.rig->find(joint);
        EXPECT_GE(j, 0) << joint;
        return j < 0 ? Vec3(0) : world[static_cast<size_t>(j)].position;
    }

    // gtest builds a new fixture for each test, so the lines here come from the running test alone
    // and can be turned into failures at its end.
    dw::Log log;
};

TEST_F(Assets, EveryRigAndClipFileLoads) {
    const auto rigs = yamlFilesUnder(dataDir() / "assets" / "rigs");
    const auto clips = yamlFilesUnder(dataDir() / "assets" / "clips");
    // These floors keep the loops below from passing over an empty list, which is what a wrong
    // data folder would give.
    ASSERT_GE(rigs.size(), 4u);
    ASSERT_GE(clips.size(), 6u);
    for (const auto& f : rigs) EXPECT_TRUE(dw::loadRig(f.string(), log)) << f;
    for (const auto& f : clips) EXPECT_TRUE(dw::loadClipFile(f.string(), log)) << f;
    // Each logged line counts as a failure, so a file that loads but draws a message fails the
    // test as well.
    for (const auto& line : log.lines()) ADD_FAILURE() << line;
}

TEST_F(Assets, EveryRigHasItsClipSetAndEveryTrackFindsItsJoint) {
    for (const auto& f : yamlFilesUnder(dataDir() / "assets" / "rigs")) {
        const Character c = load(f.stem().string());
        ASSERT_TRUE(c.rig && c.clips) << f;
        // Building the playback is the check: its constructor matches tracks to joints and logs
        // those the rig lacks. Nothing has to be played.
        dw::ClipPlayback p(c.rig, c.clips, log);
    }
    for (const auto& line : log.lines()) ADD_FAILURE() << line;
}

struct Needed {
    const char* rig;
    std::vector<const char*> clips;
};

TEST_F(Assets, EveryClipTheGamePlaysIsThere) {
    // Lookup by name is case-sensitive, so "Backpack Run" and "backpack run" are two separate
    // entries and both must exist. The same list serves all three human rigs.
    const std::vector<const char*> person = {
        "idle", "walk", "run", "trip", "stay down", "Backpack Trip", "Backpack Stay Down",
        "Backpack Run", "backpack run", "backpack idle", "female run", "female idle", "Gun Fire",
        "Fall", "Male Runner"};
    const std::vector<Needed> needed = {
        {"GermanShepherd",
         {"idle", "walk", "walk2", "run", "Run 2", "Claw", "Howl", "Sniff", "attack", "attackNail",
          "sit", "Tarsus"}},
        {"Person", person},
        {"PersonBackpack", person},
        {"Woman", person}};
    for (const Needed& n : needed) {
        const Character c = load(n.rig);
        ASSERT_TRUE(c.clips) << n.rig;
        for (const char* clip : n.clips) EXPECT_NE(c.clips->find(clip), nullptr) << n.rig << ": " << clip;
    }
}

TEST_F(Assets, ClipTimingsTheScriptsRelyOn) {
    const Character dog = load("GermanShepherd");
    ASSERT_TRUE(dog.clips);
    EXPECT_FLOAT_EQ(dog.clips->find("Howl")->length, 2.0f);
    EXPECT_FLOAT_EQ(dog.clips->find("attack")->length, dog.clips->find("attackNail")->length)
        << "the takedown waits the length of \"attack\" while \"attackNail\" plays";
    struct Wrap {
        const char* clip;
        dw::WrapMode wrap;
    };
    // The gaits, the idle and the sniff go round until another clip is played; Claw and Howl stop
    // by themselves at their end.
    for (const Wrap& w : {Wrap{"idle", dw::WrapMode::Loop}, Wrap{"walk", dw::WrapMode::Loop},
                          Wrap{"walk2", dw::WrapMode::Loop}, Wrap{"run", dw::WrapMode::Loop},
                          Wrap{"Run 2", dw::WrapMode::Loop}, Wrap{"Sniff", dw::WrapMode::Loop},
                          Wrap{"Claw", dw::WrapMode::Once}, Wrap{"Howl", dw::WrapMode::Once}})
        EXPECT_EQ(dog.clips->find(w.clip)->wrap, w.wrap) << w.clip;
    const Character man = load("Person");
    ASSERT_TRUE(man.clips);
    for (const char* once : {"trip", "Backpack Trip", "Fall", "Gun Fire"})
        EXPECT_EQ(man.clips->find(once)->wrap, dw::WrapMode::Once) << once;
}

TEST_F(Assets, TheDogIsShepherdSized) {
    const Character dog = load("GermanShepherd");
    ASSERT_TRUE(dog.rig);
    // The rest pose shows the model's own proportions, untouched by any clip. Y points up and Z
    // points forward, from rump to nose.
    const auto rest = poseAt(dog, "", 0);
    const dw::Bounds all = dw::rigBounds(*dog.rig, rest);
    EXPECT_NEAR(all.min.y, 0.0f, 0.01f) << "paws on the ground";
    // The top of the parts on the chest joint stands for the withers, accepted from 0.67 to 0.73.
    const dw::Bounds withers = jointBounds(dog, rest, "chest");
    EXPECT_NEAR(withers.max.y, 0.7f, 0.03f) << "height at the shoulder";
    const float nose = jointBounds(dog, rest, "head").max.z;
    const float rump = jointBounds(dog, rest, "hips").min.z;
    EXPECT_NEAR(nose - rump, 1.1f, 0.1f) << "nose to rump";
    EXPECT_GT(jointBounds(dog, rest, "head").max.y, withers.max.y) << "ears above the withers";
    EXPECT_LT(jointBounds(dog, rest, "tail_tip").min.z, rump) << "the tail hangs behind";
}

TEST_F(Assets, PeopleStandTheirHeightsOnTheGround) {
    struct Row {
        const char* rig;
        float height;
    };
    for (const Row& r : {Row{"Person", 1.8f}, Row{"PersonBackpack", 1.8f}, Row{"Woman", 1.68f}}) {
        const Character c = load(r.rig);
        ASSERT_TRUE(c.rig) << r.rig;
        // The empty name is the rest pose. Each idle is tried on each rig, so the Woman also has
        // to keep her height in "backpack idle".
        for (const char* clip : {"", "idle", "female idle", "backpack idle"}) {
            // Measured 0.7 s into the clip, so the idle's movement must stay within the tolerance
            // too: for Person the top may lie between 1.76 and 1.84.
            const dw::Bounds b = dw::rigBounds(*c.rig, poseAt(c, clip, 0.7));
            EXPECT_NEAR(b.min.y, 0.0f, 0.03f) << r.rig << " " << clip;
            EXPECT_NEAR(b.max.y, r.height, 0.04f) << r.rig << " " << clip;
        }
    }
}

TEST_F(Assets, TheHowlRaisesTheHeadAndTheClawStrikesWithAPaw) {
    const Character dog = load("GermanShepherd");
    ASSERT_TRUE(dog.rig);
    const int head = dog.rig->find("head");
    // Turns the head's forward axis into world space and takes its height, which is the sine of
    // the pitch: 0 is level, 1 is straight up. The limit of 0.7 for the howl means a muzzle raised
    // by more than about 44 degrees, while 0.15 for the idle allows about 9 degrees either way.
    auto noseUp = [&](const std::vector<JointPose>& w) {
        return (w[static_cast<size_t>(head)].rotation * Vec3(0, 0, 1)).y;
    };
    EXPECT_NEAR(noseUp(poseAt(dog, "idle", 0)), 0.0f, 0.15f);
    EXPECT_GT(noseUp(poseAt(dog, "Howl", 1.0)), 0.7f) << "muzzle to the sky mid-howl";

    // The lowest point of the paw at rest is the base for the lift. At 0.25 s it must be over 0.25
    // higher, and by 0.45 s it must have dropped by more than 0.15 from there.
    const float pawRest = jointBounds(dog, poseAt(dog, "", 0), "paw_fr").min.y;
    const auto raised = poseAt(dog, "Claw", 0.25);
    const auto strike = poseAt(dog, "Claw", 0.45);
    EXPECT_GT(jointBounds(dog, raised, "paw_fr").min.y, pawRest + 0.25f) << "paw lifted high";
    EXPECT_LT(jointBounds(dog, strike, "paw_fr").min.y,
              jointBounds(dog, raised, "paw_fr").min.y - 0.15f) << "and brought down";
    // Reach is compared at the joint's origin, so a paw that merely turns on the spot does not
    // count as moving forwards.
    EXPECT_GT(jointAt(dog, strike, "paw_fr").z, jointAt(dog, poseAt(dog, "", 0), "paw_fr").z + 0.1f)
        << "forwards, onto the suspect";
}

// Over one cycle of a gait: how many feet are on the ground at each moment, and how high each
// foot gets.
struct GaitStats {
    // 99 lies above any possible number of feet, so the first sample replaces it.
    int minGrounded = 99, maxGrounded = 0;
    std::map<std::string, float> lowest, highest;
};

TEST_F(Assets, GaitsCycleTheirLegs) {
    struct Row {
        const char* rig;
        const char* clip;
        std::vector<std::string> feet;
        int minGrounded;  // feet always on the ground
        float ground;     // a foot this close to the ground counts as standing
    };
    const std::vector<std::string> paws = {"paw_fl", "paw_fr", "paw_hl", "paw_hr"};
    const std::vector<std::string> feet = {"foot_l", "foot_r"};
    // A walk keeps half of the feet down at each moment, two of four paws or one of two feet. Runs
    // may leave the ground altogether, hence 0, and get a slightly wider band for what counts as
    // standing.
    const std::vector<Row> rows = {
        {"GermanShepherd", "walk", paws, 2, 0.03f},  {"GermanShepherd", "walk2", paws, 2, 0.03f},
        {"GermanShepherd", "Run 2", paws, 0, 0.04f}, {"GermanShepherd", "run", paws, 0, 0.05f},
        {"Person", "walk", feet, 1, 0.03f},          {"Person", "run", feet, 0, 0.05f},
        {"Woman", "female run", feet, 0, 0.05f},     {"PersonBackpack", "backpack run", feet, 0, 0.05f},
        {"Person", "Male Runner", feet, 0, 0.06f}};
    for (const Row& r : rows) {
        const Character c = load(r.rig);
        ASSERT_TRUE(c.clips) << r.rig;
        const float length = c.clips->find(r.clip)->length;
        GaitStats s;
        for (int i = 0; i < 40; ++i) {
            // Forty samples from 0 up to 39/40 of the length. The end itself is left out because
            // in a cycle it is the same moment as the start.
            const auto w = poseAt(c, r.clip, length * i / 40.0);
            int grounded = 0;
            for (const auto& f : r.feet) {
                const float y = jointBounds(c, w, f).min.y;
                grounded += y < r.ground;
                // The count test is needed because operator[] inserts 0 for a new foot, and that 0
                // would hide a foot that never comes down. The right side is evaluated before the
                // left since C++17, so count still sees the map without the new entry.
                s.lowest[f] = s.lowest.count(f) ? std::min(s.lowest[f], y) : y;
                s.highest[f] = s.highest.count(f) ? std::max(s.highest[f], y) : y;
            }
            s.minGrounded = std::min(s.minGrounded, grounded);
            s.maxGrounded = std::max(s.maxGrounded, grounded);
        }
        const std::string what = std::string(r.rig) + " " + r.clip;
        EXPECT_GE(s.minGrounded, r.minGrounded) << what;
        EXPECT_LT(s.maxGrounded, static_cast<int>(r.feet.size()) + 1) << what;
        for (const auto& f : r.feet) {
            // Per foot over the whole cycle: the lowest point must come within the standing band
            // without going more than 0.05 under the ground, and the highest must clear 0.05. A
            // foot that slides along or hovers fails one of these even when the counts above look
            // right.
            EXPECT_GT(s.lowest[f], -0.05f) << what << ": " << f << " sinks into the ground";
            EXPECT_LT(s.lowest[f], r.ground) << what << ": " << f << " never lands";
            EXPECT_GT(s.highest[f], 0.05f) << what << ": " << f << " never lifts";
        }
    }
}

TEST_F(Assets, TheDogsTrotMovesDiagonalPairsTogether) {
    const Character dog = load("GermanShepherd");
    ASSERT_TRUE(dog.clips);
    for (double t : {0.0, 0.1, 0.2, 0.35, 0.5}) {
        const auto w = poseAt(dog, "Run 2", t);
        // Subtracting the top of the leg leaves the reach of the leg itself, so the position of
        // the hips or shoulders along the body drops out.
        const auto hl = jointAt(dog, w, "paw_hl") - jointAt(dog, w, "leg_hl_upper");
        const auto fr = jointAt(dog, w, "paw_fr") - jointAt(dog, w, "leg_fr_upper");
        const auto hr = jointAt(dog, w, "paw_hr") - jointAt(dog, w, "leg_hr_upper");
        // the diagonal pair reaches the same way; the other hind leg the other way
        EXPECT_LT(std::abs(hl.z - fr.z), std::abs(hl.z - hr.z) + 1e-3f) << t;
    }
}

TEST_F(Assets, PeopleGoDownAndLieFlat) {
    struct Row {
        const char* rig;
        const char* clip;
        double t;
    };
    // Each time is a moment at which the body must already be down: well into the falling clips,
    // and anywhere in the clips that stay down.
    for (const Row& r : {Row{"Person", "trip", 0.9}, Row{"Person", "stay down", 0.5},
                         Row{"PersonBackpack", "Backpack Trip", 0.9},
                         Row{"PersonBackpack", "Backpack Stay Down", 1.5}, Row{"Woman", "Fall", 1.0},
                         Row{"Person", "Fall", 1.0}}) {
        const Character c = load(r.rig);
        ASSERT_TRUE(c.rig) << r.rig;
        const auto w = poseAt(c, r.clip, r.t);
        const dw::Bounds b = dw::rigBounds(*c.rig, w);
        const std::string what = std::string(r.rig) + " " + r.clip;
        EXPECT_GT(b.min.y, -0.06f) << what << " sinks into the ground";
        EXPECT_LT(b.max.y, 0.6f) << what << " is not lying down";
        // The chest's up axis has a world height of 0 when the body is level, face up or face down
        // alike. A limit of 0.35 allows about 20 degrees of tilt either way.
        const Vec3 up = w[static_cast<size_t>(c.rig->find("chest"))].rotation * Vec3(0, 1, 0);
        EXPECT_LT(std::abs(up.y), 0.35f) << what << ": the body should be horizontal";
    }
}

TEST_F(Assets, TheDogSitsOnItsHaunchesAndSniffsTheGround) {
    const Character dog = load("GermanShepherd");
    ASSERT_TRUE(dog.rig);
    const auto rest = poseAt(dog, "", 0);
    const auto sit = poseAt(dog, "sit", 0.8);
    // Sitting lowers the hips by more than 0.15 while the chest stays within 0.06 of its rest
    // height; a dog that lies down or crouches would lower both.
    EXPECT_LT(jointAt(dog, sit, "hips").y, jointAt(dog, rest, "hips").y - 0.15f);
    EXPECT_NEAR(jointAt(dog, sit, "chest").y, jointAt(dog, rest, "chest").y, 0.06f);
    EXPECT_GT(dw::rigBounds(*dog.rig, sit).min.y, -0.05f);
    const auto sniff = poseAt(dog, "Sniff", 0.3);
    // Uses the lowest point of the head's shape, since the joint's origin sits higher than the
    // muzzle when the head is down.
    EXPECT_LT(jointBounds(dog, sniff, "head").min.y, 0.2f) << "nose near the ground";
}

}  // namespace
