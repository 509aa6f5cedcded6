/*
 * Reads animation clips from YAML and samples their key lists at a given time. Text goes through
 * parseClips(), which checks a whole file and gives either all its clips or nothing, with each
 * problem logged by file and line. A clip set is a folder of such files, taken in name order and
 * joined under the same all-or-nothing rule; loadClipSetOnce() puts a process-wide cache, keyed by
 * the files' contents, in front of that. Sampling relies on what the reader enforces: key times
 * that rise and lie within the clip.
 */
#include "engine/anim/Clip.h"

#include "engine/core/ReadFile.h"

#include <yaml-cpp/exceptions.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/anim/ReadOnce.h"
#include "engine/anim/Rig.h"
#include "engine/core/Log.h"

namespace dw {

const char* wrapModeName(WrapMode mode) {
    switch (mode) {
        case WrapMode::Once: return "once";
        case WrapMode::Loop: return "loop";
        case WrapMode::Clamp: return "clamp";
    }
    // Reached only by a value outside the enum.
    return "once";
}

// The pointer leads into the tracks vector and holds only until that vector changes; null when the
// joint has no track.
const JointTrack* Clip::track(std::string_view joint) const {
    for (const auto& t : tracks)
        if (t.joint == joint) return &t;
    return nullptr;
}

const Clip* ClipSet::find(std::string_view clipName) const {
    for (const auto& c : clips)
        if (c.name == clipName) return &c;
    return nullptr;
}

// ---- sampling -------------------------------------------------------------------------------

namespace {

// A key as the curve sees it: in a loop its time may lie before 0 or past the clip's end.
struct KeyAt {
    float time;
    Vec3 value;
};

// Cubic curve through both keys, with slopes ma and mb in value per second; multiplying by h
// brings them to the 0..1 span of s. At s = 0.5 the weights are 0.5, 0.125, 0.5 and -0.125, so
// equal slopes cancel out and the result is the midpoint.
Vec3 hermite(const KeyAt& a, const KeyAt& b, const Vec3& ma, const Vec3& mb, float t) {
    const float h = b.time - a.time;
    // Keys at the same time would divide by zero below.
    if (h <= 0) return a.value;
    const float s = std::clamp((t - a.time) / h, 0.0f, 1.0f);
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return h00 * a.value + h10 * h * ma + h01 * b.value + h11 * h * mb;
}

Vec3 linear(const KeyAt& a, const KeyAt& b, float t) {
    const float h = b.time - a.time;
    if (h <= 0) return a.value;
    const float s = std::clamp((t - a.time) / h, 0.0f, 1.0f);
    return a.value + (b.value - a.value) * s;
}

}  // namespace

// Picks the two keys around t and blends them. An empty channel gives zero and a single key is
// constant. Outside a loop t is held at the first and last key; in a loop the keys repeat every
// length seconds and the last key blends into the first of the next lap.
Vec3 sampleChannel(const std::vector<VecKey>& keysIn, Interpolation interp, float t, float length,
                   bool loop) {
    if (keysIn.empty()) return Vec3(0.0f);
    // In a loop a key at the very end is the same instant as time 0: leave it out of the cycle.
    size_t m = keysIn.size();
    // With length 2 and keys at 0, 1 and 2, m becomes 2 and the curve runs from the key at 1 to
    // the first key at time 2. Kept in, the end key would leave a zero-length span at the seam.
    if (loop && m > 1 && keysIn[m - 1].time >= length - 1e-6f) --m;
    if (m == 1) return keysIn[0].value;
    // Keeps the divisor of fmod above zero for a clip without length.
    const float L = length > 0 ? length : 1.0f;

    if (!loop) {
        if (t <= keysIn[0].time) return keysIn[0].value;
        if (t >= keysIn[m - 1].time) return keysIn[m - 1].value;
        // Finds the last key at or before t but stops at m - 2, so that i + 1 is still a key.
        size_t i = 0;
        while (i + 2 < m && keysIn[i + 1].time <= t) ++i;
        const KeyAt a{keysIn[i].time, keysIn[i].value}, b{keysIn[i + 1].time, keysIn[i + 1].value};
        if (interp == Interpolation::Linear) return linear(a, b, t);
        auto tangent = [&](size_t j) -> Vec3 {
            // The end keys get slope zero, so a motion that does not loop eases in and out. Inner
            // keys take the slope between their neighbours: values 0 and 4 at times 0 and 2 give 2
            // per second at the key between them.
            if (j == 0 || j + 1 >= m) return Vec3(0.0f);
            const float dt = keysIn[j + 1].time - keysIn[j - 1].time;
            return dt > 0 ? (keysIn[j + 1].value - keysIn[j - 1].value) / dt : Vec3(0.0f);
        };
        return hermite(a, b, tangent(i), tangent(i + 1), t);
    }

    // Cyclic: key j (any integer) is key j mod m, shifted by whole lengths.
    const int mi = static_cast<int>(m);
    // Division is rounded down for negative j as well. With 2 keys and length 2, key(-1) has laps
    // -1 and k 1, so a key at time 1 appears at -1; key(2) is key 0 at one length later.
    auto key = [&](int j) -> KeyAt {
        const int laps = (j >= 0) ? j / mi : -((-j + mi - 1) / mi);
        const int k = j - laps * mi;
        return {keysIn[static_cast<size_t>(k)].time + static_cast<float>(laps) * L,
                keysIn[static_cast<size_t>(k)].value};
    };
    float tt = std::fmod(t, L);
    // fmod keeps the sign of t: -0.25 in a clip of length 2 becomes 1.75.
    if (tt < 0) tt += L;
    int i;
    if (tt < keysIn[0].time) {
        // Before the first key the span starts at the last key of the lap before. With keys at 0.5
        // and 1.5 and length 2, a time of 0.2 lies between -0.5 and 0.5.
        i = -1;
    } else {
        i = 0;
        while (i + 1 < mi && keysIn[static_cast<size_t>(i + 1)].time <= tt) ++i;
    }
    const KeyAt a = key(i), b = key(i + 1);
    if (interp == Interpolation::Linear) return linear(a, b, tt);
    // No end cases here: the neighbours wrap around, so the slope matches on both sides of the
    // seam and the loop shows no kink.
    auto tangent = [&](int j) -> Vec3 {
        const KeyAt p = key(j - 1), n = key(j + 1);
        const float dt = n.time - p.time;
        return dt > 0 ? (n.value - p.value) / dt : Vec3(0.0f);
    };
    return hermite(a, b, tangent(i), tangent(i + 1), tt);
}

// ---- clip files -----------------------------------------------------------------------------

namespace {

using anim_detail::FileReader;

// YAML aliases let a short file repeat one list of keys in every track of every clip: a file
// stops at this many keys and events (the game's clip files hold a few hundred).
constexpr size_t kMaxKeysPerFile = 20000;

// One budget is shared by all the tracks and event lists of a file, since the limit is on their
// sum.
struct KeyBudget {
    size_t left = kMaxKeysPerFile;
    bool said = false;

