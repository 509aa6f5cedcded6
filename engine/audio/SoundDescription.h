#pragma once
// Internal to engine/audio: a .sound file once parsed, handed from the parser (SoundParser.cpp)
// to the synthesiser (SoundSynth.cpp). The format itself is described in SoundParser.cpp.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace dw {
class Log;
}

namespace dw::sound {

enum class Source { Sine, Square, Saw, Triangle, White, Pink, Brown };
enum class Shape { Sine, Triangle, Square, Saw };
enum class Interp { Exp, Lin };

struct Envelope {
    enum class Kind { Flat, Adsr, Exp };
    Kind kind = Kind::Flat;
    double attack = 0.0;
    double decay = 0.0;
    double sustain = 1.0;
    double release = 0.0;
    double tau = 0.0;  // Exp: decay time constant
};

struct Lfo {
    double rate = 0.0;   // Hz
    double depth = 0.0;  // semitones for vibrato and drift, 0..1 for tremolo
    Shape shape = Shape::Sine;
    bool on() const { return rate > 0.0 && depth != 0.0; }
};

struct Filter {
    enum class Kind { Lowpass, Highpass, Bandpass };
    Kind kind = Kind::Lowpass;
    std::vector<double> cutoff;  // Hz breakpoints, spread evenly over the hit
};

// One sounding of a layer: a pattern hit, a repeat, or one note of a chord.
struct Hit {
    double start = 0.0;  // seconds from the start of the sound
    double gate = 0.0;   // seconds held before the release
    double gain = 1.0;
    double pitch = 1.0;  // multiplies the layer's pitch curve (a note's frequency for notes)
};

struct Layer {
    int line = 0;
    Source source = Source::Sine;
    std::vector<double> pitch{1.0};  // Hz breakpoints; {1} for notes (the hit carries the Hz)
    Interp curve = Interp::Exp;
    Envelope env;
    double gain = 1.0;
    Lfo vibrato;
    Lfo tremolo;
    Lfo drift;
    double fmRatio = 0.0;
    double fmIndex = 0.0;
    double duty = 0.5;
    std::vector<Filter> filters;
    double q = 0.0;  // 0: the filter kind's default
    double drive = 0.0;
    double jitter = 0.0;  // seconds
    double spread = 0.0;  // semitones
    // Runs the whole of a looping sound: its seam is crossfaded instead of wrapped.
    bool continuous = false;
    std::vector<Hit> hits;

    bool isNoise() const {
        return source == Source::White || source == Source::Pink || source == Source::Brown;
    }
};

// How loud each kind of sound is made: the level in dB of full scale of the mean power of its
// loudest 400 ms (of all of it, when shorter). Music sits under effects and voices; the
// scenes' volumes set the rest of the balance.
inline constexpr double kEffectLoudness = -16.0;
inline constexpr double kVoiceLoudness = -16.0;
inline constexpr double kMusicLoudness = -18.0;
inline constexpr double kLoudnessWindow = 0.4;
inline constexpr double kPeakLimit = 0.97;  // no clip sample goes past this, whatever its loudness

double loudnessTarget(SoundKind kind);
// The loudness of samples, as defined above (-inf for silence).
double loudness(const std::vector<float>& samples, int rate);

struct Description {
    int rate = 44100;
    // With a kind (or a loudness), the mix is scaled to its loudness target, within the peak
    // limit; `normalize` instead scales the loudest sample to a level.
    SoundKind kind = SoundKind::Effect;
    bool levelled = false;
    double loudness = 0.0;  // dB; 0: the kind's target
    double length = 0.0;  // 0: until the last hit has faded out
    double gain = 1.0;
    double normalize = 0.0;  // 0: off
    uint64_t seed = 1;
    bool loop = false;
    double crossfade = 0.05;
    std::vector<Layer> layers;
};

// Limits that keep a typing slip from asking for minutes of audio or millions of hits.
inline constexpr double kMaxSeconds = 120.0;
inline constexpr size_t kMaxHitsPerLayer = 20000;
inline constexpr double kMaxRenderedSeconds = 1000.0;  // all hits of a sound, added up

// Parses `text`; on any error writes one log line per problem ("source:line: what") and
// returns false.
bool parse(std::string_view text, std::string_view source, Log& log, Description& out);

// Renders a parsed description to mono samples in [-1, 1]. Deterministic: the same samples on
// any number of threads (`threads` 0: as many as help, up to four).
std::vector<float> render(const Description& description, unsigned threads = 0);

// How many samples render() makes of a description, without making them: what a clip's length
// is known by before (or without) its samples.
size_t frameCount(const Description& description);

// Builds the synthesiser's shared tables now, so that a background render never races their
// construction (or their destruction at exit).
void prepareTables();

}  // namespace dw::sound
