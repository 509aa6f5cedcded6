// Turns a parsed sound into samples: every hit of every layer is rendered on its own
// (oscillator or noise, modulation, filters, drive, envelope) and mixed in. Noise and all other
// randomness come from generators seeded by the sound's seed and the layer's position, so the
// same text always gives the same samples.
#include "engine/audio/SoundDescription.h"
#include "engine/core/Cores.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

namespace dw::sound {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kRamp = 0.003;       // fades that keep starts and ends from clicking
constexpr int kFilterUpdate = 16;     // samples between recomputed filter coefficients

// SplitMix64: small, fast, and the same on every platform.
struct Rng {
    uint64_t state;
    explicit Rng(uint64_t seed) : state(seed) {}
    uint64_t next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    double signedUnit() { return unit() * 2.0 - 1.0; }                       // [-1, 1)
};

double fract(double x) { return x - std::floor(x); }

double lfo(Shape shape, double cycles) {
    switch (shape) {
        case Shape::Sine: return std::sin(kTwoPi * cycles);
        case Shape::Triangle: return 1.0 - 4.0 * std::fabs(fract(cycles + 0.25) - 0.5);
        case Shape::Square: return fract(cycles) < 0.5 ? 1.0 : -1.0;
        case Shape::Saw: return 2.0 * fract(cycles) - 1.0;
    }
    return 0.0;
}

// Band-limited waveforms: one period of each shape summed from its harmonics, in tables of
// 1, 2, 4 ... kMaxHarmonics harmonics. A hit reads the richest table whose top harmonic stays
// under kTopOfBand of the sample rate at the hit's highest pitch, so nothing folds back below
// the Nyquist frequency. Built once, on first use, and never changed.
constexpr int kTableSize = 2048;
constexpr int kTableLevels = 9;  // 1 ... 256 harmonics
constexpr double kTopOfBand = 0.45;

struct WaveTables {
    // [shape][level][sample], with one guard sample at the end for interpolation.
    std::vector<float> data;
    static int shapeIndex(Source s) { return s == Source::Saw ? 0 : 1; }  // saw, triangle
    const float* table(Source s, int level) const {
        return data.data() + (static_cast<size_t>(shapeIndex(s)) * kTableLevels + level) * (kTableSize + 1);
    }

