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

// Moves `value` towards `target` by at most `step`.
float approach(float value, float target, float step) {
    if (value < target) return std::min(value + step, target);
    return std::max(value - step, target);
}

}  // namespace

// ---- limiter ------------------------------------------------------------------------------------

void Mixer::Limiter::reset(int r) {
    rate = r;
    length = std::clamp<size_t>(static_cast<size_t>(std::lround(kLookAheadSeconds * r)) + 1, 1, kMax);
    delay.fill(0.0f);
    wanted.fill(1.0f);
    gains.fill(1.0f);
    at = 0;
    envelope = 1.0f;
    sum = static_cast<double>(length);
    release = static_cast<float>(1.0 - std::exp(-1.0 / (kReleaseSeconds * r)));
}

float Mixer::Limiter::process(float x) {
    const float magnitude = std::fabs(x);
    wanted[at] = magnitude > kCeiling ? kCeiling / magnitude : 1.0f;
    float lowest = 1.0f;
    for (size_t i = 0; i < length; ++i) lowest = std::min(lowest, wanted[i]);
    // Down at once (the mean below spreads it over the look-ahead), back up slowly.
    envelope = std::min(lowest, envelope + (1.0f - envelope) * release);
    sum += static_cast<double>(envelope) - gains[at];
    gains[at] = envelope;
    const float delayed = delay[(at + 1) % length];  // the oldest sample of the window
    delay[at] = x;
    at = (at + 1) % length;
    const float gain = static_cast<float>(sum / static_cast<double>(length));
    return std::clamp(delayed * gain, -kCeiling, kCeiling);  // the clamp only catches rounding
}

// ---- voices -------------------------------------------------------------------------------------

Mixer::Mixer() {
    voices_.reserve(32);
    limiter_.reset(44100);
}

int Mixer::play(const AudioClip* clip, float volume, bool loop) {
    if (!clip || clip->empty() || clip->sampleRate <= 0) return 0;
    Voice v;
    v.id = nextId_;
    nextId_ = nextId_ == std::numeric_limits<int>::max() ? 1 : nextId_ + 1;
    v.clip = clip;
    v.volume = heldVolume(volume);
    // A clip that begins at silence starts as it is; one that does not (a loop) fades in.
    v.gain = clip->hasSamples() && std::fabs(clip->samples.front()) >= 1e-3f ? 0.0f : v.volume;
    v.loop = loop;
    v.bus = clip->kind == SoundKind::Music ? Bus::Music : Bus::Effects;
    voices_.push_back(v);
    return v.id;
}

Mixer::Voice* Mixer::find(int voice) {
    for (Voice& v : voices_)
        if (v.id == voice && !v.stopping) return &v;
    return nullptr;
}

const Mixer::Voice* Mixer::find(int voice) const {
    for (const Voice& v : voices_)
        if (v.id == voice && !v.stopping) return &v;
    return nullptr;
}

void Mixer::stop(int voice) {
    if (Voice* v = find(voice)) {
        v->stopping = true;
        v->volume = 0.0f;
    }
}

void Mixer::stopAll() { voices_.clear(); }

void Mixer::setVolume(int voice, float volume) {
    if (Voice* v = find(voice)) v->volume = heldVolume(volume);
}

void Mixer::setBusGain(Bus bus, float gain) { busGain_[static_cast<int>(bus)] = heldVolume(gain); }

bool Mixer::playing(int voice) const { return find(voice) != nullptr; }

float Mixer::volume(int voice) const {
    const Voice* v = find(voice);
    return v ? v->volume : 0.0f;
}

size_t Mixer::voiceCount() const {
    return static_cast<size_t>(std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.stopping; }));
}

bool Mixer::move(Voice& v, double step) {
    const double size = static_cast<double>(v.clip->frames());
    v.position += step;
    if (v.position < size) return true;
    if (!v.loop) return false;
    v.position = std::fmod(v.position, size);
    return true;
}

// Four-point Hermite interpolation between clip samples: exact at whole positions (a clip at
// the device's rate plays its own samples), and far smoother than a straight line between.
float Mixer::sampleAt(const Voice& v) {
    const std::vector<float>& s = v.clip->samples;
    const size_t size = s.size();
    if (size == 0) return 0.0f;  // a clip known by its length only sounds like nothing
    const size_t i = static_cast<size_t>(v.position);
    const float t = static_cast<float>(v.position - static_cast<double>(i));
    if (t == 0.0f) return s[i];
    auto at = [&](size_t k) -> float {
        if (k < size) return s[k];
        return v.loop ? s[k % size] : 0.0f;
    };
    const float y0 = i > 0 ? s[i - 1] : (v.loop ? s[size - 1] : 0.0f);
    const float y1 = s[i], y2 = at(i + 1), y3 = at(i + 2);
    const float c1 = 0.5f * (y2 - y0);
    const float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

void Mixer::dropFinished() {
    voices_.erase(std::remove_if(voices_.begin(), voices_.end(),
                                 [](const Voice& v) { return v.clip == nullptr; }),
                  voices_.end());
}

void Mixer::mix(float* out, int frames, int channels, int rate) {
    if (!out || frames <= 0 || channels <= 0) return;
    std::fill(out, out + static_cast<size_t>(frames) * channels, 0.0f);
    if (rate <= 0) return;
    if (limiter_.rate != rate) limiter_.reset(rate);
    const float fadeStep = static_cast<float>(1.0 / (kFadeSeconds * rate));
    const float musicFadeStep = static_cast<float>(1.0 / (kMusicFadeSeconds * rate));
    if (paused_ && pauseGain_ == 0.0f) return;  // held: nothing moves on

    // Mono sum in the first `frames` floats, spread over the channels at the end.
    for (Voice& v : voices_) {
        const double step = static_cast<double>(v.clip->sampleRate) / rate;
        const float busGain = busGain_[static_cast<int>(v.bus)];
        const float stopStep = v.bus == Bus::Music ? musicFadeStep : fadeStep;
        bool alive = true;
        for (int f = 0; f < frames && alive; ++f) {
            v.gain = approach(v.gain, v.volume, v.stopping ? stopStep : fadeStep);
            out[f] += sampleAt(v) * v.gain * busGain;
            alive = move(v, step) && !(v.stopping && v.gain == 0.0f);
        }
        if (!alive) v.clip = nullptr;  // dropped below
    }
    dropFinished();

    for (int f = 0; f < frames; ++f) {
        pauseGain_ = approach(pauseGain_, paused_ ? 0.0f : 1.0f, fadeStep);
        muteGain_ = approach(muteGain_, muted_ ? 0.0f : 1.0f, fadeStep);
        out[f] = limiter_.process(out[f] * pauseGain_ * muteGain_);
    }
    for (int f = frames - 1; f >= 0; --f) {
        const float value = out[f];
        for (int c = channels - 1; c >= 0; --c) out[static_cast<size_t>(f) * channels + c] = value;
    }
}

void Mixer::advance(double seconds) {
    // No sound is made here, so nothing needs to fade: stopped voices go at once.
    for (Voice& v : voices_)
        if (v.stopping) v.clip = nullptr;
    dropFinished();
    pauseGain_ = paused_ ? 0.0f : 1.0f;
    muteGain_ = muted_ ? 0.0f : 1.0f;
    if (paused_ || !(seconds > 0.0)) return;
    for (Voice& v : voices_) {
        v.gain = v.volume;
        if (!move(v, seconds * v.clip->sampleRate)) v.clip = nullptr;
    }
    dropFinished();
}

}  // namespace dw
