#pragma once
// The engine's YAML document against the full YAML reader's tree: the first place where they
// differ in kind, text, plain or quoted, size, key order or mark, as "path: what" ("" when
// they agree). Shared by the document's tests and the scene fuzzer; walks at most `budget`
// nodes (aliases can make a short text a large tree).
#include <yaml-cpp/yaml.h>

#include <cstddef>
#include <sstream>
#include <string>

#include "engine/yaml/YamlDoc.h"

namespace test_support {

inline const char* yamlKindName(dw::YamlKind k) {
    switch (k) {
        case dw::YamlKind::Null: return "null";
        case dw::YamlKind::Scalar: return "scalar";
        case dw::YamlKind::Sequence: return "sequence";
        case dw::YamlKind::Map: return "map";
    }
    return "?";
}

inline dw::YamlKind yamlKindOf(const YAML::Node& n) {
    switch (n.Type()) {
        case YAML::NodeType::Scalar: return dw::YamlKind::Scalar;
        case YAML::NodeType::Sequence: return dw::YamlKind::Sequence;
        case YAML::NodeType::Map: return dw::YamlKind::Map;
        default: return dw::YamlKind::Null;
    }
}

inline std::string yamlDifference(const dw::YamlNode& ours, const YAML::Node& theirs, const std::string& path,
                                  size_t& budget) {
    if (budget == 0) return "";
    --budget;
    std::ostringstream out;
    const YAML::Mark m = theirs.Mark();
    if (ours.mark().line != m.line || ours.mark().column != m.column) {
        out << path << ": at " << ours.mark().line << ":" << ours.mark().column << ", the reader says " << m.line
            << ":" << m.column;
        return out.str();
    }
    if (ours.kind() != yamlKindOf(theirs)) {
        out << path << ": a " << yamlKindName(ours.kind()) << ", the reader says a " << yamlKindName(yamlKindOf(theirs));
        return out.str();
    }
    if (ours.isScalar()) {
        if (ours.scalar() != theirs.Scalar())
            return path + ": \"" + ours.text() + "\", the reader says \"" + theirs.Scalar() + "\"";
        if (ours.isPlain() != (theirs.Tag() == "?")) return path + ": plain and quoted mixed up";
    }
    if ((ours.isMap() || ours.isSequence()) && ours.size() != theirs.size()) {
        out << path << ": " << ours.size() << " entries, the reader says " << theirs.size();
        return out.str();
    }
    size_t i = 0;
    if (ours.isSequence()) {
        for (auto it = theirs.begin(); it != theirs.end(); ++it, ++i)
            if (auto d = yamlDifference(ours[i], *it, path + "[" + std::to_string(i) + "]", budget); !d.empty())
                return d;
    } else if (ours.isMap()) {
        for (auto it = theirs.begin(); it != theirs.end(); ++it, ++i) {
            const std::string at = path + "." + (it->first.IsScalar() ? it->first.Scalar() : "#" + std::to_string(i));
            if (auto d = yamlDifference(ours.key(i), it->first, at + "(key)", budget); !d.empty()) return d;
            if (auto d = yamlDifference(ours.value(i), it->second, at, budget); !d.empty()) return d;
        }
    }
    return "";
}

inline std::string yamlDifference(const dw::YamlNode& ours, const YAML::Node& theirs, size_t budget = 1000000) {
    return yamlDifference(ours, theirs, "root", budget);
}

}  // namespace test_support
