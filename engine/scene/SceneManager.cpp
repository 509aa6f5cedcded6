/*
 * Turns a scene name, build index, file or text into the running world, one scene at a time.
 * By-name and by-index requests end in loadNow, at once or from an end-of-frame callback, while
 * loadFile and loadText load straight away. All three read into a detached LoadedScene and hand it
 * to apply, which replaces the world only if there were no errors. A read-ahead thread may be
 * filling caches meanwhile, so each of them joins it before reading.
 */
#include "engine/scene/SceneManager.h"

#include <yaml-cpp/exceptions.h>

#include "engine/yaml/YamlDoc.h"

#include "engine/core/ReadFile.h"

#include <memory>
#include <system_error>

namespace dw {

bool SceneManager::setDataDir(const std::filesystem::path& dir) {
    // The root is set first because sceneDir() below is derived from it.
    engine_.service<AssetFolder>().setRoot(dir);
    const auto file = sceneDir() / "build.yaml";
    std::string text, why;
    if (!readFileBounded(file, kMaxBuildListBytes, text, why)) {
        engine_.log.write("scenes/build.yaml:0: cannot read the build list: the file " + why);
        return false;
    }
    YamlDoc parsed;
    try {
        parsed = YamlDoc::parse(text);
    } catch (const YAML::Exception& e) {
        engine_.log.write("scenes/build.yaml:" + std::to_string(e.mark.line + 1) + ": cannot read the build list: " + describeYamlError(e));
        return false;
    }
    // Entries gather in a local list, so a bad one halfway through leaves build_ as it was.
    std::vector<BuildEntry> entries;
    const YamlNode list = parsed.root()["scenes"];
    if (!list || !list.isSequence()) {
        engine_.log.write("scenes/build.yaml:1: scenes: expected a list of scenes");
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const YamlNode e = list[i];
        if (!e["name"].isScalar() || !e["file"].isScalar()) {
            engine_.log.write("scenes/build.yaml:" + std::to_string(e.mark().line + 1) + ": scenes: each entry needs a name and a file");
            return false;
        }
        entries.push_back({e["name"].text(), e["file"].text()});
    }
    return setBuildList(std::move(entries));
}

bool SceneManager::setBuildList(std::vector<BuildEntry> entries) {
    build_ = std::move(entries);
    return true;
}

// With duplicate names the lowest index wins; -1 means not found.
int SceneManager::indexOf(std::string_view name) const {
    for (size_t i = 0; i < build_.size(); ++i)
        if (build_[i].name == name) return static_cast<int>(i);
    return -1;
}

void SceneManager::load(std::string_view name) {
    const int index = indexOf(name);
    if (index < 0) {
        engine_.log.write("scene \"" + std::string(name) + "\" is not in the build list; nothing loaded");
        return;
    }
    load(index);
}

void SceneManager::load(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(build_.size())) {
        engine_.log.write("scene build index " + std::to_string(buildIndex) + " is out of range (0 to " +
                          std::to_string(static_cast<int>(build_.size()) - 1) + "); nothing loaded");
        return;
    }
    if (!engine_.inFrame()) {
        loadNow(buildIndex);
        return;
    }
    // If load(2) and then load(5) come in one frame, scene 2 is loaded and 5 is dropped.
    if (pending_) return;  // the first request of a frame wins
    pending_ = true;
    engine_.atEndOfFrame([this, buildIndex] {
        // Cleared before loading, so a request made during the load isn't dropped as a duplicate.
        pending_ = false;
        loadNow(buildIndex);
    });
}

SceneManager::~SceneManager() { waitForReadAhead(); }

void SceneManager::readAhead(std::function<void()> work) {
    // Assigning to a std::thread that is still joinable ends the program, so the old one is joined
    // first.
    waitForReadAhead();
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    work();
#else
    // Shared ownership keeps the work callable in the catch below when the thread fails to start.
    auto job = std::make_shared<std::function<void()>>(std::move(work));
    try {
        readAhead_ = std::thread([job] { (*job)(); });
    } catch (const std::system_error&) {
        (*job)();  // no thread to be had: read now
    }
#endif
}

void SceneManager::waitForReadAhead() {
    if (readAhead_.joinable()) readAhead_.join();
}

bool SceneManager::loadNow(int buildIndex) {
    if (buildIndex < 0 || buildIndex >= static_cast<int>(build_.size())) return false;
    waitForReadAhead();
    const BuildEntry& e = build_[static_cast<size_t>(buildIndex)];
    SceneLoader loader(engine_, sceneDir());
    LoadedScene scene = loader.load(e.file);
    return apply(std::move(scene), e.name, buildIndex);
}

bool SceneManager::loadFile(const std::filesystem::path& file, const std::string& name, int index) {
    waitForReadAhead();
    SceneLoader loader(engine_, sceneDir());
    return apply(loader.load(file), name, index);
}

bool SceneManager::loadText(const std::string& text, const std::string& name, int index) {
    waitForReadAhead();
    SceneLoader loader(engine_, sceneDir());
    return apply(loader.loadText(text, name), name, index);
}

// The scene is held by value, so its objects list keeps children alive until their roots are
// placed.
bool SceneManager::apply(LoadedScene scene, const std::string& name, int index) {
    if (!scene.ok()) {
        for (const auto& err : scene.errors) engine_.log.write(err);
        engine_.log.write("scene \"" + name + "\" not loaded: " + std::to_string(scene.errors.size()) +
                          " problem(s); the current scene stays");
        return false;
    }
    // Past the error check, so a failed load never empties the world.
    engine_.clearScene();
    current_ = name;
    currentIndex_ = index;
    ++loads_;
    hints_ = std::move(scene.hints);
    applySceneSettings(engine_, scene.settings);
    for (auto& root : scene.roots) engine_.addToWorld(root);
    return true;
}

}  // namespace dw
