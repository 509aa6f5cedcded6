/*
 * Plays named sounds for components on scene objects. A source resolves its clip name through the
 * audio system, hands the clip to the current back end and keeps the returned voice id for later
 * stops and volume changes. The system starts on a silent back end, so sources run the same code
 * with or without a device. Whether a source is still playing is worked out from the engine's
 * clock, without asking the back end.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>


namespace dw {

AudioSystem::AudioSystem(Engine& e) : engine_(e), backend_(std::make_unique<SilentAudioBackend>()) {}

void AudioSystem::setBackend(std::unique_ptr<AudioBackend> b) {
    if (b) backend_ = std::move(b);
    // The mute flag lives in the system, so a newly installed back end has to be told of it; a
    // null argument keeps the old one.
    backend_->setMuted(muted_);
}

void AudioSystem::setSoundFolder(const std::filesystem::path& folder) {
    backend_->stopAll();  // no voice may outlive the clips it plays
    library_ = std::make_unique<ClipLibrary>(folder, engine_.log);
}

ClipLibrary& AudioSystem::library() {
    if (!library_) setSoundFolder(engine_.service<AssetFolder>().assets() / "sounds");
    return *library_;
}

const AudioClip* AudioSystem::clip(std::string_view name) {
    // Only a back end that reaches a device reads samples; the rest needs lengths.
    return library().get(name, backend_->available() ? ClipLibrary::Need::Samples
                                                      : ClipLibrary::Need::Length);
}

void AudioSystem::prepare(std::string_view name) {
    if (!name.empty() && backend_->available()) library().prepare(name);
}

void AudioSystem::endOfFrame() {
    if (auto* silent = dynamic_cast<SilentAudioBackend*>(backend_.get())) silent->advance(engine_.time.unscaledDeltaTime);
}

void AudioSource::bind(Binding<AudioSource>& b) {
    b.field("clip", &AudioSource::clip)
        .field("loop", &AudioSource::loop)
        .field("playOnLoad", &AudioSource::playOnLoad)
        .field("volume", &AudioSource::volume);
}

void registerAudioTypes(Registry& r) { r.addComponent<AudioSource>("AudioSource"); }

void AudioSource::play() {
    if (!isActiveAndEnabled()) {
        engine().log.write("\"" + object().name() + "\": an audio source that is off cannot play");
        return;
    }
    auto& sys = engine().service<AudioSystem>();
    if (voice_ >= 0) sys.backend().stop(voice_);
    // Cleared before the early returns, so an empty name or unknown clip leaves the source
    // stopped, not holding an old voice id.
    voice_ = -1;
    playing_ = false;
    if (clip.empty()) return;
    const AudioClip* c = sys.clip(clip);
    if (!c || c->empty()) return;
    voice_ = sys.backend().play(c, std::clamp(volume, 0.0f, 1.0f), loop);
    startedAt_ = engine().time.realTime;
    length_ = c->length();
    playing_ = true;
}

void AudioSource::stop() {
    if (voice_ >= 0)
        if (auto* sys = engine().findService<AudioSystem>()) sys->backend().stop(voice_);
    voice_ = -1;
    playing_ = false;
}

bool AudioSource::isPlaying() const {
    if (!playing_) return false;
    if (loop) return true;
    // The small margin absorbs rounding in the clock: a 0.5 s clip counts as finished from
    // 0.499999999 s on.
    return engine().time.realTime - startedAt_ < length_ - 1e-9;
}

// Ends the current sound but does not start the new one; that takes a call to play().
void AudioSource::setClip(const std::string& name) {
    stop();
    clip = name;
    if (auto* sys = engine().findService<AudioSystem>()) sys->prepare(clip);
}

// Sounds are made while the scene loads, so that playing them later costs nothing.
void AudioSource::onLoad() {
    if (auto* sys = engine().findService<AudioSystem>()) sys->prepare(clip);
}

void AudioSource::setVolume(float v) {
    volume = std::clamp(v, 0.0f, 1.0f);
    if (voice_ >= 0) engine().service<AudioSystem>().backend().setVolume(voice_, volume);
}

void AudioSource::onEnable() {
    // Each enabling starts the clip from its beginning, because onDisable() gave up the voice.
    if (playOnLoad) play();
}

void AudioSource::onDisable() { stop(); }

}  // namespace dw
