// Bad data never brings the game down. The game's own files (scenes, prefabs, the build list,
// rigs, clips, sounds, input timelines) are mutated in seeded ways: a line deleted, doubled or
// swapped with another; a number replaced by text, a huge number, its negative, NaN or
// infinity; a list emptied or nested thousands deep; random bytes; a cut at a random byte; a
// line of 100k characters. Each mutant goes through its reader in memory, which must either
// give a sound result or name at least one problem with its file and line. Scenes and prefabs
// that still load are played for 30 frames, and timelines that still parse are played into
// a running level, to catch scripts fed odd values (negative sizes, empty lists, missing
// objects). The command line and a few hostile documents are checked by hand.
//
// Every case has a fixed seed (from the file's name and the case number), and a failure names
// the file, the case and what was changed. To see each case as it runs (when a crash leaves no
// failure message), set DOGWATCH_ROBUSTNESS_TRACE=1.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/common/App.h"
#include "app/common/Autoplay.h"
#include "app/common/Sim.h"
#include "engine/anim/Clip.h"
#include "engine/anim/Rig.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/Timeline.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/SceneManager.h"
#include "game/Registration.h"

// In a sanitizer build an undefined-behaviour report stops the program (and so fails the
// test) instead of scrolling past; without the sanitizer nothing calls this.
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

namespace fs = std::filesystem;

namespace {

// 30 steps of 1/60 s play half a second of game time for a mutant that loads.
constexpr double kStep = 1.0 / 60.0;
constexpr int kPlayFrames = 30;

// ---------------------------------------------------------------- seeded mutation

// SplitMix64: small, and the same sequence everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    // The state moves on by a fixed odd step and the shifts and multiplications only scramble the
    // copy that is returned, so the sequence depends on nothing but the seed. An extra draw
    // anywhere shifts all later draws of that case.
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives a value from 0 to n - 1. For n == 0 it returns 0 without drawing, which is no valid
    // index into an empty list, so callers that index must rule out the empty list first.
    size_t below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(next() % n); }
    template <class T, size_t N>
    const T& pick(const T (&items)[N]) {
        // A C++ array has at least one element, so the index is in range without a check.
        return items[below(N)];
    }

private:
    uint64_t state_;
};

// The same name and index give the same seed on each run, which is what makes a reported case
// repeatable. Renaming a data file therefore changes all its mutants.
uint64_t seedFor(const std::string& name, int index) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a of the file's name, then the case number
    // The loop variable is unsigned so that bytes above 127 are not sign-extended; with plain char
    // the hash would differ between platforms.
    for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
    // Case 0 leaves the hash as it is. The multiplier is odd, so two different case numbers of one
    // file cannot end up with the same seed.
    return h ^ (static_cast<uint64_t>(index) * 0x9E3779B97F4A7C15ull);
}

// How a format spells the values that are not numbers.
struct Spelling {
    const char* nan;
    const char* inf;
    const char* negInf;
};
// YAML writes these values with a leading dot; the sound and timeline mutants use the bare words
// of kPlain.
constexpr Spelling kYaml{".nan", ".inf", "-.inf"};
constexpr Spelling kPlain{"nan", "inf", "-inf"};

struct Mutant {
    std::string text;
    // Built up by appending: mutate() writes the name and case, then each mutation adds its own
    // words.
    std::string what;  // seed and mutations, for failure messages
};

// Splits at '\n' and keeps what follows the last one, even when it is empty: "a\nb\n" gives "a",
// "b" and "". The result therefore has at least one element, which mutateOnce relies on when it
// picks a line.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (true) {
        const auto eol = text.find('\n', start);
        if (eol == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, eol - start));
        start = eol + 1;
    }
}

// The exact inverse of splitLines: separators go between lines and none is added at the end, so
// bytes outside the mutated line stay as they were.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i) out += '\n';
        out += lines[i];
    }
    return out;
}

// Counts as splitLines does, so a final newline adds one empty line: "a\nb\n" has 3. Given the
// text before a byte, it yields that byte's line number, starting at 1.
int lineCount(const std::string& text) { return 1 + static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }
// Characters that, standing before a digit, make it part of something longer. '#' covers colours
// such as #102030, letters cover notes such as C4, and '.' covers the tail of a dotted name.
bool isWordChar(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#' || c == '.';
}

struct Span {
    size_t at = 0, size = 0;
};

// Numbers standing on their own (not the digits of a name, a colour or a note).
std::vector<Span> numberSpans(const std::string& t) {
    std::vector<Span> spans;
    size_t i = 0;
    while (i < t.size()) {
        // A sign or a dot starts a number only with a digit right behind it, so the "- " of a YAML
        // list item is not taken for a minus.
        const bool starts = isDigit(t[i]) || ((t[i] == '-' || t[i] == '.') && i + 1 < t.size() && isDigit(t[i + 1]));
        // The character before decides whether the number stands alone. In "1-2" the 1 is a span,
        // but the '-' follows a digit and the 2 follows a '-', so neither starts another.
        if (!starts || (i > 0 && (isWordChar(t[i - 1]) || t[i - 1] == '-'))) {
            ++i;
            continue;
        }
        // A leading minus belongs to the span, so replacing "-3" with "-1" does not leave "--1".
        size_t j = i + (t[i] == '-' ? 1 : 0);
        while (j < t.size() && (isDigit(t[j]) || t[j] == '.')) ++j;
        // Takes in an exponent, so "1e-5" is one span of 4 characters. The test on j + 1 keeps the
        // look at the next character inside the text.
        if (j + 1 < t.size() && (t[j] == 'e' || t[j] == 'E') && (isDigit(t[j + 1]) || t[j + 1] == '-')) {
            j += 2;
            while (j < t.size() && isDigit(t[j])) ++j;
        }
        spans.push_back({i, j - i});
        // Going on from the end of the span keeps the spans apart and in the order of the text.
        i = j;
    }
    return spans;
}

