// When a clip's samples are made and where they come from: lengths without samples, samples
// made in the background and waited for, and samples kept on disk between runs.
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundCache.h"
#include "engine/audio/SoundDescription.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/common/App.h"
#include "tests/support/QuietLog.h"

namespace dw {
namespace {

namespace fs = std::filesystem;

using testsupport::QuietLog;

// Sounds are made once per process, keyed by their text: every test writes texts of its own
// (a comment naming the test and a counter), so nothing comes from an earlier test.
std::string unique(const std::string& text) {
    // The comment is added after the text, so places named in messages still match what the test
    // wrote: a mistake in the second line is reported at 2.
    static int counter = 0;
    return text + "\n# " + ::testing::UnitTest::GetInstance()->current_test_info()->name() + " " +
           std::to_string(::getpid()) + " " + std::to_string(++counter) + "\n";
}

class ClipMakingTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("dw-making-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut off may have left a folder under the same process id and test name,
        // and its files would mix with those of this test.
        fs::remove_all(folder);
        fs::create_directories(folder / "sounds");
    }
    void TearDown() override {
        // The cache folder is set for the whole process, not for a library, so it is reset before
        // the files go; otherwise the next test would inherit a path into the removed folder.
        setSoundCacheFolder({});
        fs::remove_all(folder);
    }
    // Writes a sound and returns its text.
    std::string write(const std::string& name, const std::string& text) {
        // The returned text includes the added comment. Tests need it exactly as it stands in the
        // file, since the cache key is taken from the whole text.
        const std::string body = unique(text);
        std::ofstream(folder / "sounds" / (name + ".sound")) << body;
        return body;
    }
    // Calls synthesise without a library to get the samples a library is expected to give. Its
    // messages go to a log of its own, so the counts of lines in the test's log are not disturbed.
    std::vector<float> madeHere(const std::string& text) {
        QuietLog quiet;
        return synthesise(text, "here.sound", quiet).samples;
    }

