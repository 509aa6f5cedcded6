#pragma once
// Audio sources on scene objects, and the audio system that owns the clips and the mixer.
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Engine.h"

namespace dw {

class AudioSystem : public System {
public:
    explicit AudioSystem(Engine& e);
    ~AudioSystem() override { backend_->stopAll(); }
    // The window puts the SDL back end here; the headless program keeps the silent one.
    void setBackend(std::unique_ptr<AudioBackend> b);
    AudioBackend& backend() { return *backend_; }
    // Clips by name from assets/sounds (found through the scene manager's data folder). With
    // a back end that makes no sound the clip may come without samples: its length is known
    // from its description, and nothing needs more.
    const AudioClip* clip(std::string_view name);
    // Starts making a clip's samples in the background if this back end will need them; the
    // first play waits only for a sound not ready by then. Writes nothing to the log.
    void prepare(std::string_view name);
    void setSoundFolder(const std::filesystem::path& folder);

    void endOfFrame() override;
    void appPause(bool paused) override { backend_->setPaused(paused); }
    void setMuted(bool m) { muted_ = m; backend_->setMuted(m); }
    bool muted() const { return muted_; }

private:
    ClipLibrary& library();

    Engine& engine_;
    // The clips outlive the back end, whose mixing thread reads them.
    std::unique_ptr<ClipLibrary> library_;
    std::unique_ptr<AudioBackend> backend_;
    bool muted_ = false;
};

class AudioSource : public Component {
public:
    static constexpr const char* kType = "AudioSource";
    std::string clip;  // the sound's name; empty plays nothing
    bool loop = false;
    bool playOnLoad = false;
    float volume = 1.0f;

    void play();   // from the start, also when already playing
    void stop();
    bool isPlaying() const;
    void setClip(const std::string& name);
    void setVolume(float v);

    void onLoad() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override { stop(); }
    static void bind(Binding<AudioSource>& b);

private:
    int voice_ = -1;
    double startedAt_ = 0;
    double length_ = 0;
    bool playing_ = false;
};

void registerAudioTypes(Registry& r);

}  // namespace dw