// Flow lists "[...]", each from its bracket to the matching one.
std::vector<Span> listSpans(const std::string& t) {
    std::vector<Span> spans;
    // The outer loop does not jump past a list it has found, so nested lists get spans of their
    // own: "[[1, 2], [3]]" gives the whole list, then "[1, 2]", then "[3]".
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] != '[') continue;
        // Depth is counted afresh from this bracket. If it does not come back to 0 before the text
        // ends, the bracket is unclosed and yields no span.
        int depth = 0;
        for (size_t j = i; j < t.size(); ++j) {
            if (t[j] == '[') ++depth;
            else if (t[j] == ']' && --depth == 0) {
                // j is on the closing bracket, so the + 1 takes it into the span and a replacement
                // leaves no stray ']'.
                spans.push_back({i, j + 1 - i});
                break;
            }
        }
    }
    return spans;
}

// A new kind needs a case in mutateOnce and an entry in kKinds; without the entry it is not drawn.
enum class Kind {
    DeleteLine,
    DuplicateLine,
    SwapLines,
    TextForNumber,
    HugeNumber,
    Negative,
    NotANumber,
    Infinite,
    EmptyList,
    DeepList,
    RandomBytes,
    Truncate,
    LongLine,
};
// The draw is uniform over this array. Adding, removing or reordering entries changes what the
// existing case numbers stand for.
constexpr Kind kKinds[] = {Kind::DeleteLine,  Kind::DuplicateLine, Kind::SwapLines,   Kind::TextForNumber,
                           Kind::HugeNumber,  Kind::Negative,      Kind::NotANumber,  Kind::Infinite,
                           Kind::EmptyList,   Kind::DeepList,      Kind::RandomBytes, Kind::Truncate,
                           Kind::LongLine};

// The brackets are balanced: deepList(2) is "[[1]]". What is tried is the depth, not a syntax
// error.
std::string deepList(size_t depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

// One mutation of `text`; appends what it did to `what`.
std::string mutateOnce(const std::string& text, Rng& rng, const Spelling& spelling, std::string& what) {
    // The line kinds edit this split copy and join it again; the number, list and byte kinds work
    // on `text` itself.
    std::vector<std::string> lines = splitLines(text);
    const size_t n = lines.size();
    // The kind is drawn first and the details after it, in the order the code runs. Moving a draw
    // would change the mutants that the fixed seeds give.
    const Kind kind = rng.pick(kKinds);
    // Puts `with` in place of one number picked at random, and records the old value and its line.
    auto replaceNumber = [&](const std::string& label, const std::string& with) -> std::string {
        const auto spans = numberSpans(text);
        if (spans.empty()) {
            // A text without numbers still has to change, so it is cut to its first half, and the
            // message says so instead of naming a replacement.
            what += " (no number: truncated)";
            return text.substr(0, text.size() / 2);
        }
        const Span s = spans[rng.below(spans.size())];
        // Only the first 24 characters of the replacement are shown, because replaceList can hand
        // on a deep list of up to 10001 characters.
        what += " " + label + " '" + with.substr(0, 24) + (with.size() > 24 ? "...'" : "'") + " for '" +
                text.substr(s.at, s.size) + "' on line " + std::to_string(lineCount(text.substr(0, s.at)));
        return text.substr(0, s.at) + with + text.substr(s.at + s.size);
    };
    auto replaceList = [&](const std::string& label, const std::string& with) -> std::string {
        const auto spans = listSpans(text);
        // Files without a flow list, such as most plain-text inputs, get the list in place of a
        // number, so the reader still meets it.
        if (spans.empty()) return replaceNumber(label, with);
        const Span s = spans[rng.below(spans.size())];
        what += " " + label + " for the list on line " + std::to_string(lineCount(text.substr(0, s.at)));
        return text.substr(0, s.at) + with + text.substr(s.at + s.size);
    };
    switch (kind) {
        case Kind::DeleteLine: {
            // n is at least 1 even for an empty text, so the index is valid. Deleting the one line
            // of a one-line text gives an empty mutant.
            const size_t i = rng.below(n);
            what += " delete line " + std::to_string(i + 1);
            lines.erase(lines.begin() + static_cast<long>(i));
            return joinLines(lines);
        }
        case Kind::DuplicateLine: {
            const size_t i = rng.below(n);
            what += " duplicate line " + std::to_string(i + 1);
            // vector::insert with a const reference has to work when the value is an element of
            // the same vector, so lines[i] needs no copy first.
            lines.insert(lines.begin() + static_cast<long>(i), lines[i]);
            return joinLines(lines);
        }
        case Kind::SwapLines: {
            // Both draws may give the same line. The mutant then equals its input, which the
            // checks accept like any text that loads.
            const size_t a = rng.below(n), b = rng.below(n);
            what += " swap lines " + std::to_string(a + 1) + " and " + std::to_string(b + 1);
            std::swap(lines[a], lines[b]);
            return joinLines(lines);
        }
        case Kind::TextForNumber: {
            // Not all of these are plain words: "~" is YAML's null, the quoted 12 is a string that
            // looks like a number, and "1,5" becomes two entries inside a flow list.
            static const char* const kWords[] = {"abc", "true", "~", "\"12\"", "1,5", "0x1F"};
            return replaceNumber("text", rng.pick(kWords));
        }
        case Kind::HugeNumber: {
            // Values that break different number types: 1e39 fits a double but not a float,
            // 2147483648 is one more than a 32-bit int holds, and the long row of nines exceeds 64
            // bits.
            static const char* const kHuge[] = {"1e300", "1e39", "2147483648", "99999999999999999999999", "-1e300"};
            return replaceNumber("huge", rng.pick(kHuge));
        }
        case Kind::Negative: {
            // Besides plain negatives there is one close to zero, which may round to 0, and "-0",
            // which compares equal to 0 but keeps its sign as a float.
            static const char* const kNegative[] = {"-1", "-0.001", "-1000000", "-0"};
            return replaceNumber("negative", rng.pick(kNegative));
        }
        case Kind::NotANumber: return replaceNumber("NaN", spelling.nan);
        case Kind::Infinite: return replaceNumber("infinity", rng.below(2) ? spelling.inf : spelling.negInf);
        case Kind::EmptyList: return replaceList("empty list", "[]");
        // 60 levels is well short of the 2000 that ReaderBoundsTest expects to be refused as too
        // deep, and 5000 is well past it, so both sides of the limit are tried.
        case Kind::DeepList: return replaceList("deep list", deepList(rng.below(2) ? 60 : 5000));
        case Kind::RandomBytes: {
            // Between 1 and 16 bytes of any value. They may hold newlines or zero bytes, so the
            // mutant can have more or fewer lines than its source; the checks count the lines of
            // the mutant for that reason.
            std::string bytes(1 + rng.below(16), '\0');
            for (char& c : bytes) c = static_cast<char>(rng.below(256));
            // The + 1 lets the bytes go after the last one. An empty text then gives position 0
            // and an insertion.
            const size_t at = rng.below(text.size() + 1);
            // Overwriting keeps the length and is done only when all the bytes fit. With 10 bytes
            // of text, 4 bytes at position 8 would run past the end, so they are inserted instead.
            const bool overwrite = rng.below(2) && at + bytes.size() <= text.size();
            what += std::string(" random bytes ") + (overwrite ? "over" : "in") + " line " +
                    std::to_string(lineCount(text.substr(0, at)));
            std::string out = text;
            if (overwrite) out.replace(at, bytes.size(), bytes);
            else out.insert(at, bytes);
            return out;
        }
        case Kind::Truncate: {
            // Both ends are possible: 0 leaves an empty text, and text.size() leaves the text
            // whole.
            const size_t at = rng.below(text.size() + 1);
            what += " cut at byte " + std::to_string(at);
            return text.substr(0, at);
        }
        case Kind::LongLine: {
            // i may equal n, which puts the new line after the last one. There is no lines[n], so
            // the indent is then taken from line n - 1.
            const size_t i = rng.below(n + 1);
            const std::string& near = lines[std::min(i, n - 1)];
            // The new line takes its neighbour's indent so that in YAML it lands inside the same
            // block and not just as an indentation error. A line that is empty or all spaces
            // counts as indent 0.
            const std::string indent = near.substr(0, near.find_first_not_of(' ') == std::string::npos
                                                          ? 0
                                                          : near.find_first_not_of(' '));
            // A row of nines can be read as one number of 100,000 digits, a row of x as a long
            // word.
            const std::string body(100000, rng.below(2) ? 'x' : '9');
            static const char* const kHeads[] = {"", "name: ", "- ", "t 1 click ", "tone sine 440 dur="};
            // The heads put the long text where different readers look for it: alone, as a YAML
            // value, as a list item, in a timeline event and in a sound's setting.
            const std::string head = rng.pick(kHeads);
            what += " a 100k line (\"" + head + "...\") before line " + std::to_string(i + 1);
            // `near` refers into `lines`, and the insertion may move the elements, so the indent
            // was copied out beforehand.
            lines.insert(lines.begin() + static_cast<long>(i), indent + head + body);
            return joinLines(lines);
        }
    }
    // Each case returns, so this is reached only by a kind without a case; the text then comes
    // back unchanged.
    return text;
}

// Case `index` of a file: one mutation, sometimes two.
Mutant mutate(const std::string& text, const std::string& name, int index, const Spelling& spelling) {
    // The generator lives for this one case, so case 37 can be made again without running cases 0
    // to 36.
    const uint64_t seed = seedFor(name, index);
    Rng rng(seed);
    Mutant m;
    m.what = name + " case " + std::to_string(index) + ":";
    m.text = mutateOnce(text, rng, spelling, m.what);
    // About one case in four gets a second mutation. It works on the result of the first, so line
    // numbers after the ';' refer to the text already changed once.
    if (rng.below(4) == 0) {
        m.what += ";";
        m.text = mutateOnce(m.text, rng, spelling, m.what);
    }
    // Printed before the mutant reaches its reader. std::cerr is unbuffered, so the line is out
    // even if the reader then crashes.
    if (const char* trace = std::getenv("DOGWATCH_ROBUSTNESS_TRACE"); trace && *trace) std::cerr << m.what << "\n";
    return m;
}

// ---------------------------------------------------------------- checks

std::string shortened(const std::string& s) { return s.size() > 240 ? s.substr(0, 240) + "..." : s; }

// Each line brings its own leading newline, so the result can be streamed straight after a
// message; an empty list adds nothing.
std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "\n  " + shortened(l);
    return s;
}

