// Every reader of the game's files against inputs that would fill the memory: a device that
// never ends, a 1 GB file of one line (sparse, so it costs no disk), a folder. Each is refused
// with one located line, after reading no more than its bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Clip.h"
#include "engine/anim/Rig.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/ReadFile.h"
#include "engine/input/Timeline.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"

namespace fs = std::filesystem;

namespace {

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += "  " + l + "\n";
    return out;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& fragment) {
    for (const auto& l : lines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

class ReaderBounds : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() / ("dogwatch-bounds-" + std::to_string(getpid()) + "-" + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "scenes" / "prefabs");
        e.log.setEcho(false);
        // 1 GB of one line, without a byte of it on the disk.
        huge = root / "huge";
        std::ofstream(huge).put('x');
        fs::resize_file(huge, 1ull << 30);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    dw::Engine e;
    dw::SceneManager& scenes = e.addService<dw::SceneManager>();
    fs::path root;
    fs::path huge;
};

TEST_F(ReaderBounds, EveryReaderRefusesEndlessHugeAndFolderInputs) {
    struct Reader {
        const char* name;
        // Reads `file`; the lines it reported come back.
        std::function<std::vector<std::string>(const fs::path& file)> read;
        std::string refusal;  // said of a file over the bound
    };
    dw::Log& log = e.log;
    auto logged = [&log](auto&& fn) {
        log.clear();
        fn();
        return log.lines();
    };
    const std::vector<Reader> readers = {
        {"timeline", [](const fs::path& f) { return dw::loadTimeline(f, "play.timeline").errors; },
         "input: the timeline \"play.timeline\" is larger than " + std::to_string(dw::kMaxTimelineBytes) + " bytes"},
        {"rig", [&](const fs::path& f) { return logged([&] { EXPECT_FALSE(dw::loadRig(f.string(), log)); }); },
         ":0: the rig file is larger than"},
        {"clips", [&](const fs::path& f) { return logged([&] { EXPECT_FALSE(dw::loadClipFile(f.string(), log)); }); },
         ":0: the clip file is larger than"},
        {"sound", [&](const fs::path& f) { return logged([&] { EXPECT_TRUE(dw::loadSound(f, log).samples.empty()); }); },
         "cannot read sound file"},
        {"scene", [&](const fs::path& f) { return dw::SceneLoader(e, root / "scenes").load(f).errors; },
         ":1: file: too large (more than " + std::to_string(dw::SceneLoader::kMaxFileBytes) + " bytes)"},
        {"prefab",
         [&](const fs::path& f) {
             fs::remove(root / "scenes" / "prefabs" / "P.yaml");
             fs::create_symlink(f, root / "scenes" / "prefabs" / "P.yaml");
             return dw::SceneLoader(e, root / "scenes").loadText("objects:\n  - prefab: prefabs/P.yaml\n", "s.yaml").errors;
         },
         "s.yaml:2: prefab: \"prefabs/P.yaml\" is too large"},
        {"build list",
         [&](const fs::path& f) {
             fs::remove(root / "scenes" / "build.yaml");
             fs::create_symlink(f, root / "scenes" / "build.yaml");
             return logged([&] { EXPECT_FALSE(scenes.setDataDir(root)); });
         },
         "scenes/build.yaml:0: cannot read the build list: the file is larger than " +
             std::to_string(dw::SceneManager::kMaxBuildListBytes) + " bytes"},
    };
    for (const Reader& r : readers) {
        for (const fs::path& input : {fs::path("/dev/zero"), huge}) {
            SCOPED_TRACE(std::string(r.name) + " of " + input.string());
            const std::vector<std::string> lines = r.read(input);
            ASSERT_FALSE(lines.empty());
            EXPECT_TRUE(hasLine(lines, r.refusal)) << joined(lines);
            EXPECT_LE(lines.size(), 3u) << joined(lines);
        }
        SCOPED_TRACE(std::string(r.name) + " of a folder");
        EXPECT_FALSE(r.read(root / "scenes").empty());
    }
}

TEST(ReadFileBounded, ReadsUpToTheBoundAndNotAByteMore) {
    const fs::path f = fs::temp_directory_path() / ("dogwatch-readfile-" + std::to_string(getpid()));
    std::ofstream(f) << "12345";
    struct Case {
        size_t bound;
        bool ok;
    };
    for (const Case c : {Case{5, true}, Case{6, true}, Case{4, false}, Case{0, false}}) {
        SCOPED_TRACE(c.bound);
        std::string out, why;
        bool tooLarge = false;
        EXPECT_EQ(dw::readFileBounded(f, c.bound, out, why, &tooLarge), c.ok);
        EXPECT_EQ(tooLarge, !c.ok);
        EXPECT_EQ(out, c.ok ? "12345" : "");
    }
    fs::remove(f);
    std::string out, why;
    EXPECT_FALSE(dw::readFileBounded(f, 10, out, why));
    EXPECT_EQ(why, "cannot be opened");
}

// A prefab included far more often than any scene needs: it is read once, and the load
// stops at the byte bound with one line at the include that crossed it. (Its speed is in
// bench/scene_bench.cpp.)
TEST_F(ReaderBounds, APrefabIncludedAThousandTimesIsBoundedByTheBytesOfTheLoad) {
    const size_t prefabBytes = 1024 * 1024;
    std::string prefab = "name: Block\n";
    prefab += std::string(prefabBytes - prefab.size(), '#');
    std::ofstream(root / "scenes" / "prefabs" / "Block.yaml") << prefab;
    std::string scene = "objects:\n";
    for (int i = 0; i < 1000; ++i) scene += "  - prefab: prefabs/Block.yaml\n";
    const dw::LoadedScene r = dw::SceneLoader(e, root / "scenes").loadText(scene, "many.yaml");
    const size_t fits = (dw::SceneLoader::kMaxLoadBytes - scene.size()) / prefabBytes;
    ASSERT_EQ(r.errors.size(), 1u) << joined(r.errors);
    EXPECT_EQ(r.errors[0], "many.yaml:" + std::to_string(fits + 2) +
                               ": prefab: the scene and its prefabs, counted at each include, come to more than " +
                               std::to_string(dw::SceneLoader::kMaxLoadBytes) +
                               " bytes (a large prefab included too often?)");
}

// Each prefab is parsed once per load: a broken one included many times is one problem.
TEST_F(ReaderBounds, ABrokenPrefabIncludedOftenIsReportedOnce) {
    std::ofstream(root / "scenes" / "prefabs" / "Broken.yaml") << "name: [unclosed\n";
    std::string scene = "objects:\n";
    for (int i = 0; i < 50; ++i) scene += "  - prefab: prefabs/Broken.yaml\n";
    const dw::LoadedScene r = dw::SceneLoader(e, root / "scenes").loadText(scene, "many.yaml");
    ASSERT_EQ(r.errors.size(), 1u) << joined(r.errors);
    EXPECT_EQ(r.errors[0].rfind("prefabs/Broken.yaml:", 0), 0u) << r.errors[0];
}

// Nesting past what the YAML reader takes is named as such, in scenes and the build list.
TEST_F(ReaderBounds, NestingPastTheYamlReadersLimitIsNamed) {
    const std::string deep = std::string(2000, '[') + std::string(2000, ']');
    const dw::LoadedScene r = dw::SceneLoader(e, root / "scenes").loadText("objects: " + deep + "\n", "deep.yaml");
    EXPECT_TRUE(hasLine(r.errors, "deep.yaml:1: yaml: nested deeper than the YAML reader allows")) << joined(r.errors);
    std::ofstream(root / "scenes" / "build.yaml") << "scenes: " << deep << "\n";
    EXPECT_FALSE(scenes.setDataDir(root));
    EXPECT_TRUE(e.log.contains("cannot read the build list: nested deeper than the YAML reader allows"));
}

// A timeline of nothing but mistakes lists a bounded number of them.
TEST(TimelineBounds, ProblemsAreListedUpToABound) {
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "jump\n";
    const dw::Timeline tl = dw::parseTimeline(text, "bad.timeline");
    ASSERT_EQ(tl.errors.size(), dw::kMaxTimelineProblems + 1);
    EXPECT_EQ(tl.errors.back(), "bad.timeline:" + std::to_string(dw::kMaxTimelineProblems + 1) + ": more than " +
                                    std::to_string(dw::kMaxTimelineProblems) + " problems; the rest are not listed");
}

}  // namespace
