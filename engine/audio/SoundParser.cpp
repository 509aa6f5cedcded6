// Parser of the .sound text format.
//
// A sound is a short text file, one statement per line. '#' at the start of a line or after a
// space begins a comment (so C#5 stays a note). A sound is a mix of layers; every layer is one
// line (a notes layer may go on over lines that begin with '|').
//
// Whole-sound statements (each at most once, anywhere in the file):
//   rate 44100          sample rate in Hz, 8000..48000 (default 44100)
//   kind effect         effect, voice or music: the mix is scaled to that kind's loudness
//                       (see SoundDescription.h), its peak held under full scale
//   loudness -16db      a loudness of its own instead of the kind's (needs kind)
//   length 2.5          length of the clip; default: until the last layer has faded out
//   tempo 120           beats per minute, for times written in beats ("2b") and for notes
//   seed 7              seed of the noise generator (default 1); same text, same samples
//   gain 0.8            gain of the whole mix, linear or in dB ("-6db")
//   normalize 0.9       scale the mix so that its loudest sample sits at this level (before gain)
//   loop [crossfade=T]  the clip loops: sound that runs past the end wraps round to the start,
//                       and layers that last the whole clip are crossfaded over T (default
//                       0.05 s) so the seam cannot click. Needs a length.
//
// Layers:
//   tone WAVE PITCH [options]    WAVE: sine, square, saw or triangle. PITCH: Hz or a note
//                                (A4, C#5, Bb3); a sweep goes through breakpoints spread evenly
//                                over the layer: 900..300, G4..C5..E4
//   noise COLOUR [options]       COLOUR: white, pink or brown
//   notes WAVE [options] [| NOTES]
//   | NOTES                      more notes of the notes line above
//
// NOTES are tokens NOTE/LEN. NOTE is a note name, a chord (C4+E4+G4) or r (a rest). LEN is the
// note value: 1 whole, 2 half, 4 quarter (one beat), 8, 16, 32; "4." is dotted, "8t" a triplet.
// A token without /LEN keeps the previous length.
//
// Times: seconds ("0.25" or "0.25s"), milliseconds ("80ms") or beats ("2b", needs a tempo).
//
// Layer options, key=value:
//   at=TIME               start (default 0)
//   dur=TIME              how long the layer is held, before its release. Default: to the end
//                         of the sound if it has a length; with env=exp, six decay times.
//   gain=G                linear or in dB ("-12db"), default 1
//   env=flat              3 ms fade in and out (the default)
//   env=adsr:A:D:S:R      attack, decay, sustain level (0..1), release after dur
//   env=ar:A:R            attack, full level, release after dur
//   env=exp:TAU           sudden start, then exponential decay with time constant TAU
//   env=exp:A:TAU         linear attack over A, then exponential decay
//   curve=exp|lin         how pitch and cutoff sweeps move between breakpoints (default exp)
//   vib=RATE:DEPTH[:SHAPE]  vibrato, DEPTH in semitones; SHAPE sine, triangle, square or saw
//   am=RATE:DEPTH[:SHAPE]   tremolo, DEPTH 0..1
//   drift=RATE:DEPTH      slow random wander of the pitch, DEPTH in semitones
//   fm=RATIO:INDEX        sine phase modulation at RATIO times the pitch
//   duty=D                duty cycle of a square wave, 0.05..0.95 (default 0.5)
//   lowpass=HZ[..HZ]      filters, in the order given; the cutoff sweeps like a pitch
//   highpass=HZ[..HZ]
//   bandpass=HZ[..HZ]
//   q=Q                   resonance of the layer's filters (default 0.707, bandpass 1)
//   drive=D               soft saturation (tanh), 0 is clean
//   pattern=X.x.3.        one hit per character: X full, x at 0.6, 1..9 at 0.1..0.9, '.' or '-'
//                         rest; each hit lasts dur
//   step=TIME             time from one pattern character to the next (needed with pattern)
//   repeat=N[:EVERY[:G]]  the layer sounds N times, EVERY apart (default: its own length), each
//                         time G times as loud as the time before (default 1)
//   jitter=TIME           random delay of up to TIME for each hit
//   spread=SEMITONES      random detune of each hit by up to this much (noise: moves its filters)
//   legato=F              notes: the part of each note that sounds (0..1, default 0.9)
//   transpose=N           notes: semitones up (or down)
//   tempo=BPM             notes: their own tempo instead of the sound's
//
// Every mistake is reported as "file:line: what is wrong"; a sound with any mistake is not
// made at all (the clip comes out empty).
#include "engine/audio/SoundDescription.h"
#include "engine/core/CharConv.h"
#include "engine/core/Log.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string>

namespace dw::sound {

namespace {

struct Statement {
    int line = 0;
    std::vector<std::string_view> words;
    // Note text of a notes layer: after its '|' and on its continuation lines.
    std::vector<std::pair<int, std::string_view>> noteText;
};

std::vector<std::string_view> splitWords(std::string_view text) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t') ++j;
        if (j > i) words.push_back(text.substr(i, j - i));
        i = j;
    }
    return words;
}

