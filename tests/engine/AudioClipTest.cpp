// Sound text -> clip: mistakes are located, synthesis is deterministic and produces the
// lengths, pitches, levels and loops the text asks for; the library loads and caches by name.
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include "tests/support/QuietLog.h"

namespace dw {
namespace {

using testsupport::QuietLog;

// Every caller gets the same file name, so expected log lines start with "test.sound:" and the
// clip is called "test".
AudioClip make(std::string_view text, Log& log) { return synthesise(text, "test.sound", log); }

// For text that should parse without complaint. A logged line fails the test but does not end it,
// and the clip comes back either way, so the caller's own checks still run.
AudioClip makeClean(std::string_view text) {
    QuietLog log;
    AudioClip clip = make(text, log);
    EXPECT_TRUE(log.lines().empty()) << log.all();
    return clip;
}

float peak(const AudioClip& c, double from = 0.0, double to = 1e9) {
    // Both bounds truncate to whole samples, so 0.1 s at 44100 Hz is sample 4410. A start at or
    // past the end leaves the loop nothing to do and the peak is 0.
    size_t a = static_cast<size_t>(from * c.sampleRate);
    // Clamped as a double: the default end is past what a 32-bit size_t holds.
    size_t b = static_cast<size_t>(std::min(double(c.samples.size()), to * c.sampleRate));
    float p = 0.0f;
    for (size_t i = a; i < b; ++i) p = std::max(p, std::fabs(c.samples[i]));
    return p;
}

// Nothing is clamped here: the caller must keep from + count within the clip and count above zero.
double rms(const AudioClip& c, size_t from, size_t count) {
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i) sum += double(c.samples[i]) * c.samples[i];
    return std::sqrt(sum / count);
}

// Frequency of a steady tone, from its upward zero crossings.
double frequency(const AudioClip& c) {
    int crossings = 0;
    // Zero counts as the upper side, so a wave that lands exactly on 0 is still counted once per
    // period.
    for (size_t i = 1; i < c.samples.size(); ++i)
        if (c.samples[i - 1] < 0.0f && c.samples[i] >= 0.0f) ++crossings;
    // A part period at either end can cost or add one crossing, which is 1 Hz on a one-second
    // clip.
    return crossings / c.length();
}

// ---- mistakes ------------------------------------------------------------------------------

struct Mistake {
    const char* text;
    int line;
    // A fragment looked for anywhere in the logged line, so the wording around it is free to
    // change.
    const char* what;
};

// Some rows depend on sums. A dur of 100 repeated 4 times 60 s apart ends at 3 * 60 + 100 = 280 s,
// over the 120 s limit. Eleven repeats of 100 s add up to 1100 s of synthesis, which is refused
// although "length 1" keeps the clip itself short. A tone of 5000 Hz fails only because "rate
// 8000" puts half the rate at 4000.
const Mistake kMistakes[] = {
    {"tone sawtooth 440 dur=1", 1, "unknown wave 'sawtooth'"},
    {"# a comment\n\ntone sine 440 dur=0.5 gian=2", 3, "unknown option 'gian'"},
    {"tone sine 440", 1, "how long"},
    {"noise white dur=abc", 1, "'abc' is not a time"},
    {"noise white dur=-1", 1, "cannot be negative"},
    {"tone sine 30000 dur=1", 1, "half the sample rate"},
    {"rate 8000\ntone sine 5000 dur=1", 2, "half the sample rate"},
    {"tone sine 440..X9 dur=1", 1, "'X9' is neither a frequency"},
    {"tone sine 440 dur=1 env=adsr:0.1:0.1", 1, "env 'adsr:0.1:0.1'"},
    {"tone sine 440 dur=1 env=adsr:0.1:0.1:1.5:0.1", 1, "adsr sustain"},
    {"notes square tempo=120\n| C4/4 H4/4", 2, "'H4' is not a note"},
    {"notes square tempo=120\n| C4/4\n| C4/3", 3, "must be 1, 2, 4, 8, 16 or 32"},
    {"notes square | C4/4", 1, "notes need a tempo"},
    {"notes square tempo=120", 1, "without notes"},
    {"| C4/4", 1, "must follow a notes line"},
    {"tone sine 440 dur=1 | C4/4", 1, "'|' belongs on notes lines only"},
    {"loop\ntone sine 440 dur=1", 1, "looping sound needs a length"},
    {"rate 22050\nrate 44100\ntone sine 440 dur=1", 2, "given twice (first on line 1)"},
    {"tone sine 440 dur=1 dur=2", 1, "dur given twice"},
    {"tone sine 440 dur=1 pattern=X.x", 1, "pattern needs step"},
    {"tone sine 440 dur=1 pattern=X?x step=0.1", 1, "pattern character '?'"},
    {"tone sine 440 dur=1 at=2b", 1, "needs a tempo"},
    {"noise white dur=1 vib=5:1", 1, "vib does not apply to a noise line"},
    {"notes sine tempo=60 dur=1 | C4/4", 1, "dur does not apply to a notes line"},
    {"tone sine 440 dur=1 repeat=5000", 1, "repeat count: 5000 is out of 1..4096"},
    {"tone sine 440 dur=100 repeat=4:60", 1, "longer than 120 s"},
    {"length 1\ntone sine 440 dur=100 repeat=11:0.01", 2, "add up to more than 1000 s"},
    {"tone sine 440 dur=1 vib=5", 1, "vib takes RATE:DEPTH[:SHAPE]"},
    {"tone sine 440 dur=1 am=5:0.5:wobbly", 1, "unknown shape 'wobbly'"},
    {"tone sine 440 dur=1 gain=loud", 1, "'loud' is not a gain"},
    {"tone sine 440 dur=1 sizzle", 1, "expected key=value, got 'sizzle'"},
    {"length 1\ntone sine 440 at=2", 2, "starts at or after the end"},
    {"bogus 12\ntone sine 440 dur=1", 1, "unknown statement 'bogus'"},
    {"", 1, "nothing to play"},
};

// Carries no state; TEST_P needs a fixture that names the parameter type.
class SoundMistakes : public ::testing::TestWithParam<Mistake> {};

TEST_P(SoundMistakes, AreLoggedWithFileAndLineAndGiveAnEmptyClip) {
    const Mistake& m = GetParam();
    QuietLog log;
    AudioClip clip = make(m.text, log);
    // One mistake anywhere empties the whole clip, yet the clip keeps its name.
    EXPECT_TRUE(clip.empty());
    EXPECT_EQ(clip.name, "test");
    const std::string where = "test.sound:" + std::to_string(m.line) + ": ";
    // Any one matching line is enough, so a text may log further lines without failing here.
    bool found = std::any_of(log.lines().begin(), log.lines().end(), [&](const std::string& l) {
        // rfind with position 0 can match only at the start of the line, which makes it a "starts
        // with" test.
        return l.rfind(where, 0) == 0 && l.find(m.what) != std::string::npos;
    });
    EXPECT_TRUE(found) << "wanted " << where << "..." << m.what << "\nlog:\n" << log.all();
}

INSTANTIATE_TEST_SUITE_P(Parser, SoundMistakes, ::testing::ValuesIn(kMistakes));

TEST(SoundParser, ReportsEveryMistakeNotOnlyTheFirst) {
    QuietLog log;
    AudioClip clip = make("tone sine 440 dur=1\ntone buzz 440 dur=1\n\nnoise grey dur=1\n", log);
    EXPECT_TRUE(clip.empty());
    EXPECT_TRUE(log.contains("test.sound:2: unknown wave 'buzz'")) << log.all();
    EXPECT_TRUE(log.contains("test.sound:4: unknown noise 'grey'")) << log.all();
}

TEST(SoundParser, ReadsEveryFeatureOfTheFormatWithoutComplaint) {
    // The lines end in \r\n, so a carriage return must not stick to the last value on a line. The
    // row that starts with '|' continues the notes line above it.
    AudioClip clip = makeClean(
        "# all of it\r\n"
        "rate 16000\r\n"
        "tempo 120   # beats per minute\r\n"
        "length 4b\r\n"
        "seed 99\r\n"
        "gain -3db\r\n"
        "normalize 0.9\r\n"
        "tone saw 220..440..330 dur=250ms env=adsr:0.01:0.05:0.6:0.1 curve=lin vib=5:0.3:triangle "
        "am=3:0.2:square drift=2:0.5 fm=2:1.5 lowpass=3000..800 q=2 drive=1.5 repeat=3:0.5b:0.7\r\n"
        "tone square C#5 dur=0.05 duty=0.25 env=exp:0.002:0.02 pattern=X.x-4... step=0.25b "
        "jitter=0.01 spread=1\r\n"
        "noise pink dur=0.1 env=ar:0.01:0.05 highpass=200 bandpass=1000 gain=0.5\r\n"
        "noise brown env=exp:0.1 at=1b\r\n"
        "notes triangle tempo=240 legato=0.5 transpose=-12 | C5/8 E5 G5/4. r/8t C5+E5+G5/2\r\n"
        "| A4/16 B4 C5/32 r\r\n");
    EXPECT_EQ(clip.sampleRate, 16000);
    // Four beats at 120 per minute are 4 * 0.5 s. The length line fixes this whatever the sound
    // lines add up to.
    EXPECT_DOUBLE_EQ(clip.length(), 2.0);
    EXPECT_GT(peak(clip), 0.5f);
}

// ---- synthesis -------------------------------------------------------------------------------

const char* kNoisySound =
    "noise white dur=0.3 bandpass=1000..3000 pattern=XxX step=0.1 jitter=0.02 spread=3\n"
    "tone saw 200 dur=0.5 drift=6:2 am=7:0.5\n";

TEST(SoundSynthesis, SameTextGivesTheSameSamples) {
    AudioClip a = makeClean(kNoisySound);
    AudioClip b = makeClean(kNoisySound);
    // Two empty clips would compare equal, so the check below means nothing without this one.
    ASSERT_FALSE(a.empty());
    // Exact equality, sample by sample. The text uses noise, jitter, spread and drift together, so
    // a random source that is not restarted for each synthesis shows up here.
    EXPECT_EQ(a.samples, b.samples);
}

TEST(SoundSynthesis, TheSeedChangesTheNoise) {
    AudioClip a = makeClean(kNoisySound);
    AudioClip b = makeClean(std::string("seed 2\n") + kNoisySound);
    // Clips of different lengths would differ anyway; equal sizes make the next check one about
    // the sample values.
    ASSERT_EQ(a.samples.size(), b.samples.size());
    EXPECT_NE(a.samples, b.samples);
}

struct LengthCase {
    const char* text;
    double seconds;
};

// The expected times can be worked out by hand. "X..X" with step 0.25 starts its last hit at 3 *
// 0.25 = 0.75 s and adds 0.1 s, giving 0.85. At tempo 120 a quarter, an eighth and a dotted eighth
// last 0.5 + 0.25 + 0.375 = 1.125 s. At tempo 60 three triplet eighths fill one second and the
// half note two more; a note without a length takes the one before it. A tone with no dur fills
// the given length.
const LengthCase kLengths[] = {
    {"tone sine 440 dur=0.5", 0.5},
    {"length 2\ntone sine 440 dur=0.5", 2.0},
    {"length 1\ntone sine 440 dur=3", 1.0},
    {"tone sine 440 dur=0.5 env=adsr:0.01:0:1:0.25", 0.75},  // the release follows the hold
    {"tone sine 440 env=exp:0.05", 0.3},                      // six decay times
    {"tempo 120\nlength 8b\ntone sine 440", 4.0},
    {"tone sine 100 dur=0.1 pattern=X..X step=0.25", 0.85},
    {"tone sine 440 dur=0.1 repeat=3:0.5", 1.1},
    {"noise white dur=80ms at=100ms", 0.18},
    {"notes square tempo=120 legato=1 | C4/4 D4/8 E4/8.", 1.125},
    {"notes square tempo=60 legato=1 | C4/8t D4 E4 F4/2", 3.0},
};

class SoundLengths : public ::testing::TestWithParam<LengthCase> {};

TEST_P(SoundLengths, FollowTheText) {
    AudioClip clip = makeClean(GetParam().text);
    // The tolerance is one and a half samples, which allows for rounding to a whole sample and no
    // more.
    EXPECT_NEAR(clip.length(), GetParam().seconds, 1.5 / clip.sampleRate) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Synthesis, SoundLengths, ::testing::ValuesIn(kLengths));

struct PitchCase {
    const char* text;
    double hz;
};

// A transpose of 12 semitones is an octave, so A4 at 440 Hz becomes 880. The notes row uses
// legato=1 and a one-second quarter so that the tone fills the clip; a gap would lower the count
// that frequency() divides by the length.
const PitchCase kPitches[] = {
    {"tone sine 441 dur=1", 441.0},
    {"tone sine A4 dur=1", 440.0},
    {"tone triangle C5 dur=1", 523.25},
    {"tone sine Bb3 dur=1", 233.08},
    {"notes sine tempo=60 legato=1 transpose=12 | A4/4", 880.0},
    {"rate 8000\ntone sine 1000 dur=1", 1000.0},
};

class SoundPitches : public ::testing::TestWithParam<PitchCase> {};

TEST_P(SoundPitches, AreTheOnesAskedFor) {
    AudioClip clip = makeClean(GetParam().text);
    // The margin covers the one crossing that may be lost or gained at the ends of these
    // one-second clips.
    EXPECT_NEAR(frequency(clip), GetParam().hz, 1.5) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Synthesis, SoundPitches, ::testing::ValuesIn(kPitches));

TEST(SoundSynthesis, NeverLeavesFullScale) {
    // A gain of 40 dB multiplies by 100, so the sum lies far outside the range and has to be
    // limited.
    AudioClip clip = makeClean("gain 40db\ntone square 200 dur=0.2\nnoise white dur=0.2 gain=3");
    EXPECT_FLOAT_EQ(peak(clip), 1.0f);
    // EXPECT_FLOAT_EQ accepts a value a few rounding steps above 1, so each sample is held to the
    // strict limit here. A NaN fails too, since it compares false with both bounds.
    for (float s : clip.samples) ASSERT_TRUE(s >= -1.0f && s <= 1.0f);
}

TEST(SoundSynthesis, NormalizeSetsThePeak) {
    // With gain=7 the sum is well over full scale before it is normalised, so the level has to
    // come down to 0.5 rather than up.
    AudioClip clip = makeClean("normalize 0.5\ntone sine 300 dur=0.2 gain=7\ntone saw 90 dur=0.2");
    EXPECT_NEAR(peak(clip), 0.5f, 1e-6);
}

TEST(SoundSynthesis, RestsAreSilentAndRepeatsFadeByTheirFactor) {
    // At tempo 60 each quarter lasts one second: note, rest, note. The windows stay a little
    // inside those seconds so that the edges of the notes do not count.
    AudioClip notes = makeClean("notes sine tempo=60 legato=1 | A4/4 r/4 A4/4");
    EXPECT_GT(peak(notes, 0.1, 0.9), 0.9f);
    EXPECT_EQ(peak(notes, 1.01, 1.99), 0.0f);
    EXPECT_GT(peak(notes, 2.1, 2.9), 0.9f);

    AudioClip echo = makeClean("tone sine 440 dur=0.1 repeat=3:0.2:0.5");
    // The copies start at 0, 0.2 and 0.4 s, and the factor applies again each time: 1, 0.5, 0.25.
    // Dividing by the first peak removes the overall level.
    EXPECT_NEAR(peak(echo, 0.2, 0.3) / peak(echo, 0.0, 0.1), 0.5, 0.01);
    EXPECT_NEAR(peak(echo, 0.4, 0.5) / peak(echo, 0.0, 0.1), 0.25, 0.01);
    EXPECT_EQ(peak(echo, 0.11, 0.19), 0.0f);

    AudioClip accents = makeClean("tone sine 440 dur=0.1 pattern=X.x. step=0.2");
    // The second hit is the third character, so it starts at 2 * 0.2 = 0.4 s. A small x plays at
    // 0.6 of the level of a capital X.
    EXPECT_NEAR(peak(accents, 0.4, 0.5) / peak(accents, 0.0, 0.1), 0.6, 0.01);
}

// A loop's last sample must run on into its first: no jump, and no dip in loudness around
// the seam, for tones (whose period does not divide the loop) and for noise.
TEST(SoundLoops, HaveNoSeam) {
    AudioClip tone = makeClean("length 1\nloop\ntone sine 433.3 vib=3.3:0.5 lowpass=2000");
    const size_t n = tone.samples.size();
    float biggestStep = 0.0f;
    // The largest step inside the clip is the yardstick: the jump from the last sample back to the
    // first may be at most 5% above what the tone does by itself.
    for (size_t i = 1; i < n; ++i)
        biggestStep = std::max(biggestStep, std::fabs(tone.samples[i] - tone.samples[i - 1]));
    EXPECT_LE(std::fabs(tone.samples[0] - tone.samples[n - 1]), biggestStep * 1.05f);
    // 25 ms of the one-second clip, about eleven periods of the tone, long enough for a steady
    // rms.
    const size_t window = n / 40;
    EXPECT_NEAR(rms(tone, 0, window) / rms(tone, n / 2, window), 1.0, 0.05);
    EXPECT_NEAR(rms(tone, n - window, window) / rms(tone, n / 2, window), 1.0, 0.05);

    AudioClip noise = makeClean("length 1\nloop crossfade=0.1\nnoise white lowpass=3000");
    const size_t m = noise.samples.size();
    const size_t w = m / 20;  // the crossfade
    // The tolerance is wider than for the tone because the rms of noise varies from one window to
    // the next.
    EXPECT_NEAR(rms(noise, 0, w) / rms(noise, m / 2, w), 1.0, 0.15);
}

TEST(SoundLoops, WrapWhatRunsPastTheEndToTheStart) {
    // The tone runs from 0.9 to 1.2 s in a clip of 1 s, so its last 0.2 s must sound at the start
    // and the stretch from 0.2 to 0.9 s stays silent.
    AudioClip clip = makeClean("length 1\nloop\ntone sine 440 at=0.9 dur=0.3");
    EXPECT_DOUBLE_EQ(clip.length(), 1.0);
    EXPECT_GT(peak(clip, 0.0, 0.18), 0.9f);
    EXPECT_EQ(peak(clip, 0.21, 0.89), 0.0f);
    EXPECT_GT(peak(clip, 0.91, 1.0), 0.9f);
}

// ---- files and the library ---------------------------------------------------------------------

class ClipLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the path, so different tests do not share a folder.
        folder = std::filesystem::temp_directory_path() /
                 ("dw-sounds-" + std::string(::testing::UnitTest::GetInstance()
                                                  ->current_test_info()
                                                  ->name()));
        // A run that was cut short may have left its files behind; a stale one would change what
        // names() lists.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        write("beep.sound", "tone sine 880 dur=0.1\n");
        write("menu_music.sound", "tempo 120\nnotes square | C5/8 E5/8\n");
        write("broken.sound", "tone sine 880 dur=0.1\ntone sine 880 dur=oops\n");
        // Lacks the .sound extension, so the library must pass over it.
        write("notes.txt", "not a sound");
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is on disk before a
        // library looks for it.
        std::ofstream(folder / name) << text;
    }

    std::filesystem::path folder;
    QuietLog log;
};

