// Voices and mixing: the mixer's arithmetic, the silent back end's state, and the SDL back end
// on SDL's "dummy" audio driver (a real device thread with no sound card behind it).
#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/desktop/SdlAudioBackend.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <thread>

namespace dw {
namespace {

// Plays clips of one repeated value through the mixer and both back ends, so an expected output is
// simply value times volume, summed over the voices. The mixer and the silent back end move on
// just when mix or advance is called, which makes their results exact. The SDL back end mixes on a
// device thread, so its tests sleep or poll with a time limit instead. Voices are handled by
// positive numbers throughout, and 0 means that nothing was started.
AudioClip constant(float value, size_t samples, int rate = 22050) {
    AudioClip clip;
    clip.name = "constant";
    clip.sampleRate = rate;
    clip.samples.assign(samples, value);
    return clip;
}

// ---- mixer -------------------------------------------------------------------------------------

// The limiter delays the mix by its look-ahead: a sample comes out this many frames later.
int latency(int rate) { return static_cast<int>(std::lround(Mixer::kLookAheadSeconds * rate)); }

TEST(Mixer, SumsVoicesAtTheirVolumesAndHoldsLoudSumsUnderTheCeiling) {
    AudioClip loud = constant(0.8f, 4000);
    AudioClip low = constant(-0.8f, 4000);
    AudioClip quarter = constant(0.25f, 4000);
    Mixer mixer;
    std::vector<float> out(256);
    // late + 200 is used as an index below, so the latency has to stay under 56 frames, about 2.5
    // ms at this rate, for the 256-frame block to hold it.
    const int late = latency(22050);

    mixer.play(&quarter, 0.5f, false);
    mixer.mix(out.data(), 256, 1, 22050);
    EXPECT_EQ(out[late - 1], 0.0f);
    EXPECT_FLOAT_EQ(out[late + 200], 0.125f);  // after its few milliseconds of fade-in

    // 1.6 and -2.4 are brought under the ceiling without a jump and without clipping.
    mixer.stopAll();
    for (const auto& [clip, n] : {std::pair{&loud, 2}, std::pair{&low, 3}}) {
        // The voices loop because 40 blocks of 256 frames are 10240 frames, well past the clip's
        // 4000 samples.
        for (int i = 0; i < n; ++i) mixer.play(clip, 1.0f, true);
        for (int block = 0; block < 40; ++block) {
            mixer.mix(out.data(), 256, 1, 22050);
            for (int f = 1; f < 256; ++f) {
                ASSERT_LE(std::fabs(out[f]), Mixer::kCeiling);
                // The first block is left out, as the voices are still fading in there. Later the
                // input is constant, so a difference between neighbouring frames can come just
                // from a change in gain.
                if (block > 0) {
                    ASSERT_LT(std::fabs(out[f] - out[f - 1]), 0.02f) << "a step in the gain";
                }
            }
        }
        // The limiter must not overdo it either: the level settles close to the ceiling, below
        // zero for the negative sum.
        EXPECT_NEAR(std::fabs(out[255]), Mixer::kCeiling, 0.01f);
        mixer.stopAll();
    }
}

TEST(Mixer, HoldsVolumesToZeroToOne) {
    AudioClip clip = constant(0.25f, 1000);
    Mixer mixer;
    int over = mixer.play(&clip, 3.0f, false);  // the crocodile's 3 plays at full scale
    int under = mixer.play(&clip, -1.0f, false);
    // NaN compares false with every number, so a clamp made of plain comparisons can let it
    // through; here it has to end up as 0.
    int nan = mixer.play(&clip, std::numeric_limits<float>::quiet_NaN(), false);
    EXPECT_EQ(mixer.volume(over), 1.0f);
    EXPECT_EQ(mixer.volume(under), 0.0f);
    EXPECT_EQ(mixer.volume(nan), 0.0f);
    // volume reports the new value at once, while the sound takes a few milliseconds to reach it.
    mixer.setVolume(under, 0.3f);
    EXPECT_FLOAT_EQ(mixer.volume(under), 0.3f);
    std::vector<float> out(512);
    mixer.mix(out.data(), 512, 1, 22050);  // the volume change fades in over a few ms
    // 0.25 at volume 1 plus 0.25 at volume 0.3; the NaN voice adds nothing.
    EXPECT_FLOAT_EQ(out[511], 0.25f + 0.075f);
}

TEST(Mixer, ResamplesAndDropsAOneShotVoiceWhenItsClipRunsOut) {
    AudioClip clip = constant(0.5f, 2205);  // 0.1 s at 22050 Hz
    Mixer mixer;
    int voice = mixer.play(&clip, 1.0f, false);
    std::vector<float> out(2 * 4410);
    // At 44100 Hz each output frame uses half a clip sample, so 2205 samples last 4410 frames.
    // After 4409 the position is 2204.5, still inside the clip, and the two frames mixed next take
    // it past the end.
    mixer.mix(out.data(), 4409, 2, 44100);  // 0.1 s at 44100 Hz, less one frame
    EXPECT_TRUE(mixer.playing(voice));
    const int late = latency(44100);
    // Channels are interleaved, so frame n has its left sample at 2n and its right one at 2n + 1.
    EXPECT_FLOAT_EQ(out[2 * (late + 400)], 0.5f);
    EXPECT_FLOAT_EQ(out[2 * (late + 400) + 1], 0.5f);  // both channels
    mixer.mix(out.data(), 2, 2, 44100);
    EXPECT_FALSE(mixer.playing(voice));
    EXPECT_EQ(mixer.voiceCount(), 0u);
}

TEST(Mixer, ALoopingVoiceGoesOnPastItsEnd) {
    AudioClip clip = constant(0.5f, 100);
    Mixer mixer;
    int voice = mixer.play(&clip, 1.0f, true);
    // 1000 frames are ten laps of the 100-sample clip, and the level still holds at the last one.
    std::vector<float> out(1000);
    mixer.mix(out.data(), 1000, 1, 22050);
    EXPECT_TRUE(mixer.playing(voice));
    EXPECT_FLOAT_EQ(out[999], 0.5f);
}

TEST(Mixer, PauseHoldsEveryVoiceAndMuteSilencesThemAsTheyGoOn) {
    AudioClip clip = constant(0.5f, 4000);
    Mixer mixer;
    int voice = mixer.play(&clip, 1.0f, false);
    // Filled with 9 so that a frame the mixer failed to write would show.
    std::vector<float> out(2000, 9.0f);

    // Pause fades out within a block, then holds: a second of pause moves nothing on.
    mixer.setPaused(true);
    mixer.mix(out.data(), 1000, 1, 22050);
    EXPECT_EQ(out[999], 0.0f);
    // 22000 frames are about a second, far more than the clip's 4000 samples, so a voice that
    // moved on during the pause would be gone.
    for (int i = 0; i < 22; ++i) mixer.mix(out.data(), 1000, 1, 22050);
    EXPECT_EQ(out[500], 0.0f);
    EXPECT_TRUE(mixer.playing(voice));  // held, not run out
    mixer.setPaused(false);

    mixer.setMuted(true);
    mixer.mix(out.data(), 1000, 1, 22050);
    EXPECT_EQ(out[999], 0.0f);
    EXPECT_TRUE(mixer.playing(voice));
    // The samples add up to exactly 4000: 1000 in the block that faded out, none while held, 1000
    // in the first muted block and 2000 here.
    mixer.mix(out.data(), 2000, 1, 22050);
    EXPECT_FALSE(mixer.playing(voice));  // it went on while muted
}

TEST(Mixer, MissingOrEmptyClipsAndUnknownVoicesDoNothing) {
    Mixer mixer;
    AudioClip empty;
    EXPECT_EQ(mixer.play(nullptr, 1.0f, false), 0);
    EXPECT_EQ(mixer.play(&empty, 1.0f, true), 0);
    // Numbers that belong to no voice are ignored, so a caller may stop a voice that has already
    // run out.
    mixer.stop(0);
    mixer.stop(42);
    mixer.setVolume(42, 0.5f);
    EXPECT_FALSE(mixer.playing(42));
    EXPECT_EQ(mixer.voiceCount(), 0u);
    std::vector<float> out(16, 9.0f);
    // With no voices the block is still overwritten, with silence, and does not keep the 9s.
    mixer.mix(out.data(), 16, 1, 22050);
    EXPECT_EQ(out[5], 0.0f);
}

// ---- silent back end ---------------------------------------------------------------------------

TEST(SilentAudioBackend, KeepsTheStateOfEveryVoice) {
    AudioClip clip = constant(0.5f, 22050);  // 1 s
    // There is no device here: time moves by the seconds passed to advance, and one-shot voices
    // end by that clock.
    SilentAudioBackend audio;
    EXPECT_FALSE(audio.available());
    int music = audio.play(&clip, 0.5f, true);
    int bark = audio.play(&clip, 1.0f, false);
    EXPECT_GT(music, 0);
    EXPECT_NE(music, bark);
    EXPECT_TRUE(audio.playing(music));
    EXPECT_TRUE(audio.playing(bark));
    EXPECT_FLOAT_EQ(audio.volume(music), 0.5f);
    audio.setVolume(music, 0.2f);
    EXPECT_FLOAT_EQ(audio.volume(music), 0.2f);

    audio.setPaused(true);
    // Five seconds would end the 1 s clip several times over if the pause did not hold it.
    audio.advance(5.0);  // in the background nothing moves on
    EXPECT_TRUE(audio.paused());
    EXPECT_TRUE(audio.playing(bark));
    audio.setPaused(false);

    audio.setMuted(true);
    EXPECT_TRUE(audio.muted());
    // Muted voices go on: 0.6 s leaves bark playing and 1.2 s is past its end.
    audio.advance(0.6);
    EXPECT_TRUE(audio.playing(bark));
    audio.advance(0.6);
    EXPECT_FALSE(audio.playing(bark));  // ran out
    EXPECT_TRUE(audio.playing(music));  // loops

    audio.stop(music);
    EXPECT_FALSE(audio.playing(music));
    EXPECT_EQ(audio.voiceCount(), 0u);
    EXPECT_EQ(audio.play(nullptr, 1.0f, false), 0);
}

// ---- SDL back end ------------------------------------------------------------------------------

class SdlAudio : public ::testing::Test {
protected:
    void SetUp() override { log.setEcho(false); }
    // The variable holds for the whole process, so it would change the driver for tests that run
    // later.
    void TearDown() override { unsetenv("SDL_AUDIODRIVER"); }

