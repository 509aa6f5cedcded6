#pragma once
// Where sound goes: an interface the engine's audio sources play through, with a silent back
// end (the headless program and tests) and an SDL one (engine/desktop/SdlAudioBackend.h).
#include "engine/audio/Mixer.h"

namespace dw {

struct AudioClip;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Starts a clip from its beginning and returns the voice id (from 1); 0 for a missing or
    // empty clip, which sounds like nothing. Volume is held to 0..1. The clip must outlive the
    // voice (stop it first).
    virtual int play(const AudioClip* clip, float volume, bool loop) = 0;
    virtual void stop(int voice) = 0;  // unknown or finished voices are ignored
    virtual void stopAll() = 0;
    virtual void setVolume(int voice, float volume) = 0;
    // Paused (the game in the background) holds every voice where it is.
    virtual void setPaused(bool paused) = 0;
    // Muted: voices go on, but nothing is heard.
    virtual void setMuted(bool muted) = 0;
    // A voice plays until stopped or until its clip has run out (never, when looping).
    virtual bool playing(int voice) const = 0;
    // True when sound really reaches a device.
    virtual bool available() const = 0;
};

// Keeps the state of every voice and produces nothing. Time does not pass by itself: a voice
// lasts until stopped, or until advance() has run its clip out.
class SilentAudioBackend : public AudioBackend {
public:
    int play(const AudioClip* clip, float volume, bool loop) override {
        return mixer_.play(clip, volume, loop);
    }
    void stop(int voice) override { mixer_.stop(voice); }
    void stopAll() override { mixer_.stopAll(); }
    void setVolume(int voice, float volume) override { mixer_.setVolume(voice, volume); }
    void setPaused(bool paused) override { mixer_.setPaused(paused); }
    void setMuted(bool muted) override { mixer_.setMuted(muted); }
    bool playing(int voice) const override { return mixer_.playing(voice); }
    bool available() const override { return false; }

    void advance(double seconds) { mixer_.advance(seconds); }
    bool paused() const { return mixer_.paused(); }
    bool muted() const { return mixer_.muted(); }
    float volume(int voice) const { return mixer_.volume(voice); }
    size_t voiceCount() const { return mixer_.voiceCount(); }

private:
    Mixer mixer_;
};

}  // namespace dw