struct ProblemLine {
    std::string file;
    int line = -1;  // -1: the text has no "file:N: " at its start
};

ProblemLine parseProblem(const std::string& text) {
    ProblemLine p;
    const auto colon = text.find(':');
    // A text that begins with a colon has no file name, so it counts as having no position.
    if (colon == std::string::npos || colon == 0) return p;
    size_t i = colon + 1, digits = 0;
    long long line = 0;
    // At most 9 digits are read, so the value fits an int (999999999 is below 2147483647). With a
    // tenth digit the loop stops on a digit, the test for ':' fails, and the line stays -1.
    while (i < text.size() && isDigit(text[i]) && digits < 9) {
        line = line * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    if (digits == 0 || i >= text.size() || text[i] != ':') return p;
    p.file = text.substr(0, colon);
    p.line = static_cast<int>(line);
    return p;
}

// A problem line names a line of a file: 1 or more, and inside the text when it is the one read.
bool namesALine(const std::string& problem, const std::string& source, int sourceLines) {
    const ProblemLine p = parseProblem(problem);
    if (p.line < 1) return false;
    // Only the file whose text is at hand can be checked against a length. One line past the end
    // is allowed: for a text of 10 lines, 11 passes and 12 fails.
    return p.file != source || p.line <= sourceLines + 1;
}

// Of the log lines from `from` on: those of `source` must each name a line, and there must be one.
void expectProblemsWithLines(const std::vector<std::string>& lines, size_t from, const std::string& source,
                             const std::string& text, const std::string& what) {
    bool any = false;
    const int textLines = lineCount(text);
    for (size_t i = from; i < lines.size(); ++i) {
        // rfind with position 0 tests the start of the line only, so a log line that merely
        // mentions the source further on is passed over.
        if (lines[i].rfind(source + ":", 0) != 0) continue;
        // Skipped before `any` is set, so a summary alone does not count as naming a problem.
        if (lines[i].rfind(source + ": ", 0) == 0) continue;  // a closing summary without a line
        any = true;
        EXPECT_TRUE(namesALine(lines[i], source, textLines)) << what << "\n  " << shortened(lines[i]);
    }
    // Shows the log from `from` on. `from` must not exceed lines.size(), or the iterator would
    // pass the end.
    EXPECT_TRUE(any) << what << ": refused without a problem line naming " << source << ":"
                     << joined(std::vector<std::string>(lines.begin() + static_cast<long>(from), lines.end()));
}

bool finite(const dw::Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(const dw::Quat& q) { return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }

// Reads the bytes unchanged. A file that cannot be opened gives an empty string and no error,
// which is why several tests assert that the text is not empty.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The stream closes when the function returns, so a loader called next finds the whole text.
// Truncating matters when a mutant is shorter than the one before it.
void writeFile(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

fs::path dataDir() { return app::findDataDir(std::nullopt); }

// The files of a folder with an extension, sorted by name.
std::vector<fs::path> filesIn(const fs::path& dir, const std::string& ext) {
    std::vector<fs::path> out;
    // With error codes instead of exceptions, a missing folder gives an empty list, and the caller
    // decides whether that is a failure.
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ext) out.push_back(it->path());
    // Directory iteration has no defined order; sorting keeps the tests and their output in the
    // same order everywhere.
    std::sort(out.begin(), out.end());
    return out;
}

// Without an argument dataDir stays empty; DataCopy tests pass the root of their copy.
app::AppOptions quietOptions(std::optional<std::string> data = std::nullopt) {
    app::AppOptions o;
    o.memoryPrefs = true;
    o.echoLog = false;
    o.dataDir = std::move(data);
    return o;
}

// A private copy of the scene folder (the assets are linked, not copied), so that prefabs can
// be mutated where the loader reads them. Removed at the end of the test.
class DataCopy {
public:
    DataCopy() {
        // Needs a running test: outside one, current_test_info() is null. The process id and the
        // test's name keep tests that run side by side in separate folders.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        std::replace(name.begin(), name.end(), '/', '-');  // parameterised tests: "Prefabs/RobustPrefab"
        root_ = fs::temp_directory_path() / ("dogwatch-robust-" + std::to_string(::getpid()) + "-" + name);
        std::error_code ec;
        // Clears what an interrupted run with the same process id may have left, so that no old
        // mutant is mixed into the copy.
        fs::remove_all(root_, ec);
        fs::create_directories(root_, ec);
        fs::copy(dataDir() / "scenes", root_ / "scenes", fs::copy_options::recursive, ec);
        // The target is made absolute because a relative link would be resolved from the temporary
        // folder and not from the working directory.
        fs::create_directory_symlink(fs::absolute(dataDir() / "assets"), root_ / "assets", ec);
    }
    ~DataCopy() {
        std::error_code ec;
        // remove_all deletes a symbolic link and not what it points to, so the real assets stay.
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }
    fs::path scenes() const { return root_ / "scenes"; }

private:
    fs::path root_;
};

// The engine with every type of the game registered, for loading without playing.
struct TypedEngine {
    // The member e is built before this body runs, so the types can be registered in it here.
    TypedEngine() {
        e.log.setEcho(false);
        dw::registerEngineTypes(e.registry);
        game::registerGameScripts(e.registry);
    }
    dw::Engine e;
};

// Loads a mutant into the running app and plays it for 30 frames when it loads. When it does
// not, the running scene must stay and every problem must name its file and line: the scene
// manager writes the loader's problems to the log, then one closing line. `mutated` names the
// file that was mutated (the scene itself or a prefab it includes).
bool loadAndPlay(app::App& a, const std::string& sceneText, const std::string& sceneName, const std::string& mutated,
                 const Mutant& m) {
    dw::Log& log = a.engine().log;
    // Must come before the load: the checks below take all the lines in the log for those of this
    // mutant.
    log.clear();
    // Copied as a string so that it still holds the old name if the load changes the current
    // scene.
    const std::string before = a.scenes().currentName();
    if (a.scenes().loadText(sceneText, sceneName)) {
        // The scene stays loaded afterwards, so it is the one the next refused mutant has to leave
        // in place.
        for (int i = 0; i < kPlayFrames; ++i) a.engine().frame(kStep);
        return true;
    }
    EXPECT_EQ(a.scenes().currentName(), before) << m.what;
    const auto& lines = log.lines();
    // One problem and the closing line make at least two lines.
    EXPECT_GE(lines.size(), 2u) << m.what << ": refused without a problem line" << joined(lines);
    // EXPECT does not stop the function, so an empty log has to be caught here before back() is
    // called on it.
    if (lines.empty()) return false;
    EXPECT_NE(lines.back().find("not loaded"), std::string::npos) << m.what << joined(lines);
    // Counts the mutated text, which for a prefab is not sceneText: there the scene is the
    // unchanged host and the line limit applies to the prefab.
    const int textLines = lineCount(m.text);
    // Leaves out the last line, the closing one. Problems that name another file than `mutated`
    // must still have a line of 1 or more.
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        EXPECT_TRUE(namesALine(lines[i], mutated, textLines)) << m.what << "\n  " << shortened(lines[i]);
    return false;
}

// Test names from file names: "Level1.yaml" is Level1.
std::string caseName(const ::testing::TestParamInfo<std::string>& info) {
    // gtest accepts only letters, digits and underscores here and wants each name once per suite,
    // so files in one folder must not differ merely in characters that become '_'.
    std::string s = fs::path(info.param).stem().string();
    for (char& c : s)
        if (!isDigit(c) && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) c = '_';
    return s;
}

// The default "" skips nothing, since no file has an empty name.
std::vector<std::string> fileNames(const fs::path& dir, const std::string& skip = "") {
    std::vector<std::string> names;
    for (const auto& f : filesIn(dir, ".yaml"))
        if (f.filename() != skip) names.push_back(f.filename().string());
    return names;
}

// ---------------------------------------------------------------- scenes and prefabs

constexpr int kSceneCases = 40;
constexpr int kPrefabCases = 50;
constexpr int kBuildListCases = 60;

class RobustScene : public ::testing::TestWithParam<std::string> {};

TEST_P(RobustScene, MutantsLoadOrNameTheirLinesAndThoseThatLoadPlay) {
    const std::string name = GetParam();
    const std::string text = readFile(dataDir() / "scenes" / name);
    ASSERT_FALSE(text.empty());
    // One app serves all the cases, so a mutant is loaded over whatever the cases before it left
    // running.
    app::App a(quietOptions());
    ASSERT_TRUE(a.ready());
    int played = 0;
    for (int i = 0; i < kSceneCases && !HasFatalFailure(); ++i) {
        const Mutant m = mutate(text, name, i, kYaml);
        // The scene is itself the mutated file, so its name is passed twice and its problems are
        // checked against its own length.
        if (loadAndPlay(a, m.text, name, name, m)) ++played;
    }
    // Guards the test itself: if all mutants were refused, the loop would pass without a single
    // script having run.
    EXPECT_GT(played, 0) << "no mutant loaded: the mutations never reach the scripts";
}

// The folder is listed when the tests are registered, before any of them runs, so the data folder
// must be found by then. The build list is left out because it is not a scene.
INSTANTIATE_TEST_SUITE_P(Scenes, RobustScene, ::testing::ValuesIn(fileNames(dataDir() / "scenes", "build.yaml")),
                         caseName);

class RobustPrefab : public ::testing::TestWithParam<std::string> {};

TEST_P(RobustPrefab, MutantsLoadOrNameTheirLinesAndThoseThatLoadPlay) {
    // Declared before the app, so it is destroyed after it and the files are there for as long as
    // the app runs.
    DataCopy data;
    const std::string rel = "prefabs/" + GetParam();
    const fs::path file = data.scenes() / rel;
    // Kept in memory because the file is overwritten by each case; all mutants start from this
    // text and not from the previous mutant.
    const std::string original = readFile(file);
    ASSERT_FALSE(original.empty());
    app::App a(quietOptions(data.root().string()));
    ASSERT_TRUE(a.ready());
    // The prefab alone, or with every other one when it looks them up (the HUD finds the dog);
    // then a second time, read from its file again under overrides of its own.
    std::string host = "objects:\n  - prefab: " + rel + "\n";
    // Tried with the unmutated prefab, so that a failure in the loop comes from the mutation and
    // not from a missing companion.
    if (!a.scenes().loadText(host, "host.yaml")) {
        host = "objects:\n";
        for (const auto& other : fileNames(data.scenes() / "prefabs")) host += "  - prefab: prefabs/" + other + "\n";
        ASSERT_TRUE(a.scenes().loadText(host, "host.yaml")) << rel << " does not load even with every prefab"
                                                            << joined(a.engine().log.lines());
    }
    host += "  - prefab: " + rel + "\n    name: Second\n    position: [3, 0, 0]\n";
    for (int i = 0; i < kPrefabCases && !HasFatalFailure(); ++i) {
        const Mutant m = mutate(original, rel, i, kYaml);
        // Written before the load because the host only names the prefab, and the loader reads its
        // text from this file.
        writeFile(file, m.text);
        loadAndPlay(a, host, "host.yaml", rel, m);
    }
}

// Takes the names from the real data folder, since a DataCopy exists only while a test runs.
INSTANTIATE_TEST_SUITE_P(Prefabs, RobustPrefab, ::testing::ValuesIn(fileNames(dataDir() / "scenes" / "prefabs")),
                         caseName);

TEST(RobustScenes, AMutatedBuildListIsReadOrNamesItsLine) {
    DataCopy data;
    const fs::path file = data.scenes() / "build.yaml";
    const std::string original = readFile(file);
    ASSERT_FALSE(original.empty());
    for (int i = 0; i < kBuildListCases; ++i) {
        const Mutant m = mutate(original, "build.yaml", i, kYaml);
        writeFile(file, m.text);
        dw::Engine e;
        e.log.setEcho(false);
        dw::SceneManager sm(e);
        bool read = false;
        // Catching here keeps the remaining mutants running and ties the exception to the mutation
        // that caused it.
        try {
            read = sm.setDataDir(data.root());
        } catch (const std::exception& ex) {
            ADD_FAILURE() << m.what << ": the build list reader threw: " << ex.what();
            continue;
        }
        // The log names the file with its folder, while mutate() uses the bare name for the seed
        // and messages.
        if (!read) expectProblemsWithLines(e.log.lines(), 0, "scenes/build.yaml", m.text, m.what);
    }
}

// ---------------------------------------------------------------- rigs and clips

constexpr int kRigCases = 75;
constexpr int kClipCases = 40;

void expectSoundRig(const dw::Rig& rig, dw::Log& log, const std::string& what) {
    // In a helper, ASSERT leaves only the helper; the test goes on with the next mutant.
    ASSERT_FALSE(rig.joints.empty()) << what;
    std::set<std::string> names;
    for (size_t i = 0; i < rig.joints.size(); ++i) {
        const dw::RigJoint& j = rig.joints[i];
        // Parents must come before their children, so one pass in order finds each parent already
        // done. Joint 0 can therefore only have a negative parent.
        EXPECT_LT(j.parent, static_cast<int>(i)) << what;
        EXPECT_TRUE(names.insert(j.name).second) << what << ": joint " << j.name << " twice";
        EXPECT_TRUE(finite(j.restPosition) && finite(j.restQuat)) << what << ": joint " << j.name;
        for (const dw::RigPart& p : j.parts) {
            EXPECT_TRUE(finite(p.size) && finite(p.offset) && finite(p.rotationQuat)) << what << ": part " << p.name;
            // The smallest of the three sides has to be above zero, so a single flat or negative
            // side fails the part.
            EXPECT_GT(std::min({p.size.x, p.size.y, p.size.z}), 0.0f) << what << ": part " << p.name;
        }
    }
    // Values that are finite one by one can still overflow when they are combined down the chain
    // of joints, so the posed rig's bounds are checked as well.
    const auto world = dw::worldPose(rig, rig.restPose(), log);
    const dw::Bounds b = dw::rigBounds(rig, world);
    EXPECT_TRUE(finite(b.min) && finite(b.max)) << what;
}

TEST(RobustAnimation, MutatedRigsParseOrNameTheirLines) {
    const auto files = filesIn(dataDir() / "assets" / "rigs", ".yaml");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        const std::string text = readFile(file);
        for (int i = 0; i < kRigCases; ++i) {
            const Mutant m = mutate(text, name, i, kYaml);
            // A log of its own for each mutant, so problems of an earlier one cannot satisfy the
            // check.
            dw::Log log;
            log.setEcho(false);
            if (auto rig = dw::parseRig(m.text, name, log)) expectSoundRig(*rig, log, m.what);
            else expectProblemsWithLines(log.lines(), 0, name, m.text, m.what);
        }
    }
}

void expectSoundClip(const dw::Clip& c, const std::string& what) {
    EXPECT_TRUE(std::isfinite(c.length) && c.length >= 1e-3f) << what << ": clip " << c.name;
    for (const auto& t : c.tracks) {
        // Rotation and position keys go through the same checks: first the stored keys, then
        // samples at the start, inside, at the end, at 2.5 lengths and at one length before the
        // start, where clamping or looping has to hold.
        for (const auto* keys : {&t.rotation, &t.position}) {
            // Starts below zero so that a first key at time 0 passes the strict comparison.
            float last = -1;
            for (const auto& k : *keys) {
                // Strictly rising times mean that no two keys share a moment, which would leave an
                // interval of zero to interpolate over. The 1e-5 allows for float rounding at the
                // end of the clip.
                EXPECT_TRUE(k.time > last && k.time <= c.length + 1e-5f && finite(k.value))
                    << what << ": clip " << c.name << " track " << t.joint << " key at " << k.time;
                last = k.time;
            }
            for (float t01 : {0.0f, 0.37f, 1.0f, 2.5f, -1.0f})
                EXPECT_TRUE(finite(dw::sampleChannel(*keys, t.interpolation, t01 * c.length, c.length,
                                                     c.wrap == dw::WrapMode::Loop)))
                    << what << ": clip " << c.name << " track " << t.joint << " at " << t01 * c.length;
        }
    }
    for (size_t i = 0; i < c.events.size(); ++i) {
        EXPECT_TRUE(c.events[i].time >= 0 && c.events[i].time <= c.length + 1e-5f) << what;
        if (i > 0) {
            // Unlike keys, two events may have the same time, so this allows equality.
            EXPECT_LE(c.events[i - 1].time, c.events[i].time) << what;
        }
    }
}

TEST(RobustAnimation, MutatedClipFilesParseOrNameTheirLines) {
    std::vector<fs::path> files;
    std::error_code ec;
    // Clip files lie one folder below "clips"; files directly in it are not picked up.
    for (fs::directory_iterator it(dataDir() / "assets" / "clips", ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec))
            for (const auto& f : filesIn(it->path(), ".yaml")) files.push_back(f);
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        // The folder is part of the name, so files of the same name in two folders get different
        // seeds and can be told apart in messages.
        const std::string name = file.parent_path().filename().string() + "/" + file.filename().string();
        const std::string text = readFile(file);
        for (int i = 0; i < kClipCases; ++i) {
            const Mutant m = mutate(text, name, i, kYaml);
            dw::Log log;
            log.setEcho(false);
            if (auto clips = dw::parseClips(m.text, name, log)) {
                for (const auto& c : *clips) expectSoundClip(c, m.what);
            } else {
                expectProblemsWithLines(log.lines(), 0, name, m.text, m.what);
            }
        }
    }
}