std::vector<std::string_view> splitOn(std::string_view text, std::string_view sep) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (true) {
        size_t at = text.find(sep, start);
        if (at == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + sep.size();
    }
}

bool endsWith(std::string_view s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i) {
        char c = s[s.size() - tail.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != tail[i]) return false;
    }
    return true;
}

std::optional<double> number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    double value = 0.0;
    auto [end, ec] = dw::fromChars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

std::string fmt(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// A note name (A4, C#5, Bb3) as a frequency in Hz.
std::optional<double> noteFrequency(std::string_view text) {
    if (text.size() < 2) return std::nullopt;
    static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = text[0];
    if (letter < 'A' || letter > 'G') return std::nullopt;
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    if (text[i] == '#') {
        ++semitone;
        ++i;
    } else if (text[i] == 'b') {
        --semitone;
        ++i;
    }
    std::string_view octaveText = text.substr(i);
    int octave = 0;
    auto [end, ec] = std::from_chars(octaveText.data(), octaveText.data() + octaveText.size(), octave);
    if (octaveText.empty() || ec != std::errc() || end != octaveText.data() + octaveText.size() ||
        octave < 0 || octave > 9)
        return std::nullopt;
    int midi = 12 * (octave + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

class Parser {
public:
    Parser(std::string_view source, Log& log) : source_(source), log_(log) {}

    bool run(std::string_view text, Description& out);

private:
    void error(int line, const std::string& what) {
        ++errors_;
        log_.write(std::string(source_) + ":" + std::to_string(line) + ": " + what);
    }

    bool collect(std::string_view text, std::vector<Statement>& statements);
    void global(const Statement& s, Description& d);
    void layer(const Statement& s, Description& d);

    // The steps of reading one layer line (below).
    struct Options {
        std::vector<std::pair<std::string_view, std::string_view>> list;
        std::optional<std::string_view> find(std::string_view key) const;
    };
    struct Repeat {
        int count = 1;
        double every = 0.0;  // 0: the layer's own length
        double gain = 1.0;
    };
    bool layerSource(const Statement& s, Layer& layer, int rate, size_t& optionsFrom);
    bool layerOptions(const Statement& s, size_t from, Options& options);
    void layerShape(int line, const Options& options, double tempo, int rate, Layer& layer);
    std::optional<Repeat> layerRepeat(int line, const Options& options, double tempo);
    std::optional<double> layerHits(int line, const Options& options, double tempo, double at, Layer& layer);
    bool repeatHits(int line, const Repeat& repeat, double passLength, Layer& layer);
    bool withinBudget(int line, const Layer& layer);

    std::optional<double> time(int line, std::string_view what, std::string_view text,
                               double tempo);
    std::optional<double> gainValue(int line, std::string_view what, std::string_view text);
    std::optional<double> ranged(int line, std::string_view what, std::string_view text, double lo,
                                 double hi);
    std::optional<std::vector<double>> frequencies(int line, std::string_view what,
                                                   std::string_view text, int rate);
    std::optional<Shape> shape(int line, std::string_view text);
    std::optional<Lfo> lfo(int line, std::string_view key, std::string_view text, double maxDepth,
                           bool allowShape);
    std::optional<Envelope> envelope(int line, std::string_view text, double tempo);
    bool notes(const Statement& s, Layer& layer, double tempo, double legato, double transpose,
               int rate, double at, double& sequenceLength);

    std::string_view source_;
    Log& log_;
    int errors_ = 0;
    double tempo_ = 0.0;   // the sound's tempo, 0 when it has none
    double length_ = 0.0;  // the sound's length, 0 when it has none
    bool loop_ = false;
    double rendered_ = 0.0;  // seconds of all hits so far
};

bool Parser::collect(std::string_view text, std::vector<Statement>& statements) {
    int lineNo = 0;
    bool notesOpen = false;
    size_t pos = 0;
    while (pos <= text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos) eol = text.size();
        std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        for (size_t i = 0; i < line.size(); ++i) {
            if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
                line = line.substr(0, i);
                break;
            }
        }
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        line.remove_prefix(first);
        if (line.front() == '|') {
            if (!notesOpen) {
                error(lineNo, "a '|' line of notes must follow a notes line");
                continue;
            }
            statements.back().noteText.emplace_back(lineNo, line.substr(1));
            continue;
        }
        Statement s;
        s.line = lineNo;
        size_t bar = line.find('|');
        std::string_view head = line.substr(0, bar);
        s.words = splitWords(head);
        notesOpen = !s.words.empty() && s.words[0] == "notes";
        if (bar != std::string_view::npos) {
            if (!notesOpen) {
                error(lineNo, "'|' belongs on notes lines only");
                continue;
            }
            s.noteText.emplace_back(lineNo, line.substr(bar + 1));
        }
        statements.push_back(std::move(s));
    }
    return errors_ == 0;
}

std::optional<double> Parser::time(int line, std::string_view what, std::string_view text,
                                   double tempo) {
    double scale = 1.0;
    std::string_view digits = text;
    if (endsWith(text, "ms")) {
        scale = 0.001;
        digits.remove_suffix(2);
    } else if (endsWith(text, "b")) {
        if (tempo <= 0.0) {
            error(line, std::string(what) + ": a time in beats (" + std::string(text) +
                            ") needs a tempo");
            return std::nullopt;
        }
        scale = 60.0 / tempo;
        digits.remove_suffix(1);
    } else if (endsWith(text, "s")) {
        digits.remove_suffix(1);
    }
    auto v = number(digits);
    if (!v) {
        error(line, std::string(what) + ": " + quoted(text) +
                        " is not a time (seconds, or with ms or b for beats)");
        return std::nullopt;
    }
    if (*v < 0.0) {
        error(line, std::string(what) + ": a time cannot be negative (" + std::string(text) + ")");
        return std::nullopt;
    }
    double seconds = *v * scale;
    if (seconds > kMaxSeconds) {
        error(line, std::string(what) + ": " + std::string(text) + " is longer than " +
                        fmt(kMaxSeconds) + " s");
        return std::nullopt;
    }
    return seconds;
}

std::optional<double> Parser::gainValue(int line, std::string_view what, std::string_view text) {
    bool db = endsWith(text, "db");
    std::string_view digits = text;
    if (db) digits.remove_suffix(2);
    auto v = number(digits);
    if (!v) {
        error(line, std::string(what) + ": " + quoted(text) + " is not a gain (a number or dB)");
        return std::nullopt;
    }
    if (db) {
        if (*v > 40.0) {
            error(line, std::string(what) + ": " + std::string(text) + " is too loud (at most 40db)");
            return std::nullopt;
        }
        return std::pow(10.0, *v / 20.0);
    }
    if (*v < 0.0 || *v > 100.0) {
        error(line, std::string(what) + ": gain " + std::string(text) + " is out of 0..100");
        return std::nullopt;
    }
    return *v;
}

std::optional<double> Parser::ranged(int line, std::string_view what, std::string_view text,
                                     double lo, double hi) {
    auto v = number(text);
    if (!v) {
        error(line, std::string(what) + ": " + quoted(text) + " is not a number");
        return std::nullopt;
    }
    if (*v < lo || *v > hi) {
        error(line, std::string(what) + ": " + std::string(text) + " is out of " + fmt(lo) + ".." +
                        fmt(hi));
        return std::nullopt;
    }
    return v;
}

std::optional<std::vector<double>> Parser::frequencies(int line, std::string_view what,
                                                       std::string_view text, int rate) {
    std::vector<double> points;
    for (std::string_view part : splitOn(text, "..")) {
        std::optional<double> hz = noteFrequency(part);
        if (!hz) hz = number(part);
        if (!hz) {
            error(line, std::string(what) + ": " + quoted(part) +
                            " is neither a frequency in Hz nor a note such as A4 or C#5");
            return std::nullopt;
        }
        if (*hz <= 0.0) {
            error(line, std::string(what) + ": a frequency must be above 0 (" + std::string(part) +
                            ")");
            return std::nullopt;
        }
        if (*hz >= rate / 2.0) {
            error(line, std::string(what) + ": " + std::string(part) +
                            " is not below half the sample rate (" + fmt(rate / 2.0) + " Hz)");
            return std::nullopt;
        }
        points.push_back(*hz);
    }
    return points;
}

std::optional<Shape> Parser::shape(int line, std::string_view text) {
    if (text == "sine") return Shape::Sine;
    if (text == "triangle") return Shape::Triangle;
    if (text == "square") return Shape::Square;
    if (text == "saw") return Shape::Saw;
    error(line, "unknown shape " + quoted(text) + " (sine, triangle, square or saw)");
    return std::nullopt;
}

std::optional<Lfo> Parser::lfo(int line, std::string_view key, std::string_view text,
                               double maxDepth, bool allowShape) {
    auto parts = splitOn(text, ":");
    size_t most = allowShape ? 3 : 2;
    if (parts.size() < 2 || parts.size() > most) {
        error(line, std::string(key) + " takes " +
                        (allowShape ? "RATE:DEPTH[:SHAPE]" : std::string("RATE:DEPTH")) +
                        ", got " + quoted(text));
        return std::nullopt;
    }
    Lfo out;
    auto rate = ranged(line, std::string(key) + " rate", parts[0], 0.001, 1000.0);
    auto depth = ranged(line, std::string(key) + " depth", parts[1], 0.0, maxDepth);
    if (!rate || !depth) return std::nullopt;
    out.rate = *rate;
    out.depth = *depth;
    if (parts.size() == 3) {
        auto s = shape(line, parts[2]);
        if (!s) return std::nullopt;
        out.shape = *s;
    }
    return out;
}

std::optional<Envelope> Parser::envelope(int line, std::string_view text, double tempo) {
    auto parts = splitOn(text, ":");
    Envelope env;
    auto t = [&](size_t i, const char* what) { return time(line, what, parts[i], tempo); };
    if (parts[0] == "flat" && parts.size() == 1) {
        return env;
    }
    if (parts[0] == "adsr" && parts.size() == 5) {
        auto a = t(1, "adsr attack");
        auto d = t(2, "adsr decay");
        auto s = ranged(line, "adsr sustain", parts[3], 0.0, 1.0);
        auto r = t(4, "adsr release");
        if (!a || !d || !s || !r) return std::nullopt;
        env.kind = Envelope::Kind::Adsr;
        env.attack = *a;
        env.decay = *d;
        env.sustain = *s;
        env.release = *r;
        return env;
    }
    if (parts[0] == "ar" && parts.size() == 3) {
        auto a = t(1, "ar attack");
        auto r = t(2, "ar release");
        if (!a || !r) return std::nullopt;
        env.kind = Envelope::Kind::Adsr;
        env.attack = *a;
        env.release = *r;
        return env;
    }
    if (parts[0] == "exp" && (parts.size() == 2 || parts.size() == 3)) {
        std::optional<double> a = 0.0;
        if (parts.size() == 3) a = t(1, "exp attack");
        auto tau = t(parts.size() - 1, "exp decay");
        if (!a || !tau) return std::nullopt;
        if (*tau <= 0.0) {
            error(line, "exp decay must be above 0");
            return std::nullopt;
        }
        env.kind = Envelope::Kind::Exp;
        env.attack = *a;
        env.tau = *tau;
        return env;
    }
    error(line, "env " + quoted(text) +
                    " is not one of flat, adsr:A:D:S:R, ar:A:R, exp:TAU, exp:A:TAU");
    return std::nullopt;
}

void Parser::global(const Statement& s, Description& d) {
    const std::string_view key = s.words[0];
    auto one = [&]() -> std::optional<std::string_view> {
        if (s.words.size() != 2) {
            error(s.line, std::string(key) + " takes one value");
            return std::nullopt;
        }
        return s.words[1];
    };
    if (key == "rate") {
        if (auto v = one())
            if (auto r = ranged(s.line, "rate", *v, 8000.0, 48000.0)) {
                if (*r != std::floor(*r))
                    error(s.line, "rate must be a whole number of Hz");
                else
                    d.rate = static_cast<int>(*r);
            }
    } else if (key == "seed") {
        if (auto v = one()) {
            uint64_t seed = 0;
            auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), seed);
            if (ec != std::errc() || end != v->data() + v->size())
                error(s.line, "seed must be a whole number, got " + quoted(*v));
            else
                d.seed = seed;
        }
    } else if (key == "gain") {
        if (auto v = one())
            if (auto g = gainValue(s.line, "gain", *v)) d.gain = *g;
    } else if (key == "normalize") {
        if (auto v = one())
            if (auto p = ranged(s.line, "normalize", *v, 0.001, 1.0)) d.normalize = *p;
    } else if (key == "kind") {
        if (auto v = one()) {
            if (*v == "effect") d.kind = SoundKind::Effect;
            else if (*v == "voice") d.kind = SoundKind::Voice;
            else if (*v == "music") d.kind = SoundKind::Music;
            else return error(s.line, "kind must be effect, voice or music, got " + quoted(*v));
            d.levelled = true;
        }
    } else if (key == "loudness") {
        if (auto v = one())
            if (auto g = gainValue(s.line, "loudness", *v)) {
                if (*g <= 0.0 || *g >= 1.0) error(s.line, "loudness must be under 0 dB");
                else d.loudness = 20.0 * std::log10(*g);
            }
    }
}

