#include "app/common/App.h"

#include <unistd.h>

#include <cstdlib>

#include "engine/ads/AdMediation.h"
#include "engine/runtime/EngineTypes.h"
#include "engine/ui/Ui.h"
#include "game/Registration.h"
#include "game/state/LaunchState.h"

namespace app {

namespace {

bool holdsData(const std::filesystem::path& dir) {
    std::error_code ec;
    return std::filesystem::exists(dir / "scenes" / "build.yaml", ec);
}

// The folder of the running program, or empty where the system does not say.
std::filesystem::path programFolder() {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

}  // namespace

std::filesystem::path findDataDir(const std::optional<std::string>& flag) {
    if (flag) return *flag;
    if (const char* env = std::getenv("DOGWATCH_DATA"); env && *env) return env;
    // An installed program finds its data beside it (PREFIX/bin -> PREFIX/share/dogwatch), so a
    // moved install still works; a program in a build tree finds the current folder's data or
    // its source tree's; last, the folder it was configured to be installed to.
    if (const std::filesystem::path bin = programFolder(); !bin.empty())
        if (const std::filesystem::path beside = bin.parent_path() / "share" / "dogwatch"; holdsData(beside))
            return beside;
    if (holdsData(std::filesystem::current_path())) return std::filesystem::current_path();
    if (holdsData(DOGWATCH_DATA_DIR)) return DOGWATCH_DATA_DIR;
    return DOGWATCH_INSTALL_DATA_DIR;
}

App::App(const AppOptions& options) : engine_(std::make_unique<dw::Engine>()) {
    // Each game of a process (a test, a headless run) starts as a fresh launch does.
    game::restoreLaunchState();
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
    // The screen's layout leaves the banner's strip free while the banner shows.
    e.service<dw::UiSystem>().reservedStrip = [&e](int W, int H) {
        dw::UiSystem::Strip s;
        if (const dw::AdMediation* ads = e.findService<dw::AdMediation>())
            if (const std::optional<int> pos = ads->bannerPosition()) {
                s.top = *pos == dw::kBannerTop;
                s.height = dw::kBannerReferenceHeight * dw::Canvas::scaleFor(W, H);
            }
        return s;
    };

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
