// The window program's command line: values out of range, non-finite or empty are refused
// with one short line and status 2; good ones are taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/common/WindowGame.h"

namespace {

// Feeds made-up command lines to app::parseWindowArgs() and checks its result, the options it
// filled in and what it wrote to stderr. The helper puts the program name in front before it takes
// pointers into the strings, because inserting later would move them. Both output streams are
// captured around the call; stdout is thrown away and stderr handed back on request. A returned
// number means the program should stop with that status, and an empty optional that it should go
// on.
std::optional<int> parse(std::vector<std::string> args, app::WindowOptions& o, std::string* err = nullptr) {
    args.insert(args.begin(), "dogwatch");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    const std::optional<int> stop = app::parseWindowArgs(static_cast<int>(argv.size()), argv.data(), o);
    ::testing::internal::GetCapturedStdout();
    const std::string e = ::testing::internal::GetCapturedStderr();
    if (err) *err = e;
    return stop;
}

TEST(WindowArgs, OutOfRangeNonFiniteAndEmptyValuesAreRefusedInOneLine) {
    struct Case {
        // One command line without the program name, and the start of the message it must cause.
        std::vector<std::string> args;
        std::string said;
    };
    // The first value has twenty digits, more than 64 bits can hold, so it tests overflow as well
    // as the range. The --screenshot-at cases also name a file, so that the number is the one
    // thing wrong.
    const std::vector<Case> cases = {
        {{"--bench-frames", "99999999999999999999"}, "--bench-frames: expected a whole number from 1 to 10000000"},
        {{"--bench-frames", "0"}, "--bench-frames: expected a whole number"},
        {{"--screenshot-at", "nan", "--screenshot", "a.png"}, "--screenshot-at: expected a number from 0 to 1e+06"},
        {{"--screenshot-at", "-1", "--screenshot", "a.png"}, "--screenshot-at: expected a number from 0"},
        {{"--screenshot-at", "1", "--screenshot", ""}, "--screenshot: expected a path, not an empty one"},
        {{"--prefs", ""}, "--prefs: expected a path, not an empty one"},
        {{"--data", ""}, "--data: expected a path, not an empty one"},
        {{"--record", ""}, "--record: expected a path, not an empty one"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        // Fresh options for each case, so nothing taken from an earlier line can carry over.
        app::WindowOptions o;
        std::string err;
        EXPECT_EQ(parse(c.args, o, &err), app::kWindowBadArguments);
        EXPECT_NE(err.find("dogwatch: " + c.said), std::string::npos) << err;
        // Exactly one line break: no usage text and no second complaint may follow.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    app::WindowOptions o;
    EXPECT_EQ(parse({"--bench-frames", "120", "--screenshot-at", "2.5", "--screenshot", "s.png", "--prefs", "p.sqlite",
                     "--autoplay"},
                    o),
              std::nullopt);
    EXPECT_EQ(o.benchFrames, 120);
    // An exact comparison works because 2.5 has an exact binary form.
    EXPECT_EQ(o.screenshotAt, 2.5);
    EXPECT_EQ(o.screenshotFile, "s.png");
    EXPECT_EQ(o.app.prefsPath, "p.sqlite");
    EXPECT_TRUE(o.autoplay);
}

}  // namespace