bool Parser::notes(const Statement& s, Layer& layer, double tempo, double legato, double transpose,
                   int rate, double at, double& sequenceLength) {
    const double secondsPerBeat = 60.0 / tempo;
    const double shift = std::pow(2.0, transpose / 12.0);
    double beats = 0.0;
    double noteBeats = 1.0;
    bool ok = true;
    size_t count = 0;
    for (const auto& [line, text] : s.noteText) {
        for (std::string_view token : splitWords(text)) {
            ++count;
            size_t slash = token.find('/');
            std::string_view pitchPart = token.substr(0, slash);
            if (slash != std::string_view::npos) {
                std::string_view len = token.substr(slash + 1);
                double factor = 1.0;
                if (!len.empty() && len.back() == '.') {
                    factor = 1.5;
                    len.remove_suffix(1);
                } else if (!len.empty() && len.back() == 't') {
                    factor = 2.0 / 3.0;
                    len.remove_suffix(1);
                }
                auto value = number(len);
                if (!value || !(*value == 1 || *value == 2 || *value == 4 || *value == 8 ||
                                *value == 16 || *value == 32)) {
                    error(line, "note " + quoted(token) +
                                    ": the length after '/' must be 1, 2, 4, 8, 16 or 32 "
                                    "(with '.' or 't')");
                    ok = false;
                    continue;
                }
                noteBeats = 4.0 / *value * factor;
            }
            if (pitchPart != "r" && pitchPart != "R") {
                for (std::string_view name : splitOn(pitchPart, "+")) {
                    auto hz = noteFrequency(name);
                    if (!hz) {
                        error(line, "note " + quoted(token) + ": " + quoted(name) +
                                        " is not a note (such as C4, F#5, Bb3) or r");
                        ok = false;
                        continue;
                    }
                    double f = *hz * shift;
                    if (f >= rate / 2.0) {
                        error(line, "note " + quoted(token) +
                                        " is not below half the sample rate once transposed");
                        ok = false;
                        continue;
                    }
                    Hit hit;
                    hit.start = at + beats * secondsPerBeat;
                    hit.gate = noteBeats * secondsPerBeat * legato;
                    hit.pitch = f;
                    layer.hits.push_back(hit);
                }
            }
            beats += noteBeats;
        }
    }
    if (count == 0) {
        error(s.line, "notes line without notes (put them after '|')");
        ok = false;
    }
    sequenceLength = beats * secondsPerBeat;
    return ok;
}