    WaveTables() : data(2 * kTableLevels * (kTableSize + 1)) {
        const int maxHarmonics = 1 << (kTableLevels - 1);
        std::vector<double> saw(kTableSize), tri(kTableSize);
        std::vector<double> c(kTableSize, 1.0), sn(kTableSize, 0.0);  // cos, sin of k * phase
        std::vector<double> c1(kTableSize), s1(kTableSize);
        for (int i = 0; i < kTableSize; ++i) {
            c1[i] = std::cos(kTwoPi * i / kTableSize);
            s1[i] = std::sin(kTwoPi * i / kTableSize);
        }
        int level = 0;
        for (int k = 1; k <= maxHarmonics; ++k) {
            for (int i = 0; i < kTableSize; ++i) {
                const double nc = c[i] * c1[i] - sn[i] * s1[i];
                sn[i] = sn[i] * c1[i] + c[i] * s1[i];
                c[i] = nc;
                // 2p - 1 = -(2/pi) sum sin(2 pi k p) / k; the triangle that rises from 0 at
                // p = 0 to 1 at p = 1/4: (8/pi^2) sum over odd k of +-sin(2 pi k p) / k^2.
                saw[i] -= 2.0 / kPi * sn[i] / k;
                if (k % 2 == 1) tri[i] += 8.0 / (kPi * kPi) * ((k / 2) % 2 == 0 ? 1.0 : -1.0) * sn[i] / (double(k) * k);
            }
            if (k == (1 << level)) {
                float* ts = const_cast<float*>(table(Source::Saw, level));
                float* tt = const_cast<float*>(table(Source::Triangle, level));
                for (int i = 0; i < kTableSize; ++i) {
                    ts[i] = static_cast<float>(saw[i]);
                    tt[i] = static_cast<float>(tri[i]);
                }
                ts[kTableSize] = ts[0];
                tt[kTableSize] = tt[0];
                ++level;
            }
        }
    }
};

const WaveTables& waveTables() {
    static const WaveTables tables;
    return tables;
}

// The table level for a waveform whose highest frequency is `hz`.
int tableLevel(double hz, int rate) {
    const double harmonics = kTopOfBand * rate / std::max(hz, 1.0);
    int level = 0;
    while (level + 1 < kTableLevels && double(1 << (level + 1)) <= harmonics) ++level;
    return level;
}

double lookup(const float* table, double phase) {
    const double x = phase * kTableSize;
    const int i = std::min(static_cast<int>(x), kTableSize - 1);
    const double f = x - i;
    return table[i] + (table[i + 1] - table[i]) * f;
}

// One sample of an oscillator at `phase` (0..1). `level` picks the band-limited table.
double oscillator(Source source, double phase, int level, double duty) {
    switch (source) {
        case Source::Sine: return std::sin(kTwoPi * phase);
        case Source::Triangle: return lookup(waveTables().table(Source::Triangle, level), phase);
        case Source::Saw: return lookup(waveTables().table(Source::Saw, level), phase);
        case Source::Square: {
            // A pulse is the difference of two saws a duty cycle apart; it has no DC offset.
            const float* saw = waveTables().table(Source::Saw, level);
            return lookup(saw, fract(phase - duty + 1.0)) - lookup(saw, phase);
        }
        default: return 0.0;
    }
}

// Value of a breakpoint curve at u in 0..1 (points spread evenly).
double curveAt(const std::vector<double>& points, double u, Interp interp) {
    if (points.size() == 1) return points[0];
    double x = std::clamp(u, 0.0, 1.0) * static_cast<double>(points.size() - 1);
    size_t i = std::min(static_cast<size_t>(x), points.size() - 2);
    double frac = x - static_cast<double>(i);
    double a = points[i], b = points[i + 1];
    if (interp == Interp::Lin) return a + (b - a) * frac;
    return a * std::pow(b / a, frac);
}

double envelopeAt(const Envelope& e, double t, double gate) {
    switch (e.kind) {
        case Envelope::Kind::Flat: {
            double ramp = std::min(kRamp, gate / 2.0);
            if (t < ramp) return t / ramp;
            if (t > gate - ramp) return std::max(0.0, (gate - t) / ramp);
            return 1.0;
        }
        case Envelope::Kind::Adsr: {
            double attack = std::max(e.attack, 0.001);
            auto held = [&](double x) {
                if (x < attack) return x / attack;
                if (x < attack + e.decay) return 1.0 - (1.0 - e.sustain) * (x - attack) / e.decay;
                return e.sustain;
            };
            if (t <= gate) return held(t);
            double release = std::max(e.release, kRamp);
            return held(gate) * std::max(0.0, 1.0 - (t - gate) / release);
        }
        case Envelope::Kind::Exp: {
            double v;
            if (e.attack > 0.0 && t < e.attack) v = t / e.attack;
            else if (t < 0.0005 && e.attack <= 0.0) v = t / 0.0005;
            else v = std::exp(-(t - e.attack) / e.tau);
            if (t > gate - kRamp) v *= std::max(0.0, (gate - t) / kRamp);
            return v;
        }
    }
    return 0.0;
}

double tailOf(const Envelope& e) {
    return e.kind == Envelope::Kind::Adsr ? std::max(e.release, kRamp) : 0.0;
}

// RBJ biquad, transposed direct form II.
struct Biquad {
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double z1 = 0, z2 = 0;

