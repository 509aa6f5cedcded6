#include "app/common/App.h"

#include <unistd.h>

#include <cstdlib>

#include "engine/runtime/EngineTypes.h"
#include "game/Registration.h"

namespace app {

std::filesystem::path findDataDir(const std::optional<std::string>& flag) {
    if (flag) return *flag;
    if (const char* env = std::getenv("DOGWATCH_DATA"); env && *env) return env;
    std::error_code ec;
    if (std::filesystem::exists("scenes/build.yaml", ec)) return std::filesystem::current_path();
    return DOGWATCH_DATA_DIR;
}

App::App(const AppOptions& options) : engine_(std::make_unique<dw::Engine>()) {
    dw::Engine& e = *engine_;
    e.log.setEcho(options.echoLog);
    dw::registerEngineTypes(e.registry);
    game::registerGameScripts(e.registry);

    std::filesystem::path prefsFile;
    if (options.memoryPrefs) {
        // A private store for one test run, in the temporary folder.
        static int counter = 0;
        prefsFile = std::filesystem::temp_directory_path() /
                    ("dogwatch-run-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".sqlite");
        std::filesystem::remove(prefsFile);
        tempPrefs_ = prefsFile;
    } else {
        prefsFile = dw::Prefs::defaultPath(options.prefsPath ? &*options.prefsPath : nullptr);
    }
    prefs_ = std::make_shared<dw::Prefs>(prefsFile, e.log);
    e.addSystem(prefs_, {dw::Phase::AppPause});  // going to the background: a last try to save
    device_ = std::make_shared<dw::Device>(e.log);
    device_->setPlatform(options.platform);
    e.setService(device_);
    dw::startEngineServices(e);

    ready_ = e.service<dw::SceneManager>().setDataDir(findDataDir(options.dataDir));
}

App::~App() {
    // What a failed write left pending gets its last try while the log still stands.
    if (prefs_) prefs_->retryPending();
    // Scripts go first, while the services they use still stand.
    engine_.reset();
    prefs_.reset();
    if (!tempPrefs_.empty()) {
        std::error_code ec;
        for (const char* suffix : {"", "-wal", "-shm"})
            std::filesystem::remove(tempPrefs_.string() + suffix, ec);
    }
}

bool App::loadFirstScene(const std::string& name) {
    auto& sm = scenes();
    if (sm.buildList().empty()) {
        engine_->log.write("the build list is empty");
        return false;
    }
    const int index = name.empty() ? 0 : sm.indexOf(name);
    if (index < 0) {
        engine_->log.write("scene \"" + name + "\" is not in the build list");
        return false;
    }
    return sm.loadNow(index);
}

}  // namespace app
