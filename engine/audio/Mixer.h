#pragma once
// The voices that are sounding and the mixing of them into an output buffer. Not locked: the
// back end that owns a mixer guards it (the SDL back end under its device lock).
//
// Nothing the game does makes the output jump: a voice that starts, stops, restarts or changes
// volume, and the whole mix when it pauses, resumes or is muted, moves to its new level over a
// few milliseconds (music fades out over longer when it stops). Voices go through two buses,
// music and effects, each with its own gain, and the sum through a look-ahead limiter, so that
// any number of loud sources stays under full scale instead of being clipped.
#include <array>
#include <cstddef>
#include <vector>

namespace dw {

struct AudioClip;

class Mixer {
public:
    enum class Bus { Effects, Music };

    static constexpr double kFadeSeconds = 0.005;       // starts, stops, volume, pause, mute
    static constexpr double kMusicFadeSeconds = 0.8;    // a stopped music voice fades this long
    static constexpr float kCeiling = 0.891f;           // the limiter's ceiling, -1 dBFS
    static constexpr double kLookAheadSeconds = 0.0015;
    static constexpr double kReleaseSeconds = 0.15;

    Mixer();

    // Starts a clip and returns its voice id (from 1), or 0 for a missing or empty clip,
    // which sounds like nothing. Volume is held to 0..1 (above 1 plays at full scale). The
    // clip must outlive the voice, its fade-out included. A music clip goes to the music bus.
    int play(const AudioClip* clip, float volume, bool loop);
    // The voice stops at once for the game (it is no longer playing) and fades out.
    void stop(int voice);  // unknown or finished voices are ignored
    // Every voice ends at once, with no fade: for taking the sound down (the clips may go next).
    void stopAll();
    void setVolume(int voice, float volume);
    void setBusGain(Bus bus, float gain);
    float busGain(Bus bus) const { return busGain_[static_cast<int>(bus)]; }

    // Paused: nothing sounds and nothing moves on. Muted: voices go on, silently.
    void setPaused(bool paused) { paused_ = paused; }
    void setMuted(bool muted) { muted_ = muted; }
    bool paused() const { return paused_; }
    bool muted() const { return muted_; }

    // A voice plays until stopped or, when not looping, until its clip has run out.
    bool playing(int voice) const;
    float volume(int voice) const;  // 0 for a voice that is not playing
    size_t voiceCount() const;      // voices playing (not those still fading out)

    // Writes `frames` frames of `channels` interleaved samples at `rate` Hz: the sum of all
    // voices (each resampled from its clip's rate), through the limiter (which delays the mix
    // by its look-ahead), the same on every channel. Finished voices are dropped. Allocates
    // nothing.
    void mix(float* out, int frames, int channels, int rate);

    // Moves every voice on by `seconds` without producing sound (the silent back end's clock).
    void advance(double seconds);

private:
    struct Voice {
        int id = 0;
        const AudioClip* clip = nullptr;
        double position = 0.0;  // in clip samples
        float volume = 1.0f;    // where the gain is heading
        float gain = 1.0f;      // the level it sounds at now
        bool loop = false;
        bool stopping = false;  // fading out; gone for the game
        Bus bus = Bus::Effects;
    };
    // The sum's way to the output: a look-ahead peak limiter whose gain never rises or falls
    // in a step. Each output sample is the sum of `lookAhead` samples ago times the mean of the
    // last lookAhead+1 gains, each of which is no more than what the loudest sample of its
    // window allows, so no output sample passes the ceiling.
    struct Limiter {
        static constexpr size_t kMax = 512;
        std::array<float, kMax> delay{}, wanted{}, gains{};
        size_t length = 0;  // look-ahead + 1 samples
        size_t at = 0;
        int rate = 0;
        float envelope = 1.0f, release = 0.0f;
        double sum = 0.0;
        void reset(int rate);
        float process(float x);
    };

    Voice* find(int voice);
    const Voice* find(int voice) const;
    // Moves a voice on by `step` clip samples; false once a one-shot voice has run out.
    static bool move(Voice& v, double step);
    static float sampleAt(const Voice& v);
    void dropFinished();

    std::vector<Voice> voices_;
    int nextId_ = 1;
    bool paused_ = false;
    bool muted_ = false;
    float pauseGain_ = 1.0f;  // 1 playing, 0 paused; fades between
    float muteGain_ = 1.0f;
    std::array<float, 2> busGain_{1.0f, 1.0f};
    Limiter limiter_;
};

}  // namespace dw
