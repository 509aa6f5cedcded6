#pragma once
// The sound board of a level, on the "HudCamera" object. It makes one audio source for each
// of its sixteen clip slots when it loads, all on its own object, and plays them on numbered
// requests from the scene's buttons and animation events. Music and the button click are
// heard only while `StaticVariables::soundsEnabled` is set.
#include <string>
#include <string_view>

#include "engine/audio/AudioSource.h"
#include "game/GameScript.h"

namespace game {

class AudioScript : public GameScript {
public:
    DW_SCRIPT(AudioScript);
    static void bind(dw::Binding<AudioScript>& b);

    // Request numbers of playMusic that need a name in code.
    static constexpr int kStartMusic = -1;
    static constexpr int kStopMusic = -2;

    // Clip slots: names of sounds in assets/sounds, set in the scene. An empty slot still
    // gets its source, which plays nothing.
    std::string bgMusic;
    std::string tigerAttackClip;
    std::string CrocodileAttackClip;
    std::string LevelCompleteClip;
    std::string LevelFailClip;
    std::string eatingClip;
    std::string tigerDeathClip;
    std::string smallAttackClip;
    std::string runClip;
    std::string waterSplashClip;
    std::string HowlingClip;
    std::string ElephantClip;
    std::string DeerDeathClip;
    std::string HorseDeathClip;
    std::string ZebraDeathClip;
    std::string buttonClick;

    void onLoad() override;
    void onFirstFrame() override;

    // Plays the sound of request `animation` (-1 music, 0..15 the effects; -2 stops the
    // music, but only while sound is off). Numbers without a sound do nothing.
    void playMusic(int animation);
    void playButtonClickSound();
    void stopWalkingSound();

    // The source made for a clip slot, named as the slot ("bgMusic", "runClip"); empty before
    // the board has loaded, and for a name that is not a slot (one line logged).
    dw::Ref<dw::AudioSource> sourceOf(std::string_view clipSlot) const;

private:
    dw::Ref<dw::AudioSource> getAudioSource(const std::string& clip, bool loop, bool playAwake, float vol);
    // Plays a source from the beginning; the "if idle" form leaves a playing one alone.
    static void start(const dw::Ref<dw::AudioSource>& source);
    static void startIfIdle(const dw::Ref<dw::AudioSource>& source);

    // One row of the board: a clip slot, the source made for it and that source's settings,
    // in the order the sources are made.
    struct Slot {
        const char* name;
        std::string AudioScript::*clip;
        dw::Ref<dw::AudioSource> AudioScript::*source;
        bool loop;
        bool playAwake;
        float volume;
    };
    static const Slot kSlots[16];

    dw::Ref<dw::AudioSource> bgMusicAudioSource;
    dw::Ref<dw::AudioSource> tigerAttackSource;
    dw::Ref<dw::AudioSource> CrocodileAttackSource;
    dw::Ref<dw::AudioSource> LevelCompleteSource;
    dw::Ref<dw::AudioSource> LevelFailSource;
    dw::Ref<dw::AudioSource> eatingSource;
    dw::Ref<dw::AudioSource> tigerDeathSource;
    dw::Ref<dw::AudioSource> smallAttackSource;
    dw::Ref<dw::AudioSource> runSource;
    dw::Ref<dw::AudioSource> waterSplashSource;
    dw::Ref<dw::AudioSource> HowlingSource;
    dw::Ref<dw::AudioSource> ElephantSource;
    dw::Ref<dw::AudioSource> DeerDeathSource;
    dw::Ref<dw::AudioSource> HorseDeathSource;
    dw::Ref<dw::AudioSource> ZebraDeathSource;
    dw::Ref<dw::AudioSource> buttonClickSource;
    // The crash sound has no clip slot; no source is ever made for it.
    dw::Ref<dw::AudioSource> crashSource;
};

}  // namespace game
