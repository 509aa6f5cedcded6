/*
 * Reads a rig from YAML into a flat list of joints, and turns local joint poses into world poses
 * and a bounding box. The loaders fetch the text, parseRig() parses it, and readRig() walks the
 * tree through readJoint() and readPart(), with FileReader checking values and logging problems.
 * Reading goes on past many problems so that one run reports several, but a single one means no
 * rig is returned. Joints are stored parent before child, an order worldPose() depends on.
 */
#include "engine/anim/Rig.h"

#include "engine/anim/ReadOnce.h"

#include "engine/core/CharConv.h"
#include "engine/core/ReadFile.h"

#include <yaml-cpp/exceptions.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace dw {

// The names are the ones readPart() accepts, so a new shape has to be added in both places. The
// return after the switch serves a value outside the enumerators.
const char* partShapeName(PartShape shape) {
    switch (shape) {
        case PartShape::Box: return "box";
        case PartShape::Sphere: return "sphere";
        case PartShape::Capsule: return "capsule";
        case PartShape::Cylinder: return "cylinder";
    }
    return "box";
}

// A linear search that returns the first match. The index is the one used by RigJoint::parent and
// by pose vectors; readJoint() also uses the search to detect a repeated name.
int Rig::find(std::string_view jointName) const {
    for (size_t i = 0; i < joints.size(); ++i)
        if (joints[i].name == jointName) return static_cast<int>(i);
    return -1;
}

std::vector<JointPose> Rig::restPose() const {
    std::vector<JointPose> pose(joints.size());
    for (size_t i = 0; i < joints.size(); ++i) pose[i] = {joints[i].restPosition, joints[i].restQuat};
    return pose;
}

// ---- checked reading ------------------------------------------------------------------------

namespace anim_detail {

int FileReader::line(const YamlNode& node) const {
    // A node with no place of its own (an empty document) is reported at the file's start.
    if (!node.isDefined()) return 1;
    // Marks count lines from 0 and messages from 1; a negative line means the node has no
    // position.
    const YamlMark m = node.mark();
    return m.line >= 0 ? m.line + 1 : 1;
}

// error() comes through here too, so errors_ counts both kinds, and readRig() refuses the rig when
// the count is above 0.
void FileReader::errorAtLine(int lineNo, std::string_view field, std::string_view problem) {
    ++errors_;
    std::string text = source_ + ":" + std::to_string(lineNo) + ": ";
    if (!field.empty()) text += std::string(field) + ": ";
    text += problem;
    log_.write(text);
}

void FileReader::error(const YamlNode& at, std::string_view field, std::string_view problem) {
    errorAtLine(line(at), field, problem);
}

// Goes through the whole map rather than stopping at the first unknown key, so several misspelt
// fields are reported in one run, each at the line of its key.
bool FileReader::expectMap(const YamlNode& node, std::string_view field,
                           std::initializer_list<std::string_view> known) {
    if (!node.isMap()) {
        error(node, field, "expected a map of fields");
        return false;
    }
    bool ok = true;
    for (const auto [k, v] : node.entries()) {
        const std::string key = k.text();
        if (std::find(known.begin(), known.end(), key) == known.end()) {
            std::string f(field);
            if (!f.empty()) f += ".";
            error(k, f + key, "unknown field");
            ok = false;
        }
    }
    return ok;
}

// Leaves out untouched on failure, so a default set by the caller survives.
bool FileReader::number(const YamlNode& node, std::string_view field, float& out) {
    if (!node.isScalar()) {
        error(node, field, "expected a number");
        return false;
    }
    std::string_view s = node.scalar();
    // from_chars style parsing takes a minus sign but no plus, so a leading plus is dropped first.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    float v = 0;
    const auto res = dw::fromChars(s.data(), s.data() + s.size(), v);
    // The whole text must be used up, so "1.5m" is refused rather than read as 1.5, and infinities
    // and NaN are refused as well.
    if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) {
        error(node, field, "expected a number, got \"" + node.text() + "\"");
        return false;
    }
    out = v;
    return true;
}