    // Waits, at most a few seconds, for a voice to stop on the device's own thread.
    static bool waitUntilStopped(const AudioBackend& audio, int voice) {
        for (int i = 0; i < 500 && audio.playing(voice); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !audio.playing(voice);
    }

    Log log;
};

TEST_F(SdlAudio, OpensTheDummyDeviceAndPlaysAndStopsVoices) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "desktop only: SDL's dummy device mixes on a thread, and the web's SDL has none";
#endif
    // SDL picks its driver when audio is initialised, so this must come before the back end is
    // built.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudioBackend audio(log);
    ASSERT_TRUE(audio.available()) << (log.lines().empty() ? "" : log.lines().front());
    // A device that opens normally logs nothing, so the log can be kept for real problems.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_GT(audio.deviceRate(), 0);
    EXPECT_GT(audio.deviceChannels(), 0);

    AudioClip shortClip = synthesise("tone sine 880 dur=0.05", "blip.sound", log);
    AudioClip loop = constant(0.9f, 1000);
    int music = audio.play(&loop, 1.0f, true);
    int a = audio.play(&loop, 1.0f, true);  // 1.8 in sum: clamped by the callback
    int blip = audio.play(&shortClip, 1.0f, false);
    EXPECT_GT(music, 0);
    EXPECT_TRUE(audio.playing(music));
    audio.setVolume(a, 0.5f);
    audio.stop(a);
    EXPECT_FALSE(audio.playing(a));

