// The scenes as the game ships them (scenes/build.yaml and its files): every scene of the
// build loads without a problem and plays two seconds headless; the build list holds the
// names the scripts load, in the order the pause menu's "next" relies on; the objects the
// scripts look up by name and tag are where they are expected; one drag on the stick moves
// the dog once; and a play-through from the first scene resolves every reference.
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/common/App.h"
#include "app/common/Sim.h"
#include "engine/input/Input.h"
#include "engine/ui/VirtualJoystick.h"
#include "SimSupport.h"
#include "game/state/Names.h"

namespace {

constexpr double kStep = 1.0 / 60.0;

struct Entry {
    int index = 0;
    std::string name;
};
void PrintTo(const Entry& e, std::ostream* os) { *os << e.index << " \"" << e.name << "\""; }

// The build list, read the way the game reads it (the data folder of the test run).
std::vector<Entry> buildEntries() {
    std::vector<Entry> out;
    try {
        const auto file = app::findDataDir(std::nullopt) / "scenes" / "build.yaml";
        const YAML::Node list = YAML::LoadFile(file.string())["scenes"];
        int i = 0;
        for (const auto& e : list) out.push_back({i++, e["name"] ? e["name"].as<std::string>() : ""});
    } catch (const YAML::Exception&) {
        // An unreadable list gives no entries; BuildList.IsReadable reports it.
    }
    return out;
}

// Lines that mean a scene is wired wrongly: loader problems ("file:line: field: ..."), scenes
// that cannot be loaded, and uses of references that name nothing.
std::vector<std::string> faultLines(const dw::Log& log) {
    static const std::vector<std::string> markers = {
        ".yaml:", "not loaded", "is not in the build list", "out of range", "call ignored", "activation ignored"};
    std::vector<std::string> out;
    for (const auto& line : log.lines())
        for (const auto& m : markers)
            if (line.find(m) != std::string::npos) {
                out.push_back(line);
                break;
            }
    return out;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "\n  " + l;
    return s;
}

// ---------------------------------------------------------------- every scene of the build

class BuildScene : public testing::TestWithParam<Entry> {};

TEST_P(BuildScene, LoadsAndPlaysTwoSecondsWithoutAProblem) {
    const Entry& entry = GetParam();
    app::App a(simtest::freshLaunch());
    ASSERT_TRUE(a.ready());
    ASSERT_TRUE(a.scenes().loadNow(entry.index)) << "scene \"" << entry.name << "\":" << joined(a.engine().log.lines());
    EXPECT_EQ(a.scenes().currentName(), entry.name);
    for (int i = 0; i < 120; ++i) a.engine().frame(kStep);
    const auto faults = faultLines(a.engine().log);
    EXPECT_TRUE(faults.empty()) << "scene \"" << entry.name << "\":" << joined(faults);
}

std::string entryName(const testing::TestParamInfo<Entry>& info) {
    std::string s = std::to_string(info.param.index) + "_";
    for (char c : info.param.name) s += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return s;
}

INSTANTIATE_TEST_SUITE_P(Scenes, BuildScene, testing::ValuesIn(buildEntries()), entryName);

// ---------------------------------------------------------------- the build list

TEST(BuildList, IsReadable) { EXPECT_FALSE(buildEntries().empty()); }

TEST(BuildList, HoldsEverySceneTheScriptsLoadWithLoadingFirst) {
    app::App a(simtest::freshLaunch());
    ASSERT_TRUE(a.ready());
    auto& sm = a.scenes();
    EXPECT_EQ(sm.indexOf(game::Scenes::Loading), 0);
    for (const char* name : {game::Scenes::MainMenu, game::Scenes::main_menu, game::Scenes::LevelSelectionScroll,
                             game::Scenes::BusSelectionScene, game::Scenes::level1, "Level1"})
        EXPECT_GE(sm.indexOf(name), 0) << name;
}

// "next" loads the scene after the current one: the numbered levels that exist follow each
// other, and nothing stands between two of them.
TEST(BuildList, NumberedLevelsFollowEachOther) {
    app::App a(simtest::freshLaunch());
    ASSERT_TRUE(a.ready());
    auto& sm = a.scenes();
    const auto level = [](int n) { return std::string(game::Scenes::LevelPrefix) + std::to_string(n); };
    for (int n = 1; n < 10; ++n) {
        const int here = sm.indexOf(level(n)), after = sm.indexOf(level(n + 1));
        if (here >= 0 && after >= 0) {
            EXPECT_EQ(after, here + 1) << level(n) << " and " << level(n + 1);
        }
        if (here < 0 && after >= 0) {
            ADD_FAILURE() << level(n + 1) << " is in the build without " << level(n);
        }
    }
}

// ---------------------------------------------------------------- what the scripts look up

struct Lookup {
    const char* scene;
    const char* object;
    const char* tag;  // nullptr: any
};
void PrintTo(const Lookup& l, std::ostream* os) { *os << "\"" << l.object << "\" in " << l.scene; }

class SceneLookup : public testing::TestWithParam<Lookup> {};

// Right after the load, before the first frame's scripts hide anything: the objects that
// scripts find by name (only active objects are found) and their tags.
TEST_P(SceneLookup, IsActiveWithItsTag) {
    const Lookup& l = GetParam();
    app::App a(simtest::freshLaunch());
    ASSERT_TRUE(a.ready());
    const int index = a.scenes().indexOf(l.scene);
    ASSERT_GE(index, 0) << l.scene;
    ASSERT_TRUE(a.scenes().loadNow(index)) << joined(a.engine().log.lines());
    dw::ObjectRef o = a.engine().find(l.object);
    ASSERT_TRUE(o) << "\"" << l.object << "\" in " << l.scene;
    if (l.tag) {
        EXPECT_EQ(o->tag(), l.tag) << l.object;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneLookup,
    testing::Values(Lookup{"Level1", game::Objects::GermanShepherd, game::Tags::Player},
                    Lookup{"Level1", game::Objects::JoyStick, nullptr},
                    Lookup{"Level1", game::Objects::HudCamera, nullptr},
                    Lookup{"Level1", game::Objects::MainCamera, nullptr},
                    Lookup{"Level1", game::Objects::Buttons, nullptr},
                    Lookup{"Level1", game::Objects::GameplaySound, nullptr},
                    Lookup{"MainMenu", game::Objects::MM, game::Tags::Music},
                    Lookup{"LevelSelectionScroll", game::Objects::Levels, nullptr}),
    [](const testing::TestParamInfo<Lookup>& info) {
        std::string s = std::string(info.param.scene) + "_";
        for (const char* c = info.param.object; *c; ++c) s += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return s;
    });

// The level selection walks "Levels" by child index: ten level buttons, each with its lock
// overlay as child 0, and only level 1's overlay hidden before any level is won.
TEST(LevelSelectionScene, TenButtonsEachWithItsLockFirst) {
    app::App a(simtest::freshLaunch());
    ASSERT_TRUE(a.ready());
    ASSERT_TRUE(a.scenes().loadNow(a.scenes().indexOf(game::Scenes::LevelSelectionScroll)));
    dw::ObjectRef levels = a.engine().find(game::Objects::Levels);
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->transform().childCount(), 10);
    for (int i = 0; i < 10; ++i) {
        dw::Transform* button = levels->transform().child(i);
        ASSERT_NE(button, nullptr);
        ASSERT_GE(button->childCount(), 1) << "level " << i + 1;
        EXPECT_EQ(button->child(0)->object().activeSelf(), i != 0) << "lock of level " << i + 1;
    }
}

// ---------------------------------------------------------------- the stick

// The ring the player sees and the touch pad of the touch controller lie on the same spot; a
// thumb pushed straight up drives the dog through the touch controller alone: the ring takes
// no touch, so the axis controller on the same object sees no axes and adds nothing.
TEST(Level1Stick, OneDragMovesTheDogOnce) {
    app::App a(simtest::freshLaunch());
    ASSERT_TRUE(a.ready());
    ASSERT_TRUE(a.scenes().loadNow(a.scenes().indexOf("Level1")));
    dw::Engine& e = a.engine();
    e.frame(kStep);
    // The snatch hides the controls; the objective panel's OK hands them over.
    for (int i = 0; i < 60 * 20 && !e.find("OK"); ++i) e.frame(kStep);
    ASSERT_TRUE(e.find("OK")) << "the objective panel opens";
    e.service<dw::Input>().pendingPresses().push_back({"click", "OK"});
    e.frame(kStep);
    e.frame(kStep);
    dw::ObjectRef dog = e.find(game::Objects::GermanShepherd);
    dw::ObjectRef ring = e.find("Stick Base");
    ASSERT_TRUE(dog);
    ASSERT_TRUE(ring);
    auto* stick = ring->find<dw::VirtualJoystick>();
    ASSERT_NE(stick, nullptr);
    auto& in = e.service<dw::Input>();
    const int W = in.screenWidth(), H = in.screenHeight();
    const dw::Vec2 centre = stick->centre(W, H);
    const dw::Vec3 start = dog->transform().position();
    const dw::Vec3 heading = dog->transform().forward();

    in.touchDown(1, centre);
    e.frame(kStep);
    in.touchMove(1, centre + dw::Vec2(0, stick->radiusPixels(W, H)));
    bool ringHeld = false;
    float axes = 0;
    for (int i = 0; i < 60; ++i) {
        e.frame(kStep);
        ringHeld = ringHeld || stick->isHeld();
        axes = std::max({axes, std::abs(in.axis("Horizontal")), std::abs(in.axis("Vertical"))});
    }
    in.touchUp(1, centre);
    e.frame(kStep);
    EXPECT_FALSE(ringHeld);
    EXPECT_EQ(axes, 0.0f);

    const dw::Vec3 moved = dog->transform().position() - start;
    // A full push runs the dog at 10.8 m/s: about ten metres in the second, straight ahead.
    EXPECT_NEAR(glm::dot(moved, heading), 10.8f, 0.4f);
    EXPECT_NEAR(glm::length(moved - heading * glm::dot(moved, heading)), 0.0f, 0.05f);
}

// ---------------------------------------------------------------- playing through

app::SimOptions botRun(const std::string& scene, const std::string& untilLog, double maxSeconds) {
    app::SimOptions o;
    o.app = simtest::freshLaunch();
    o.scene = scene;
    o.autoplay = true;
    o.untilLog = untilLog;
    o.maxSeconds = maxSeconds;
    return o;
}

// From the first scene of the build to the first catch, as the bot plays it (loading screen,
// main menu, level selection, loading screen, the first level): every reference the scenes
// set and every object the scripts look up resolves on the way.
TEST(FirstPlayThrough, EveryReferenceResolvesOnTheWay) {
    const app::SimOptions o = botRun("", "final level count-------1", 200);
    app::App a(o.app);
    const app::SimResult r = app::runSimulation(o, &a);
    ASSERT_EQ(r.status, app::kConditionMet) << joined(a.engine().log.lines());
    EXPECT_EQ(a.scenes().currentName(), "Level1");
    const auto faults = faultLines(a.engine().log);
    EXPECT_TRUE(faults.empty()) << joined(faults);
}

}  // namespace
