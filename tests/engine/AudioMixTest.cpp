// What a player hears: the game's own sounds mixed through the real mixer as the device would
// ask for them (44.1 kHz stereo, 1024-frame blocks). Loud mixes stay under full scale, stops,
// pauses and fades never jump, the sounds sit at even loudness at the volumes the scenes play
// them at, the oscillators do not alias, and the chase music does not come round for 30 s.
#include "engine/audio/AudioClip.h"
#include "engine/audio/Mixer.h"
#include "engine/audio/SoundDescription.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <functional>
#include <map>

namespace dw {
namespace {

constexpr int kRate = 44100;
// One block lasts about 23 ms, and the tests can act on the mixer only between blocks.
constexpr int kBlock = 1024;

std::filesystem::path soundsFolder() {
    // The environment variable wins when it is set and not empty; otherwise the folder compiled in
    // by the build is used.
    const char* data = std::getenv("DOGWATCH_DATA");
    std::filesystem::path base = data && *data ? data : DOGWATCH_DATA_DIR;
    return base / "assets" / "sounds";
}

struct Sounds {
    Log log;
    // Members are built in the order they are declared, so log has to stay above library, which is
    // given it here. The library owns the clips that the tests pass to a mixer.
    ClipLibrary library{soundsFolder(), log};
    Sounds() { log.setEcho(false); }
    const AudioClip* operator()(const char* name) {
        const AudioClip* clip = library.get(name);
        // An EXPECT because gtest's ASSERT macros work only in functions that return void. The
        // clip's name goes into the failure message.
        EXPECT_TRUE(clip && !clip->empty()) << name;
        return clip;
    }
};

// Mono output of `seconds` of mixing; `at(t)` runs before each block, with its start time.
std::vector<float> render(Mixer& mixer, double seconds, const std::function<void(double)>& at = nullptr) {
    // The mixer writes interleaved stereo, so a block holds two floats per frame.
    std::vector<float> out, block(2 * kBlock);
    // Rounded up to whole blocks, so the output runs slightly past the time asked for: 3.0 s is
    // 129.2 blocks, hence 130, or about 3.02 s.
    const size_t blocks = static_cast<size_t>(std::ceil(seconds * kRate / kBlock));
    for (size_t b = 0; b < blocks; ++b) {
        if (at) at(static_cast<double>(b * kBlock) / kRate);
        mixer.mix(block.data(), kBlock, 2, kRate);
        // Keeps the first channel of each frame.
        for (int f = 0; f < kBlock; ++f) out.push_back(block[2 * f]);
    }
    return out;
}

// The peak between samples too (four points between each pair, Hermite), as a DAC makes it.
float truePeak(const std::vector<float>& s) {
    float peak = 0.0f;
    // Each curve needs one sample before the pair and two from its second point on, so the ends
    // are left out. Writing i + 2 < size keeps the unsigned arithmetic from wrapping on a very
    // short input.
    for (size_t i = 1; i + 2 < s.size(); ++i) {
        const float y0 = s[i - 1], y1 = s[i], y2 = s[i + 1], y3 = s[i + 2];
        for (int k = 0; k < 4; ++k) {
            // At k = 0 the curve passes through y1, so the samples themselves count as well.
            const float t = k / 4.0f;
            // These are the cubic's coefficients. For samples 0, 1, 1, 0 they are c1 = 0.5, c2 =
            // -0.5 and c3 = 0, and halfway between the two ones the curve reaches 1.125, a peak
            // the samples alone do not show.
            const float c1 = 0.5f * (y2 - y0), c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
            const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
            peak = std::max(peak, std::fabs(((c3 * t + c2) * t + c1) * t + y1));
        }
    }
    return peak;
}

float largestStep(const std::vector<float>& s, double from, double to) {
    float step = 0.0f;
    // One sample is added because each step looks back at s[i - 1]. The start is held at zero, and
    // a window with no samples in it gives a step of 0.
    const size_t a = static_cast<size_t>(std::max(from, 0.0) * kRate) + 1;
    const size_t b = std::min(s.size(), static_cast<size_t>(to * kRate));
    for (size_t i = a; i < b; ++i) step = std::max(step, std::fabs(s[i] - s[i - 1]));
    return step;
}

// For amplitudes, not powers: 0.5 is about -6 dB. Zero gives minus infinity.
double db(double linear) { return 20.0 * std::log10(linear); }

// ---- loud mixes ---------------------------------------------------------------------------------

TEST(AudioMix, LoudEffectsOverTheMusicNeverClipOrPassTheCeiling) {
    struct Play {
        const char* clip;
        float volume;
        double at;
    };
    // The starts lie a few hundredths to tenths of a second apart, so the loud parts of the
    // effects pile up on each other and on the music.
    const std::vector<std::pair<const char*, std::vector<Play>>> mixes = {
        {"howl and bark over the chase music",
         {{"gameplay_music", 0.45f, 0}, {"howl", 1, 0.5}, {"bark", 1, 0.6}}},
        {"three attacks over the chase music",
         {{"gameplay_music", 0.45f, 0}, {"tiger_attack", 1, 0.3}, {"small_attack", 1, 0.35}, {"bark", 1, 0.4}}},
        {"a siren and two barks over the menu music",
         {{"menu_music", 0.5f, 0}, {"siren", 1, 0.2}, {"bark", 1, 0.5}, {"bark", 1, 0.55}, {"crash", 1, 0.6}}},
    };
    Sounds sounds;
    for (const auto& mix : mixes) {
        SCOPED_TRACE(mix.first);
        const std::vector<Play>& plays = mix.second;  // not a binding: clang 14 cannot capture one
        Mixer mixer;
        // The callback runs before every block and a start time stays in the past once reached, so
        // without these flags a sound would start again in each later block.
        std::vector<bool> started(plays.size());
        const std::vector<float> out = render(mixer, 3.0, [&](double t) {
            for (size_t i = 0; i < plays.size(); ++i)
                if (!started[i] && t >= plays[i].at) {
                    // A start takes effect at the next block boundary: 0.5 s falls inside a block,
                    // so that sound begins with block 22, at about 0.511 s.
                    mixer.play(sounds(plays[i].clip), plays[i].volume, false);
                    started[i] = true;
                }
        });
        // Compares by size but returns the sample with its sign, hence the fabs in the check that
        // follows.
        const float peak = *std::max_element(out.begin(), out.end(), [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        EXPECT_LE(std::fabs(peak), Mixer::kCeiling + 1e-6f) << "clamped";
        // A limit of -0.3 dB is about 0.966 of full scale. It applies to the curve between the
        // samples, which can rise above the samples checked before it.
        EXPECT_LT(db(truePeak(out)), -0.3);
    }
}

// ---- no clicks ----------------------------------------------------------------------------------

TEST(AudioMix, StopsPausesAndFadesNeverJump) {
    struct Case {
        const char* name;
        const char* clip;
        std::function<void(Mixer&, int voice, const AudioClip*)> event;  // at 1.0 s
    };
    // The restart case stops a voice and plays the same clip in one callback, so the old voice's
    // end and the new one's start fall in the same block and must not add up to a jump.
    const Case cases[] = {
        {"the siren stopped mid-wail", "siren", [](Mixer& m, int v, const AudioClip*) { m.stop(v); }},
        {"a pause", "siren", [](Mixer& m, int, const AudioClip*) { m.setPaused(true); }},
        {"mute", "siren", [](Mixer& m, int, const AudioClip*) { m.setMuted(true); }},
        {"a volume change", "siren", [](Mixer& m, int v, const AudioClip*) { m.setVolume(v, 0.1f); }},
        {"a restart", "siren", [](Mixer& m, int v, const AudioClip* c) { m.stop(v); m.play(c, 1, true); }},
        {"the music at the level-complete screen", "gameplay_music", [](Mixer& m, int v, const AudioClip*) { m.stop(v); }},
    };
    Sounds sounds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer mixer;
        const AudioClip* clip = sounds(c.clip);
        int voice = mixer.play(clip, 1.0f, true);
        bool done = false;
        const std::vector<float> out = render(mixer, 1.6, [&](double t) {
            // The time test stays true after 1.0 s, so the flag keeps the event to a single block.
            if (!done && t >= 1.0) {
                c.event(mixer, voice, clip);
                done = true;
            }
        });
        // The event lands on the first block that starts at or after 1.0 s: 43.07 blocks round up
        // to 44, which is about 1.022 s. The windows have to be placed from this time, not from
        // 1.0.
        const double event = std::ceil(1.0 * kRate / kBlock) * kBlock / kRate;
        // The step the event itself makes, against the signal's own steps around it.
        const float around = std::max(largestStep(out, event - 0.3, event), largestStep(out, event + 0.02, event + 0.6));
        // A click would be a step larger than the sound makes by itself, so no fixed threshold is
        // needed and loud and quiet clips are judged alike.
        EXPECT_LE(largestStep(out, event, event + 0.02), around);
    }

    // Resuming after a pause comes back as smoothly.
    Mixer mixer;
    mixer.play(sounds("siren"), 1.0f, true);
    // The state is set again before every block, not only when it changes, so repeated calls with
    // the same value must not disturb the sound.
    const std::vector<float> out = render(mixer, 2.0, [&](double t) { mixer.setPaused(t >= 0.5 && t < 1.0); });
    const double resume = std::ceil(1.0 * kRate / kBlock) * kBlock / kRate;
    // The yardstick comes from before the pause and from after the return; the silence between
    // them would say nothing about the siren's usual steps.
    EXPECT_LE(largestStep(out, resume, resume + 0.02), std::max(largestStep(out, 0.2, 0.5), largestStep(out, resume + 0.02, 1.6)));
}

TEST(AudioMix, TheMusicFadesOutWhenItStopsAndStopsCountAtOnce) {
    Sounds sounds;
    Mixer mixer;
    int music = mixer.play(sounds("gameplay_music"), 1.0f, true);
    // Only moves the music on by a second; the output is not needed.
    render(mixer, 1.0);
    mixer.stop(music);
    // Checked before another block is mixed: the voice counts as stopped at once, although its
    // fade can still be heard in the tail.
    EXPECT_FALSE(mixer.playing(music));  // the game sees it stopped now
    const std::vector<float> tail = render(mixer, 1.2);
    EXPECT_GT(largestStep(tail, 0.2, 0.3), 0.0f) << "still fading a fifth of a second later";
    // With no step at all the output is constant, so the fade must have ended within the first
    // second.
    EXPECT_EQ(largestStep(tail, 1.0, 1.2), 0.0f) << "silent once the fade is over";
}

// ---- loudness -----------------------------------------------------------------------------------

TEST(AudioMix, EffectsSitTogetherAndTheMusicUnderThemAtTheScenesVolumes) {
    // Every sound at the volume the scenes and the sound board play it at.
    const std::map<std::string, float> effects = {
        {"bark", 1},         {"howl", 1},        {"click", 1},        {"tiger_attack", 1},
        {"crocodile_attack", 1}, {"level_complete", 1}, {"level_fail", 1}, {"eating", 0.5f},
        {"tiger_death", 1},  {"small_attack", 1}, {"run", 0.7f},      {"water_splash", 1},
        {"elephant", 1},     {"deer_death", 1},  {"horse_death", 1},  {"zebra_death", 1},
        {"siren", 1},        {"gunshot", 1},     {"crash", 1},        {"whistle", 1},
        {"scream", 1},       {"crowd", 1},       {"door", 1},         {"footsteps", 1},
        {"car", 1},          {"sniff", 1},
    };
    const std::map<std::string, float> music = {{"gameplay_music", 0.45f}, {"menu_music", 0.5f}};
    Sounds sounds;
    // Adding the volume in dB equals scaling the samples: 0.5 takes off about 6 dB and 0.45 about
    // 6.9.
    auto level = [&](const std::string& name, float volume) {
        const AudioClip* clip = sounds(name.c_str());
        return sound::loudness(clip->samples, clip->sampleRate) + db(volume);
    };
    std::vector<double> levels;
    std::string table;
    for (const auto& [name, volume] : effects) {
        levels.push_back(level(name, volume));
        table += name + " " + std::to_string(levels.back()) + "\n";
    }
    // These are iterators into levels, so the spread has to be read before the sort below moves
    // other values under them.
    const auto [low, high] = std::minmax_element(levels.begin(), levels.end());
    EXPECT_LE(*high - *low, 6.0) << table;
    std::sort(levels.begin(), levels.end());
    // With an even number of effects this takes the upper of the two middle values: 26 entries
    // give index 13.
    const double median = levels[levels.size() / 2];
    for (const auto& [name, volume] : music) {
        // Positive when the music is quieter than the middle effect. Under 6 dB it would crowd the
        // effects, over 10 dB it would be too faint.
        const double under = median - level(name, volume);
        EXPECT_GE(under, 6.0) << name;
        EXPECT_LE(under, 10.0) << name;
    }
}

// ---- band-limited oscillators -------------------------------------------------------------------

void fft(std::vector<std::complex<double>>& a) {
    // Works in place and needs a power of two: the reordering and the doubling of len both rely on
    // it.
    const size_t n = a.size();
    // Here j counts along with i but with its bits reversed. For n = 8, j is 4, 2 and 6 when i is
    // 1, 2 and 3.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        // Swapping only when i is the smaller visits each pair once; a second swap would undo the
        // first.
        if (i < j) std::swap(a[i], a[j]);
    }
    // Each pass joins neighbouring transforms of half the length into one, until a single
    // transform covers everything.
    for (size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> x = 1;
            for (size_t k = 0; k < len / 2; ++k, x *= w) {
                // Both values are read before either is overwritten, since the results go back
                // into the same two places.
                const auto u = a[i + k], v = a[i + k + len / 2] * x;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
}

// The strongest spectral line that is not a harmonic of `hz`, in dB under the strongest line.
double aliasing(const std::vector<float>& s, double hz) {
    // The window is 32768 samples, about 0.74 s. With the tenth of a second skipped at the start,
    // s needs at least 37178 samples; the 1.2 s clips have 52920.
    const size_t n = 1 << 15;
    std::vector<std::complex<double>> a(n);
    for (size_t i = 0; i < n; ++i) {
        // Blackman-Harris: side lobes under -92 dB, so only real lines show.
        const double x = 2.0 * M_PI * static_cast<double>(i) / (n - 1);
        const double w = 0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        a[i] = s[i + kRate / 10] * w;
    }
    fft(a);
    const double binHz = static_cast<double>(kRate) / n;
    double strongest = 0.0, stray = 0.0;
    // Starts at 1 to leave out the constant offset, and stops at half the rate because the upper
    // half mirrors the lower for real input.
    for (size_t k = 1; k < n / 2; ++k) {
        const double m = std::abs(a[k]), f = k * binHz;
        strongest = std::max(strongest, m);
        // The nearest multiple of hz. A folded harmonic usually misses them: the sixth of 4186 Hz
        // is 25116 Hz, which folds to 18984, far from the nearest multiple at 20930.
        const double harmonic = std::round(f / hz) * hz;
        // The window spreads a true line over several bins, so about 8 Hz on each side of a
        // harmonic is not counted as stray.
        if (std::fabs(f - harmonic) > 6 * binHz) stray = std::max(stray, m);
    }
    // Negative when the stray line is the weaker one, so lower is better.
    return db(stray / strongest);
}

TEST(SoundSynth, SquareSawAndTriangleDoNotAliasOverTheirRange) {
    Log log;
    log.setEcho(false);
    for (const char* wave : {"saw", "square", "triangle"})
        for (double hz : {110.0, 440.0, 1396.9, 2637.0, 4186.0}) {
            SCOPED_TRACE(std::string(wave) + " " + std::to_string(hz));
            const std::string text = "tone " + std::string(wave) + " " + std::to_string(hz) + " dur=1.2 gain=0.5";
            const AudioClip clip = synthesise(text, "test.sound", log);
            // aliasing() works out its frequencies from kRate, so a clip at another rate would be
            // measured against the wrong harmonics.
            ASSERT_EQ(clip.sampleRate, kRate);
            // At -60 dB a stray line has a thousandth of the amplitude of the strongest one.
            EXPECT_LT(aliasing(clip.samples, hz), -60.0);
        }
}

// ---- the chase music's form ---------------------------------------------------------------------

TEST(SoundSynth, TheChaseMusicDoesNotRepeatASectionWithinHalfAMinute) {
    Sounds sounds;
    const AudioClip* music = sounds("gameplay_music");
    const std::vector<float>& s = music->samples;
    ASSERT_GE(music->length(), 30.0);
    // Two bars of the music against every later stretch of the same length, a beat apart.
    const size_t bars = static_cast<size_t>(3.2 * kRate), beat = static_cast<size_t>(0.4 * kRate);
    // Normalised correlation: 1 for the same waveform whatever its loudness, near 0 for unrelated
    // ones. It reads every fourth sample to save time, and indices wrap because the music loops,
    // so a stretch that crosses the end is compared too.
    auto alike = [&](size_t a, size_t b) {
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 0; i < bars; i += 4) {
            const double x = s[(a + i) % s.size()], y = s[(b + i) % s.size()];
            ab += x * y;
            aa += x * x;
            bb += y * y;
        }
        return ab / std::sqrt(aa * bb);
    };
    double most = 0.0;
    // Starting points move by four beats, lags by one beat from the first up to just under 30 s. A
    // lag of zero would compare a stretch with itself and always give 1.
    for (size_t a = 0; a < s.size(); a += 4 * beat)
        for (size_t lag = beat; lag < static_cast<size_t>(30.0 * kRate) && lag < s.size(); lag += beat)
            most = std::max(most, alike(a, a + lag));
    EXPECT_LT(most, 0.9) << "a stretch of the music comes round again within 30 s";
}

}  // namespace
}  // namespace dw
