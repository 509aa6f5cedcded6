#pragma once
// Reads scene and prefab files (YAML) into detached object trees, checking every entry
// against the registry. Each problem names the file, the line and the field.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

namespace YAML {
class Exception;
}

namespace dw {

// A YAML reader's error in words (the nesting limit named as such).
std::string describeYamlError(const YAML::Exception& e);

struct SceneSettings {
    std::optional<std::string> sky;
    std::optional<Vec4> skyTop, skyBottom;
    std::optional<Vec4> ambient;
};

// Notes a scene carries for the headless program's bot: name -> values.
using SceneHints = std::map<std::string, std::vector<std::string>>;

struct LoadedScene {
    std::vector<std::shared_ptr<Object>> roots;
    // Every object read, parents before children: a parent points at its children without
    // owning them, so the trees stay whole only while these are held (until they are placed).
    std::vector<std::shared_ptr<Object>> objects;
    SceneSettings settings;
    SceneHints hints;
    std::vector<std::string> errors;  // "file:line: field: what is wrong"
    bool ok() const { return errors.empty(); }
};

class SceneLoader {
public:
    static constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;
    // The scene's bytes plus those of each prefab at every include: a large prefab included a
    // thousand times is refused here rather than built a thousand times.
    static constexpr size_t kMaxLoadBytes = 64 * 1024 * 1024;
    static constexpr int kMaxDepth = 48;
    static constexpr int kMaxPrefabDepth = 12;

    SceneLoader(Engine& engine, std::filesystem::path sceneDir) : engine_(engine), dir_(std::move(sceneDir)) {}

    // Reads the file (relative to the scene folder, or absolute) into detached trees.
    LoadedScene load(const std::filesystem::path& file);
    // Same, from text (tests); the name is used in error lines.
    LoadedScene loadText(const std::string& text, const std::string& name);

    // Reads a scene file (relative to `sceneDir`, or absolute) and every prefab it includes
    // into the process's parsed texts, within a load's bounds, so that a load of it that
    // follows parses nothing. `seen` is shown the type and the text of each component entry
    // met on the way that gives `field` a text (a prefab's once). Safe on any thread; writes
    // to no log and reports nothing: a file with problems is left for its load to report.
    using FieldSeen = std::function<void(const std::string& type, const std::string& text)>;
    static void readAhead(const std::filesystem::path& sceneDir, const std::filesystem::path& file,
                          const std::string& field, const FieldSeen& seen);

private:
    Engine& engine_;
    std::filesystem::path dir_;
};

}  // namespace dw