TEST_F(ClipLibraryTest, LoadsByNameOnceAndKeepsTheClip) {
    ClipLibrary library(folder, log);
    const AudioClip* beep = library.get("beep");
    ASSERT_NE(beep, nullptr);
    EXPECT_EQ(beep->name, "beep");
    EXPECT_NEAR(beep->length(), 0.1, 1e-3);
    std::filesystem::remove(folder / "beep.sound");  // cached: the file is not read again
    // The same pointer, not just an equal clip: callers may hold on to it while the library lives.
    EXPECT_EQ(library.get("beep"), beep);
    // The file is menu_music.sound; a space in the name asked for stands for the underscore, and
    // both spellings lead to one clip.
    EXPECT_NE(library.get("menu music"), nullptr);
    EXPECT_EQ(library.get("menu music"), library.get("menu_music"));
    EXPECT_TRUE(log.lines().empty()) << log.all();
}

TEST_F(ClipLibraryTest, AnUnknownNameLogsOneLineAndGivesNothing) {
    ClipLibrary library(folder, log);
    EXPECT_EQ(library.get("meow"), nullptr);
    // Asked again on purpose: the failure is remembered, so the log still holds one line after two
    // calls.
    EXPECT_EQ(library.get("meow"), nullptr);
    EXPECT_EQ(log.lines().size(), 1u) << log.all();
    EXPECT_TRUE(log.contains("meow"));
    // This path leaves the folder and comes back to a beep.sound that does exist, so a null result
    // means the name itself was refused.
    EXPECT_EQ(library.get("../" + folder.filename().string() + "/beep"), nullptr);
    EXPECT_EQ(library.get(""), nullptr);
}

