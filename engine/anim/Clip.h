#pragma once
// Animation clips: keyframes per joint of a rig, a length, a wrap mode and events.
//
// Clips live in a clip set: the folder assets/clips/<set>/ (a rig names its set, see Rig.h).
// Every .yaml file in the folder holds a list of clips; the files are read in name order and
// a clip name is unique in its set.
//
//   clips:
//     - name: walk                # the name scripts play (any text: "Run 2", "stay down")
//       length: 1.0               # seconds, above 0
//       wrap: loop                # once | loop | clamp
//       interpolation: smooth     # linear | smooth (default smooth), per clip
//       tracks:
//         leg_fl_upper:           # a joint of the rig: a list of keys ...
//           - {t: 0.0, rot: [-20, 0, 0]}
//           - {t: 0.5, rot: [20, 0, 0], pos: [0, 0.01, 0]}
//         head:                   # ... or a map with its own interpolation
//           interpolation: linear
//           keys:
//             - {t: 0, rot: [10, 0, 0]}
//       events:
//         - {t: 0.25, handler: footstep}
//
// A key's `rot` is Euler degrees applied on top of the joint's rest rotation (rest * key),
// `pos` metres added to the rest position, in the parent's frame. A key may carry either or
// both; the rotation and the position of a joint are interpolated separately, each through the
// keys that carry it. Key times rise strictly within 0..length. In a looping clip the motion
// runs from the last key back round to the first, so a cycle need not repeat its first key at
// the end (a key at exactly the length is left out of the cycle: it should equal the first).
// Outside its keys a once or clamp clip holds the first or last key. Smooth interpolation is a cubic through the
// keys (tangents from the neighbours, flat at the ends of once and clamp clips).
// YAML anchors and aliases work, so two clip names can share one set of tracks.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace dw {

class Log;

enum class WrapMode { Once, Loop, Clamp };
enum class Interpolation { Linear, Smooth };

const char* wrapModeName(WrapMode mode);

struct VecKey {
    float time = 0;
    Vec3 value{0.0f};
};

struct JointTrack {
    std::string joint;
    Interpolation interpolation = Interpolation::Smooth;
    std::vector<VecKey> rotation;  // Euler degrees
    std::vector<VecKey> position;  // metres
    int line = 0;                  // where the track starts in its file
};

struct ClipEvent {
    float time = 0;
    std::string handler;
};

struct Clip {
    std::string name;
    float length = 1.0f;
    WrapMode wrap = WrapMode::Once;
    std::vector<JointTrack> tracks;
    std::vector<ClipEvent> events;  // sorted by time
    std::string source;             // file and line of the clip, for messages

    const JointTrack* track(std::string_view joint) const;
};

struct ClipSet {
    std::string name;
    std::vector<Clip> clips;

    const Clip* find(std::string_view clipName) const;
};

// Reads one clip file. Every problem is logged as "<file>:<line>: <field>: <problem>"; any
// problem gives nothing.
std::optional<std::vector<Clip>> loadClipFile(const std::string& path, Log& log);
std::optional<std::vector<Clip>> parseClips(std::string_view text, const std::string& source,
                                            Log& log);
// Reads every .yaml file of a clip set folder, in name order. A missing folder, a file with a
// problem or a clip name met twice gives nothing (every problem is logged first).
std::optional<ClipSet> loadClipSet(const std::string& folder, Log& log);
// loadClipSet, read once per process: a folder whose files have the same names and texts
// gives the same set (and the same log lines) again. Null when the set has a problem.
std::shared_ptr<const ClipSet> loadClipSetOnce(const std::string& folder, Log& log);

// Value of a channel at clip time t (0..length). Empty channels give 0.
Vec3 sampleChannel(const std::vector<VecKey>& keys, Interpolation interp, float t, float length,
                   bool loop);

}  // namespace dw