    void set(Filter::Kind kind, double hz, double q, int rate) {
        hz = std::clamp(hz, 10.0, rate * 0.45);
        double w = kTwoPi * hz / rate;
        double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        double a0 = 1.0 + alpha;
        switch (kind) {
            case Filter::Kind::Lowpass:
                b0 = (1.0 - cw) / 2.0;
                b1 = 1.0 - cw;
                b2 = b0;
                break;
            case Filter::Kind::Highpass:
                b0 = (1.0 + cw) / 2.0;
                b1 = -(1.0 + cw);
                b2 = b0;
                break;
            case Filter::Kind::Bandpass:  // 0 dB at the peak
                b0 = alpha;
                b1 = 0.0;
                b2 = -alpha;
                break;
        }
        a1 = -2.0 * cw;
        a2 = 1.0 - alpha;
        b0 /= a0;
        b1 /= a0;
        b2 /= a0;
        a1 /= a0;
        a2 /= a0;
    }
    double process(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// Smooth random wander in -1..1: random values at `rate` per second, eased between. A
// periodic wander repeats its values after `count` of them.
struct Wander {
    std::vector<double> knots;
    double rate = 0.0;
    bool periodic = false;

    Wander(Rng& rng, double rate, double seconds, bool periodic) : rate(rate), periodic(periodic) {
        if (rate <= 0.0) return;
        size_t count = periodic ? static_cast<size_t>(std::max(1.0, std::round(rate * seconds)))
                                : static_cast<size_t>(std::ceil(rate * seconds)) + 2;
        knots.resize(count);
        for (double& k : knots) k = rng.signedUnit();
    }
    double at(double t) const {
        if (knots.empty()) return 0.0;
        double x = t * rate;
        size_t k = static_cast<size_t>(std::floor(x));
        double f = x - static_cast<double>(k);
        f = f * f * (3.0 - 2.0 * f);
        const size_t n = knots.size();
        double a = knots[periodic ? k % n : std::min(k, n - 1)];
        double b = knots[periodic ? (k + 1) % n : std::min(k + 1, n - 1)];
        return a + (b - a) * f;
    }
};

// How one hit is played: its layer, pitch and timing, with the modulations ready to read.
struct Voice {
    const Layer& layer;
    double pitchScale;
    double gate;
    double period;  // > 0: sweeps restart every period (a layer running a whole loop)
    Wander wander;

    // Position 0..1 along the layer's sweeps at time t.
    double sweep(double t) const {
        double span = period > 0.0 ? period : gate;
        if (span <= 0.0) return 1.0;
        if (period > 0.0) t = std::fmod(t, period);
        return std::min(t / span, 1.0);
    }
    double frequency(double t) const {
        double f = curveAt(layer.pitch, sweep(t), layer.curve) * pitchScale;
        if (layer.vibrato.on())
            f *= std::exp2(layer.vibrato.depth * lfo(layer.vibrato.shape, layer.vibrato.rate * t) /
                           12.0);
        if (layer.drift.on()) f *= std::exp2(layer.drift.depth * wander.at(t) / 12.0);
        return f;
    }
};

// One hit, from its start: `gate` seconds held plus the release, at most `limit` samples.
std::vector<float> renderHit(const Voice& voice, int rate, Rng& rng,
                             size_t limit = std::numeric_limits<size_t>::max()) {
    const Layer& layer = voice.layer;
    const double gate = voice.gate;
    const size_t n =
        std::min(limit, static_cast<size_t>(std::ceil((gate + tailOf(layer.env)) * rate)));
    std::vector<float> out(n);

    std::vector<Biquad> filters(layer.filters.size());
    auto qFor = [&](const Filter& f) {
        if (layer.q > 0.0) return layer.q;
        return f.kind == Filter::Kind::Bandpass ? 1.0 : 0.7071;
    };
    const double cutoffScale = layer.isNoise() ? voice.pitchScale : 1.0;

    // The hit's highest pitch decides its table: its sweep's top, its vibrato and drift.
    double top = 0.0;
    for (double hz : layer.pitch) top = std::max(top, hz * voice.pitchScale);
    if (layer.vibrato.on()) top *= std::exp2(std::fabs(layer.vibrato.depth) / 12.0);
    if (layer.drift.on()) top *= std::exp2(std::fabs(layer.drift.depth) / 12.0);
    const int level = layer.isNoise() ? 0 : tableLevel(top, rate);

    double phase = 0.0, modPhase = 0.0;
    double pink0 = 0.0, pink1 = 0.0, pink2 = 0.0, brown = 0.0;
    const double driveNorm = layer.drive > 0.0 ? 1.0 / std::tanh(layer.drive) : 1.0;

    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / rate;
        double s = 0.0;
        if (layer.isNoise()) {
            double w = rng.signedUnit();
            switch (layer.source) {
                case Source::Pink:
                    pink0 = 0.99765 * pink0 + w * 0.0990460;
                    pink1 = 0.96300 * pink1 + w * 0.2965164;
                    pink2 = 0.57000 * pink2 + w * 1.0526913;
                    s = (pink0 + pink1 + pink2 + w * 0.1848) * 0.25;
                    break;
                case Source::Brown:
                    brown = (brown + 0.02 * w) / 1.02;
                    s = brown * 3.5;
                    break;
                default: s = w; break;
            }
        } else {
            double dt = std::min(voice.frequency(t) / rate, 0.49);
            double p = phase;
            if (layer.fmIndex > 0.0)
                p = fract(p + layer.fmIndex * std::sin(kTwoPi * modPhase) / kTwoPi);
            s = oscillator(layer.source, p, level, layer.duty);
            phase = fract(phase + dt);
            modPhase = fract(modPhase + dt * layer.fmRatio);
        }
        if (layer.tremolo.on())
            s *= 1.0 - layer.tremolo.depth *
                           (0.5 + 0.5 * lfo(layer.tremolo.shape, layer.tremolo.rate * t));
        if (!filters.empty()) {
            if (i % kFilterUpdate == 0) {
                const double u = voice.sweep(t);
                for (size_t k = 0; k < filters.size(); ++k) {
                    const Filter& f = layer.filters[k];
                    filters[k].set(f.kind, curveAt(f.cutoff, u, layer.curve) * cutoffScale,
                                   qFor(f), rate);
                }
            }
            for (Biquad& b : filters) s = b.process(s);
        }
        if (layer.drive > 0.0) s = std::tanh(layer.drive * s) * driveNorm;
        out[i] = static_cast<float>(s * envelopeAt(layer.env, t, gate) * layer.gain);
    }
    return out;
}

// A layer that runs the whole of a loop, made periodic in the loop's length: its modulations
// complete whole cycles per loop, and a tone's pitch is nudged (by far less than can be heard)
// so that its oscillator completes whole cycles too.
Layer periodicLayer(const Layer& layer, double seconds) {
    Layer l = layer;
    auto snap = [&](double rate) { return std::max(1.0, std::round(rate * seconds)) / seconds; };
    if (l.vibrato.on()) l.vibrato.rate = snap(l.vibrato.rate);
    if (l.tremolo.on()) l.tremolo.rate = snap(l.tremolo.rate);
    if (l.drift.on()) l.drift.rate = snap(l.drift.rate);
    return l;
}

// One hit to render: where it sits and how it is made, all decided before any is rendered.
struct HitJob {
    enum class Way { Once, ToneLoop, NoiseLoop };  // a plain hit, or a layer running a whole loop
    size_t layer = 0;
    Way way = Way::Once;
    double start = 0.0;
    double gate = 0.0;
    double pitch = 1.0;
    double gain = 1.0;
    uint64_t seed = 0;
};

struct HitContext {
    const std::vector<Layer>& layers;
    int rate;
    size_t total;
    size_t fade;
    double loopSeconds;
    bool loop;
};

std::vector<float> renderJob(const HitJob& job, const HitContext& c) {
    const Layer& layer = c.layers[job.layer];
    Rng hitRng(job.seed);
    switch (job.way) {
        case HitJob::Way::ToneLoop: {
            // Two loops' worth, keeping the second: by then the filters have settled into
            // the same state they end in.
            Voice probe{layer, job.pitch, 2.0 * c.loopSeconds, c.loopSeconds,
                        Wander(hitRng, layer.drift.rate, c.loopSeconds, true)};
            double cycles = 0.0;
            for (size_t i = 0; i < c.total; ++i)
                cycles += probe.frequency(static_cast<double>(i) / c.rate) / c.rate;
            if (cycles >= 1.0) probe.pitchScale *= std::round(cycles) / cycles;
            Layer tuned = layer;
            if (tuned.fmRatio > 0.0 && cycles >= 1.0)
                tuned.fmRatio = std::max(1.0, std::round(tuned.fmRatio * std::round(cycles))) /
                                std::round(cycles);
            Voice voice{tuned, probe.pitchScale, 2.0 * c.loopSeconds + 2.0 * kRamp, c.loopSeconds,
                        std::move(probe.wander)};
            return renderHit(voice, c.rate, hitRng);
        }
        case HitJob::Way::NoiseLoop: {
            // Noise cannot repeat unnoticed: the part that runs past the end fades in over
            // the start as the start fades in, keeping its power with a sine/cosine fade.
            Voice voice{layer, job.pitch, c.loopSeconds + static_cast<double>(c.fade) / c.rate,
                        c.loopSeconds, Wander(hitRng, layer.drift.rate, c.loopSeconds, true)};
            return renderHit(voice, c.rate, hitRng);
        }
        case HitJob::Way::Once: break;
    }
    Voice voice{layer, job.pitch, job.gate, 0.0,
                Wander(hitRng, layer.drift.rate, job.gate + tailOf(layer.env), false)};
    const size_t first = static_cast<size_t>(std::llround(job.start * c.rate));
    const size_t room = c.loop ? std::numeric_limits<size_t>::max()
                               : (first < c.total ? c.total - first : 0);
    return renderHit(voice, c.rate, hitRng, room);
}

// About how many samples a job makes, to keep what waits to be mixed within bounds.
size_t jobSize(const HitJob& job, const HitContext& c) {
    const Layer& layer = c.layers[job.layer];
    switch (job.way) {
        case HitJob::Way::ToneLoop: return 2 * c.total;
        case HitJob::Way::NoiseLoop: return c.total + c.fade;
        case HitJob::Way::Once: break;
    }
    return static_cast<size_t>(std::ceil((job.gate + tailOf(layer.env)) * c.rate));
}

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr unsigned kMaxThreads = 1;  // no threads in this build
#else
constexpr unsigned kMaxThreads = 4;
#endif
constexpr size_t kBatchSamples = 500'000;  // rendered and waiting to be mixed, at most (2 MB)
constexpr size_t kAloneSamples = 200'000;    // a sound this small is not worth a thread

// Renders the jobs and hands each one's samples to `mixIn`, in the jobs' order, on this thread.
template <class MixIn>
void renderInOrder(const std::vector<HitJob>& jobs, const HitContext& c, unsigned asked, MixIn mixIn) {
    size_t work = 0;
    for (const HitJob& job : jobs) work += jobSize(job, c);
    const unsigned hardware = usableCores();
    const unsigned threads = std::min(kMaxThreads, asked > 0 ? asked : work < kAloneSamples ? 1u : hardware);
    if (threads <= 1) {
        for (const HitJob& job : jobs) mixIn(job, renderJob(job, c));
        return;
    }
    std::vector<std::vector<float>> out;
    for (size_t from = 0; from < jobs.size();) {
        size_t to = from, samples = 0;
        while (to < jobs.size() && (to == from || samples + jobSize(jobs[to], c) <= kBatchSamples))
            samples += jobSize(jobs[to++], c);
        out.assign(to - from, {});
        std::atomic<size_t> next{from};
        auto worker = [&] {
            for (size_t k; (k = next.fetch_add(1)) < to;) out[k - from] = renderJob(jobs[k], c);
        };
        std::vector<std::thread> pool;
        for (unsigned t = 1; t < std::min<size_t>(threads, to - from); ++t) pool.emplace_back(worker);
        worker();
        for (std::thread& t : pool) t.join();
        for (size_t k = from; k < to; ++k) {
            mixIn(jobs[k], out[k - from]);
            std::vector<float>().swap(out[k - from]);
        }
        from = to;
    }
}

}  // namespace

double loudnessTarget(SoundKind kind) {
    switch (kind) {
        case SoundKind::Music: return kMusicLoudness;
        case SoundKind::Voice: return kVoiceLoudness;
        case SoundKind::Effect: break;
    }
    return kEffectLoudness;
}

namespace {

// The loudness of `count` samples read through `at` (a float each), as loudness() defines it.
template <class At>
double loudnessOf(size_t count, int rate, At at) {
    if (count == 0 || rate <= 0) return -std::numeric_limits<double>::infinity();
    const size_t window = std::clamp<size_t>(static_cast<size_t>(kLoudnessWindow * rate), 1, count);
    double sum = 0.0, best = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double x = at(i);
        sum += x * x;
        if (i >= window) {
            const double y = at(i - window);
            sum -= y * y;
        }
        if (i + 1 >= window) best = std::max(best, sum);
    }
    if (!(best > 0.0)) return -std::numeric_limits<double>::infinity();
    return 10.0 * std::log10(best / static_cast<double>(window));
}

}  // namespace