// ---- layers -------------------------------------------------------------------------------------
// A layer line is read in steps: what sounds (its wave or noise, a tone's pitch), its options
// (checked against what its kind understands), how it is shaped (gain, envelope, modulation,
// filters), when it sounds (a tune's notes, a pattern, or one hit), its repeats, and last what
// the whole sound may cost.

bool Parser::layerSource(const Statement& s, Layer& layer, int rate, size_t& optionsFrom) {
    const std::string_view kind = s.words[0];
    const int line = s.line;
    optionsFrom = 2;
    if (kind == "noise") {
        if (s.words.size() < 2) {
            error(line, "noise needs a colour: white, pink or brown");
            return false;
        }
        const std::string_view colour = s.words[1];
        if (colour == "white") layer.source = Source::White;
        else if (colour == "pink") layer.source = Source::Pink;
        else if (colour == "brown") layer.source = Source::Brown;
        else {
            error(line, "unknown noise " + quoted(colour) + " (white, pink or brown)");
            return false;
        }
        return true;
    }
    if (s.words.size() < 2) {
        error(line, std::string(kind) + " needs a wave: sine, square, saw or triangle");
        return false;
    }
    const std::string_view wave = s.words[1];
    if (wave == "sine") layer.source = Source::Sine;
    else if (wave == "square") layer.source = Source::Square;
    else if (wave == "saw") layer.source = Source::Saw;
    else if (wave == "triangle") layer.source = Source::Triangle;
    else {
        error(line, "unknown wave " + quoted(wave) + " (sine, square, saw or triangle)");
        return false;
    }
    if (kind != "tone") return true;
    if (s.words.size() < 3 || s.words[2].find('=') != std::string_view::npos) {
        error(line, "tone needs a pitch after its wave (Hz, a note, or a sweep 900..300)");
        return false;
    }
    auto points = frequencies(line, "pitch", s.words[2], rate);
    if (!points) return false;
    layer.pitch = *points;
    optionsFrom = 3;
    return true;
}

