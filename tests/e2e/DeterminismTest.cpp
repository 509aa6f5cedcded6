// Determinism: a whole-scene run with a scripted timeline ends in a known state of the world
// (objects' positions and active flags, the scene, the log with its times), and the same input
// always gives the same state.
//
// The fixture chase (tests/fixtures/sim) is the engine's alone: a button click starts a path
// follower, its arrival shows an object, writes a preference and loads the next scene, a
// patrol walks back and forth all along and a survivor watches the loads. When a change to the
// engine moves any of that on purpose, the known hash below changes with it: check the
// printed state, then update the number.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/e2e/SimSupport.h"

namespace {

constexpr uint64_t kKnownChaseHash = 0xd0dad77359b63e47ull;

std::string describe(dw::Engine& e) {
    std::string s;
    for (dw::Object* o : e.allObjects()) {
        const dw::Vec3 p = o->transform().position();
        char line[256];
        std::snprintf(line, sizeof line, "  %-20s %d%d (%.4f, %.4f, %.4f)\n", o->path().c_str(), o->activeSelf(),
                      o->activeInHierarchy(), p.x, p.y, p.z);
        s += line;
    }
    for (const auto& l : simtest::printedLog(e.log)) s += "  " + l + "\n";
    return s;
}

app::SimOptions chase() {
    app::SimOptions o = simtest::options();
    o.inputFile = (simtest::fixtureData() / "chase.timeline").string();
    o.frames = 420;  // past the arrival, the load of End and a few seconds more
    return o;
}

TEST(Determinism, AScriptedChaseEndsInAKnownState) {
    std::string state;
    const simtest::Run r = simtest::run(chase(), nullptr, [&](dw::Engine& e) { state = describe(e); });
    ASSERT_EQ(r.result.status, app::kConditionMet);
    EXPECT_EQ(r.scene, "End");
    char known[32];
    std::snprintf(known, sizeof known, "0x%016llx", static_cast<unsigned long long>(r.hash));
    EXPECT_EQ(r.hash, kKnownChaseHash) << "the world ended as\n" << state << "with the hash " << known;
}

TEST(Determinism, TheSameInputGivesTheSameStateEveryTime) {
    const simtest::Run first = simtest::run(chase());
    for (int i = 0; i < 3; ++i) {
        const simtest::Run again = simtest::run(chase());
        EXPECT_EQ(again.hash, first.hash);
        EXPECT_EQ(again.log, first.log);
    }
}

TEST(Determinism, OtherInputGivesAnotherState) {
    const simtest::Run scripted = simtest::run(chase());
    app::SimOptions idle = chase();
    idle.inputFile.reset();
    const simtest::Run untouched = simtest::run(idle);
    EXPECT_EQ(untouched.scene, "Chase");
    EXPECT_NE(untouched.hash, scripted.hash);
}

}  // namespace