double loudness(const std::vector<float>& samples, int rate) {
    return loudnessOf(samples.size(), rate, [&](size_t i) { return double(samples[i]); });
}

size_t frameCount(const Description& d) {
    const int rate = d.rate;
    if (d.length > 0.0) return static_cast<size_t>(std::llround(d.length * rate));
    double end = 0.0;
    for (const Layer& layer : d.layers)
        for (const Hit& h : layer.hits)
            end = std::max(end, h.start + layer.jitter + h.gate + tailOf(layer.env));
    return static_cast<size_t>(std::ceil(end * rate));
}

void prepareTables() { waveTables(); }

std::vector<float> render(const Description& d, unsigned threads) {
    const int rate = d.rate;
    const size_t total = frameCount(d);
    if (total == 0) return {};
    std::vector<double> acc(total, 0.0);
    const size_t fade = d.loop ? std::min(static_cast<size_t>(std::llround(d.crossfade * rate)), total)
                               : 0;

    const double loopSeconds = static_cast<double>(total) / rate;
    // Every hit is rendered on its own and then mixed in: the hits are laid out first (the
    // layer's generator decides their jitter, spread and seeds, in order), rendered on several
    // threads, and mixed in the order of the text, so the sum is the same to the last bit
    // whatever the threads do.
    std::vector<Layer> layers;
    layers.reserve(d.layers.size());
    std::vector<HitJob> jobs;
    for (size_t li = 0; li < d.layers.size(); ++li) {
        const bool continuous = d.loop && d.layers[li].continuous;
        layers.push_back(continuous ? periodicLayer(d.layers[li], loopSeconds) : d.layers[li]);
        const Layer& layer = layers.back();
        Rng layerRng(d.seed * 0x2545F4914F6CDD1Dull + (li + 1) * 0x9E3779B97F4A7C15ull);
        for (const Hit& hit : layer.hits) {
            HitJob job;
            job.layer = li;
            job.gain = hit.gain;
            job.start = hit.start;
            if (layer.jitter > 0.0) job.start += layerRng.unit() * layer.jitter;
            job.pitch = hit.pitch;
            if (layer.spread > 0.0) job.pitch *= std::exp2(layerRng.signedUnit() * layer.spread / 12.0);
            job.seed = layerRng.next();
            job.gate = hit.gate;
            job.way = !continuous ? HitJob::Way::Once
                                  : (layer.isNoise() ? HitJob::Way::NoiseLoop : HitJob::Way::ToneLoop);
            jobs.push_back(job);
        }
    }
    const HitContext context{layers, rate, total, fade, loopSeconds, d.loop};
    renderInOrder(jobs, context, threads, [&](const HitJob& job, const std::vector<float>& samples) {
        switch (job.way) {
            case HitJob::Way::ToneLoop:
                for (size_t i = 0; i < total; ++i) acc[i] += samples[total + i] * job.gain;
                return;
            case HitJob::Way::NoiseLoop:
                for (size_t i = 0; i < samples.size(); ++i) {
                    double v = samples[i] * job.gain;
                    if (i < total) {
                        double w = i < fade ? std::sin(kPi / 2.0 * static_cast<double>(i) / fade)
                                            : 1.0;
                        acc[i] += v * w;
                    } else if (i < total + fade) {
                        acc[i - total] +=
                            v * std::cos(kPi / 2.0 * static_cast<double>(i - total) / fade);
                    } else {
                        acc[i % total] += v;
                    }
                }
                return;
            case HitJob::Way::Once: {
                const size_t first = static_cast<size_t>(std::llround(job.start * rate));
                for (size_t i = 0; i < samples.size(); ++i) {
                    size_t at = first + i;
                    double v = samples[i] * job.gain;
                    if (d.loop) acc[at % total] += v;
                    else if (at < total) acc[at] += v;
                    else break;
                }
                return;
            }
        }
    });

    if (d.length > 0.0 && !d.loop) {
        // A set length may cut a layer short: end on a short fade rather than a click.
        size_t ramp = std::min(total, static_cast<size_t>(kRamp * rate));
        for (size_t i = 0; i < ramp; ++i) acc[total - 1 - i] *= static_cast<double>(i) / ramp;
    }
    double scale = d.gain;
    double peak = 0.0;
    for (double v : acc) peak = std::max(peak, std::fabs(v));
    if (d.levelled && peak > 0.0) {
        const double target = d.loudness != 0.0 ? d.loudness : loudnessTarget(d.kind);
        // Measured on the mix as floats, without a float copy of it (5 MB for the long music).
        const double now = loudnessOf(total, rate, [&](size_t i) { return double(static_cast<float>(acc[i])); });
        scale = std::min(std::pow(10.0, (target - now) / 20.0), kPeakLimit / peak) * d.gain;
    } else if (d.normalize > 0.0 && peak > 0.0) {
        scale *= d.normalize / peak;
    }
    std::vector<float> mix(total);
    for (size_t i = 0; i < total; ++i)
        mix[i] = static_cast<float>(std::clamp(acc[i] * scale, -1.0, 1.0));
    return mix;
}

}  // namespace dw::sound