TEST_F(ClipLibraryTest, ABrokenFileGivesAnEmptyClipAndNamesItsLine) {
    ClipLibrary library(folder, log);
    const AudioClip* broken = library.get("broken");
    // A file that exists but does not parse gives a clip without samples, while an unknown name
    // gives null.
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->empty());
    EXPECT_EQ(broken->length(), 0.0);
    EXPECT_TRUE(log.contains("broken.sound:2: dur: 'oops' is not a time")) << log.all();
}

TEST_F(ClipLibraryTest, ListsItsSounds) {
    ClipLibrary library(folder, log);
    // Sorted and without extensions. The broken file is listed as well, and notes.txt is not.
    EXPECT_EQ(library.names(), (std::vector<std::string>{"beep", "broken", "menu_music"}));
    // A folder that does not exist acts as an empty library and does not throw.
    ClipLibrary nowhere(folder / "missing", log);
    EXPECT_TRUE(nowhere.names().empty());
    EXPECT_EQ(nowhere.get("beep"), nullptr);
}

TEST_F(ClipLibraryTest, AFileThatCannotBeReadGivesAnEmptyClip) {
    // Calls the loader directly, without a library. The clip takes its name from the file name
    // without the extension, even though nothing could be read.
    AudioClip clip = loadSound(folder / "absent.sound", log);
    EXPECT_TRUE(clip.empty());
    EXPECT_EQ(clip.name, "absent");
    EXPECT_EQ(log.lines().size(), 1u) << log.all();
}

}  // namespace
TEST_F(ClipLibraryTest, EveryLibraryOfTheProcessGetsTheSameSoundAndItsLines) {
    QuietLog second;
    ClipLibrary a(folder, log), b(folder, second);
    const AudioClip* beepA = a.get("beep");
    const AudioClip* beepB = b.get("beep");
    ASSERT_NE(beepA, nullptr);
    ASSERT_NE(beepB, nullptr);
    // Compared by value: the two libraries must agree on the sound, not on its address.
    EXPECT_EQ(beepB->samples, beepA->samples);
    EXPECT_EQ(beepB->name, "beep");
    // A broken file's mistakes reach each log that asks for it, not only the first.
    a.get("broken");
    b.get("broken");
    EXPECT_TRUE(log.contains("broken.sound:2: dur: 'oops' is not a time")) << log.all();
    EXPECT_TRUE(second.contains("broken.sound:2: dur: 'oops' is not a time")) << second.all();
    // Equal counts show that neither log got fewer or more lines than the other.
    EXPECT_EQ(log.lines().size(), second.lines().size()) << log.all() << second.all();
    // A file changed on disk is made again from its new text.
    write("beep.sound", "tone sine 880 dur=0.3\n");
    // Needs a new library, since the older ones hold their clips. The new text has as many bytes
    // as the old, so the file's size alone does not reveal the change.
    ClipLibrary c(folder, log);
    ASSERT_NE(c.get("beep"), nullptr);
    EXPECT_NEAR(c.get("beep")->length(), 0.3, 1e-3);
    EXPECT_NEAR(a.get("beep")->length(), 0.1, 1e-3) << "a library keeps the clip it handed out";
}

}  // namespace