    fs::path folder;
    QuietLog log;
};

TEST_F(ClipMakingTest, TheLengthIsKnownWithoutMakingTheSamples) {
    struct Case {
        const char* what;
        const char* text;
    };
    const Case cases[] = {
        {"a set length", "rate 8000\nlength 0.75\ntone sine 440\n"},
        {"until the last hit fades", "tone saw 220 dur=0.2 env=adsr:0.01:0.05:0.5:0.3 repeat=3:0.25\n"},
        {"notes at a tempo", "tempo 90\nnotes square | C5/8 E5/8 G5/4. r/8 C6/16\n"},
        {"a jittered pattern", "seed 3\nnoise white dur=30ms pattern=X.x.X step=0.1 jitter=0.04\n"},
        {"a loop", "length 1.5\nloop\nnoise pink lowpass=800\n"},
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string name = "s" + std::to_string(i++);
        const std::string text = write(name, c.text);
        ClipLibrary library(folder / "sounds", log);
        // The length has to be asked for before the full get below, or hasSamples could no longer
        // tell whether asking for it made the samples. For the first case 0.75 s at rate 8000
        // means 6000 frames.
        const AudioClip* length = library.get(name, ClipLibrary::Need::Length);
        ASSERT_NE(length, nullptr) << c.what;
        EXPECT_FALSE(length->hasSamples()) << c.what;
        const std::vector<float> samples = madeHere(text);
        ASSERT_FALSE(samples.empty()) << c.what;
        EXPECT_EQ(length->frames(), samples.size()) << c.what;
        const AudioClip* full = library.get(name);
        EXPECT_EQ(full->samples, samples) << c.what;
        // length is read again after the full get, so a pointer from a request for the length must
        // stay valid once the samples are there.
        EXPECT_EQ(full->length(), length->length()) << c.what;
    }
    EXPECT_TRUE(log.lines().empty()) << log.all();
}

TEST_F(ClipMakingTest, PreparedSoundsAreTheSameAndTheirLinesComeWithTheFirstGet) {
    const std::string music = write("music", "tempo 140\nkind music\nnotes triangle | C4/8 E4 G4 C5 G4 E4\n");
    write("broken", "tone sine 440 dur=0.1\ntone sine 440 dur=soon\n");
    ClipLibrary library(folder / "sounds", log);
    // Preparing has no result to look at, and it must stay silent even for a broken file, an
    // absent name and a name that is a path. What there is to say waits for get.
    library.prepare("music");
    library.prepare("broken");
    library.prepare("absent");
    library.prepare("../sounds/music");
    EXPECT_TRUE(log.lines().empty()) << "preparing says nothing\n" << log.all();

    EXPECT_EQ(library.get("music")->samples, madeHere(music));
    EXPECT_TRUE(log.lines().empty()) << log.all();
    // A file with a mistake gives a clip that is empty, while a name without a file gives nullptr,
    // so callers have to allow for both.
    const AudioClip* broken = library.get("broken");
    ASSERT_NE(broken, nullptr);
    EXPECT_TRUE(broken->empty());
    EXPECT_TRUE(log.contains("broken.sound:2: dur: 'soon' is not a time")) << log.all();
    // Counted after the first get of the broken sound. The second get must add nothing and the
    // absent name one line, which makes lines + 1.
    const size_t lines = log.lines().size();
    library.get("broken");
    EXPECT_EQ(library.get("absent"), nullptr);
    EXPECT_EQ(log.lines().size(), lines + 1) << "the broken file once, the absent name once\n" << log.all();
}

// Several engines of one process (the tests, a benchmark) asking at once, some preparing, some
// waiting, some needing lengths only: one making, the same samples for all.
TEST_F(ClipMakingTest, LibrariesOnManyThreadsGetOneMaking) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "desktop only: the web build has no threads to start";
#endif
    const std::string text = write("song", "length 2\nkind music\nnotes saw | C3/8 G3 C4 G3 E3 G3 C4 G3\n");
    const std::vector<float> expected = madeHere(text);
    // Both vectors have their full size before the threads start, and a thread writes only to its
    // own index, so no lock is needed. The results are read after the joins.
    std::vector<const AudioClip*> got(8, nullptr);
    std::vector<size_t> lengths(8, 0);
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&, t] {
                // The log and the library belong to the thread and end with it. The clips in got
                // are read after that, so they must outlive the library that handed them out.
                QuietLog own;
                ClipLibrary library(folder / "sounds", own);
                // Threads 0, 2, 4 and 6 prepare first. Threads 2 and 5 stop at the length, so
                // their places in got stay null and are skipped below.
                if (t % 2 == 0) library.prepare("song");
                lengths[t] = library.get("song", ClipLibrary::Need::Length)->frames();
                if (t % 3 != 2) got[t] = library.get("song");
            });
        for (std::thread& t : threads) t.join();
    }
    for (int t = 0; t < 8; ++t) {
        EXPECT_EQ(lengths[t], expected.size()) << t;
        if (t % 3 == 2) continue;
        ASSERT_NE(got[t], nullptr) << t;
        // Compares pointers, not samples: equal samples could also come from eight separate
        // makings, but one shared clip could not.
        EXPECT_EQ(got[t], got[0]) << t;
    }
    EXPECT_EQ(got[0]->samples, expected);
}