// ---------------------------------------------------------------- sounds

constexpr int kSoundCases = 12;

TEST(RobustSounds, MutatedSoundsSynthesiseOrNameTheirLines) {
    const auto files = filesIn(dataDir() / "assets" / "sounds", ".sound");
    ASSERT_FALSE(files.empty());
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        const std::string text = readFile(file);
        for (int i = 0; i < kSoundCases; ++i) {
            const Mutant m = mutate(text, name, i, kPlain);
            dw::Log log;
            log.setEcho(false);
            const dw::AudioClip clip = dw::synthesise(m.text, name, log);
            // An empty clip is how a refusal shows here, so it has to come with a problem line.
            if (clip.empty()) {
                expectProblemsWithLines(log.lines(), 0, name, m.text, m.what);
                continue;
            }
            EXPECT_TRUE(clip.sampleRate >= 8000 && clip.sampleRate <= 48000) << m.what;
            EXPECT_LE(clip.length(), 121.0) << m.what;
            // Written as "not within 1" instead of "above 1" because comparisons with NaN are
            // false: this form finds NaN samples too.
            const auto bad = std::find_if(clip.samples.begin(), clip.samples.end(),
                                          [](float s) { return !(std::fabs(s) <= 1.0f); });
            // The message is evaluated only when the check fails, so *bad is not read when bad is
            // the end iterator.
            EXPECT_TRUE(bad == clip.samples.end())
                << m.what << ": sample " << (bad - clip.samples.begin()) << " is " << *bad;
        }
    }
}

