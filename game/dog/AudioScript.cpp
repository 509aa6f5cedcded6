/*
 * One table drives the board: `bind` offers its clip slots to the scene, `onLoad` makes a source
 * for each row, and `sourceOf` looks rows up by name. Play and stop requests then act directly on
 * the source handles that `onLoad` filled, so they have to come after loading. Starting a sound
 * depends on `StaticVariables::soundsEnabled`, while stopping the gait sounds does not.
 */
#include "game/dog/AudioScript.h"

#include <memory>

#include "game/state/StaticVariables.h"

namespace game {

// Each row ties a name to two member pointers, so one loop can serve every slot. The array size is
// written both here and in the header and must match the number of rows: a spare row would hold
// null pointers, which the loops would then use.
const AudioScript::Slot AudioScript::kSlots[16] = {
    {"bgMusic", &AudioScript::bgMusic, &AudioScript::bgMusicAudioSource, true, true, 0.5f},
    {"tigerAttackClip", &AudioScript::tigerAttackClip, &AudioScript::tigerAttackSource, false, false, 1.0f},
    // Asked for at three times full scale; a source plays at most at full scale.
    {"CrocodileAttackClip", &AudioScript::CrocodileAttackClip, &AudioScript::CrocodileAttackSource, false, false, 3.0f},
    {"LevelCompleteClip", &AudioScript::LevelCompleteClip, &AudioScript::LevelCompleteSource, false, false, 1.0f},
    {"LevelFailClip", &AudioScript::LevelFailClip, &AudioScript::LevelFailSource, false, false, 1.0f},
    {"eatingClip", &AudioScript::eatingClip, &AudioScript::eatingSource, false, false, 0.5f},
    {"tigerDeathClip", &AudioScript::tigerDeathClip, &AudioScript::tigerDeathSource, false, false, 1.0f},
    {"smallAttackClip", &AudioScript::smallAttackClip, &AudioScript::smallAttackSource, false, false, 1.0f},
    // The gallop at 0.1 would be all but silent under the music: it plays at 0.7.
    {"runClip", &AudioScript::runClip, &AudioScript::runSource, false, false, 0.7f},
    {"waterSplashClip", &AudioScript::waterSplashClip, &AudioScript::waterSplashSource, false, false, 1.0f},
    {"HowlingClip", &AudioScript::HowlingClip, &AudioScript::HowlingSource, false, false, 1.0f},
    {"ElephantClip", &AudioScript::ElephantClip, &AudioScript::ElephantSource, false, false, 1.0f},
    {"DeerDeathClip", &AudioScript::DeerDeathClip, &AudioScript::DeerDeathSource, false, false, 1.0f},
    {"HorseDeathClip", &AudioScript::HorseDeathClip, &AudioScript::HorseDeathSource, false, false, 1.0f},
    {"ZebraDeathClip", &AudioScript::ZebraDeathClip, &AudioScript::ZebraDeathSource, false, false, 1.0f},
    {"buttonClick", &AudioScript::buttonClick, &AudioScript::buttonClickSource, false, false, 1.0f},
};

void AudioScript::bind(dw::Binding<AudioScript>& b) {
    for (const Slot& s : kSlots) b.field(s.name, s.clip);
    b.handler("playMusic", &AudioScript::playMusic)
        .handler("playButtonClickSound", &AudioScript::playButtonClickSound)
        .handler("stopWalkingSound", &AudioScript::stopWalkingSound);
}

void AudioScript::onLoad() {
    // The member pointers pick this object's clip name and source handle for the row. The clip
    // fields must therefore be set before loading, since nothing here passes a later change on to
    // the source.
    for (const Slot& s : kSlots) this->*s.source = getAudioSource(this->*s.clip, s.loop, s.playAwake, s.volume);
}

// A level always starts unpaused.
void AudioScript::onFirstFrame() { setTimeScale(1); }

dw::Ref<dw::AudioSource> AudioScript::getAudioSource(const std::string& clip, bool loop, bool playAwake, float vol) {
    dw::AudioSource& source = object().add<dw::AudioSource>();
    source.setClip(clip);
    source.loop = loop;
    source.playOnLoad = playAwake;
    source.setVolume(vol);
    // The static cast makes no runtime check; it relies on this very component having just been
    // added as an `AudioSource`.
    auto shared = std::static_pointer_cast<dw::AudioSource>(object().shareComponent(&source));
    return dw::Ref<dw::AudioSource>(shared, &engine(), "AudioScript: a sound source of \"" + object().name() + "\" is gone");
}

void AudioScript::start(const dw::Ref<dw::AudioSource>& source) { source->play(); }

// For requests that may repeat while the clip still runs: a second gallop request does not cut the
// sound back to its beginning.
void AudioScript::startIfIdle(const dw::Ref<dw::AudioSource>& source) {
    if (!source->isPlaying()) source->play();
}

void AudioScript::playMusic(int animation) {
    if (!StaticVariables::soundsEnabled) {
        // With sound off, this is the one request still acted on; -1 and the effects are dropped.
        if (animation == kStopMusic) bgMusicAudioSource->stop();
        return;
    }
    // Requests -1, 2, 3 and 4 restart a clip that is already playing, while the other numbers with
    // a sound let it finish. Two quick requests of 2 play the eating sound from its start twice;
    // two of 7 leave one gallop running.
    switch (animation) {
        case kStartMusic: start(bgMusicAudioSource); break;
        case 0: startIfIdle(tigerAttackSource); break;
        case 1: startIfIdle(CrocodileAttackSource); break;
        case 2: start(eatingSource); break;
        case 3: start(LevelCompleteSource); break;
        case 4: start(LevelFailSource); break;
        case 5: startIfIdle(tigerDeathSource); break;
        case 6: startIfIdle(smallAttackSource); break;
        case 7: startIfIdle(runSource); break;
        case 8: startIfIdle(waterSplashSource); break;
        case 9: break;  // the crash sound: it has no source
        case 10: break;
        case 11: startIfIdle(HowlingSource); break;
        case 12: startIfIdle(DeerDeathSource); break;
        case 13: startIfIdle(ElephantSource); break;
        case 14: startIfIdle(HorseDeathSource); break;
        case 15: startIfIdle(ZebraDeathSource); break;
        default: break;  // -2 among them: the music is stopped only while sound is off
    }
}

void AudioScript::playButtonClickSound() {
    if (StaticVariables::soundsEnabled) start(buttonClickSource);
}

// There is no test of the sound flag, so sounds begun before it was cleared can still be silenced.
// The tiger attack source stops together with the gallop.
void AudioScript::stopWalkingSound() {
    tigerAttackSource->stop();
    runSource->stop();
}

dw::Ref<dw::AudioSource> AudioScript::sourceOf(std::string_view clipSlot) const {
    // The comparison is by content, exact and case-sensitive: "runClip" finds the gallop,
    // "RunClip" ends in the log line.
    for (const Slot& s : kSlots)
        if (clipSlot == s.name) return this->*s.source;
    log("AudioScript: no clip slot \"" + std::string(clipSlot) + "\"");
    return {};
}

}  // namespace game
