#pragma once
// The build list and the loading of scenes by name or build index.
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/scene/SceneLoader.h"

namespace dw {

struct BuildEntry {
    std::string name;
    std::string file;
};

class SceneManager {
public:
    // The build list names a few dozen scenes; a file past this is refused unread.
    static constexpr size_t kMaxBuildListBytes = 1024 * 1024;

    explicit SceneManager(Engine& engine) : engine_(engine) {}
    ~SceneManager();
    SceneManager(const SceneManager&) = delete;
    SceneManager& operator=(const SceneManager&) = delete;

    // The data folder holds scenes/ (with build.yaml) and assets/.
    bool setDataDir(const std::filesystem::path& dir);
    const std::filesystem::path& dataDir() const { return engine_.service<AssetFolder>().root(); }
    std::filesystem::path sceneDir() const { return engine_.service<AssetFolder>().scenes(); }
    std::filesystem::path assetDir() const { return engine_.service<AssetFolder>().assets(); }

    // Build list from text (tests) or from scenes/build.yaml (setDataDir).
    bool setBuildList(std::vector<BuildEntry> entries);
    const std::vector<BuildEntry>& buildList() const { return build_; }
    int indexOf(std::string_view name) const;

    // Requests a load; inside a frame it happens at the frame's end, outside at once.
    // Unknown names and indexes write an error line and change nothing.
    void load(std::string_view name);
    void load(int buildIndex);
    // Loads now; false (current scene kept) when the file has problems.
    bool loadNow(int buildIndex);
    // Loads a scene file that is not in the build list (tests); name it as given.
    bool loadFile(const std::filesystem::path& file, const std::string& name, int index = -1);
    bool loadText(const std::string& text, const std::string& name, int index = -1);

    // Reading ahead for a coming load: `work` runs on a thread of its own and readies files in
    // the process's caches (it writes to no log and touches no object, so nothing the game
    // shows depends on how far it got). The next load, the next read-ahead and the end of the
    // manager wait for it first: a load never reads a file while it is read ahead, and finds
    // what was read. Without threads (a web build without them) the work runs at once.
    void readAhead(std::function<void()> work);
    void waitForReadAhead();

    const std::string& currentName() const { return current_; }
    int currentIndex() const { return currentIndex_; }
    int loadCount() const { return loads_; }
    const SceneHints& hints() const { return hints_; }

private:
    bool apply(LoadedScene scene, const std::string& name, int index);

    Engine& engine_;
    std::vector<BuildEntry> build_;
    std::string current_;
    SceneHints hints_;
    int currentIndex_ = -1;
    int loads_ = 0;
    bool pending_ = false;
    std::thread readAhead_;
};

// Applies scene settings (sky, ambient) to the render settings; set by the engine's type list.
void applySceneSettings(Engine& engine, const SceneSettings& settings);

}  // namespace dw