// ---------------------------------------------------------------- input timelines

constexpr int kTimelineCases = 75;
constexpr double kTimelineStep = 0.1;  // a coarse step: the first case of a file reaches its late events
// 30 frames of 0.1 s cover 3 s, beyond the last timed event of kEveryAction at 1.7 s.
constexpr int kTimelineFrames = 30;
constexpr int kFramesAfterTheLastEvent = 3;

// Every action the format has, for the mutations to start from.
const char* const kEveryAction =
    "# every action\n"
    "step 0.0166667\n"
    "t 0.1 touch down 0 400 240\n"
    "t 0.2 touch move 0 420 250\n"
    "t 0.3 touch up 0 420 250\n"
    "t 0.3 touch down 1 on OK\n"
    "f 20 touch move 1 500 100\n"
    "t 0.6 touch cancel 1\n"
    "f 30 axis Horizontal 0.5\n"
    "f 31 axis Vertical -1\n"
    "f 40 axis Horizontal clear\n"
    "t 0.8 key down Escape\n"
    "t 0.9 key up Escape\n"
    "t 1.0 click OK\n"
    "t 1.1 press Boost\n"
    "t 1.2 release Boost\n"
    "t 1.3 pointer 100 200\n"
    "t 1.4 button down\n"
    "t 1.5 button up\n"
    "t 1.6 touch down 2 10 10\n"
    "t 1.7 touch up 2\n";

