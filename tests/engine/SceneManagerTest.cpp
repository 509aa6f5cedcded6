// The scene manager: loads by name and by build index, at once outside a frame and at the
// frame's end inside one; survivors stay (and keep running); unknown names and indexes change
// nothing; the first of two requests in one frame wins; a scene that fails keeps the current.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Script.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/SceneManager.h"

namespace fs = std::filesystem;

namespace {

// Asks for the loads it is given in its next every-frame hook, and watches an object of the
// scene it was loaded with.
class Loader : public dw::Script {
public:
    static constexpr const char* kType = "Loader";
    static void bind(dw::Binding<Loader>& b) { b.field("watch", &Loader::watch).field("other", &Loader::other); }

    dw::ObjectRef watch;
    dw::ObjectRef other;
    std::vector<std::variant<std::string, int>> requests;
    int frames = 0;
    bool watchSeenAfterRequest = false;
    std::string sceneDuringFrame;

    void everyFrame() override {
        ++frames;
        if (requests.empty()) return;
        auto& sm = engine().service<dw::SceneManager>();
        for (const auto& r : requests) {
            if (const auto* name = std::get_if<std::string>(&r))
                sm.load(*name);
            else
                sm.load(std::get<int>(r));
        }
        requests.clear();
        sceneDuringFrame = sm.currentName();
        watchSeenAfterRequest = static_cast<bool>(watch) && static_cast<bool>(find(watch->name()));
    }
};

class SceneManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() / ("dogwatch-manager-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "scenes");
        write("build.yaml",
              "scenes:\n"
              "  - {name: A, file: A.yaml}\n"
              "  - {name: B, file: B.yaml}\n"
              "  - {name: Bee, file: B.yaml}\n"
              "  - {name: Broken, file: Broken.yaml}\n"
              "  - {name: Missing, file: Missing.yaml}\n");
        write("A.yaml",
              "objects:\n"
              "  - name: Keeper\n"
              "    survive: true\n"
              "    components: [{type: Loader, watch: Thing}]\n"
              "  - name: Thing\n");
        write("B.yaml",
              "objects:\n"
              "  - name: Bee\n"
              "    components: [{type: Loader, other: Keeper}]\n");  // a survivor, by path
        write("Broken.yaml", "objects:\n  - name: X\n    components: [{type: Nope}]\n");
        e.log.setEcho(false);
        e.registry.add<Loader>(Loader::kType);
        ASSERT_TRUE(sm().setDataDir(root));
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    void write(const std::string& rel, const std::string& text) { std::ofstream(root / "scenes" / rel) << text; }
    dw::SceneManager& sm() { return e.service<dw::SceneManager>(); }
    Loader& loaderOf(const std::string& name) {
        Loader* l = e.find(name)->find<Loader>();
        EXPECT_NE(l, nullptr) << name;
        return l ? *l : e.inert<Loader>();
    }
    std::vector<dw::Object*> objects() const { return e.allObjects(); }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (dw::Object* o : e.allObjects()) out.push_back(o->name());
        return out;
    }
    void frame() { e.frame(1.0 / 60); }

    fs::path root;
    dw::Engine e;
    dw::SceneManager& scenes_ = e.addService<dw::SceneManager>();
    dw::RenderSettings& look_ = e.addService<dw::RenderSettings>();  // each load resets the sky
};

TEST_F(SceneManagerTest, BuildListFromTheDataFolder) {
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"A", "A.yaml"}, {"B", "B.yaml"}, {"Bee", "B.yaml"}, {"Broken", "Broken.yaml"}, {"Missing", "Missing.yaml"}};
    ASSERT_EQ(sm().buildList().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(sm().buildList()[i].name, expected[i].first);
        EXPECT_EQ(sm().buildList()[i].file, expected[i].second);
        EXPECT_EQ(sm().indexOf(expected[i].first), static_cast<int>(i));
    }
    EXPECT_EQ(sm().indexOf("a"), -1);
    EXPECT_EQ(sm().currentIndex(), -1);
    EXPECT_EQ(sm().currentName(), "");
}

