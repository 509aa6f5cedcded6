// The rotating "Ads" counter: five fixed lines chosen by the stored value modulo 5.
#include <gtest/gtest.h>

#include <climits>
#include <optional>

#include "game/ads/AdsCounter.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace {

// Each row is a single step from a fresh world: the value stored beforehand, the line logged for
// it, and the value stored afterwards.
struct CounterCase {
    std::optional<int> stored;  // nothing: the key is missing
    const char* line;
    int next;
};

class AdsCounterTest : public ::testing::TestWithParam<CounterCase> {
protected:
    // Declared before the two references, which are bound to parts of this world as members are
    // built in order.
    testing_support::GameWorld w;
    dw::Log& log = w.e.log;
    dw::Prefs& prefs = w.prefs();
};

TEST_P(AdsCounterTest, OneStepLogsItsLineAndStoresTheNextValue) {
    const CounterCase& c = GetParam();
    if (c.stored) prefs.setInt(game::Keys::Ads, *c.stored);
    // Drops whatever setup may have logged, so the size check below counts the step's own line
    // alone.
    log.clear();

    game::stepAdsCounter(prefs, log);

    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0], c.line);  // exact: "GamePlay" is a prefix of the other four
    EXPECT_EQ(prefs.getInt(game::Keys::Ads), c.next);
}

// Worked rows: 8 leaves 3 modulo 5, so GamePlay3 is logged and 9 stored. For -3 the C++ remainder
// would be -3, yet the expected line is that of 2, which is -3 + 5. INT_MAX leaves 2, and its
// successor is 0 because adding one would overflow.
INSTANTIATE_TEST_SUITE_P(Values, AdsCounterTest,
                         ::testing::Values(CounterCase{std::nullopt, "Interstitial = GamePlay", 1},
                                           CounterCase{1, "Interstitial = GamePlay1", 2},
                                           CounterCase{7, "Interstitial = GamePlay2", 8},
                                           CounterCase{8, "Interstitial = GamePlay3", 9},
                                           CounterCase{9, "Interstitial = GamePlay4", 10},
                                           CounterCase{10, "Interstitial = GamePlay", 11},
                                           // a hand-edited store: the line still comes from 0..4
                                           CounterCase{-3, "Interstitial = GamePlay2", -2},
                                           // the top of the range starts again from 0
                                           CounterCase{INT_MAX, "Interstitial = GamePlay2", 0}));

TEST(AdsCounter, SuccessiveStepsCycleThroughTheFiveLinesAndWrap) {
    testing_support::GameWorld w;
    dw::Log& log = w.e.log;
    dw::Prefs& prefs = w.prefs();
    log.clear();
    // Seven steps use the values 0 to 6, so the sixth (5) returns to the first line.
    for (int i = 0; i < 7; ++i) game::stepAdsCounter(prefs, log);
    const std::vector<std::string> expected = {
        "Interstitial = GamePlay",  "Interstitial = GamePlay1", "Interstitial = GamePlay2", "Interstitial = GamePlay3",
        "Interstitial = GamePlay4", "Interstitial = GamePlay",  "Interstitial = GamePlay1",
    };
    EXPECT_EQ(log.lines(), expected);
    // The stored value keeps growing past 5; the modulo applies to the choice of line, not to what
    // is saved.
    EXPECT_EQ(prefs.getInt(game::Keys::Ads), 7);
}

}  // namespace
