#pragma once
// The voices that are sounding and the mixing of them into an output buffer. Not locked: the
// back end that owns a mixer guards it (the SDL back end under its device lock).
#include <cstddef>
#include <vector>

namespace dw {

struct AudioClip;

class Mixer {
public:
    Mixer();

    // Starts a clip and returns its voice id (from 1), or 0 for a missing or empty clip,
    // which sounds like nothing. Volume is held to 0..1 (above 1 plays at full scale). The
    // clip must outlive the voice.
    int play(const AudioClip* clip, float volume, bool loop);
    void stop(int voice);  // unknown or finished voices are ignored
    void stopAll();
    void setVolume(int voice, float volume);

    // Paused: nothing sounds and nothing moves on. Muted: voices go on, silently.
    void setPaused(bool paused) { paused_ = paused; }
    void setMuted(bool muted) { muted_ = muted; }
    bool paused() const { return paused_; }
    bool muted() const { return muted_; }

    // A voice plays until stopped or, when not looping, until its clip has run out.
    bool playing(int voice) const;
    float volume(int voice) const;  // 0 for a voice that is not playing
    size_t voiceCount() const { return voices_.size(); }

    // Writes `frames` frames of `channels` interleaved samples at `rate` Hz: the sum of all
    // voices (each resampled from its clip's rate), held to -1..1, the same on every channel.
    // Finished voices are dropped. Allocates nothing.
    void mix(float* out, int frames, int channels, int rate);

    // Moves every voice on by `seconds` without producing sound (the silent back end's clock).
    void advance(double seconds);

private:
    struct Voice {
        int id = 0;
        const AudioClip* clip = nullptr;
        double position = 0.0;  // in clip samples
        float volume = 1.0f;
        bool loop = false;
    };
    Voice* find(int voice);
    const Voice* find(int voice) const;
    // Moves a voice on by `step` clip samples; false once a one-shot voice has run out.
    static bool move(Voice& v, double step);

    std::vector<Voice> voices_;
    int nextId_ = 1;
    bool paused_ = false;
    bool muted_ = false;
};

}  // namespace dw
