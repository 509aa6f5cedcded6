// Every mission played by the bot from its first frame: the intro, the OK hand-over, a chase
// of 20 to 90 s of game time, the catch and the level-complete canvas; and the same log twice.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "SimSupport.h"

namespace {

struct Played {
    simtest::Run run;
    std::optional<double> introAt, handOverAt, catchAt;
};

std::optional<double> timeOf(const std::vector<std::string>& log, const std::regex& line) {
    for (const std::string& l : log)
        if (std::regex_search(l, line)) return std::stod(l.substr(1, l.find(']') - 1));
    return std::nullopt;
}

Played play(const std::string& scene) {
    Played p{simtest::run(simtest::botPlays(scene))};
    p.introAt = timeOf(p.run.log, std::regex(": the intro starts$"));
    p.handOverAt = timeOf(p.run.log, std::regex(": control goes to the dog$"));
    p.catchAt = timeOf(p.run.log, std::regex(": the dog (reached|found) \""));
    return p;
}

class MissionPlay : public ::testing::TestWithParam<int> {};

TEST_P(MissionPlay, TheBotPlaysItFromTheIntroToTheCatch) {
    const std::string scene = "Level" + std::to_string(GetParam());

    const Played first = play(scene);
    const std::string log = simtest::joined(first.run.log);
    ASSERT_EQ(first.run.result.status, app::kConditionMet) << log;
    ASSERT_TRUE(first.introAt && first.handOverAt && first.catchAt) << log;
    EXPECT_LE(*first.introAt, *first.handOverAt) << log;
    const double chase = *first.catchAt - *first.handOverAt;
    EXPECT_GE(chase, 20.0) << log;
    EXPECT_LE(chase, 90.0) << log;

    const Played second = play(scene);
    EXPECT_EQ(second.run.log, first.run.log);
    EXPECT_EQ(second.run.hash, first.run.hash);
}

INSTANTIATE_TEST_SUITE_P(TenMissions, MissionPlay, ::testing::Range(1, 11),
                         [](const auto& info) { return "Level" + std::to_string(info.param); });

}  // namespace
