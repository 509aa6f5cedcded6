#pragma once
// Rigs: a tree of joints, each carrying a few primitive parts (box, sphere, capsule, cylinder).
// Characters are drawn from these parts; clips (Clip.h) move the joints.
//
// File format (assets/rigs/<Name>.yaml):
//
//   rig: GermanShepherd          # the rig's name (required)
//   clips: GermanShepherd        # clip set folder under assets/clips/ (default: the rig's name)
//   joints:                      # one root joint or a list of roots
//     - name: root
//       position: [0, 0, 0]      # rest local position in the parent joint's frame, metres
//       rotation: [0, 0, 0]      # rest local rotation, Euler degrees (applied z, then x, then y)
//       parts:
//         - name: coat           # colour group: the scene may recolour every part of a name
//           shape: box           # box | sphere | capsule | cylinder
//           size: [0.3, 0.3, 0.7]  # full extents x, y, z (a single number: the same on all axes)
//           offset: [0, 0, 0]    # centre in the joint's frame
//           rotation: [0, 0, 0]  # Euler degrees in the joint's frame
//           colour: "#b5833f"    # "#rrggbb" or [r, g, b] in 0..1
//       children: [ ...joints... ]
//
// Capsules and cylinders run along their local y axis: size.y is the whole length (caps
// included), size.x and size.z the diameters. Spheres of unequal size are ellipsoids.
// Joint names are unique in a rig; part names need not be.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/yaml/YamlDoc.h"

namespace dw {

class Log;

enum class PartShape { Box, Sphere, Capsule, Cylinder };

const char* partShapeName(PartShape shape);

struct RigPart {
    std::string name;
    PartShape shape = PartShape::Box;
    Vec3 size{0.1f};
    Vec3 offset{0.0f};
    Vec3 rotation{0.0f};      // Euler degrees, as written
    Quat rotationQuat{1, 0, 0, 0};
    Vec3 colour{0.8f};        // red, green, blue in 0..1 ("#rrggbb" / 255)
};

// Local pose of a joint: position in the parent's frame and rotation.
struct JointPose {
    Vec3 position{0.0f};
    Quat rotation{1, 0, 0, 0};
};

struct RigJoint {
    std::string name;
    int parent = -1;          // index of the parent joint, -1 for a root; always below own index
    Vec3 restPosition{0.0f};
    Vec3 restRotation{0.0f};  // Euler degrees, as written
    Quat restQuat{1, 0, 0, 0};
    std::vector<RigPart> parts;
};

struct Rig {
    std::string name;
    std::string clipSet;            // folder of this rig's clips under assets/clips/
    std::vector<RigJoint> joints;   // depth first: parents come before their children

    // Index of the joint with that name, -1 when there is none.
    int find(std::string_view jointName) const;
    // The rest pose of every joint, in joint order.
    std::vector<JointPose> restPose() const;
};

// Reads a rig file. Every problem is logged as "<file>:<line>: <field>: <problem>"; any
// problem gives no rig.
// Rig and clip files past this size are refused unread (the largest shipped is 17 kB).
inline constexpr size_t kMaxAnimFileBytes = 4 * 1024 * 1024;
std::optional<Rig> loadRig(const std::string& path, Log& log);
// The same from text; `source` names it in the log lines.
std::optional<Rig> parseRig(std::string_view text, const std::string& source, Log& log);
// loadRig, read once per process: a file of the same name and text gives the same rig (and
// the same log lines) again without reading it anew. Null when the file has a problem.
std::shared_ptr<const Rig> loadRigOnce(const std::string& path, Log& log);

// World (model-space) poses from local ones: parents are composed before children.
// `local` must hold one pose per joint; shorter input is logged and padded with rest poses.
std::vector<JointPose> worldPose(const Rig& rig, const std::vector<JointPose>& local, Log& log);

struct Bounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};
    Vec3 extent() const { return max - min; }
};
// Axis-aligned box around every part of the rig in the given world pose (each part counted as
// its own box, so rounded shapes are slightly over-estimated).
Bounds rigBounds(const Rig& rig, const std::vector<JointPose>& world);
// World-space centre of a part.
Vec3 partCentre(const RigPart& part, const JointPose& jointWorld);

namespace anim_detail {

// Small checked reader shared by the rig and clip loaders: every accessor logs its own problem
// with file, line and field, counts it and returns false; nothing throws out of it.
class FileReader {
public:
    FileReader(std::string source, Log& log) : source_(std::move(source)), log_(log) {}

    const std::string& source() const { return source_; }
    int errors() const { return errors_; }

    void error(const YamlNode& at, std::string_view field, std::string_view problem);
    void errorAtLine(int line, std::string_view field, std::string_view problem);

    // Checks that `node` is a map and every key is one of `known`.
    bool expectMap(const YamlNode& node, std::string_view field,
                   std::initializer_list<std::string_view> known);
    bool readString(const YamlNode& map, const char* key, std::string_view field,
                    std::string& out, bool required);
    bool readNumber(const YamlNode& map, const char* key, std::string_view field, float& out,
                    bool required);
    bool readVec3(const YamlNode& map, const char* key, std::string_view field, Vec3& out,
                  bool required, bool allowScalar = false);
    bool number(const YamlNode& node, std::string_view field, float& out);
    bool vec3(const YamlNode& node, std::string_view field, Vec3& out, bool allowScalar);
    int line(const YamlNode& node) const;

private:
    std::string source_;
    Log& log_;
    int errors_ = 0;
};

}  // namespace anim_detail

}  // namespace dw