// A timeline can have both errors and events, so both are checked: a mistake on one line must not
// leave an unsound event from another.
void expectSoundTimeline(const dw::Timeline& tl, const Mutant& m, const std::string& name) {
    const int textLines = lineCount(m.text);
    for (const auto& err : tl.errors) EXPECT_TRUE(namesALine(err, name, textLines)) << m.what << "\n  " << shortened(err);
    if (tl.step) {
        // The step is optional, but one that was accepted must lie above 0 and at most at 1
        // second.
        EXPECT_TRUE(std::isfinite(*tl.step) && *tl.step > 0 && *tl.step <= 1) << m.what;
    }
    for (const auto& e : tl.events) {
        const std::string where = m.what + ": event of line " + std::to_string(e.line);
        EXPECT_FALSE(e.action.empty()) << where;
        // An event is due either by frame, counted from 1, or by time in seconds from 0; only the
        // one in use is checked.
        EXPECT_TRUE(e.byFrame ? e.frame >= 1 : std::isfinite(e.time) && e.time >= 0) << where;
        EXPECT_TRUE(std::isfinite(e.position.x) && std::isfinite(e.position.y)) << where;
        EXPECT_TRUE(std::isfinite(e.value)) << where << " has value " << e.value;
        // Stricter than namesALine: an event comes from a line that was read, so no line past the
        // end is allowed.
        EXPECT_TRUE(e.line >= 1 && e.line <= textLines) << where;
    }
}