TEST_F(SceneManagerTest, LoadsByNameAndByIndexOutsideAFrameAtOnce) {
    struct Step {
        std::variant<std::string, int> request;
        std::string name;
        int index;
        const char* present;  // an object of that scene
    };
    const std::vector<Step> steps = {
        {std::string("A"), "A", 0, "Thing"},
        {1, "B", 1, "Bee"},
        {2, "Bee", 2, "Bee"},  // the same file under its second name
        {std::string("B"), "B", 1, "Bee"},
        {0, "A", 0, "Thing"},
        {std::string("Bee"), "Bee", 2, "Bee"},
    };
    int loads = sm().loadCount();
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name + " " + std::to_string(s.index));
        if (const auto* n = std::get_if<std::string>(&s.request))
            sm().load(*n);
        else
            sm().load(std::get<int>(s.request));
        EXPECT_EQ(sm().currentName(), s.name);
        EXPECT_EQ(sm().currentIndex(), s.index);
        EXPECT_EQ(sm().loadCount(), ++loads);
        EXPECT_TRUE(e.find(s.present));
    }
    // One Keeper per load of A: each survives the loads after it.
    EXPECT_EQ(names(), (std::vector<std::string>{"Keeper", "Keeper", "Bee"}));
}

TEST_F(SceneManagerTest, ALoadAskedForInAFrameHappensAtItsEndAndSurvivorsKeepRunning) {
    sm().load("A");
    dw::Object* keeper = e.find("Keeper").get();
    Loader& script = loaderOf("Keeper");
    ASSERT_TRUE(script.watch);
    frame();
    const int framesBefore = script.frames;

    script.requests = {std::string("B")};
    frame();
    // Within the frame the old scene was still there; at its end the new one replaced it.
    EXPECT_EQ(script.sceneDuringFrame, "A");
    EXPECT_TRUE(script.watchSeenAfterRequest);
    EXPECT_EQ(sm().currentName(), "B");
    EXPECT_EQ(sm().currentIndex(), 1);
    EXPECT_EQ(names(), (std::vector<std::string>{"Keeper", "Bee"}));
    EXPECT_FALSE(e.find("Thing"));

    // The survivor is the same object; its script keeps running; its field into A reads empty.
    EXPECT_EQ(e.find("Keeper").get(), keeper);
    EXPECT_TRUE(script.watch.empty());
    frame();
    frame();
    EXPECT_EQ(script.frames, framesBefore + 3);
    // The new scene's path to the survivor found it.
    EXPECT_EQ(loaderOf("Bee").other.get(), keeper);
}

TEST_F(SceneManagerTest, UnknownNamesAndIndexesWriteOneLineAndChangeNothing) {
    sm().load("A");
    const auto before = objects();
    const int loads = sm().loadCount();
    struct Case {
        std::variant<std::string, int> request;
        const char* line;
    };
    const std::vector<Case> cases = {
        {std::string("Nope"), "scene \"Nope\" is not in the build list; nothing loaded"},
        {std::string("a"), "scene \"a\" is not in the build list; nothing loaded"},
        {std::string(""), "scene \"\" is not in the build list; nothing loaded"},
        {-1, "scene build index -1 is out of range (0 to 4); nothing loaded"},
        {5, "scene build index 5 is out of range (0 to 4); nothing loaded"},
    };
    for (bool inFrame : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.line) + (inFrame ? " (in a frame)" : ""));
            e.log.clear();
            if (inFrame) {
                loaderOf("Keeper").requests = {c.request};
                frame();
            } else if (const auto* n = std::get_if<std::string>(&c.request)) {
                sm().load(*n);
            } else {
                sm().load(std::get<int>(c.request));
            }
            ASSERT_EQ(e.log.lines().size(), 1u);
            EXPECT_EQ(e.log.lines()[0], c.line);
            EXPECT_EQ(sm().currentName(), "A");
            EXPECT_EQ(sm().currentIndex(), 0);
            EXPECT_EQ(sm().loadCount(), loads);
            EXPECT_EQ(objects(), before);
        }
    }
}