std::optional<std::string_view> Parser::Options::find(std::string_view key) const {
    for (auto& o : list)
        if (o.first == key) return o.second;
    return std::nullopt;
}

bool Parser::layerOptions(const Statement& s, size_t from, Options& options) {
    const std::string_view kind = s.words[0];
    const int line = s.line;
    const int before = errors_;
    for (size_t i = from; i < s.words.size(); ++i) {
        const std::string_view w = s.words[i];
        const size_t eq = w.find('=');
        if (eq == std::string_view::npos || eq == 0 || eq + 1 == w.size()) {
            error(line, "expected key=value, got " + quoted(w));
            continue;
        }
        const std::string_view key = w.substr(0, eq);
        const bool repeatable = key == "lowpass" || key == "highpass" || key == "bandpass";
        if (options.find(key) && !repeatable) {
            error(line, std::string(key) + " given twice");
            continue;
        }
        options.list.emplace_back(key, w.substr(eq + 1));
    }
    static constexpr std::string_view kCommon[] = {"at", "gain", "env", "curve", "am", "lowpass",
                                                   "highpass", "bandpass", "q", "drive",
                                                   "repeat", "jitter", "spread"};
    auto allowed = [&](std::string_view key) {
        for (auto k : kCommon)
            if (k == key) return true;
        const bool pitched = kind != "noise";
        if (pitched && (key == "vib" || key == "drift" || key == "fm" || key == "duty")) return true;
        if (kind != "notes" && (key == "dur" || key == "pattern" || key == "step")) return true;
        if (kind == "notes" && (key == "legato" || key == "transpose" || key == "tempo")) return true;
        return false;
    };
    for (auto& [key, value] : options.list) {
        if (allowed(key)) continue;
        if (key == "at" || key == "dur" || key == "gain" || key == "env" || key == "vib" ||
            key == "drift" || key == "fm" || key == "duty" || key == "pattern" || key == "step" ||
            key == "legato" || key == "transpose" || key == "tempo")
            error(line, std::string(key) + " does not apply to a " + std::string(kind) + " line");
        else
            error(line, "unknown option " + quoted(key));
    }
    return errors_ == before;
}

