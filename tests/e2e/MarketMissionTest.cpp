// The evening market as the six-level campaign's last mission ("level 6"): its dog-sense button
// comes with the chase, swaps the sun for the spotlights over the dog, and goes away and comes
// back with the pause menu; the bot catches the pickpocket there, and the catch writes no
// unlock key.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "SimSupport.h"
#include "app/common/App.h"
#include "app/common/Sim.h"
#include "engine/input/Input.h"
#include "engine/scene/Light.h"
#include "game/state/StaticVariables.h"

namespace {

constexpr double kStep = 1.0 / 60.0;
constexpr const char* kScene = "level 6";

void press(dw::Engine& e, const std::string& button) {
    e.service<dw::Input>().pendingPresses().push_back({"click", button});
    e.frame(kStep);
    e.frame(kStep);
}

bool shining(dw::Engine& e, const std::string& path) {
    for (dw::Object* o : e.allObjects())
        if (o->path() == path) {
            const dw::Light* l = o->find<dw::Light>();
            return l && l->shining();
        }
    ADD_FAILURE() << "no object " << path;
    return false;
}

TEST(MarketMission, DogSenseComesWithTheChaseSwapsTheLightsAndKeepsThroughAPause) {
    app::App a(simtest::freshLaunch());
    ASSERT_TRUE(a.ready());
    ASSERT_TRUE(a.scenes().loadNow(a.scenes().indexOf(kScene)));
    dw::Engine& e = a.engine();
    e.frame(kStep);
    for (int i = 0; i < 60 * 20 && !e.find("OK"); ++i) e.frame(kStep);
    ASSERT_TRUE(e.find("OK")) << "the objective panel opens";
    EXPECT_FALSE(e.find(game::Objects::DogSense)) << "hidden with the HUD during the intro";

    press(e, "OK");
    ASSERT_TRUE(e.find(game::Objects::DogSense)) << "the chase brings the button";
    EXPECT_TRUE(shining(e, "Sun"));
    EXPECT_FALSE(shining(e, "Dog Sense/Spotlight 1"));

    // Sense on, then off again.
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "sense on" : "sense off");
        press(e, "Dog Sense/Dog sense/Button");
        EXPECT_EQ(shining(e, "Sun"), !on);
        EXPECT_EQ(shining(e, "Dog Sense/Spotlight 1"), on);
        EXPECT_EQ(shining(e, "Dog Sense/Spotlight 2"), on);
    }

    // The pause menu finds the button still up when it pauses, and gives it back.
    press(e, "Pause Button");
    EXPECT_EQ(e.time.timeScale, 0.0);
    EXPECT_FALSE(e.find(game::Objects::DogSense));
    press(e, "Resume");
    EXPECT_EQ(e.time.timeScale, 1.0);
    EXPECT_TRUE(e.find(game::Objects::DogSense));
}

double timeOf(const std::vector<std::string>& log, const std::string& pattern) {
    const std::regex line(pattern);
    for (const std::string& l : log)
        if (std::regex_search(l, line)) return std::stod(l.substr(1, l.find(']') - 1));
    return -1;
}

TEST(MarketMission, TheBotCatchesThePickpocketAndNoLevelIsUnlocked) {
    game::StaticVariables::restoreLaunchValues();
    app::SimOptions o = simtest::botPlays(kScene);
    o.dumpPrefs = true;
    const simtest::Run run = simtest::run(o);
    const std::string log = simtest::joined(run.log);
    ASSERT_EQ(run.result.status, app::kConditionMet) << log;
    const double handOver = timeOf(run.log, "Level7Gameplay: control goes to the dog$");
    const double caught = timeOf(run.log, "CatchTheBadGuy2: the dog reached \"Suspect\"");
    ASSERT_GE(handOver, 0) << log;
    ASSERT_GE(caught, 0) << log;
    EXPECT_GE(caught - handOver, 20.0) << log;
    EXPECT_LE(caught - handOver, 90.0) << log;
    const std::string dump = simtest::joined(run.result.prefsDump);
    EXPECT_EQ(dump.find("_Unlocked\""), std::string::npos) << dump;
}

}  // namespace