TEST_F(SceneManagerTest, OfTwoLoadsAskedForInOneFrameTheFirstWins) {
    // The first request of a frame is the one carried out; later ones in the same frame are
    // dropped, so a scene is never built only to be thrown away at once.
    struct Case {
        std::vector<std::variant<std::string, int>> requests;
        std::string loaded;
    };
    const std::vector<Case> cases = {
        {{std::string("B"), std::string("A")}, "B"},
        {{std::string("Bee"), std::string("B")}, "Bee"},
        {{1, 0}, "B"},
        {{std::string("Nope"), std::string("B")}, "B"},    // an unknown name is no request
        {{std::string("Broken"), std::string("B")}, "A"},  // the first one fails: the scene stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loaded);
        sm().load("A");
        const int loads = sm().loadCount();
        // The newest Keeper is the one of the scene just loaded; its script asks.
        Loader* asker = nullptr;
        for (dw::Object* o : e.allObjects())
            if (o->name() == "Keeper") asker = o->find<Loader>();
        ASSERT_NE(asker, nullptr);
        asker->requests = c.requests;
        frame();
        EXPECT_EQ(sm().currentName(), c.loaded);
        EXPECT_EQ(sm().loadCount(), loads + (c.loaded == "A" ? 0 : 1));
        // The next frame may ask again.
        asker->requests = {std::string("Bee")};
        frame();
        EXPECT_EQ(sm().currentName(), "Bee");
    }
}

TEST_F(SceneManagerTest, AFileWithProblemsOrMissingKeepsTheCurrentScene) {
    sm().load("A");
    const auto before = objects();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Broken", "Broken.yaml:3: type: unknown component or script \"Nope\""},
        {"Missing", "Missing.yaml:0: file: cannot be read"},
    };
    for (const auto& [name, problem] : cases) {
        SCOPED_TRACE(name);
        e.log.clear();
        loaderOf("Keeper").requests = {name};
        frame();
        EXPECT_EQ(sm().currentName(), "A");
        EXPECT_EQ(objects(), before);
        EXPECT_TRUE(e.log.contains(problem));
        EXPECT_TRUE(e.log.contains("scene \"" + name + "\" not loaded"));
        EXPECT_FALSE(sm().loadNow(sm().indexOf(name)));
        EXPECT_EQ(sm().currentName(), "A");
    }
}

TEST_F(SceneManagerTest, FindSearchesSurvivorsFirstThenTheSceneEachInLoadOrder) {
    sm().load("A");
    dw::Object* first = e.find("Keeper").get();
    sm().load("A");  // a second Keeper survives too, after the first
    std::vector<dw::Object*> keepers;
    for (dw::Object* o : e.allObjects())
        if (o->name() == "Keeper") keepers.push_back(o);
    ASSERT_EQ(keepers.size(), 2u);
    EXPECT_EQ(keepers[0], first);
    EXPECT_EQ(e.find("Keeper").get(), first);
    keepers[0]->setActive(false);
    EXPECT_EQ(e.find("Keeper").get(), keepers[1]);
}

TEST_F(SceneManagerTest, ABadBuildListIsReported) {
    struct Case {
        const char* what;
        std::string text;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"no list", "levels: []\n", "scenes/build.yaml:1: scenes: expected a list of scenes"},
        {"entry without a file", "scenes:\n  - {name: A}\n",
         "scenes/build.yaml:2: scenes: each entry needs a name and a file"},
        {"yaml syntax", "scenes: [\n", "scenes/build.yaml:2: cannot read the build list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write("build.yaml", c.text);
        e.log.clear();
        dw::SceneManager other(e);
        EXPECT_FALSE(other.setDataDir(root));
        EXPECT_TRUE(other.buildList().empty());
        ASSERT_EQ(e.log.lines().size(), 1u);
        EXPECT_NE(e.log.lines()[0].find(c.line), std::string::npos) << e.log.lines()[0];
    }
}

}  // namespace