TEST(RobustInput, MutatedTimelinesParseSoundlyAndPlayIntoALevel) {
    struct Source {
        std::string name, text;
    };
    std::vector<Source> sources = {{"every-action.timeline", kEveryAction}};
    // If the fixture folder is missing this adds nothing, and the built-in timeline is still run.
    for (const auto& f : filesIn(dataDir() / "tests" / "fixtures" / "sim", ".timeline"))
        sources.push_back({f.filename().string(), readFile(f)});
    app::App a(quietOptions());
    ASSERT_TRUE(a.ready());
    dw::Engine& e = a.engine();
    const std::string level = a.scenes().indexOf("Level1") >= 0 ? "Level1" : "";
    for (const auto& src : sources) {
        // Loaded again for each source, so that one file's cases do not start in the state
        // another's left behind.
        ASSERT_TRUE(a.loadFirstScene(level)) << joined(e.log.lines());
        for (int i = 0; i < kTimelineCases; ++i) {
            const Mutant m = mutate(src.text, src.name, i, kPlain);
            dw::Timeline tl = dw::parseTimeline(m.text, src.name);
            // Must come before the timeline is moved into its source below.
            expectSoundTimeline(tl, m, src.name);
            if (tl.events.empty()) continue;
            auto& input = e.service<dw::Input>();
            // The test keeps its own pointer so that it can ask finished() after each frame.
            auto source = std::make_shared<dw::TimelineSource>(e, std::move(tl), app::screenLocator(e));
            input.setSource(source);
            // The level's clock runs on from case to case, so the events of a later case mostly
            // fall due at once; a few frames more let what they started play out.
            int after = 0;
            // Ends early once the source has finished. If it reports so after the fifth frame,
            // that frame counts as the first of three and the loop ends after the seventh.
            for (int f = 0; f < kTimelineFrames && after < kFramesAfterTheLastEvent; ++f) {
                e.frame(kTimelineStep);
                if (source->finished()) ++after;
            }
            // Takes the source out before the next case brings its own, so no frame runs on an old
            // timeline.
            input.setSource(nullptr);
            e.log.clear();
        }
    }
}

// ---------------------------------------------------------------- documents made to multiply

// YAML aliases let a few lines stand for millions of objects, joints or keys (a node may even
// hold itself). Each reader must give up with a problem line instead of hanging or filling the
// memory; a reader that hangs here leaves the test to the run's time limit.
std::string aliasLevels(int levels) {
    // Each level holds the one below twice, so level n stands for 2^(n+1) - 1 objects: 1, 3, 7 and
    // so on. At 60 levels, 62 short lines stand for about 2.3 * 10^18.
    std::string s = "objects:\n  - &l0 {name: L0, components: [{type: AnimationPlayer, recolour: [a, b]}]}\n";
    for (int i = 1; i <= levels; ++i)
        s += "  - &l" + std::to_string(i) + " {name: L" + std::to_string(i) + ", children: [*l" + std::to_string(i - 1) +
             ", *l" + std::to_string(i - 1) + "]}\n";
    return s;
}

// repeated("x", 3) is "x, x, x", ready to go between brackets; a count of 0 gives an empty string.
std::string repeated(const std::string& item, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += (i ? ", " : "") + item;
    return s;
}

TEST(RobustHostile, ScenesThatMultiplyThroughAliasesAreRefused) {
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"an object inside itself", "objects:\n  - &a {name: A, children: [*a, *a]}\n"},
        {"an unnamed object inside itself, three times", "objects:\n  - &a {children: [*a, *a, *a]}\n"},
        {"objects doubling at every level", aliasLevels(60)},
        {"one long list in the component of an object inside itself",
         "objects:\n  - &o\n    name: O\n    components:\n      - {type: AnimationPlayer, recolour: [" +
             repeated("x", 2000) + "]}\n    children: [*o, *o]\n"},
        {"a component list inside an object inside itself",
         "objects:\n  - &o\n    components: &c [" + repeated("{type: Nope}", 50) + "]\n    children: [*o, *o]\n"},
        {"hints repeating one long list", "hints:\n  a: &v [" + repeated("x", 5000) + "]\n" + [] {
             // With `a` itself, 101 hints share the list of 5000 entries: 505,000 when written
             // out, from 5000 in the text.
             std::string s;
             for (int i = 0; i < 100; ++i) s += "  k" + std::to_string(i) + ": *v\n";
             return s;
         }()},
    };
    // The types are registered so that AnimationPlayer is a known component and its long list
    // really is read.
    TypedEngine typed;
    for (const auto& c : cases) {
        // The folder does not matter here, since none of the texts includes a prefab.
        dw::SceneLoader loader(typed.e, fs::temp_directory_path());
        const dw::LoadedScene s = loader.loadText(c.text, "hostile.yaml");
        ASSERT_FALSE(s.ok()) << c.what;
        // Being refused is not enough: the report must stay short as well, though the same mistake
        // is reached again through each alias.
        EXPECT_LE(s.errors.size(), 1000u) << c.what << ": every repeat named its own problem";
        const int textLines = lineCount(c.text);
        for (const auto& err : s.errors)
            EXPECT_TRUE(namesALine(err, "hostile.yaml", textLines)) << c.what << ": " << shortened(err);
    }
}