// With allowScalar one number fills all three components: 0.2 gives (0.2, 0.2, 0.2). out is
// written only after the whole value has been read.
bool FileReader::vec3(const YamlNode& node, std::string_view field, Vec3& out,
                      bool allowScalar) {
    if (allowScalar && node.isScalar()) {
        float v = 0;
        if (!number(node, field, v)) return false;
        out = Vec3(v);
        return true;
    }
    if (!node.isSequence() || node.size() != 3) {
        error(node, field, allowScalar ? "expected a number or 3 numbers [x, y, z]"
                                       : "expected 3 numbers [x, y, z]");
        return false;
    }
    Vec3 v(0.0f);
    for (size_t i = 0; i < 3; ++i)
        if (!number(node[i], field, v[static_cast<int>(i)])) return false;
    out = v;
    return true;
}

// A missing optional field counts as success and leaves out as it was, which is how defaults are
// kept; a field that is present but bad fails even when optional. A missing required field is
// reported at the map, having no node of its own. readNumber() and readVec3() follow the same
// rule.
bool FileReader::readString(const YamlNode& map, const char* key, std::string_view field,
                            std::string& out, bool required) {
    const YamlNode n = map[key];
    if (!n.isDefined()) {
        if (required) error(map, field, "missing");
        return !required;
    }
    if (!n.isScalar() || n.scalar().empty()) {
        error(n, field, "expected a non-empty text");
        return false;
    }
    out = n.text();
    return true;
}

bool FileReader::readNumber(const YamlNode& map, const char* key, std::string_view field,
                            float& out, bool required) {
    const YamlNode n = map[key];
    if (!n.isDefined()) {
        if (required) error(map, field, "missing");
        return !required;
    }
    return number(n, field, out);
}

bool FileReader::readVec3(const YamlNode& map, const char* key, std::string_view field,
                          Vec3& out, bool required, bool allowScalar) {
    const YamlNode n = map[key];
    if (!n.isDefined()) {
        if (required) error(map, field, "missing");
        return !required;
    }
    return vec3(n, field, out, allowScalar);
}

}  // namespace anim_detail

// ---- rig files ------------------------------------------------------------------------------

