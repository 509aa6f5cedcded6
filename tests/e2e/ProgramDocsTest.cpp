// What the programs say about themselves agrees with the README and the manual pages: every
// flag --help lists is in both, and the window's controls are the same list everywhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "SimSupport.h"
#include "app/common/Controls.h"

namespace {

// Gives the whole file as one string. A file that can't be opened gives an empty string, and the
// searches in the tests then fail.
std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Collects the command's standard output until it ends; standard error is not captured. If popen
// fails the result is empty.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        ::pclose(p);
    }
    return out;
}

std::set<std::string> flags(const std::string& help) {
    // An option's line begins with it ("  --scene TEXT", "  -h,--help").
    std::set<std::string> out;
    // Takes the long name from an option's line, past an optional short one: "  --scene TEXT"
    // gives --scene and "  -h,--help" gives --help. A flag in the middle of a description isn't
    // picked up, as the match is tied to the line's indent.
    const std::regex flag(R"(^\s+(?:-[a-z],)?(--[a-z][a-z-]*))");
    std::istringstream lines(help);
    std::smatch m;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_search(line, m, flag)) out.insert(m[1]);
    out.erase("--help");
    return out;
}

// The README's section of one program: from its heading to the next one.
std::string readmeSection(const std::string& heading) {
    const std::string readme = readFile(simtest::sourceDir() / "README.md");
    const size_t at = readme.find("## " + heading);
    if (at == std::string::npos) return "";
    // The search for the end starts past this heading's own "## ", and a deeper "### " heading
    // doesn't match because the space must follow two signs. For the last section find gives npos;
    // npos - at is still more than what is left, so substr stops at the end of the text.
    return readme.substr(at, readme.find("\n## ", at + 3) - at);
}

TEST(ProgramDocs, EveryFlagOfHelpIsInTheReadmeAndTheManualPage) {
    struct Program {
        const char* name;
        const char* section;
        const char* page;
    };
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "desktop only: runs the programs as processes (popen), which node's build cannot";
#endif
    for (const Program p : {Program{"dogwatch", "The game in a window", "dogwatch.6"},
                            Program{"dogwatch-sim", "The headless program", "dogwatch-sim.6"}}) {
        SCOPED_TRACE(p.name);
        const std::filesystem::path program = std::filesystem::path(DOGWATCH_BUILD_DIR) / p.name;
        if (!std::filesystem::exists(program)) GTEST_SKIP() << program << " is not built";
        const std::string help = run(program.string() + " --help");
        ASSERT_FALSE(help.empty());
        std::string page = readFile(simtest::sourceDir() / "packaging" / p.page);
        // The manual page's source writes a hyphen as \-, so \-\-scene becomes --scene and can be
        // found by the flag's plain spelling.
        page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
        const std::string readme = readmeSection(p.section);
        for (const std::string& f : flags(help)) {
            EXPECT_NE(page.find(f), std::string::npos) << f << " is not in " << p.page;
            // Only the opening backtick is searched for, so a flag shown with its argument, such
            // as `--scene TEXT`, counts too.
            if (f != "--version") EXPECT_NE(readme.find("`" + f), std::string::npos) << f << " is not in the README";
        }
        EXPECT_NE(run(program.string() + " --version").find(DOGWATCH_VERSION), std::string::npos);
    }
}

TEST(ProgramDocs, TheControlsAreOneListInHelpReadmeAndManualPage) {
    const std::string readme = readmeSection("The game in a window");
    const std::string page = readFile(simtest::sourceDir() / "packaging" / "dogwatch.6");
    const std::filesystem::path window = std::filesystem::path(DOGWATCH_BUILD_DIR) / "dogwatch";
    // Without a built window program the text comes straight from controlsHelp(), so the controls
    // are still compared.
    const std::string help = std::filesystem::exists(window) ? run(window.string() + " --help") : app::controlsHelp();
    for (const app::Control& c : app::kControls) {
        SCOPED_TRACE(c.input);
        EXPECT_NE(readme.find("| " + std::string(c.input) + " | " + c.action + " |"), std::string::npos);
        EXPECT_NE(help.find(c.action), std::string::npos);
        // The page is expected to carry the action without backticks, on the line after its input.
        std::string action = std::regex_replace(std::string(c.action), std::regex("`"), "");
        EXPECT_NE(page.find(std::string(c.input) + "\n" + action + "\n"), std::string::npos);
    }
}

TEST(ProgramDocs, TheComponentReferenceIsUpToDate) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "desktop only: runs the programs as processes (popen), which node's build cannot";
#endif
    const std::filesystem::path sim = std::filesystem::path(DOGWATCH_BUILD_DIR) / "dogwatch-sim";
    if (!std::filesystem::exists(sim)) GTEST_SKIP() << sim << " is not built";
    const std::string listed = run(sim.string() + " --list-components");
    // Empty output, as from a program that didn't start, stops the test here instead of being
    // reported as an outdated reference.
    ASSERT_NE(listed.find("### CatchTheBadGuy"), std::string::npos);
    EXPECT_EQ(readFile(simtest::sourceDir() / "docs" / "components.md"), listed)
        << "docs/components.md is out of date: make components-doc";
}

}  // namespace