    // Nothing in the test moves time on, so the blip can end just because the device thread is
    // mixing.
    EXPECT_TRUE(waitUntilStopped(audio, blip)) << "the device thread never mixed the clip out";
    EXPECT_TRUE(audio.playing(music));
    audio.setMuted(true);
    audio.setMuted(false);
    // The clips are declared after the back end and so are destroyed before it; after this call no
    // voice is playing them by then.
    audio.stopAll();
    EXPECT_FALSE(audio.playing(music));
}

TEST_F(SdlAudio, PausingHoldsVoicesOnTheDevice) {
#ifdef __EMSCRIPTEN__
    GTEST_SKIP() << "desktop only: SDL's dummy device mixes on a thread, and the web's SDL has none";
#endif
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SdlAudioBackend audio(log);
    ASSERT_TRUE(audio.available());
    AudioClip clip = constant(0.5f, 1100);  // 50 ms
    // Paused before the clip starts, so none of its 50 ms can play. The sleep is four times that
    // long, and the voice must still be there afterwards.
    audio.setPaused(true);
    int voice = audio.play(&clip, 1.0f, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(audio.playing(voice));
    audio.setPaused(false);
    EXPECT_TRUE(waitUntilStopped(audio, voice));
}

TEST_F(SdlAudio, WithoutADeviceLogsOneLineAndKeepsStateSilently) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    SdlAudioBackend audio(log);
    EXPECT_FALSE(audio.available());
    // Exactly one line: the missing device is reported once, and the back end then goes on without
    // sound.
    EXPECT_EQ(log.lines().size(), 1u);
    AudioClip clip = constant(0.5f, 100);
    int voice = audio.play(&clip, 1.0f, false);
    // Callers need no special case for a missing device: a voice still gets a number, counts as
    // playing and can be stopped.
    EXPECT_GT(voice, 0);
    EXPECT_TRUE(audio.playing(voice));
    audio.setPaused(true);
    audio.stop(voice);
    EXPECT_FALSE(audio.playing(voice));
}

}  // namespace
}  // namespace dw