void Parser::layerShape(int line, const Options& o, double tempo, int rate, Layer& layer) {
    if (auto v = o.find("gain"))
        if (auto g = gainValue(line, "gain", *v)) layer.gain = *g;
    if (auto v = o.find("env"))
        if (auto e = envelope(line, *v, tempo)) layer.env = *e;
    if (auto v = o.find("curve")) {
        if (*v == "exp") layer.curve = Interp::Exp;
        else if (*v == "lin") layer.curve = Interp::Lin;
        else error(line, "curve is exp or lin, got " + quoted(*v));
    }
    if (auto v = o.find("vib"))
        if (auto l = lfo(line, "vib", *v, 24.0, true)) layer.vibrato = *l;
    if (auto v = o.find("am"))
        if (auto l = lfo(line, "am", *v, 1.0, true)) layer.tremolo = *l;
    if (auto v = o.find("drift"))
        if (auto l = lfo(line, "drift", *v, 24.0, false)) layer.drift = *l;
    if (auto v = o.find("fm")) {
        auto parts = splitOn(*v, ":");
        if (parts.size() != 2) {
            error(line, "fm takes RATIO:INDEX, got " + quoted(*v));
        } else {
            auto ratio = ranged(line, "fm ratio", parts[0], 0.01, 32.0);
            auto index = ranged(line, "fm index", parts[1], 0.0, 50.0);
            if (ratio && index) {
                layer.fmRatio = *ratio;
                layer.fmIndex = *index;
            }
        }
    }
    if (auto v = o.find("duty"))
        if (auto x = ranged(line, "duty", *v, 0.05, 0.95)) layer.duty = *x;
    for (auto& [key, value] : o.list) {
        if (key != "lowpass" && key != "highpass" && key != "bandpass") continue;
        Filter f;
        f.kind = key == "lowpass"    ? Filter::Kind::Lowpass
                 : key == "highpass" ? Filter::Kind::Highpass
                                     : Filter::Kind::Bandpass;
        if (auto points = frequencies(line, key, value, rate)) {
            f.cutoff = *points;
            layer.filters.push_back(std::move(f));
        }
    }
    if (auto v = o.find("q"))
        if (auto x = ranged(line, "q", *v, 0.1, 30.0)) layer.q = *x;
    if (auto v = o.find("drive"))
        if (auto x = ranged(line, "drive", *v, 0.0, 50.0)) layer.drive = *x;
    if (auto v = o.find("jitter"))
        if (auto t = time(line, "jitter", *v, tempo)) layer.jitter = *t;
    if (auto v = o.find("spread"))
        if (auto x = ranged(line, "spread", *v, 0.0, 24.0)) layer.spread = *x;
}

std::optional<Parser::Repeat> Parser::layerRepeat(int line, const Options& o, double tempo) {
    Repeat r;
    auto v = o.find("repeat");
    if (!v) return r;
    auto parts = splitOn(*v, ":");
    if (parts.size() > 3) {
        error(line, "repeat takes N[:EVERY[:G]], got " + quoted(*v));
        return std::nullopt;
    }
    const int before = errors_;
    auto n = ranged(line, "repeat count", parts[0], 1.0, 4096.0);
    if (n && *n != std::floor(*n)) error(line, "repeat count must be a whole number");
    else if (n) r.count = static_cast<int>(*n);
    if (parts.size() >= 2) {
        if (auto every = time(line, "repeat interval", parts[1], tempo)) {
            if (*every <= 0.0) error(line, "repeat interval must be above 0");
            else r.every = *every;
        }
    }
    if (parts.size() == 3)
        if (auto g = ranged(line, "repeat gain", parts[2], 0.0, 4.0)) r.gain = *g;
    if (errors_ != before) return std::nullopt;
    return r;
}