// Hits are rendered on several threads and mixed in the order of the text: a sound of many
// hits of every kind, long enough to be rendered in several batches, comes out the same to the
// last bit on one thread and on four.
TEST_F(ClipMakingTest, ThreadsDoNotChangeASample) {
    // The noise, jitter and spread depend on chance, so the random numbers of a hit must follow
    // from the seed and not from which thread renders it or when.
    const std::string text =
        "length 24\nloop\nseed 5\ntempo 120\nkind music\n"
        "tone saw 110 vib=5:0.2 lowpass=900..2000\n"
        "noise pink lowpass=600 gain=0.2\n"
        "notes square legato=0.9 env=adsr:0.01:0.1:0.6:0.4 spread=0.1 | C4/2 E4 G4 C5 G4 E4 C4 E4 G4 C5 G4 E4\n"
        "tone sine 160..42 dur=0.3 env=exp:0.05 pattern=X.x.X.x. step=0.25 repeat=12 jitter=0.01\n"
        "noise white dur=0.15 env=exp:0.05 highpass=1000 pattern=..X...X. step=0.25 repeat=12 spread=2\n";
    QuietLog quiet;
    sound::Description d;
    ASSERT_TRUE(sound::parse(text, "threads.sound", quiet, d)) << quiet.all();
    const std::vector<float> one = sound::render(d, 1);
    ASSERT_EQ(one.size(), sound::frameCount(d));
    // Compared without a tolerance. Adding floats in another order can change the last bit, so
    // this fails if hits are mixed as they finish. Three threads share the work out differently
    // from four.
    EXPECT_EQ(sound::render(d, 4), one);
    EXPECT_EQ(sound::render(d, 3), one);
}

// ---- the disk cache ----------------------------------------------------------------------------

TEST_F(ClipMakingTest, ACacheFileIsUsedOnlyWhenEverythingInItAgrees) {
    SoundCache cache(folder / "cache");
    const std::vector<float> samples = {0.0f, 0.25f, -0.5f, 0.125f, 1.0f, -1.0f, 0.0f};
    const uint64_t key = SoundCache::keyOf("some text");
    std::string why;
    ASSERT_TRUE(cache.write(key, 22050, samples, why)) << why;
    std::vector<float> out;
    ASSERT_EQ(cache.read(key, samples.size(), 22050, out, why), SoundCache::Read::Good) << why;
    EXPECT_EQ(out, samples);
    // Missing means that there is no file for the key, which is the ordinary case for a new sound.
    // A file that is there but does not agree is Bad instead.
    EXPECT_EQ(cache.read(SoundCache::keyOf("other text"), samples.size(), 22050, out, why),
              SoundCache::Read::Missing);

    const fs::path file = cache.fileFor(key);
    std::string good;
    {
        // The inner block closes the file before plant writes over it.
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto plant = [&](const std::string& bytes) { std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes; };
    struct Case {
        const char* what;
        std::function<std::string()> bytes;
        size_t frames;
        int rate;
    };
    // Changes one bit and leaves the size as it was, so the size cannot give the file away and the
    // contents have to be checked.
    auto flip = [&](size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x10);
        return b;
    };
    // Cutting or adding 4 bytes is one float's worth. The last two cases plant the good file
    // unchanged and ask for 8 frames instead of 7, or for 44100 instead of 22050: a file must also
    // fit the request.
    const Case cases[] = {
        {"cut short", [&] { return good.substr(0, good.size() - 4); }, samples.size(), 22050},
        {"longer than its sound", [&] { return good + std::string(4, '\0'); }, samples.size(), 22050},
        {"empty", [&] { return std::string(); }, samples.size(), 22050},
        {"not ours", [&] { return std::string(good.size(), 'x'); }, samples.size(), 22050},
        {"a sample changed", [&] { return flip(good.size() - 9); }, samples.size(), 22050},
        {"its key changed", [&] { return flip(9); }, samples.size(), 22050},
        {"the description wants more samples", [&] { return good; }, samples.size() + 1, 22050},
        {"another rate", [&] { return good; }, samples.size(), 44100},
    };
    for (const Case& c : cases) {
        plant(c.bytes());
        // Three nines are unlike any result of a read, so a reader that clears or partly fills out
        // before it refuses the file is caught. The reason is cleared too, or one from the case
        // before would pass for a new one.
        out.assign(3, 9.0f);
        why.clear();
        EXPECT_EQ(cache.read(key, c.frames, c.rate, out, why), SoundCache::Read::Bad) << c.what;
        EXPECT_FALSE(why.empty()) << c.what;
        EXPECT_EQ(out, std::vector<float>(3, 9.0f)) << c.what << ": nothing of a bad file is kept";
    }
}