    // Takes `count` more keys or events; false (said once a file) when there would be too many.
    bool take(FileReader& r, const YamlNode& at, const std::string& field, size_t count) {
        // Compared before subtracting, because left is unsigned and would wrap around. A refused
        // list takes nothing from the budget.
        if (count <= left) {
            left -= count;
            return true;
        }
        if (!said)
            r.error(at, field, "a clip file holds at most " + std::to_string(kMaxKeysPerFile) +
                                   " keys and events");
        said = true;
        return false;
    }
};

bool readInterpolation(FileReader& r, const YamlNode& map, const std::string& field,
                       Interpolation& out) {
    const YamlNode n = map["interpolation"];
    // When absent, out keeps the caller's default: smooth for a clip, the clip's own choice for a
    // track.
    if (!n.isDefined()) return true;
    // A list or map gives an empty text here and so ends in the error below.
    const std::string v = n.isScalar() ? n.text() : std::string();
    if (v == "linear") out = Interpolation::Linear;
    else if (v == "smooth") out = Interpolation::Smooth;
    else {
        r.error(n, field, "expected linear or smooth, got \"" + v + "\"");
        return false;
    }
    return true;
}

// Accepts a track in two forms: a plain list of keys, or a map with its own interpolation and a
// keys list. Bad keys are reported and reading goes on, so one run shows the problems of the whole
// track. On false the caller drops the track, which may be half filled.
bool readTrack(FileReader& r, const YamlNode& keyNode, const YamlNode& n, const Clip& clip,
               Interpolation clipInterp, const std::string& clipField, JointTrack& track,
               KeyBudget& budget) {
    track.joint = keyNode.text();
    track.interpolation = clipInterp;
    track.line = r.line(keyNode);
    const std::string field = clipField + ".tracks." + track.joint;
    YamlNode keys = n;
    bool ok = true;
    if (n.isMap()) {
        ok = r.expectMap(n, field, {"interpolation", "keys"});
        // The call stands before "&& ok" so that it runs, and reports, even after an earlier
        // failure; the same order is used throughout these readers.
        ok = readInterpolation(r, n, field + ".interpolation", track.interpolation) && ok;
        keys = n["keys"];
        if (!keys.isDefined()) {
            r.error(n, field + ".keys", "missing");
            return false;
        }
    }
    if (!keys.isSequence() || keys.size() == 0) {
        r.error(keys, field, "expected a list of keys {t, rot, pos}");
        return false;
    }
    // Taken before the loop, so an oversized list costs no work per key.
    if (!budget.take(r, keys, field, keys.size())) return false;
    // Below any allowed time, so that a first key at 0 passes the rising test.
    float last = -1;
    for (size_t i = 0; i < keys.size(); ++i) {
        const YamlNode k = keys[i];
        const std::string kf = field + "[" + std::to_string(i) + "]";
        if (!r.expectMap(k, kf, {"t", "rot", "pos"})) {
            ok = false;
            continue;
        }
        float t = 0;
        if (!r.readNumber(k, "t", kf + ".t", t, true)) {
            ok = false;
            continue;
        }
        // The small margin lets a key written at the clip's end pass despite float rounding.
        if (t < 0 || t > clip.length + 1e-6f) {
            r.error(k["t"], kf + ".t",
                    "time " + std::to_string(t) + " lies outside the clip (0.." +
                        std::to_string(clip.length) + ")");
            ok = false;
        }
        if (t <= last) {
            r.error(k["t"], kf + ".t", "key times must rise");
            ok = false;
        }
        // Keeps the highest time so far, so one stray key does not hide others: for 0, 2, 1, 1.5
        // both 1 and 1.5 are reported.
        last = std::max(last, t);
        const bool hasRot = k["rot"].isDefined(), hasPos = k["pos"].isDefined();
        if (!hasRot && !hasPos) {
            r.error(k, kf, "a key needs rot or pos");
            ok = false;
            continue;
        }
        Vec3 v(0.0f);
        // Rotation and position are separate channels. A key may feed one or both, and each
        // channel keeps the rising order of the list.
        if (hasRot) {
            if (r.vec3(k["rot"], kf + ".rot", v, false)) track.rotation.push_back({t, v});
            else ok = false;
        }
        if (hasPos) {
            if (r.vec3(k["pos"], kf + ".pos", v, false)) track.position.push_back({t, v});
            else ok = false;
        }
    }
    return ok;
}

bool readClip(FileReader& r, const YamlNode& n, size_t index, Clip& clip, KeyBudget& budget) {
    std::string field = "clips[" + std::to_string(index) + "]";
    if (!n.isMap()) {
        r.error(n, field, "expected a clip (a map with name, length, wrap, tracks, events)");
        return false;
    }
    bool ok = true;
    // From here on messages name the clip; without a readable name they keep its index.
    if (r.readString(n, "name", field + ".name", clip.name, true)) field = "clip \"" + clip.name + "\"";
    else ok = false;
    ok = r.expectMap(n, field, {"name", "length", "wrap", "interpolation", "tracks", "events"}) && ok;
    clip.source = r.source() + ":" + std::to_string(r.line(n));
    // Length is read before tracks and events, whose times are checked against it.
    if (r.readNumber(n, "length", field + ".length", clip.length, true)) {
        if (clip.length < 1e-3f) {
            r.error(n["length"], field + ".length", "a clip lasts at least 0.001 s");
            ok = false;
            // A usable length lets the reading go on to further problems; the clip is rejected all
            // the same.
            clip.length = 1.0f;
        }
    } else {
        ok = false;
    }
    std::string wrap;
    if (r.readString(n, "wrap", field + ".wrap", wrap, true)) {
        if (wrap == "once") clip.wrap = WrapMode::Once;
        else if (wrap == "loop") clip.wrap = WrapMode::Loop;
        else if (wrap == "clamp") clip.wrap = WrapMode::Clamp;
        else {
            r.error(n["wrap"], field + ".wrap", "expected once, loop or clamp, got \"" + wrap + "\"");
            ok = false;
        }
    } else {
        ok = false;
    }
    // Starting value for a clip that names no interpolation; it is passed on to each track.
    Interpolation interp = Interpolation::Smooth;
    ok = readInterpolation(r, n, field + ".interpolation", interp) && ok;

    const YamlNode tracks = n["tracks"];
    if (tracks.isDefined()) {
        if (!tracks.isMap()) {
            r.error(tracks, field + ".tracks", "expected a map from joint name to keys");
            ok = false;
        } else {
            for (const auto kv : tracks.entries()) {
                if (!kv.key.isScalar()) {
                    r.error(kv.key, field + ".tracks", "a joint name is expected");
                    ok = false;
                    continue;
                }
                JointTrack track;
                if (!readTrack(r, kv.key, kv.value, clip, interp, field, track, budget)) {
                    ok = false;
                    continue;
                }
                // Checked against the tracks already accepted, since track() would find only the
                // first of two.
                if (clip.track(track.joint)) {
                    r.error(kv.key, field + ".tracks." + track.joint, "joint listed twice");
                    ok = false;
                    continue;
                }
                clip.tracks.push_back(std::move(track));
            }
        }
    }

    const YamlNode events = n["events"];
    if (events.isDefined()) {
        if (!events.isSequence()) {
            r.error(events, field + ".events", "expected a list of {t, handler}");
            ok = false;
        } else if (!budget.take(r, events, field + ".events", events.size())) {
            ok = false;
        } else {
            for (size_t i = 0; i < events.size(); ++i) {
                const std::string ef = field + ".events[" + std::to_string(i) + "]";
                const YamlNode e = events[i];
                if (!r.expectMap(e, ef, {"t", "handler"})) {
                    ok = false;
                    continue;
                }
                ClipEvent ev;
                bool evOk = r.readNumber(e, "t", ef + ".t", ev.time, true);
                evOk = r.readString(e, "handler", ef + ".handler", ev.handler, true) && evOk;
                if (evOk && (ev.time < 0 || ev.time > clip.length + 1e-6f)) {
                    r.error(e["t"], ef + ".t",
                            "time " + std::to_string(ev.time) + " lies outside the clip (0.." +
                                std::to_string(clip.length) + ")");
                    evOk = false;
                }
                if (evOk) clip.events.push_back(std::move(ev));
                else ok = false;
            }
            // Unlike keys, events may be listed in any order. The stable sort keeps file order
            // among equal times, so two events at 0.5 stay as written.
            std::stable_sort(clip.events.begin(), clip.events.end(),
                             [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
        }
    }
    return ok;
}

// Reads on after a bad clip so that the log covers the whole file, but gives nothing if there was
// any problem. An empty list is valid and gives an empty vector, which differs from nullopt.
std::optional<std::vector<Clip>> readClips(FileReader& r, const YamlNode& doc) {
    if (!r.expectMap(doc, "", {"clips"})) return std::nullopt;
    const YamlNode list = doc["clips"];
    if (!list.isDefined()) {
        r.error(doc, "clips", "missing");
        return std::nullopt;
    }
    if (!list.isSequence()) {
        r.error(list, "clips", "expected a list of clips");
        return std::nullopt;
    }
    std::vector<Clip> clips;
    bool ok = true;
    KeyBudget budget;
    for (size_t i = 0; i < list.size(); ++i) {
        Clip clip;
        if (!readClip(r, list[i], i, clip, budget)) {
            ok = false;
            continue;
        }
        // Only accepted clips are compared, so a name used by a rejected clip may appear again
        // without this message.
        const bool twice = std::any_of(clips.begin(), clips.end(),
                                       [&](const Clip& c) { return c.name == clip.name; });
        if (twice) {
            r.error(list[i]["name"], "clip \"" + clip.name + "\".name",
                    "a clip of this name is in the file already");
            ok = false;
            continue;
        }
        clips.push_back(std::move(clip));
    }
    if (!ok || r.errors() > 0) return std::nullopt;
    return clips;
}

}  // namespace

std::optional<std::vector<Clip>> parseClips(std::string_view text, const std::string& source,
                                            Log& log) {
    FileReader r(source, log);
    try {
        const YamlDoc doc = YamlDoc::parse(text);
        // Inside the try because looking into nodes may throw as well as parsing.
        return readClips(r, doc.root());
    } catch (const YAML::Exception& e) {
        r.errorAtLine(e.mark.line >= 0 ? e.mark.line + 1 : 0, "", "YAML: " + e.msg);
    }
    return std::nullopt;
}

std::optional<std::vector<Clip>> loadClipFile(const std::string& path, Log& log) {
    std::string text, why;
    if (!readFileBounded(path, kMaxAnimFileBytes, text, why)) {
        // Tied to the exact reason text of readFileBounded(): that one reason gets its own
        // wording, while others are appended to "the clip file".
        log.write(path + ":0: " + (why == "cannot be opened" ? "cannot open the clip file" : "the clip file " + why));
        return std::nullopt;
    }
    return parseClips(text, path, log);
}

namespace {

// The .yaml files of a clip folder in name order; false (and one line) when it cannot be listed.
bool listClipFolder(const std::string& folder, Log& log, std::vector<std::filesystem::path>& files) {
    namespace fs = std::filesystem;
    // The error_code forms report a failure here instead of throwing.
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        log.write(folder + ":0: no clip folder here");
        return false;
    }
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".yaml") files.push_back(it->path());
    if (ec) {
        log.write(folder + ":0: cannot list the clip folder: " + ec.message());
        return false;
    }
    // Directory order is unspecified. Sorting fixes which of two clips with one name counts as the
    // first, and gives loadClipSetOnce() the same key for the same files.
    std::sort(files.begin(), files.end());
    return true;
}

// The set from the clips of its `count` files, each read by `readFile` in file order (nothing
// for a file with problems).
std::optional<ClipSet> assembleClipSet(const std::string& folder, size_t count,
                                       const std::function<std::optional<std::vector<Clip>>(size_t)>& readFile,
                                       Log& log) {
    namespace fs = std::filesystem;
    ClipSet set;
    set.name = fs::path(folder).filename().string();
    // A folder ending in a separator has an empty filename: "clips/hero/" takes its name from the
    // parent path "clips/hero", which gives "hero".
    if (set.name.empty()) set.name = fs::path(folder).parent_path().filename().string();
    bool ok = true;
    for (size_t i = 0; i < count; ++i) {
        auto clips = readFile(i);
        // The remaining files are still read, so that their problems are logged too.
        if (!clips) {
            ok = false;
            continue;
        }
        for (auto& clip : *clips) {
            // Names must be unique across the whole folder, as find() returns the first match. The
            // pointer is used before push_back, which may move the clips.
            if (const Clip* first = set.find(clip.name)) {
                log.write(clip.source + ": clip \"" + clip.name + "\".name: " +
                          "the clip set has a clip of this name already (" + first->source + ")");
                ok = false;
                continue;
            }
            set.clips.push_back(std::move(clip));
        }
    }
    if (!ok) return std::nullopt;
    return set;
}

}  // namespace

// Reads and parses the folder anew on each call, with no cache.
std::optional<ClipSet> loadClipSet(const std::string& folder, Log& log) {
    std::vector<std::filesystem::path> files;
    if (!listClipFolder(folder, log, files)) return std::nullopt;
    return assembleClipSet(folder, files.size(), [&](size_t i) { return loadClipFile(files[i].string(), log); }, log);
}

// The files are listed and read on each call, because their contents form the key: an edited file
// leads to a new key and so to a fresh set.
std::shared_ptr<const ClipSet> loadClipSetOnce(const std::string& folder, Log& log) {
    static anim_detail::ReadOnce<ClipSet> sets;
    std::vector<std::filesystem::path> files;
    if (!listClipFolder(folder, log, files)) return nullptr;
    // The key: the folder, then each file's name, length and text.
    std::string key = folder;
    std::vector<std::string> texts;
    // Fills texts in step with files; the parsing below relies on texts[i] belonging to files[i].
    for (const auto& file : files) {
        std::string text, why;
        if (!readFileBounded(file, kMaxAnimFileBytes, text, why)) {
            auto set = loadClipSet(folder, log);  // says why, as a plain load does
            // The result of this path is not put in the cache, since there is no complete key for
            // it.
            return set ? std::make_shared<const ClipSet>(std::move(*set)) : nullptr;
        }
        // The length marks where a text ends, so that different files cannot run together into the
        // same key: "abc" in a.yaml adds the lines "a.yaml", "3" and "abc".
        key += '\n' + file.filename().string() + '\n' + std::to_string(text.size()) + '\n' + text;
        texts.push_back(std::move(text));
    }
    // Parses the texts already in hand rather than reading the files again, so the set matches its
    // key even if a file changes in between.
    return sets.get(key, log, [&](Log& quiet) {
        return assembleClipSet(
            folder, files.size(), [&](size_t i) { return parseClips(texts[i], files[i].string(), quiet); }, quiet);
    });
}

}  // namespace dw
