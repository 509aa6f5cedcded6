#include "engine/audio/Mixer.h"

#include "engine/audio/AudioClip.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dw {

namespace {

float heldVolume(float volume) {
    if (!(volume > 0.0f)) return 0.0f;  // also NaN
    return std::min(volume, 1.0f);
}

}  // namespace

Mixer::Mixer() { voices_.reserve(32); }

int Mixer::play(const AudioClip* clip, float volume, bool loop) {
    if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return 0;
    Voice v;
    v.id = nextId_;
    nextId_ = nextId_ == std::numeric_limits<int>::max() ? 1 : nextId_ + 1;
    v.clip = clip;
    v.volume = heldVolume(volume);
    v.loop = loop;
    voices_.push_back(v);
    return v.id;
}

Mixer::Voice* Mixer::find(int voice) {
    for (Voice& v : voices_)
        if (v.id == voice) return &v;
    return nullptr;
}

const Mixer::Voice* Mixer::find(int voice) const {
    for (const Voice& v : voices_)
        if (v.id == voice) return &v;
    return nullptr;
}

void Mixer::stop(int voice) {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [voice](const Voice& v) { return v.id == voice; }),
                  voices_.end());
}

void Mixer::stopAll() { voices_.clear(); }

void Mixer::setVolume(int voice, float volume) {
    if (Voice* v = find(voice)) v->volume = heldVolume(volume);
}

bool Mixer::playing(int voice) const { return find(voice) != nullptr; }

float Mixer::volume(int voice) const {
    const Voice* v = find(voice);
    return v ? v->volume : 0.0f;
}

bool Mixer::move(Voice& v, double step) {
    const double size = static_cast<double>(v.clip->samples.size());
    v.position += step;
    if (v.position < size) return true;
    if (!v.loop) return false;
    v.position = std::fmod(v.position, size);
    return true;
}

void Mixer::mix(float* out, int frames, int channels, int rate) {
    if (!out || frames <= 0 || channels <= 0) return;
    std::fill(out, out + static_cast<size_t>(frames) * channels, 0.0f);
    if (paused_ || rate <= 0) return;

    // Mono sum in the first `frames` floats, spread over the channels at the end.
    for (Voice& v : voices_) {
        const std::vector<float>& s = v.clip->samples;
        const size_t size = s.size();
        const double step = static_cast<double>(v.clip->sampleRate) / rate;
        bool alive = true;
        for (int f = 0; f < frames && alive; ++f) {
            size_t i = static_cast<size_t>(v.position);
            double frac = v.position - static_cast<double>(i);
            float a = s[i];
            float b = i + 1 < size ? s[i + 1] : (v.loop ? s[0] : 0.0f);
            out[f] += static_cast<float>(a + (b - a) * frac) * v.volume;
            alive = move(v, step);
        }
        if (!alive) v.clip = nullptr;  // dropped below
    }
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return v.clip == nullptr; }),
                  voices_.end());

    for (int f = frames - 1; f >= 0; --f) {
        float value = muted_ ? 0.0f : std::clamp(out[f], -1.0f, 1.0f);
        for (int c = channels - 1; c >= 0; --c) out[static_cast<size_t>(f) * channels + c] = value;
    }
}

void Mixer::advance(double seconds) {
    if (paused_ || !(seconds > 0.0)) return;
    for (Voice& v : voices_)
        if (!move(v, seconds * v.clip->sampleRate)) v.clip = nullptr;
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return v.clip == nullptr; }),
                  voices_.end());
}

}  // namespace dw