// The hits of a layer that is not a tune: one hit, or one per pattern character. Gives the
// length of one pass (for repeat's default), or nothing after an error.
std::optional<double> Parser::layerHits(int line, const Options& o, double tempo, double at, Layer& layer) {
    const double tail = layer.env.kind == Envelope::Kind::Adsr ? layer.env.release : 0.0;
    std::optional<double> dur;
    const bool durGiven = o.find("dur").has_value();
    if (durGiven) {
        dur = time(line, "dur", *o.find("dur"), tempo);
        if (dur && *dur <= 0.0) {
            error(line, "dur must be above 0");
            return std::nullopt;
        }
    } else if (layer.env.kind == Envelope::Kind::Exp) {
        dur = layer.env.attack + 6.0 * layer.env.tau;
    } else if (length_ > 0.0) {
        if (at >= length_) {
            error(line, "the layer starts at or after the end of the sound");
            return std::nullopt;
        }
        dur = length_ - at;
    } else {
        error(line, "how long? give dur= (or the sound a length)");
        return std::nullopt;
    }
    if (!dur) return std::nullopt;
    auto pattern = o.find("pattern");
    auto stepText = o.find("step");
    layer.continuous = loop_ && !durGiven && !pattern && at == 0.0 && !o.find("repeat") &&
                       layer.jitter == 0.0 && layer.env.kind != Envelope::Kind::Exp;
    if (!pattern && !stepText) {
        layer.hits.push_back(Hit{at, *dur, 1.0, 1.0});
        return *dur + tail;
    }
    if (!stepText) {
        error(line, "pattern needs step= (the time between its characters)");
        return std::nullopt;
    }
    if (!pattern) {
        error(line, "step only goes with pattern=");
        return std::nullopt;
    }
    auto step = time(line, "step", *stepText, tempo);
    if (!step) return std::nullopt;
    if (*step <= 0.0) {
        error(line, "step must be above 0");
        return std::nullopt;
    }
    for (size_t i = 0; i < pattern->size(); ++i) {
        const char c = (*pattern)[i];
        double g = 0.0;
        if (c == 'X') g = 1.0;
        else if (c == 'x') g = 0.6;
        else if (c >= '1' && c <= '9') g = (c - '0') / 10.0;
        else if (c != '.' && c != '-') {
            error(line, std::string("pattern character '") + c + "' is not X, x, 1..9, '.' or '-'");
            return std::nullopt;
        }
        if (g > 0.0) layer.hits.push_back(Hit{at + i * *step, *dur, g, 1.0});
    }
    return pattern->size() * *step;
}

bool Parser::repeatHits(int line, const Repeat& r, double passLength, Layer& layer) {
    if (r.count <= 1) return true;
    const double every = r.every > 0.0 ? r.every : passLength;
    if (every <= 0.0) {
        error(line, "repeat needs an interval here (repeat=N:EVERY)");
        return false;
    }
    const size_t base = layer.hits.size();
    if (base * r.count > kMaxHitsPerLayer) {
        error(line, "too many hits (" + std::to_string(base * r.count) + ", at most " +
                        std::to_string(kMaxHitsPerLayer) + ")");
        return false;
    }
    double g = 1.0;
    for (int k = 1; k < r.count; ++k) {
        g *= r.gain;
        for (size_t i = 0; i < base; ++i) {
            Hit h = layer.hits[i];
            h.start += k * every;
            h.gain *= g;
            layer.hits.push_back(h);
        }
    }
    return true;
}

// What the layer adds to the sound's cost: its hits, the seconds they sound, how late it ends.
bool Parser::withinBudget(int line, const Layer& layer) {
    if (layer.hits.size() > kMaxHitsPerLayer) {
        error(line, "too many hits (" + std::to_string(layer.hits.size()) + ", at most " +
                        std::to_string(kMaxHitsPerLayer) + ")");
        return false;
    }
    const double tail = layer.env.kind == Envelope::Kind::Adsr ? layer.env.release : 0.0;
    double end = 0.0, sounding = 0.0;
    for (const Hit& h : layer.hits) {
        end = std::max(end, h.start + h.gate + tail + layer.jitter);
        sounding += h.gate + tail;
    }
    if (rendered_ + sounding > kMaxRenderedSeconds) {
        error(line, "the hits of the sound add up to more than " + fmt(kMaxRenderedSeconds) + " s of sound");
        return false;
    }
    rendered_ += sounding;
    if (length_ <= 0.0 && end > kMaxSeconds) {
        error(line, "this layer runs to " + fmt(end) + " s, longer than " + fmt(kMaxSeconds) + " s");
        return false;
    }
    return true;
}