namespace {

using anim_detail::FileReader;

// Bounds the recursion of readJoint(). Root joints have depth 0, so the deepest joint accepted has
// depth 64.
constexpr int kMaxDepth = 64;
// YAML aliases can repeat a joint inside itself, or a long list of parts in every joint: a rig
// stops at a size no character comes near.
constexpr size_t kMaxJoints = 1024;
constexpr size_t kMaxParts = 4096;

bool readColour(FileReader& r, const YamlNode& n, const std::string& field, Vec3& out) {
    if (n.isScalar()) {
        const std::string& s = n.text();
        auto hex = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // The length is checked before any digit is indexed. Pair i sits at positions 1 + 2i and 2
        // + 2i, so "#ff8000" gives 255, 128 and 0, that is about (1, 0.502, 0).
        bool ok = s.size() == 7 && s[0] == '#';
        Vec3 c(0.0f);
        for (int i = 0; ok && i < 3; ++i) {
            const int hi = hex(s[1 + 2 * i]), lo = hex(s[2 + 2 * i]);
            if (hi < 0 || lo < 0) ok = false;
            else c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        if (!ok) {
            r.error(n, field, "expected \"#rrggbb\" or [r, g, b], got \"" + s + "\"");
            return false;
        }
        out = c;
        return true;
    }
    Vec3 c(0.0f);
    if (!r.vec3(n, field, c, false)) return false;
    // The list form holds fractions, not bytes, so [255, 128, 0] is refused here. 0 and 1
    // themselves are allowed.
    if (glm::any(glm::lessThan(c, Vec3(0.0f))) || glm::any(glm::greaterThan(c, Vec3(1.0f)))) {
        r.error(n, field, "each colour channel must lie in 0..1");
        return false;
    }
    out = c;
    return true;
}

// An unknown field or a node that is not a map ends the reading of this part at once; after that a
// bad field only clears ok, so the remaining fields are still checked and reported.
bool readPart(FileReader& r, const YamlNode& n, const std::string& field, RigPart& part) {
    if (!r.expectMap(n, field, {"name", "shape", "size", "offset", "rotation", "colour", "color"}))
        return false;
    bool ok = r.readString(n, "name", field + ".name", part.name, true);
    std::string shape;
    if (r.readString(n, "shape", field + ".shape", shape, true)) {
        if (shape == "box") part.shape = PartShape::Box;
        else if (shape == "sphere") part.shape = PartShape::Sphere;
        else if (shape == "capsule") part.shape = PartShape::Capsule;
        else if (shape == "cylinder") part.shape = PartShape::Cylinder;
        else {
            r.error(n["shape"], field + ".shape",
                    "unknown shape \"" + shape + "\" (box, sphere, capsule, cylinder)");
            ok = false;
        }
    } else {
        ok = false;
    }
    if (r.readVec3(n, "size", field + ".size", part.size, true, true)) {
        // Sizes are full extents, which rigBounds() halves; zero is refused along with negative
        // values.
        if (glm::any(glm::lessThanEqual(part.size, Vec3(0.0f)))) {
            r.error(n["size"], field + ".size", "every extent must be above 0");
            ok = false;
        }
    } else {
        ok = false;
    }
    // The read stands to the left of && ok on purpose: the other way round, an earlier failure
    // would skip it and its problems would go unreported.
    ok = r.readVec3(n, "offset", field + ".offset", part.offset, false) && ok;
    ok = r.readVec3(n, "rotation", field + ".rotation", part.rotation, false) && ok;
    part.rotationQuat = eulerToQuat(part.rotation);
    // Both spellings are accepted. When a part has both, "colour" is the one read.
    const char* colourKey = n["colour"].isDefined() ? "colour" : "color";
    if (n[colourKey].isDefined())
        ok = readColour(r, n[colourKey], field + ".colour", part.colour) && ok;
    return ok;
}

// `partsRead` counts the parts of every joint read so far, good or bad.
bool readJoint(FileReader& r, const YamlNode& n, int parent, int depth, Rig& rig,
               size_t& partsRead) {
    const std::string where = "joints";
    if (depth > kMaxDepth) {
        r.error(n, where, "joints nest deeper than " + std::to_string(kMaxDepth));
        return false;
    }
    if (!n.isMap()) {
        r.error(n, where, "expected a joint (a map with name, position, rotation, parts, children)");
        return false;
    }
    // Checked before the joint is added, so the list never grows past kMaxJoints.
    if (rig.joints.size() >= kMaxJoints) {
        r.error(n, where, "a rig has at most " + std::to_string(kMaxJoints) + " joints");
        return false;
    }
    RigJoint joint;
    joint.parent = parent;
    std::string field = "joint";
    bool ok = true;
    if (r.readString(n, "name", "joint.name", joint.name, true)) {
        field = "joint \"" + joint.name + "\"";
        // The joint is not in the list yet, so it cannot match itself. A repeated name clears ok
        // but reading goes on, to report problems further down.
        if (rig.find(joint.name) >= 0) {
            r.error(n["name"], field + ".name", "a joint of this name exists already");
            ok = false;
        }
    } else {
        ok = false;
    }
    ok = r.expectMap(n, field, {"name", "position", "rotation", "parts", "children"}) && ok;
    ok = r.readVec3(n, "position", field + ".position", joint.restPosition, false) && ok;
    ok = r.readVec3(n, "rotation", field + ".rotation", joint.restRotation, false) && ok;
    joint.restQuat = eulerToQuat(joint.restRotation);
    const YamlNode parts = n["parts"];
    // The size of the list is added to partsRead before any part is read, so a list that crosses
    // the limit is refused unread: 4000 parts so far and a list of 100 make 4100, above 4096. A
    // list shared through an alias counts again for each joint that uses it.
    if (parts.isDefined()) {
        if (!parts.isSequence()) {
            r.error(parts, field + ".parts", "expected a list of parts");
            ok = false;
        } else if ((partsRead += parts.size()) > kMaxParts) {
            r.error(parts, field + ".parts",
                    "a rig has at most " + std::to_string(kMaxParts) + " parts");
            ok = false;
        } else {
            for (size_t i = 0; i < parts.size(); ++i) {
                RigPart part;
                if (readPart(r, parts[i], field + ".parts[" + std::to_string(i) + "]", part))
                    joint.parts.push_back(std::move(part));
                else
                    ok = false;
            }
        }
    }
    // The joint goes into the list before its children are read, which puts parents first and
    // gives the children a valid parent index. An index is passed down because the list may
    // reallocate as it grows. A joint with problems is added too, so its name and its place in the
    // count still matter to later joints.
    const int index = static_cast<int>(rig.joints.size());
    rig.joints.push_back(std::move(joint));
    const YamlNode children = n["children"];
    if (children.isDefined()) {
        if (!children.isSequence()) {
            r.error(children, field + ".children", "expected a list of joints");
            ok = false;
        } else {
            for (size_t i = 0; i < children.size(); ++i) {
                // Being full is not a failure in itself: a rig of exactly kMaxJoints joints reads
                // well. The loop ends only when a read fails while the list is full, which avoids
                // an error for each joint left over.
                const bool read = readJoint(r, children[i], index, depth + 1, rig, partsRead);
                ok = read && ok;
                if (!read && rig.joints.size() >= kMaxJoints) break;  // the rig is full: read no more
            }
        }
    }
    return ok;
}

std::optional<Rig> readRig(FileReader& r, const YamlNode& doc) {
    if (!r.expectMap(doc, "", {"rig", "clips", "joints"})) return std::nullopt;
    Rig rig;
    bool ok = r.readString(doc, "rig", "rig", rig.name, true);
    // The clip set defaults to the rig's name. This has to come before the optional read of
    // "clips", which leaves the value alone when the field is absent.
    rig.clipSet = rig.name;
    ok = r.readString(doc, "clips", "clips", rig.clipSet, false) && ok;
    const YamlNode joints = doc["joints"];
    if (!joints.isDefined()) {
        r.error(doc, "joints", "missing");
        return std::nullopt;
    }
    size_t partsRead = 0;
    // "joints" may be a list of root joints or one root joint written directly as a map. Roots get
    // parent -1, and partsRead is shared by them all so that the limit covers the whole rig.
    if (joints.isSequence()) {
        if (joints.size() == 0) {
            r.error(joints, "joints", "a rig needs at least one joint");
            ok = false;
        }
        for (size_t i = 0; i < joints.size(); ++i) {
            const bool read = readJoint(r, joints[i], -1, 0, rig, partsRead);
            ok = read && ok;
            if (!read && rig.joints.size() >= kMaxJoints) break;  // the rig is full: read no more
        }
    } else {
        ok = readJoint(r, joints, -1, 0, rig, partsRead) && ok;
    }
    if (!ok || r.errors() > 0) return std::nullopt;
    return rig;
}

}  // namespace

std::optional<Rig> parseRig(std::string_view text, const std::string& source, Log& log) {
    FileReader r(source, log);
    try {
        const YamlDoc doc = YamlDoc::parse(text);
        return readRig(r, doc.root());
    } catch (const YAML::Exception& e) {
        r.errorAtLine(e.mark.line >= 0 ? e.mark.line + 1 : 0, "", "YAML: " + e.msg);
    }
    return std::nullopt;
}

std::optional<Rig> loadRig(const std::string& path, Log& log) {
    std::string text, why;
    if (!readFileBounded(path, kMaxAnimFileBytes, text, why)) {
        log.write(path + ":0: " + (why == "cannot be opened" ? "cannot open the rig file" : "the rig file " + why));
        return std::nullopt;
    }
    return parseRig(text, path, log);
}

// The file is read on every call and only the parsing is saved. With the text as part of the key,
// an edited file gets an entry of its own, while an unchanged one gives back the same Rig. A text
// that failed to parse is remembered too: it gives null again and its log lines are repeated.
std::shared_ptr<const Rig> loadRigOnce(const std::string& path, Log& log) {
    static anim_detail::ReadOnce<Rig> rigs;
    std::string text, why;
    if (!readFileBounded(path, kMaxAnimFileBytes, text, why)) {
        auto rig = loadRig(path, log);  // says why, as a plain load does
        return rig ? std::make_shared<const Rig>(std::move(*rig)) : nullptr;
    }
    return rigs.get(path + '\n' + text, log, [&](Log& quiet) { return parseRig(text, path, quiet); });
}

// ---- poses ----------------------------------------------------------------------------------

std::vector<JointPose> worldPose(const Rig& rig, const std::vector<JointPose>& local, Log& log) {
    std::vector<JointPose> world(rig.joints.size());
    // A pose that is too short is completed from the rest pose; entries beyond the rig's joints
    // are ignored.
    if (local.size() < rig.joints.size())
        log.write("rig \"" + rig.name + "\": pose has " + std::to_string(local.size()) +
                  " joints, the rig " + std::to_string(rig.joints.size()) +
                  "; the rest pose fills the others");
    // One pass is enough because a parent has a lower index than its children, so world[j.parent]
    // is already final when it is read.
    for (size_t i = 0; i < rig.joints.size(); ++i) {
        const RigJoint& j = rig.joints[i];
        const JointPose l = i < local.size() ? local[i] : JointPose{j.restPosition, j.restQuat};
        if (j.parent < 0) {
            world[i] = l;
        } else {
            const JointPose& p = world[static_cast<size_t>(j.parent)];
            // The parent's rotation turns the child's offset before its position is added. With a
            // parent at (0, 1, 0) turned 90 degrees about z, a child at local (1, 0, 0) lands at
            // (0, 2, 0). Normalising keeps rounding errors from building up along a chain.
            world[i].position = p.position + p.rotation * l.position;
            world[i].rotation = glm::normalize(p.rotation * l.rotation);
        }
    }
    return world;
}

// The offset is in the joint's frame. The part's own rotation turns it about this centre and so
// plays no role here.
Vec3 partCentre(const RigPart& part, const JointPose& jointWorld) {
    return jointWorld.position + jointWorld.rotation * part.offset;
}

// Encloses the turned box of each part, whatever its shape, so a round part may get more room than
// it fills: a part of size 1 turned 45 degrees about z reaches about 0.707 along x. Joints without
// an entry in world are left out, and a rig without parts gives a default Bounds.
Bounds rigBounds(const Rig& rig, const std::vector<JointPose>& world) {
    Bounds b;
    bool first = true;
    for (size_t i = 0; i < rig.joints.size() && i < world.size(); ++i) {
        for (const RigPart& part : rig.joints[i].parts) {
            const Quat q = world[i].rotation * part.rotationQuat;
            const Vec3 c = partCentre(part, world[i]);
            const Vec3 h = part.size * 0.5f;
            // Bits 0, 1 and 2 of corner choose the sign of x, y and z: corner 5 is (+x, -y, +z).
            for (int corner = 0; corner < 8; ++corner) {
                const Vec3 local((corner & 1) ? h.x : -h.x, (corner & 2) ? h.y : -h.y,
                                 (corner & 4) ? h.z : -h.z);
                const Vec3 p = c + q * local;
                // The first corner sets both ends, so the values a default Bounds starts with do
                // not stretch the box.
                if (first) {
                    b.min = b.max = p;
                    first = false;
                } else {
                    b.min = glm::min(b.min, p);
                    b.max = glm::max(b.max, p);
                }
            }
        }
    }
    return b;
}

}  // namespace dw
