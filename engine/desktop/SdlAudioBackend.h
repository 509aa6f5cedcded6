#pragma once
// Plays through an SDL2 audio device: a callback on SDL's audio thread mixes every voice;
// the game's calls take the device lock. If no device can be opened, one line is logged and
// the back end keeps its voices' state silently, like SilentAudioBackend.
// Only the audio subsystem is started here (never video).
#include "engine/audio/AudioBackend.h"

#include <cstdint>

namespace dw {

class Log;

class SdlAudioBackend : public AudioBackend {
public:
    explicit SdlAudioBackend(Log& log, int preferredRate = 44100);
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    int play(const AudioClip* clip, float volume, bool loop) override;
    void stop(int voice) override;
    void stopAll() override;
    void setVolume(int voice, float volume) override;
    void setPaused(bool paused) override;
    void setMuted(bool muted) override;
    bool playing(int voice) const override;
    bool available() const override { return device_ != 0; }

    // The device's format, once open (0 when not).
    int deviceRate() const { return rate_; }
    int deviceChannels() const { return channels_; }

private:
    static void callback(void* self, uint8_t* stream, int bytes);
    void lock() const;
    void unlock() const;

    Mixer mixer_;
    uint32_t device_ = 0;
    bool subsystem_ = false;  // this back end started SDL's audio subsystem
    int rate_ = 0;
    int channels_ = 0;
};

}  // namespace dw
