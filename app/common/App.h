#pragma once
// One running game: the engine with its services, the game's types and the build list.
// Both programs and the end-to-end tests build their game through this.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/device/Device.h"
#include "engine/device/Prefs.h"
#include "engine/scene/SceneManager.h"

namespace app {

struct AppOptions {
    std::optional<std::string> dataDir;   // holds scenes/ and assets/
    std::optional<std::string> prefsPath; // --prefs
    bool memoryPrefs = false;             // tests: a store that lives in memory only
    dw::Device::Platform platform = dw::Device::Platform::Other;
    bool echoLog = true;
};

std::filesystem::path findDataDir(const std::optional<std::string>& flag);

class App {
public:
    explicit App(const AppOptions& options);
    ~App();

    dw::Engine& engine() { return *engine_; }
    dw::SceneManager& scenes() { return engine_->service<dw::SceneManager>(); }
    dw::Prefs& prefs() { return *prefs_; }
    dw::Device& device() { return *device_; }
    bool ready() const { return ready_; }

    // Loads the named scene of the build (the build's first scene when empty) at once.
    bool loadFirstScene(const std::string& name);

private:
    std::unique_ptr<dw::Engine> engine_;
    std::shared_ptr<dw::Prefs> prefs_;
    std::shared_ptr<dw::Device> device_;
    std::filesystem::path tempPrefs_;
    bool ready_ = false;
};

}  // namespace app