void Parser::layer(const Statement& s, Description& d) {
    const std::string_view kind = s.words[0];
    const int line = s.line;
    const int before = errors_;
    Layer layer;
    layer.line = line;

    size_t optionsFrom = 2;
    if (!layerSource(s, layer, d.rate, optionsFrom)) return;
    Options options;
    if (!layerOptions(s, optionsFrom, options)) return;

    double tempo = tempo_;
    if (auto v = options.find("tempo"))
        if (auto t = ranged(line, "tempo", *v, 20.0, 400.0)) tempo = *t;
    double at = 0.0;
    if (auto v = options.find("at"))
        if (auto t = time(line, "at", *v, tempo)) at = *t;
    layerShape(line, options, tempo, d.rate, layer);
    double legato = 0.9, transpose = 0.0;
    if (auto v = options.find("legato"))
        if (auto x = ranged(line, "legato", *v, 0.01, 1.0)) legato = *x;
    if (auto v = options.find("transpose"))
        if (auto x = ranged(line, "transpose", *v, -48.0, 48.0)) transpose = *x;
    const std::optional<Repeat> repeat = layerRepeat(line, options, tempo);
    if (errors_ != before || !repeat) return;

    double passLength = 0.0;
    if (kind == "notes") {
        if (tempo <= 0.0) {
            error(line, "notes need a tempo (tempo=BPM on the line, or a tempo statement)");
            return;
        }
        if (!notes(s, layer, tempo, legato, transpose, d.rate, at, passLength)) return;
    } else {
        const std::optional<double> pass = layerHits(line, options, tempo, at, layer);
        if (!pass) return;
        passLength = *pass;
    }
    if (!repeatHits(line, *repeat, passLength, layer) || !withinBudget(line, layer)) return;
    if (errors_ == before) d.layers.push_back(std::move(layer));
}

bool Parser::run(std::string_view text, Description& d) {
    std::vector<Statement> statements;
    collect(text, statements);

    // Whole-sound statements first, so layers can use the tempo, rate and length wherever
    // they were written. Tempo before length, as a length may be given in beats.
    static constexpr std::string_view kGlobals[] = {"tempo", "rate",      "length", "seed",    "gain",
                                                    "normalize", "loop", "kind",   "loudness"};
    const Statement* seen[std::size(kGlobals)] = {};
    for (const Statement& s : statements) {
        if (s.words.empty()) continue;
        for (size_t k = 0; k < std::size(kGlobals); ++k) {
            if (s.words[0] != kGlobals[k]) continue;
            if (seen[k])
                error(s.line, std::string(kGlobals[k]) + " given twice (first on line " +
                                  std::to_string(seen[k]->line) + ")");
            else
                seen[k] = &s;
        }
    }
    auto statement = [&](std::string_view key) -> const Statement* {
        for (size_t k = 0; k < std::size(kGlobals); ++k)
            if (kGlobals[k] == key) return seen[k];
        return nullptr;
    };
    if (const Statement* s = statement("tempo")) {
        if (s->words.size() != 2) error(s->line, "tempo takes one value");
        else if (auto bpm = ranged(s->line, "tempo", s->words[1], 20.0, 400.0)) tempo_ = *bpm;
    }
    for (std::string_view key : {"rate", "seed", "gain", "normalize", "kind", "loudness"})
        if (const Statement* s = statement(key)) global(*s, d);
    if (const Statement* s = statement("kind"); s && statement("normalize"))
        error(s->line, "kind and normalize cannot go together: a kind sets the loudness");
    if (const Statement* s = statement("loudness"); s && !statement("kind"))
        error(s->line, "loudness needs a kind");
    if (const Statement* s = statement("length")) {
        if (s->words.size() != 2) {
            error(s->line, "length takes one value");
        } else if (auto t = time(s->line, "length", s->words[1], tempo_)) {
            if (*t <= 0.0) error(s->line, "length must be above 0");
            else length_ = *t;
        }
        d.length = length_;
    }
    if (const Statement* s = statement("loop")) {
        loop_ = true;
        d.loop = true;
        for (size_t i = 1; i < s->words.size(); ++i) {
            std::string_view w = s->words[i];
            if (w.substr(0, 10) == "crossfade=") {
                if (auto t = time(s->line, "crossfade", w.substr(10), tempo_)) d.crossfade = *t;
            } else {
                error(s->line, "loop takes only crossfade=TIME, got " + quoted(w));
            }
        }
        if (length_ <= 0.0) error(s->line, "a looping sound needs a length");
        else if (d.crossfade > length_ / 2.0)
            error(s->line, "the crossfade is longer than half the sound");
    }

    bool anyLayer = false;
    for (const Statement& s : statements) {
        if (s.words.empty()) continue;
        std::string_view key = s.words[0];
        if (key == "tone" || key == "noise" || key == "notes") {
            anyLayer = true;
            layer(s, d);
            continue;
        }
        if (statement(key)) continue;
        error(s.line, "unknown statement " + quoted(key) +
                          " (tone, noise, notes, rate, length, tempo, seed, gain, normalize, kind, loudness, loop)");
    }
    if (!anyLayer && errors_ == 0) error(1, "nothing to play: no tone, noise or notes line");
    return errors_ == 0;
}

}  // namespace

bool parse(std::string_view text, std::string_view source, Log& log, Description& out) {
    out = Description{};
    Parser parser(source, log);
    if (parser.run(text, out)) return true;
    out = Description{};
    return false;
}

}  // namespace dw::sound