TEST(RobustHostile, RigsThatMultiplyThroughAliasesAreRefused) {
    // A complete part, so that case multiplies valid data; the {name: p} of the last case has
    // neither shape nor size.
    const std::string part = "{name: p, shape: box, size: 0.1}";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"a joint inside itself", "rig: X\njoints: &a {name: A, children: [*a, *a]}\n"},
        {"an unnamed joint inside itself", "rig: X\njoints: &a {children: [*a, *a, *a]}\n"},
        {"one long list of parts in every joint",
         "rig: X\njoints:\n  - &j {name: J, parts: [" + repeated(part, 1000) + "], children: [*j, *j]}\n"},
        {"one long list of bad parts in every joint",
         "rig: X\njoints:\n  - &j {name: J, parts: [" + repeated("{name: p}", 1000) + "], children: [*j, *j]}\n"},
    };
    for (const auto& c : cases) {
        dw::Log log;
        log.setEcho(false);
        EXPECT_FALSE(dw::parseRig(c.text, "hostile.yaml", log)) << c.what;
        // A bad part is named in each joint it is read for, until the rig holds too many.
        EXPECT_LE(log.lines().size(), 50000u) << c.what << ": every repeat named its own problems";
        expectProblemsWithLines(log.lines(), 0, "hostile.yaml", c.text, c.what);
    }
}

TEST(RobustHostile, ClipFilesThatMultiplyThroughAliasesAreRefused) {
    // 80 clips (one written, 79 aliases of it) of 80 tracks sharing one list of 80 keys.
    std::string keys;
    // Times run from 0 to 79, inside the length of 100 and rising, so the keys themselves give no
    // reason to refuse the file.
    for (int i = 0; i < 80; ++i) keys += std::string(i ? ", " : "") + "{t: " + std::to_string(i) + ", rot: [0, 0, 0]}";
    std::string text = "clips:\n  - &c\n    name: a\n    length: 100\n    wrap: once\n    tracks:\n      j0: &k [" + keys + "]\n";
    // With j0 this makes 80 tracks. Together with the 80 clips and 80 keys it comes to 512,000
    // keys from 80 written ones.
    for (int j = 1; j < 80; ++j) text += "      j" + std::to_string(j) + ": *k\n";
    for (int c = 1; c < 80; ++c) text += "  - *c\n";
    dw::Log log;
    log.setEcho(false);
    EXPECT_FALSE(dw::parseClips(text, "hostile.yaml", log));
    expectProblemsWithLines(log.lines(), 0, "hostile.yaml", text, "aliased clips");
    // Makes sure the file was refused for going over a limit and not for some other mistake in the
    // text.
    EXPECT_TRUE(log.contains("at most")) << joined(log.lines());
}

// ---------------------------------------------------------------- the command line

std::optional<int> parseArgs(std::vector<std::string> args, app::SimOptions& out) {
    // Parsers of argv expect the program's name at index 0. args is taken by value because it is
    // changed here and its buffers are handed out as writable char*.
    args.insert(args.begin(), "dogwatch-sim");
    std::vector<char*> argv;
    // The pointers lead into the strings of args, so args must not change from here on.
    for (auto& s : args) argv.push_back(s.data());
    // argv ends with a null pointer as it does in main, but the count passed on does not include
    // it: {"--frames", "-1"} gives a count of 3.
    argv.push_back(nullptr);
    return app::parseSimArgs(static_cast<int>(args.size()), argv.data(), out);
}

TEST(RobustCommandLine, BadArgumentsStopWithTheBadArgumentsStatus) {
    const std::vector<std::vector<std::string>> cases = {
        {"--frames", "-1"},      {"--frames", "abc"},         {"--frames"},
        {"--step", "0"},
        {"--step", "-1"},        {"--step", "1e300"},         {"--max-seconds", "-2"},
        {"--platform", "amiga"}, {"--no-such-flag"},          {"--input", "no such file.timeline"},
        {"--scene"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += " " + a;
        // Keeps the parser's messages out of the test output. gtest allows one capture of a stream
        // at a time, so each has to be ended before the next case.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        app::SimOptions o;
        const auto stop = parseArgs(args, o);
        // Called to end the capture; the text itself is dropped.
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        // has_value comes first because reading an empty optional is undefined; no value means
        // that the arguments were accepted.
        EXPECT_TRUE(stop.has_value() && *stop == app::kBadArguments) << shown;
    }
}

TEST(RobustCommandLine, OddButWellFormedArgumentsEndTheRunWithAStatus) {
    DataCopy broken;  // a data folder whose build list cannot be read
    writeFile(broken.scenes() / "build.yaml", "scenes: [\n");
    // Kept inside the copy so that it is removed along with it.
    const fs::path timeline = broken.root() / "bad.timeline";
    writeFile(timeline, "t -1 touch down\nnonsense\n");
    const std::vector<std::vector<std::string>> cases = {
        {"--scene", "No Such Scene", "--frames", "1"},
        {"--scene", "", "--frames", "1"},
        {"--data", (broken.root() / "nothing here").string(), "--frames", "1"},
        {"--data", broken.root().string(), "--frames", "1"},
        {"--input", timeline.string(), "--frames", "1"},
        {"--step", "nan", "--frames", "1"},
        {"--until-log", "", "--frames", "2"},
        {"--frames", "1", "--frames", "2"},
        {"--max-seconds", "1e-300"},
        {"--max-seconds", "nan"},
        {"--max-seconds", "1e300", "--frames", "3"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += " " + a;
        app::SimOptions o;
        testing::internal::CaptureStderr();
        const auto stop = parseArgs(args, o);
        testing::internal::GetCapturedStderr();
        // Either outcome is fine for these arguments: the parser may refuse them, or the run may
        // start and has to end with one of the statuses below.
        if (stop) {
            EXPECT_EQ(*stop, app::kBadArguments) << shown;
            continue;
        }
        // Set after parsing, so that these values hold whatever the arguments were.
        o.app.memoryPrefs = true;
        o.app.echoLog = false;
        const app::SimResult r = app::runSimulation(o);
        // Any of the three statuses will do. What fails is another status, or a run that crashes
        // or does not come back.
        EXPECT_TRUE(r.status == app::kConditionMet || r.status == app::kBadArguments || r.status == app::kTimeRanOut)
            << shown << " gave status " << r.status;
    }
}

}  // namespace

