// Scene and prefab files: every kind of problem is reported as "file:line: field: what" and
// the load is refused (the running scene stays); values of every field kind; prefab includes
// with overrides, and object paths resolved inside a prefab first.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Script.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/SceneManager.h"

namespace fs = std::filesystem;

namespace {

// A component for object paths that name a component ("has no Collar").
class Collar : public dw::Component {
public:
    // The name that `type:` uses in a scene file. SetUp registers the class under it, and the "has
    // no Collar" errors quote it.
    static constexpr const char* kType = "Collar";
};

// A script with a field of every kind the scene files can set.
class Probe : public dw::Script {
public:
    // Serves both as the `type:` value in YAML and as the prefix of field errors, as in
    // "Probe.speed".
    static constexpr const char* kType = "Probe";
    float speed = 0;
    int count = 0;
    bool loud = false;
    std::string label;
    // Starts at nines so that a short vector shows its effect: `[1, 2]` must give (1, 2, 0), and a
    // loader that left the third number alone would give (1, 2, 9).
    dw::Vec3 spot{9, 9, 9};
    // Alpha starts at 0, so the alpha of 1 expected after a "#rrggbb" or three-number colour must
    // have been written by the loader.
    dw::Vec4 tint{0, 0, 0, 0};
    dw::ObjectRef other;
    dw::Ref<dw::Transform> anchor;
    // A typed reference: the path in the file names an object, and the loader must then find a
    // Collar on it. A path to an object without one is an error, not an empty reference.
    dw::Ref<Collar> collar;
    std::vector<float> times;
    std::vector<dw::ObjectRef> stops;
    std::vector<dw::Ref<Collar>> collars;
    // The strings given here are the keys a scene file may set. A member left out would be refused
    // as "unknown field of Probe", so a new field needs its line here as well as its declaration.
    static void bind(dw::Binding<Probe>& b) {
        b.field("speed", &Probe::speed)
            .field("count", &Probe::count)
            .field("loud", &Probe::loud)
            .field("label", &Probe::label)
            .field("spot", &Probe::spot)
            .field("tint", &Probe::tint)
            .field("other", &Probe::other)
            .field("anchor", &Probe::anchor)
            .field("collar", &Probe::collar)
            .field("times", &Probe::times)
            .field("stops", &Probe::stops)
            .field("collars", &Probe::collars);
    }
};

// A data folder of its own (scenes/build.yaml, prefabs) in the temporary folder.
class SceneFiles : public ::testing::Test {
protected:
    // Builds a data folder for one test, then points the engine at it. The types are registered
    // before any scene is read, because the loader looks `type:` names up in the registry and
    // refuses unknown ones.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's full name go into the folder name, so tests running at the
        // same time in several processes do not write over each other's files.
        root = fs::temp_directory_path() /
               ("dogwatch-scenes-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        // Process ids get reused, so a folder left by a run that ended early may still be here.
        // Its old files must not leak into this test.
        fs::remove_all(root);
        fs::create_directories(root / "scenes" / "prefabs");
        // One scene, at index 0. Start.yaml itself is not written yet, so setDataDir below has to
        // succeed from this list alone; tests that load index 0 write the file first.
        write("build.yaml", "scenes:\n  - {name: Start, file: Start.yaml}\n");
        // Turning the echo off keeps the expected errors off the test output. The lines are still
        // kept in the log, where the tests look for them.
        e.log.setEcho(false);
        e.registry.add<Probe>(Probe::kType);
        e.registry.addComponent<Collar>(Collar::kType);
        ASSERT_TRUE(scenes().setDataDir(root));
    }
    // Runs while the engine and its services still exist, since the fixture's members are
    // destroyed after it.
    void TearDown() override {
        // With an error code, remove_all reports a failed clean-up here instead of throwing, so
        // leftover files cannot fail a test.
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Takes a path relative to the scenes folder and replaces a file that is already there, which
    // the tests that change a prefab between two loads depend on.
    void write(const std::string& rel, const std::string& text) {
        const fs::path p = root / "scenes" / rel;
        fs::create_directories(p.parent_path());
        // The temporary stream is closed at the end of this statement, so the whole text is on
        // disk before the next load. Binary mode keeps the byte count equal to the string's size,
        // which the size-limit test needs.
        std::ofstream(p, std::ios::binary) << text;
    }
    dw::SceneManager& scenes() { return e.service<dw::SceneManager>(); }
    // Loads a text with a new loader, without going through the scene manager, so the running
    // world is left as it was. "bad.yaml" is just the name shown in errors; no such file exists.
    // Prefab paths are still looked up on disk under the scenes folder. The result holds the
    // objects, so keep it alive while looking at them.
    dw::LoadedScene read(const std::string& text) {
        return dw::SceneLoader(e, root / "scenes").loadText(text, "bad.yaml");
    }

    // Matches a fragment anywhere in a line, so the expected texts may stop early, as "bad.yaml:4:
    // yaml: " does to leave the parser's own wording open.
    static bool hasLine(const std::vector<std::string>& lines, const std::string& fragment) {
        for (const auto& l : lines)
            if (l.find(fragment) != std::string::npos) return true;
        return false;
    }
    static std::string joined(const std::vector<std::string>& lines) {
        std::string s;
        for (const auto& l : lines) s += "  " + l + "\n";
        return s;
    }

    // Order matters from here on: the two services below are added through `e`, so `e` must be
    // declared before them. Members are destroyed in the reverse order.
    fs::path root;
    dw::Engine e;
    // Its initialiser adds the manager while the fixture is being constructed, so the service is
    // there before SetUp asks for it through scenes().
    dw::SceneManager& scenes_ = e.addService<dw::SceneManager>();
    dw::RenderSettings& look_ = e.addService<dw::RenderSettings>();  // each load resets the sky
};

// ---------------------------------------------------------------- problems

struct Problem {
    // Shown with a failure through SCOPED_TRACE, to tell which row of the table went wrong.
    const char* what;
    std::string text;      // the scene file
    std::string expected;  // "file:line: field: what" (a fragment of one error line)
};

// The nested-objects text for `levels` objects, each the child of the one before.
std::string nested(int levels) {
    // nested(2) gives "objects:", "  - name: L0", "    children:", "      - name: L1". Every
    // object but the last takes two lines, and the line arithmetic of the "too deep" row relies on
    // that.
    std::string s = "objects:\n";
    std::string indent = "  ";
    for (int i = 0; i < levels; ++i) {
        s += indent + "- name: L" + std::to_string(i) + "\n";
        // The last object gets no `children:` line, as an empty one would add a null value to a
        // text that is meant to be valid apart from its depth.
        if (i + 1 < levels) s += indent + "  children:\n";
        // Four more spaces: two to reach the keys of the current object, two more for the list
        // below its `children:`.
        indent += "    ";
    }
    return s;
}

// The table of refused scenes. Rows that include prefabs need the files written by
// SceneProblems::SetUp, and their expected line numbers count lines in those files too, so the two
// must change together.
std::vector<Problem> problems() {
    const std::string probe = "objects:\n  - name: A\n    components:\n      - type: Probe\n";
    return {
        {"yaml syntax", "objects:\n  - name: A\n    position: [1, 2\n  - name: B\n", "bad.yaml:4: yaml: "},
        {"tab in yaml", "objects:\n\t- name: A\n", "bad.yaml:2: yaml: "},
        {"the scene is a list", "- name: A\n", "bad.yaml:1: scene: expected a map"},
        {"unknown scene field", "object:\n  - name: A\n", "bad.yaml:1: object: unknown scene field"},
        {"unknown component", "objects:\n  - name: A\n    components:\n      - type: Nope\n",
         "bad.yaml:4: type: unknown component or script \"Nope\""},
        {"component without type", "objects:\n  - name: A\n    components:\n      - speed: 1\n",
         "bad.yaml:4: components: each component needs a type"},
        {"unknown component field", probe + "        sped: 1\n", "bad.yaml:5: Probe.sped: unknown field of Probe"},
        {"unknown object field", "objects:\n  - name: A\n    colour: red\n",
         "bad.yaml:3: colour: unknown object field"},
        {"set on a plain object", "objects:\n  - name: A\n    set: []\n",
         "bad.yaml:3: set: only a prefab entry takes set"},
        {"unknown setting", "settings:\n  fog: 1\nobjects: []\n", "bad.yaml:2: settings.fog: unknown setting"},
        {"number", probe + "        speed: fast\n", "bad.yaml:5: Probe.speed: expected number"},
        {"number as a list", probe + "        speed: [1]\n", "bad.yaml:5: Probe.speed: expected number"},
        {"integer with a fraction", probe + "        count: 1.5\n", "bad.yaml:5: Probe.count: expected integer"},
        {"integer above 32 bits", probe + "        count: 2147483648\n", "bad.yaml:5: Probe.count: expected integer"},
        {"integer below 32 bits", probe + "        count: -2147483649\n", "bad.yaml:5: Probe.count: expected integer"},
        {"flag", probe + "        loud: maybe\n", "bad.yaml:5: Probe.loud: expected flag"},
        {"vector of one", probe + "        spot: [1]\n", "bad.yaml:5: Probe.spot: expected vector"},
        {"vector of four", probe + "        spot: [1, 2, 3, 4]\n", "bad.yaml:5: Probe.spot: expected vector"},
        {"vector of words", probe + "        spot: [a, b, c]\n", "bad.yaml:5: Probe.spot: expected vector"},
        {"colour by name", probe + "        tint: red\n", "bad.yaml:5: Probe.tint: expected colour"},
        {"colour with bad digits", probe + "        tint: \"#12zz34\"\n", "bad.yaml:5: Probe.tint: expected colour"},
        {"colour with a prefix", probe + "        tint: \"#0x1234\"\n", "bad.yaml:5: Probe.tint: expected colour"},
        {"colour of two", probe + "        tint: [1, 0]\n", "bad.yaml:5: Probe.tint: expected colour"},
        {"object path as a map", probe + "        other: {a: 1}\n", "bad.yaml:5: Probe.other: expected object"},
        {"list element", probe + "        times: [1, x]\n", "bad.yaml:5: Probe.times[1]: expected number"},
        {"list as a scalar", probe + "        times: 3\n", "bad.yaml:5: Probe.times: expected a list of number"},
        {"position of two", "objects:\n  - name: A\n    position: [1, 2]\n",
         "bad.yaml:3: position: expected [x, y, z]"},
        {"active", "objects:\n  - name: A\n    active: sometimes\n", "bad.yaml:3: active: expected flag"},
        {"enabled", probe + "        enabled: 2\n", "bad.yaml:5: enabled: expected flag"},
        {"path naming no object", probe + "        other: Nowhere/Thing\n",
         "bad.yaml:5: Probe.other: no object \"Nowhere/Thing\""},
        {"path naming no child", probe + "        anchor: A/Nothing\n",
         "bad.yaml:5: Probe.anchor: no object \"A/Nothing\""},
        {"list path naming no object", probe + "        stops: [A, Ghost]\n",
         "bad.yaml:5: Probe.stops: no object \"Ghost\""},
        {"object without the component", probe + "        collar: A\n",
         "bad.yaml:5: Probe.collar: \"A\" has no Collar"},
        {"list object without the component", probe + "        collars: [A]\n",
         "bad.yaml:5: Probe.collars: \"A\" has no Collar"},
        {"prefab missing", "objects:\n  - prefab: prefabs/Missing.yaml\n",
         "bad.yaml:2: prefab: cannot read \"prefabs/Missing.yaml\""},
        {"prefab includes itself", "objects:\n  - prefab: prefabs/Self.yaml\n",
         "prefabs/Self.yaml:3: prefab: \"prefabs/Self.yaml\" includes itself"},
        {"prefab includes itself through another", "objects:\n  - prefab: prefabs/Ping.yaml\n",
         "prefabs/Pong.yaml:3: prefab: \"prefabs/Ping.yaml\" includes itself"},
        {"prefab includes itself by another spelling", "objects:\n  - prefab: prefabs/Spelled.yaml\n",
         "prefabs/Spelled.yaml:3: prefab: \"prefabs/./Spelled.yaml\" includes itself"},
        {"prefab leaving the folder", "objects:\n  - prefab: ../outside.yaml\n",
         "bad.yaml:2: prefab: prefab paths stay inside the scene folder"},
        {"prefab leaving through a subfolder", "objects:\n  - prefab: prefabs/../../outside.yaml\n",
         "bad.yaml:2: prefab: prefab paths stay inside the scene folder"},
        {"prefab with yaml syntax", "objects:\n  - prefab: prefabs/Broken.yaml\n", "prefabs/Broken.yaml:4: yaml: "},
        {"prefab problem inside", "objects:\n  - prefab: prefabs/Wrong.yaml\n",
         "prefabs/Wrong.yaml:4: Probe.count: expected integer"},
        {"prefab that is a list", "objects:\n  - prefab: prefabs/List.yaml\n",
         "prefabs/List.yaml:1: object: a prefab file holds one object"},
        {"prefab that is empty", "objects:\n  - prefab: prefabs/Empty.yaml\n",
         "prefabs/Empty.yaml:1: object: the prefab file is empty"},
        {"prefab that is only a null", "objects:\n  - prefab: prefabs/Tilde.yaml\n",
         "prefabs/Tilde.yaml:1: object: the prefab file is empty"},
        {"path on a plain object", "objects:\n  - name: A\n    path: B\n",
         "bad.yaml:3: path: only a prefab entry takes path"},
        {"set entry not a map", "objects:\n  - prefab: prefabs/Plain.yaml\n    set:\n      - Kid\n",
         "bad.yaml:4: set: each override is a map with a path"},
        {"children in a set entry",
         "objects:\n  - prefab: prefabs/Plain.yaml\n    set:\n      - path: Kid\n        children: []\n",
         "bad.yaml:5: children: a set override takes no children"},
        {"prefab entry children not a list", "objects:\n  - prefab: prefabs/Plain.yaml\n    children: {name: X}\n",
         "bad.yaml:3: children: expected a list of objects"},
        {"set path naming nothing",
         "objects:\n  - prefab: prefabs/Plain.yaml\n    set:\n      - path: Nope\n        active: false\n",
         "bad.yaml:4: set.path: no object \"Nope\" in the prefab"},
        // Object i of the chain starts on line 2 + 2i; the first one past the limit is refused.
        {"too deep", nested(dw::SceneLoader::kMaxDepth + 2),
         "bad.yaml:" + std::to_string(2 + 2 * (dw::SceneLoader::kMaxDepth + 1)) +
             ": children: objects nested too deep"},
    };
}

// Adds a running scene and a set of prefabs, most of them faulty, so that a refused load has
// something to leave untouched.
class SceneProblems : public SceneFiles {
protected:
    void SetUp() override {
        // Has to come first: write() needs the folder and load() needs the registered types and
        // the data folder.
        SceneFiles::SetUp();
        // Exactly one object, which is why the tests can expect an object count of 1 after each
        // refused load.
        write("Start.yaml", "objects:\n  - name: Keeper\n    components:\n      - type: Probe\n");
        write("prefabs/Self.yaml", "name: Self\nchildren:\n  - prefab: prefabs/Self.yaml\n");
        write("prefabs/Ping.yaml", "name: Ping\nchildren:\n  - prefab: prefabs/Pong.yaml\n");
        write("prefabs/Pong.yaml", "name: Pong\nchildren:\n  - prefab: prefabs/Ping.yaml\n");
        // The same file written with an extra "./". Comparing the paths as plain text would miss
        // this loop, so they must be brought to one form first.
        write("prefabs/Spelled.yaml", "name: Spelled\nchildren:\n  - prefab: prefabs/./Spelled.yaml\n");
        write("prefabs/Broken.yaml", "name: Broken\ncomponents:\n  - {type: Probe, speed: [1\n");
        write("prefabs/Wrong.yaml", "name: Wrong\ncomponents:\n  - type: Probe\n    count: x\n");
        write("prefabs/List.yaml", "- name: Listed\n");
        // A comment alone gives no YAML document, whereas the "~" in the next file is a document
        // holding null. Both must be reported as an empty prefab.
        write("prefabs/Empty.yaml", "# to be drawn\n");
        write("prefabs/Tilde.yaml", "~\n");
        // A valid prefab, so rows that use it fail because of the entry around it, not because of
        // the file.
        write("prefabs/Plain.yaml", "name: Plain\nchildren:\n  - name: Kid\n");
        // Sits one level above the scenes folder and is a valid prefab. A loader that followed
        // "../outside.yaml" would find it, so the refusal has to come from the path check and not
        // from a missing file.
        std::ofstream(root / "outside.yaml") << "name: Outside\n";
        // The assertion below expects the scene to be current as soon as this call returns.
        scenes().load("Start");
        ASSERT_EQ(scenes().currentName(), "Start");
        e.log.clear();
    }
};

// Runs every row twice, first through the loader for the returned errors, then through the manager
// for the log and the unchanged world.
TEST_F(SceneProblems, EachIsReportedWithFileLineAndFieldAndTheRunningSceneStays) {
    for (const Problem& p : problems()) {
        SCOPED_TRACE(p.what);
        // Looked up before the loads and compared by address afterwards, so a Start scene that was
        // torn down and built again would not pass for the one that stayed.
        const dw::ObjectRef keeper = e.find("Keeper");
        ASSERT_TRUE(keeper);
        // The local variable has the method's name, so the call needs `this->`.
        const dw::LoadedScene read = this->read(p.text);
        EXPECT_FALSE(read.ok());
        // A refused scene hands back no roots, even if some objects in the text were fine, so a
        // caller cannot place half a scene.
        EXPECT_TRUE(read.roots.empty());
        EXPECT_TRUE(hasLine(read.errors, p.expected)) << "expected a line with: " << p.expected << "\ngot:\n"
                                                      << joined(read.errors);

        // Without this, a line logged for an earlier row could satisfy the checks of the present
        // one.
        e.log.clear();
        EXPECT_FALSE(scenes().loadText(p.text, "bad.yaml"));
        EXPECT_TRUE(hasLine(e.log.lines(), p.expected)) << joined(e.log.lines());
        EXPECT_TRUE(e.log.contains("scene \"bad.yaml\" not loaded")) << joined(e.log.lines());
        EXPECT_EQ(scenes().currentName(), "Start");
        EXPECT_EQ(scenes().currentIndex(), 0);
        EXPECT_EQ(e.find("Keeper").get(), keeper.get());
        // Still just Keeper: nothing from the refused text was left in the world by either load.
        EXPECT_EQ(e.objectCount(), 1u);
    }
}

// The partner of the "too deep" row. A root has depth 0, so kMaxDepth + 1 objects in a chain put
// the last one exactly at kMaxDepth, which is allowed; one more is refused.
TEST_F(SceneProblems, NestingUpToTheLimitLoads) {
    const dw::LoadedScene read = this->read(nested(dw::SceneLoader::kMaxDepth + 1));
    EXPECT_TRUE(read.ok()) << joined(read.errors);
    // `objects` counts the whole tree, not just the single root.
    EXPECT_EQ(read.objects.size(), static_cast<size_t>(dw::SceneLoader::kMaxDepth + 1));
}

TEST_F(SceneProblems, FilesOverTheSizeLimitAreRefusedUnread) {
    std::string big = "objects: []\n";
    // Pads with '#' to one byte over the limit. The padding is one long YAML comment, so the text
    // would load if it were smaller and size is the sole reason to refuse it.
    big += std::string(dw::SceneLoader::kMaxFileBytes + 1 - big.size(), '#');
    ASSERT_EQ(big.size(), dw::SceneLoader::kMaxFileBytes + 1);
    write("Big.yaml", big);
    // The first line is 10 bytes long, so this prefab is 10 bytes over the limit.
    write("prefabs/Big.yaml", "name: Big\n" + std::string(dw::SceneLoader::kMaxFileBytes, '#'));

    // The load is kept as a function so the three ways a text can come in, a string, a scene file
    // and an included prefab, share one set of checks.
    struct Case {
        const char* what;
        std::function<dw::LoadedScene()> load;
        std::string expected;
    };
    dw::SceneLoader loader(e, root / "scenes");
    const std::vector<Case> cases = {
        {"scene text", [&] { return loader.loadText(big, "big.yaml"); }, "big.yaml:1: file: too large"},
        {"scene file", [&] { return loader.load("Big.yaml"); }, "Big.yaml:1: file: too large"},
        {"prefab file", [&] { return loader.loadText("objects:\n  - prefab: prefabs/Big.yaml\n", "scene.yaml"); },
         "scene.yaml:2: prefab: \"prefabs/Big.yaml\" is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const dw::LoadedScene r = c.load();
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(hasLine(r.errors, c.expected)) << joined(r.errors);
    }
    // Just under the limit is fine.
    const std::string fits = "objects: []\n" + std::string(dw::SceneLoader::kMaxFileBytes - 12, '#');
    // The first line takes 12 bytes and the padding kMaxFileBytes - 12, so the text has exactly
    // kMaxFileBytes bytes: the limit itself is still accepted.
    EXPECT_TRUE(loader.loadText(fits, "fits.yaml").ok());
}

TEST_F(SceneProblems, PrefabGivenByAnAbsolutePathIsRefused) {
    // This file exists, is valid and lies inside the scene folder, so what gets it refused is the
    // absolute form of the path.
    const std::string abs = (root / "scenes" / "prefabs" / "Plain.yaml").string();
    const dw::LoadedScene r = read("objects:\n  - prefab: \"" + abs + "\"\n");
    EXPECT_TRUE(hasLine(r.errors, "bad.yaml:2: prefab: prefab paths stay inside the scene folder")) << joined(r.errors);
}

TEST_F(SceneProblems, EveryProblemOfAFileIsListedNotOnlyTheFirst) {
    // Three mistakes of different kinds: an unknown key, a value that does not convert, and a path
    // that names no object. The path must still be looked up although the first two have already
    // doomed the load.
    const dw::LoadedScene r = read(
        "objects:\n"
        "  - name: A\n"
        "    wings: 2\n"
        "    components:\n"
        "      - type: Probe\n"
        "        count: many\n"
        "        other: Ghost\n");
    EXPECT_TRUE(hasLine(r.errors, "bad.yaml:3: wings:"));
    EXPECT_TRUE(hasLine(r.errors, "bad.yaml:6: Probe.count:"));
    EXPECT_TRUE(hasLine(r.errors, "bad.yaml:7: Probe.other:"));
    // The exact count also rules out follow-on errors, such as a second line caused by a field
    // that was skipped.
    EXPECT_EQ(r.errors.size(), 3u) << joined(r.errors);
}

// ---------------------------------------------------------------- values

TEST_F(SceneFiles, FieldValuesOfEveryKind) {
    // One row sets one field of a Probe from a piece of YAML and checks the outcome in a function.
    struct Value {
        const char* field;
        std::string yaml;
        std::function<void(const Probe&)> check;
    };
    // For "#ff8000", ff is 255 and gives 1, 80 is 128 and gives 128/255, 00 gives 0, and the
    // missing alpha becomes 1. The lowest count is written as -2147483647 - 1 because 2147483648
    // does not fit an int literal before the minus sign is applied.
    const std::vector<Value> values = {
        {"speed", "2.5", [](const Probe& p) { EXPECT_FLOAT_EQ(p.speed, 2.5f); }},
        {"speed", "-3", [](const Probe& p) { EXPECT_FLOAT_EQ(p.speed, -3.0f); }},
        {"speed", "1e3", [](const Probe& p) { EXPECT_FLOAT_EQ(p.speed, 1000.0f); }},
        {"speed", "+2", [](const Probe& p) { EXPECT_FLOAT_EQ(p.speed, 2.0f); }},
        {"speed", ".5", [](const Probe& p) { EXPECT_FLOAT_EQ(p.speed, 0.5f); }},
        {"speed", "-.inf", [](const Probe& p) { EXPECT_EQ(p.speed, -std::numeric_limits<float>::infinity()); }},
        {"count", "-12", [](const Probe& p) { EXPECT_EQ(p.count, -12); }},
        {"count", "017", [](const Probe& p) { EXPECT_EQ(p.count, 15); }},  // the YAML reader's octal
        {"count", "0x1f", [](const Probe& p) { EXPECT_EQ(p.count, 31); }},
        {"count", "2147483647", [](const Probe& p) { EXPECT_EQ(p.count, 2147483647); }},
        {"count", "-2147483648", [](const Probe& p) { EXPECT_EQ(p.count, -2147483647 - 1); }},
        {"loud", "true", [](const Probe& p) { EXPECT_TRUE(p.loud); }},
        {"loud", "yes", [](const Probe& p) { EXPECT_TRUE(p.loud); }},
        {"label", "\"two words: here\"", [](const Probe& p) { EXPECT_EQ(p.label, "two words: here"); }},
        {"label", "~", [](const Probe& p) { EXPECT_EQ(p.label, ""); }},
        {"spot", "[1, 2, 3]", [](const Probe& p) { EXPECT_EQ(p.spot, dw::Vec3(1, 2, 3)); }},
        {"spot", "[1, 2]", [](const Probe& p) { EXPECT_EQ(p.spot, dw::Vec3(1, 2, 0)); }},
        {"tint", "\"#ff8000\"", [](const Probe& p) { EXPECT_EQ(p.tint, dw::Vec4(1, 128 / 255.0f, 0, 1)); }},
        {"tint", "\"#FF8000\"", [](const Probe& p) { EXPECT_EQ(p.tint, dw::Vec4(1, 128 / 255.0f, 0, 1)); }},
        {"tint", "[0.5, 0.25, 1]", [](const Probe& p) { EXPECT_EQ(p.tint, dw::Vec4(0.5f, 0.25f, 1, 1)); }},
        {"tint", "[0.5, 0.25, 1, 0.5]", [](const Probe& p) { EXPECT_EQ(p.tint, dw::Vec4(0.5f, 0.25f, 1, 0.5f)); }},
        {"times", "[1, 2.5]",
         [](const Probe& p) {
             // The extra parentheses keep the comma inside the braces from being taken as a
             // separator of macro arguments.
             EXPECT_EQ(p.times, (std::vector<float>{1, 2.5f}));
         }},
        {"times", "[]", [](const Probe& p) { EXPECT_TRUE(p.times.empty()); }},
        {"other", "Target", [](const Probe& p) { EXPECT_EQ(p.other->name(), "Target"); }},
        {"other", "Target/Child", [](const Probe& p) { EXPECT_EQ(p.other->path(), "Target/Child"); }},
        {"other", "~", [](const Probe& p) { EXPECT_TRUE(p.other.empty()); }},
        {"anchor", "Target/Child", [](const Probe& p) { EXPECT_EQ(p.anchor->object().name(), "Child"); }},
        {"collar", "Target", [](const Probe& p) { EXPECT_EQ(&p.collar->object(), p.object().parent()); }},
        {"stops", "[Target/Child, Target]",
         [](const Probe& p) {
             // An ASSERT leaves just this lambda, which is enough to keep the lines below from
             // indexing a list that is too short.
             ASSERT_EQ(p.stops.size(), 2u);
             // The child is listed first in the YAML, so this shows that a list keeps the file's
             // order and not the order of the objects in the tree.
             EXPECT_EQ(p.stops[0]->name(), "Child");
             EXPECT_EQ(p.stops[1]->name(), "Target");
         }},
        {"collars", "[Target]",
         [](const Probe& p) {
             ASSERT_EQ(p.collars.size(), 1u);
             EXPECT_TRUE(p.collars[0]);
         }},
    };
    for (const Value& v : values) {
        SCOPED_TRACE(std::string(v.field) + ": " + v.yaml);
        // The Probe sits on Holder, a child of Target and sibling of Child. Paths in the rows
        // still start at the scene's top level, "Target/Child", not at Holder. The twelve spaces
        // line the tested field up with `type`.
        const dw::LoadedScene r = read(
            "objects:\n"
            "  - name: Target\n"
            "    components: [{type: Collar}]\n"
            "    children:\n"
            "      - name: Child\n"
            "      - name: Holder\n"
            "        components:\n"
            "          - type: Probe\n"
            "            " +
            std::string(v.field) + ": " + v.yaml + "\n");
        // A refused row ends the whole test, since there would be no root to look into; a wrong
        // value in a check lets the remaining rows run.
        ASSERT_TRUE(r.ok()) << joined(r.errors);
        // Holder is the second child of Target, hence index 1. `r` owns the objects, so the
        // pointer is good until the end of this round.
        Probe* p = r.roots.at(0)->children().at(1)->find<Probe>();
        ASSERT_NE(p, nullptr);
        v.check(*p);
    }
}

TEST_F(SceneFiles, ObjectKeysAndSettings) {
    const dw::LoadedScene r = read(
        "settings: {sky: dusk, ambient: \"#404040\"}\n"
        "hints: {goal: Exit, press: [OK, Next]}\n"
        "objects:\n"
        "  - name: Hall\n"
        "    tag: Player\n"
        "    active: false\n"
        "    survive: true\n"
        "    position: [1, 2, 3]\n"
        "    rotation: [0, 90, 0]\n"
        "    scale: 2\n"
        "    components:\n"
        "      - {type: Probe, enabled: false}\n"
        "  - name: Yard\n"
        "    scale: [1, 2, 3]\n");
    ASSERT_TRUE(r.ok()) << joined(r.errors);
    ASSERT_EQ(r.roots.size(), 2u);
    // A reference into the loaded scene, valid as long as `r` is. The objects are inspected
    // without ever being placed in the world.
    const dw::Object& hall = *r.roots[0];
    EXPECT_EQ(hall.name(), "Hall");
    EXPECT_EQ(hall.tag(), "Player");
    EXPECT_FALSE(hall.activeSelf());
    EXPECT_TRUE(hall.survivesLoads());
    EXPECT_EQ(hall.transform().localPosition(), dw::Vec3(1, 2, 3));
    // Compared with a tolerance, as an angle that has been through a rotation need not come back
    // exactly as written.
    EXPECT_NEAR(hall.transform().localEulerAngles().y, 90.0f, 1e-3f);
    // The single number 2 in the file is spread over the three axes; Yard below gives them
    // separately.
    EXPECT_EQ(hall.transform().localScale(), dw::Vec3(2, 2, 2));
    ASSERT_EQ(hall.components().size(), 1u);
    // `enabled` belongs to the component and `active` to the object; the file sets both to false,
    // and they are checked separately.
    EXPECT_FALSE(hall.components()[0]->enabled());
    EXPECT_EQ(r.roots[1]->transform().localScale(), dw::Vec3(1, 2, 3));
    // Yard has no tag in the file, so this is the default.
    EXPECT_EQ(r.roots[1]->tag(), "Untagged");
    EXPECT_EQ(r.settings.sky, "dusk");
    // The ambient colour may be absent, so it is tested before it is dereferenced on the next
    // line.
    ASSERT_TRUE(r.settings.ambient);
    // Hex 40 is 64, so each channel is 64/255, with alpha filled in as 1.
    EXPECT_EQ(*r.settings.ambient, dw::Vec4(64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 1));
    // A single word in the file becomes a list of one, so code reading hints deals with lists in
    // both cases.
    EXPECT_EQ(r.hints.at("goal"), (std::vector<std::string>{"Exit"}));
    EXPECT_EQ(r.hints.at("press"), (std::vector<std::string>{"OK", "Next"}));
}

// On a plain object a repeated type adds another component. That differs from a prefab entry,
// where naming a type the prefab already has sets the existing one.
TEST_F(SceneFiles, TwoComponentsOfOneTypeOnAnObjectAreTwo) {
    const dw::LoadedScene r = read(
        "objects:\n"
        "  - name: Speakers\n"
        "    components:\n"
        "      - {type: Probe, label: left}\n"
        "      - {type: Probe, label: right}\n");
    ASSERT_TRUE(r.ok()) << joined(r.errors);
    const auto& comps = r.roots.at(0)->components();
    ASSERT_EQ(comps.size(), 2u);
    // The cast relies on both entries being of type Probe; components come in the order of the
    // file.
    EXPECT_EQ(static_cast<Probe&>(*comps[0]).label, "left");
    EXPECT_EQ(static_cast<Probe&>(*comps[1]).label, "right");
}

TEST_F(SceneFiles, ChildrenStayAttachedUntilTheTreesArePlaced) {
    // Parents do not own their children: the loaded scene must hold them until they are placed.
    const dw::LoadedScene r = read(
        "objects:\n"
        "  - name: Street\n"
        "    children:\n"
        "      - name: House\n"
        "        children: [{name: Door}, {name: Window}]\n"
        "      - name: Lamp\n");
    ASSERT_TRUE(r.ok()) << joined(r.errors);
    std::vector<std::string> paths;
    // A path is put together from an object's parents, so a child that had lost its parent would
    // show up here with a shorter path.
    for (const auto& o : r.objects) paths.push_back(o->path());
    // Depth first, parents before children: both children of House come before Lamp.
    EXPECT_EQ(paths, (std::vector<std::string>{"Street", "Street/House", "Street/House/Door", "Street/House/Window",
                                               "Street/Lamp"}));
    // Just the roots are handed over, here the single Street, and their children must follow. The
    // count of 5 below proves it.
    for (const auto& root : r.roots) e.addToWorld(root);
    EXPECT_TRUE(e.find("Window"));
    EXPECT_EQ(e.objectCount(), 5u);
}

// ---------------------------------------------------------------- prefabs

class Prefabs : public SceneFiles {
protected:
    // Writes two prefabs that depend on where paths are looked up. Dog's anchor names Street,
    // which is not in the prefab, so a scene that includes Dog needs a Street at its top level or
    // it is refused.
    void SetUp() override {
        SceneFiles::SetUp();
        write("prefabs/Dog.yaml",
              "name: Dog\n"
              "tag: Player\n"
              "position: [1, 0, 0]\n"
              "components:\n"
              "  - type: Probe\n"
              "    speed: 2\n"
              "    other: Body/Tail\n"  // the prefab's own Body/Tail, not the scene's
              "    anchor: Street\n"    // not in the prefab: the scene's top level
              "children:\n"
              "  - name: Body\n"
              "    children:\n"
              "      - name: Tail\n"
              "        components:\n"
              "          - {type: Probe, label: wag}\n"
              "  - prefab: prefabs/Collar.yaml\n");
        // Despite its name, this object carries a Probe and no Collar component, so it cannot be
        // what makes has<Collar>() true in the tests.
        write("prefabs/Collar.yaml",
              "name: Collar\n"
              "components:\n"
              "  - type: Probe\n"
              "    other: Tag\n"  // the collar's own child, inside the dog
              "children:\n"
              "  - name: Tag\n");
    }
};

TEST_F(Prefabs, IncludesWithOverridesAndPathsResolvedInsideFirst) {
    // The scene has its own Body/Tail as a decoy with the same path as the one inside Dog. A
    // lookup that began at the scene's top level would still succeed, but with the wrong object.
    const dw::LoadedScene r = read(
        "objects:\n"
        "  - name: Street\n"
        "  - name: Body\n"
        "    children: [{name: Tail}]\n"
        "  - prefab: prefabs/Dog.yaml\n"
        "    name: Rex\n"
        "    position: [0, 0, 5]\n"
        "    components:\n"
        "      - {type: Probe, speed: 7}\n"  // sets the prefab root's Probe
        "      - {type: Collar}\n"           // added to the root
        "    set:\n"
        "      - path: Body/Tail\n"
        "        active: false\n"
        "        components:\n"
        "          - {type: Probe, other: Body}\n"  // the prefab's Body
        "      - path: \"\"\n"
        "        tag: K9\n"
        "    children:\n"
        "      - name: Lead\n"
        "  - prefab: prefabs/Dog.yaml\n");
    ASSERT_TRUE(r.ok()) << joined(r.errors);
    ASSERT_EQ(r.roots.size(), 4u);
    dw::Object& rex = *r.roots[2];
    dw::Object& dog = *r.roots[3];
    // The decoy, kept for the address comparison below.
    dw::Object& sceneTail = *r.roots[1]->children().at(0);

    EXPECT_EQ(rex.name(), "Rex");
    EXPECT_EQ(rex.tag(), "K9");
    // The entry's position replaces the prefab's (1, 0, 0); adding the two would give (1, 0, 5).
    EXPECT_EQ(rex.transform().localPosition(), dw::Vec3(0, 0, 5));
    EXPECT_TRUE(rex.has<Collar>());
    Probe* rp = rex.find<Probe>();
    ASSERT_NE(rp, nullptr);
    // The entry's Probe changes the existing one from 2 to 7. Its other fields keep the prefab's
    // values, as the next checks on `other` and `anchor` show.
    EXPECT_FLOAT_EQ(rp->speed, 7.0f);
    // The file says Body/Tail; the full path starts with Rex because the entry renamed the
    // prefab's root.
    EXPECT_EQ(rp->other->path(), "Rex/Body/Tail");
    EXPECT_NE(rp->other.get(), &sceneTail);
    // Nothing in the prefab is called Street, so the lookup falls back to the scene's first root.
    EXPECT_EQ(&rp->anchor->object(), r.roots[0].get());

    std::vector<std::string> kids;
    for (dw::Object* k : rex.children()) kids.push_back(k->name());
    // The prefab's own children come first, in file order, and the entry's Lead is added after
    // them.
    EXPECT_EQ(kids, (std::vector<std::string>{"Body", "Collar", "Lead"}));

    dw::Object& tail = *rex.children()[0]->children().at(0);
    EXPECT_FALSE(tail.activeSelf());
    ASSERT_EQ(tail.components().size(), 1u);  // the override set the Probe already there
    auto& tp = static_cast<Probe&>(*tail.components()[0]);
    // Kept from the prefab, as the override for Tail mentions `other` and not `label`.
    EXPECT_EQ(tp.label, "wag");
    // This path was written in the scene file but as part of an override, so it is resolved inside
    // the prefab and gives Rex's Body, not the scene's.
    EXPECT_EQ(tp.other->path(), "Rex/Body");

    // A prefab inside a prefab resolves inside itself first.
    Probe* cp = rex.children()[1]->find<Probe>();
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->other->path(), "Rex/Collar/Tag");

    // The second copy is its own, untouched by the first one's overrides.
    EXPECT_EQ(dog.name(), "Dog");
    EXPECT_EQ(dog.tag(), "Player");
    EXPECT_EQ(dog.transform().localPosition(), dw::Vec3(1, 0, 0));
    EXPECT_FALSE(dog.has<Collar>());
    EXPECT_FLOAT_EQ(dog.find<Probe>()->speed, 2.0f);
    EXPECT_EQ(dog.find<Probe>()->other->path(), "Dog/Body/Tail");
    EXPECT_TRUE(dog.children()[0]->children().at(0)->activeSelf());
    // Body and Collar: the Lead was given to the first entry alone.
    EXPECT_EQ(dog.children().size(), 2u);
}

// A loop means that a prefab is met again while it is still being included. Two includes side by
// side are fine, so the loader must forget a prefab once it is finished with it.
TEST_F(Prefabs, APrefabUsedTwiceInsideAnotherIsNoCycle) {
    write("prefabs/Pair.yaml",
          "name: Pair\n"
          "children:\n"
          "  - {prefab: prefabs/Collar.yaml, name: First}\n"
          "  - {prefab: prefabs/Collar.yaml, name: Second}\n");
    const dw::LoadedScene r = read("objects:\n  - prefab: prefabs/Pair.yaml\n");
    ASSERT_TRUE(r.ok()) << joined(r.errors);
    const auto& kids = r.roots.at(0)->children();
    ASSERT_EQ(kids.size(), 2u);
    // Both copies hold a Tag, and the second must point to its own, not to First's.
    EXPECT_EQ(kids[1]->find<Probe>()->other->path(), "Pair/Second/Tag");
}

// Texts are parsed once per process; what a load builds must still follow the file as it is.
TEST_F(Prefabs, AFileChangedBetweenTwoLoadsGivesItsNewContent) {
    write("prefabs/Bowl.yaml", "name: Bowl\nposition: [1, 0, 0]\n");
    // Includes the file twice, the second time with another name, so one load also shows that an
    // override does not reach the other copy.
    const std::string scene = "objects:\n  - prefab: prefabs/Bowl.yaml\n  - prefab: prefabs/Bowl.yaml\n    name: Second\n";
    const dw::LoadedScene first = read(scene);
    ASSERT_TRUE(first.ok()) << joined(first.errors);
    // The new text is as long as the old one and follows it within moments. File size cannot tell
    // them apart, and a coarse file time might not either.
    write("prefabs/Bowl.yaml", "name: Bowl\nposition: [2, 0, 0]\n");
    const dw::LoadedScene second = read(scene);
    ASSERT_TRUE(second.ok()) << joined(second.errors);
    ASSERT_EQ(second.roots.size(), 2u);
    // Objects built earlier keep their values; the changed file affects new loads.
    EXPECT_EQ(first.roots[0]->transform().localPosition().x, 1.0f);
    EXPECT_EQ(second.roots[0]->transform().localPosition().x, 2.0f);
    EXPECT_EQ(second.roots[1]->name(), "Second");
    // An override on one load leaves nothing behind for the next.
    const dw::LoadedScene third = read("objects:\n  - prefab: prefabs/Bowl.yaml\n");
    ASSERT_TRUE(third.ok()) << joined(third.errors);
    EXPECT_EQ(third.roots.at(0)->name(), "Bowl");
    // A file that stops parsing is reported again, not remembered as it was.
    write("prefabs/Bowl.yaml", "name: [Bowl\n");
    // The earlier good content must not stand in for the broken text. Asking twice checks that the
    // failure is repeated when the same text comes round again.
    EXPECT_FALSE(read(scene).ok());
    EXPECT_FALSE(read(scene).ok());
}

// Reading ahead fills the caches only: each prefab once, nothing in the log, and the load that
// follows reports the problems as it always does.
TEST_F(Prefabs, ReadingAheadShowsEachComponentOnceAndLeavesProblemsToTheLoad) {
    // Walker has a label, while the Collar it includes has a Probe without one, so that Probe has
    // nothing to show when reading ahead.
    write("prefabs/Walker.yaml",
          "name: Walker\n"
          "components:\n  - {type: Probe, label: walker}\n"
          "children:\n  - prefab: prefabs/Collar.yaml\n");
    write("prefabs/Broken.yaml", "name: [Broken\n");
    // Mixes usable entries with three that cannot be included: a prefab that does not parse, one
    // that is missing and one outside the folder. Reading ahead has to get past them all.
    write("Start.yaml",
          "objects:\n"
          "  - prefab: prefabs/Walker.yaml\n"
          "  - prefab: prefabs/Walker.yaml\n"
          "    set:\n      - {path: Collar, components: [{type: Probe, label: tagged}]}\n"
          "  - name: Loose\n"
          "    components:\n      - {type: Collar}\n      - {type: Probe, label: loose, count: 3}\n"
          "    children:\n      - prefab: prefabs/Broken.yaml\n      - prefab: prefabs/Missing.yaml\n"
          "  - prefab: ../Outside.yaml\n");
    std::vector<std::string> seen;
    // "label" names the field whose text is wanted; the callback gets the component's type and
    // that text.
    dw::SceneLoader::readAhead(root / "scenes", "Start.yaml", "label",
                               [&](const std::string& type, const std::string& text) { seen.push_back(type + " " + text); });
    // Walker is included twice but shown once. The override's Probe counts separately as "tagged",
    // and components without a label, such as the Collar on Loose, are left out.
    EXPECT_EQ(seen, (std::vector<std::string>{"Probe walker", "Probe tagged", "Probe loose"}));
    EXPECT_TRUE(e.log.lines().empty()) << joined(e.log.lines());
    dw::SceneLoader::readAhead(root / "scenes", "Nowhere.yaml", "label", nullptr);  // nothing to read

    // The same file now goes through a real load, which must be refused although its texts have
    // been read before.
    EXPECT_FALSE(scenes().loadNow(0));
    // Reading ahead had already met this broken file silently. The load must neither lose the
    // problem nor report it twice.
    EXPECT_EQ(e.log.count("prefabs/Broken.yaml:"), 1u) << joined(e.log.lines());
    EXPECT_EQ(e.log.count("cannot read \"prefabs/Missing.yaml\""), 1u);
    EXPECT_EQ(e.log.count("prefab paths stay inside the scene folder"), 1u);
}

// The closing call leaves a task running when the test body ends. It captures nothing, so it
// cannot touch a local that is gone by then.
TEST_F(SceneFiles, ALoadWaitsForTheReadingAheadBeforeIt) {
    write("Start.yaml", "objects:\n  - name: A\n");
    // Round 0 loads a scene by its index and round 1 from a text, as both ways in have to wait.
    for (int round = 0; round < 2; ++round) {
        // Atomic because the task may set it from another thread. The task holds it by reference,
        // so the wait in the load is also what keeps it from outliving this variable.
        std::atomic<bool> done{false};
        scenes().readAhead([&done] {
            // Long enough that a load which did not wait would very likely return first and find
            // the flag still false.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = true;
        });
        ASSERT_TRUE(round == 0 ? scenes().loadNow(0) : scenes().loadText("objects: []\n", "Empty"));
        EXPECT_TRUE(done) << "round " << round;
    }
    // One still under way when the manager ends is waited for too (else it would outlive its world).
    scenes().readAhead([] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
}

}  // namespace
