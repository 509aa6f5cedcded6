#include "engine/desktop/SdlAudioBackend.h"

#include "engine/core/Log.h"

#include <SDL.h>

#include <string>

namespace dw {

SdlAudioBackend::SdlAudioBackend(Log& log, int preferredRate) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log.write(std::string("audio: no sound device (") + SDL_GetError() +
                  "), the game plays silently");
        return;
    }
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = preferredRate > 0 ? preferredRate : 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudioBackend::callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // SDL converts the sample format for us; rate and channel count we take as the device
    // offers them, the mixer resamples and spreads.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device_ == 0) {
        log.write(std::string("audio: cannot open a sound device (") + SDL_GetError() +
                  "), the game plays silently");
        // The subsystem stays up until the back end goes: stopping it waits for the driver's
        // device watch to wake (a tenth of a second with ALSA), which would hold up the start.
        return;
    }
    rate_ = have.freq;
    channels_ = have.channels;
    SDL_PauseAudioDevice(device_, 0);
}

SdlAudioBackend::~SdlAudioBackend() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// On SDL's audio thread, with the device lock held.
void SdlAudioBackend::callback(void* self, uint8_t* stream, int bytes) {
    auto* backend = static_cast<SdlAudioBackend*>(self);
    const int channels = backend->channels_ > 0 ? backend->channels_ : 1;
    const int frames = bytes / static_cast<int>(sizeof(float) * channels);
    backend->mixer_.mix(reinterpret_cast<float*>(stream), frames, channels, backend->rate_);
}

void SdlAudioBackend::lock() const {
    if (device_ != 0) SDL_LockAudioDevice(device_);
}

void SdlAudioBackend::unlock() const {
    if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

int SdlAudioBackend::play(const AudioClip* clip, float volume, bool loop) {
    lock();
    int voice = mixer_.play(clip, volume, loop);
    unlock();
    return voice;
}

void SdlAudioBackend::stop(int voice) {
    lock();
    mixer_.stop(voice);
    unlock();
}

void SdlAudioBackend::stopAll() {
    lock();
    mixer_.stopAll();
    unlock();
}

void SdlAudioBackend::setVolume(int voice, float volume) {
    lock();
    mixer_.setVolume(voice, volume);
    unlock();
}

void SdlAudioBackend::setPaused(bool paused) {
    lock();
    mixer_.setPaused(paused);
    unlock();
}

void SdlAudioBackend::setMuted(bool muted) {
    lock();
    mixer_.setMuted(muted);
    unlock();
}

bool SdlAudioBackend::playing(int voice) const {
    lock();
    bool result = mixer_.playing(voice);
    unlock();
    return result;
}

}  // namespace dw