TEST_F(ClipMakingTest, ALibraryReadsTheCacheAndReplacesABadFile) {
    setSoundCacheFolder(folder / "cache");
    const std::string text = write("jingle", "tempo 160\nnotes square | E5/16 G5 C6/8\n");
    const std::vector<float> expected = madeHere(text);
    SoundCache cache(folder / "cache");
    const uint64_t key = SoundCache::keyOf(text);
    // The bad file is planted before anything has been stored, so the test makes the folder
    // itself.
    fs::create_directories(cache.folder());
    std::ofstream(cache.fileFor(key), std::ios::binary) << "a file left by something else";

    ClipLibrary library(folder / "sounds", log);
    library.prepare("jingle");
    EXPECT_EQ(library.get("jingle")->samples, expected);
    // Preparing meets the bad file and get delivers the sound, yet the file may be reported only
    // once between them.
    ASSERT_EQ(log.lines().size(), 1u) << log.all();
    EXPECT_TRUE(log.contains("sound cache: jingle: " + cache.fileFor(key).filename().string() + " ignored")) << log.all();

    std::vector<float> stored;
    std::string why;
    // The text names no rate, and its sound is stored at 44100. Reading with another rate would
    // give Bad.
    EXPECT_EQ(cache.read(key, expected.size(), 44100, stored, why), SoundCache::Read::Good) << why;
    EXPECT_EQ(stored, expected) << "the bad file was replaced by the sound made";

    // What a later run meets: a good file is read instead of making the sound.
    const std::string second = write("chime", "tone sine 660 dur=0.2\n");
    // The right number of samples, or the file would be refused, but all of them 0.5, which a sine
    // never gives. Getting them back proves that the file was read and the sound not made.
    const std::vector<float> planted(madeHere(second).size(), 0.5f);
    ASSERT_TRUE(cache.write(SoundCache::keyOf(second), 44100, planted, why)) << why;
    EXPECT_EQ(library.get("chime")->samples, planted);
}

// Files whose sounds changed are left behind; past its bound the folder loses those used
// longest ago, and reading a file counts as using it.
TEST_F(ClipMakingTest, TheCacheKeepsTheFilesUsedLast) {
    SoundCache cache(folder / "cache");
    const std::vector<float> samples(250, 0.5f);  // 1,000 bytes and the header
    std::string why;
    std::vector<uint64_t> keys;
    for (int i = 0; i < 5; ++i) {
        keys.push_back(SoundCache::keyOf("sound " + std::to_string(i)));
        ASSERT_TRUE(cache.write(keys.back(), 8000, samples, why)) << why;
        // Older files first, whatever the file system's clock resolution.
        fs::last_write_time(cache.fileFor(keys.back()),
                            fs::file_time_type::clock::now() - std::chrono::hours(10 - i));
    }
    // At 5,000 bytes it is larger than the whole bound of three sound files, so counting it
    // towards the bound would cost further sounds.
    std::ofstream(cache.folder() / "notes.txt") << std::string(5000, 'x');  // not ours: left alone
    std::vector<float> out;
    ASSERT_EQ(cache.read(keys[0], samples.size(), 8000, out, why), SoundCache::Read::Good) << why;
    const uintmax_t one = fs::file_size(cache.fileFor(keys[0]));
    // Room for three of the five. The read above made key 0 the most recent, so it stays with keys
    // 4 and 3, and keys 1 and 2 go.
    cache.prune(3 * one);
    std::vector<bool> kept;
    for (uint64_t key : keys) kept.push_back(fs::exists(cache.fileFor(key)));
    EXPECT_EQ(kept, (std::vector<bool>{true, false, false, true, true}));
    EXPECT_TRUE(fs::exists(cache.folder() / "notes.txt"));
    cache.prune(10 * one);
    EXPECT_TRUE(fs::exists(cache.fileFor(keys[3]))) << "under its bound the folder keeps everything";
}

TEST_F(ClipMakingTest, AFolderThatCannotBeWrittenIsSaidOnceAndSoundsStillPlay) {
    // A plain file under the folder's name makes it impossible to create the folder, whatever
    // rights the user has.
    std::ofstream(folder / "cache") << "a file where the folder should be";
    setSoundCacheFolder(folder / "cache");
    const std::string a = write("a", "tone sine 300 dur=0.1\n");
    const std::string b = write("b", "tone sine 400 dur=0.1\n");
    ClipLibrary library(folder / "sounds", log);
    EXPECT_EQ(library.get("a")->samples, madeHere(a));
    EXPECT_EQ(library.get("b")->samples, madeHere(b));
    // Neither sound can be stored, so a message for each failure would give two lines.
    EXPECT_LE(log.lines().size(), 1u) << log.all();
}

// ---- sources: who gets samples -----------------------------------------------------------------

// A back end that reaches a device, as far as the sources can tell; it keeps the clips it is given.
struct DeviceBackend : SilentAudioBackend {
    // Not owned. The audio system takes over the back end, so the list of clips stays with the
    // test, which must keep it alive for as long as anything is played.
    std::vector<const AudioClip*>* given;
    explicit DeviceBackend(std::vector<const AudioClip*>* g) : given(g) {}
    int play(const AudioClip* clip, float volume, bool loop) override {
        given->push_back(clip);
        // Passing the call on keeps the silent back end's handling of voices, so the two rounds
        // below differ in the clips and not in the timing.
        return SilentAudioBackend::play(clip, volume, loop);
    }
    bool available() const override { return true; }
};

TEST_F(ClipMakingTest, OnlyABackEndThatReachesADeviceGetsSamples) {
    const std::string text = write("ping", "rate 8000\nlength 0.5\ntone sine 440\n");
    // The silent round comes first on purpose: sounds are kept for the whole process by their
    // text, so samples made in the device round could already be there.
    for (const bool device : {false, true}) {
        app::AppOptions options;
        options.memoryPrefs = true;
        options.echoLog = false;
        app::App app(options);
        Engine& e = app.engine();
        auto& audio = e.service<AudioSystem>();
        std::vector<const AudioClip*> given;
        // Replaced before the source plays, since whether samples are needed depends on the back
        // end in use.
        if (device) audio.setBackend(std::make_unique<DeviceBackend>(&given));
        audio.setSoundFolder(folder / "sounds");
        auto o = e.makeDetached("Speaker");
        auto& s = o->add<AudioSource>();
        s.clip = "ping";
        e.addToWorld(o);
        s.play();
        EXPECT_TRUE(s.isPlaying()) << device;
        // Asking for the clip here must not make samples either, or the check for the silent round
        // would fail.
        const AudioClip* clip = audio.clip("ping");
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(clip->hasSamples(), device);
        EXPECT_NEAR(clip->length(), 0.5, 1e-9);
        if (device) {
            ASSERT_EQ(given.size(), 1u);
            EXPECT_EQ(given[0]->samples, madeHere(text));
        }
        // 29 frames are about 0.483 s and 31 about 0.517 s, so the checks stand one frame either
        // side of the 0.5 s end and do not depend on rounding at frame 30.
        for (int i = 0; i < 29; ++i) e.frame(1.0 / 60.0);
        EXPECT_TRUE(s.isPlaying()) << device;
        for (int i = 0; i < 2; ++i) e.frame(1.0 / 60.0);
        EXPECT_FALSE(s.isPlaying()) << device << ": the same length either way";
    }
}

}  // namespace
}  // namespace dw
