// dogwatch in a web page: the window program, with the loop handed to the browser (one turn
// per animation frame). The page gives the canvas its size in device pixels; the store lives
// in IndexedDB (mounted and read by the page before main, written back after each write).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/common/Autoplay.h"
#include "app/common/WindowGame.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"

namespace {

// Where the page mounts IndexedDB; the preference store and nothing else lives there.
constexpr const char* kStoreFolder = "/dogwatch";

std::unique_ptr<app::WindowGame> game;

// The store's files as (size, change time): a write shows as a change, and only then is the
// folder copied back to IndexedDB.
std::string storeState() {
    std::string state;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(kStoreFolder, ec)) {
        const auto size = static_cast<unsigned long long>(entry.file_size(ec));
        const auto when = entry.last_write_time(ec).time_since_epoch().count();
        state += entry.path().filename().string() + ":" + std::to_string(size) + ":" + std::to_string(static_cast<long long>(when)) + ";";
    }
    return state;
}

std::string savedState;

void syncStoreIfWritten() {
    const std::string now = storeState();
    if (now == savedState) return;
    savedState = now;
    EM_ASM(if (Module.dwSyncStore) Module.dwSyncStore(););
}

// The tab hidden is the game sent to the background, as a phone's home button is.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    SDL_Event ev{};
    ev.type = e->hidden ? SDL_APP_WILLENTERBACKGROUND : SDL_APP_DIDENTERFOREGROUND;
    SDL_PushEvent(&ev);
    return EM_FALSE;
}

void turn() {
    const bool goOn = game->frame();
    syncStoreIfWritten();
    if (!goOn) {
        game->stop();
        syncStoreIfWritten();
        emscripten_cancel_main_loop();
    }
}

}  // namespace

// What the page's tests ask the game: where a named screen element is (its centre in CSS
// pixels from the page's top left, or -1 when there is none), an integer of the store, the
// scene on show. The answers only read; the tests play with touches like a person.
extern "C" {
EMSCRIPTEN_KEEPALIVE double dw_locate(const char* name, int axis) {
    if (!game) return -1;
    const auto at = app::screenLocator(game->engine())(name);
    if (!at) return -1;
    const double ratio = emscripten_get_device_pixel_ratio();
    const double heightPx = game->engine().service<dw::Input>().screenHeight();
    return axis == 0 ? at->x / ratio : (heightPx - at->y) / ratio;
}
EMSCRIPTEN_KEEPALIVE int dw_pref_int(const char* key) { return game ? game->app().prefs().getInt(key) : 0; }
EMSCRIPTEN_KEEPALIVE const char* dw_scene() {
    static std::string name;
    name = game ? game->engine().service<dw::SceneManager>().currentName() : "";
    return name.c_str();
}
}

int main(int argc, char** argv) {
    setenv("DOGWATCH_FONT", "/fonts/DejaVuSans.ttf", 0);  // packed with the page
    app::WindowOptions options;
    if (auto stop = app::parseWindowArgs(argc, argv, options)) return *stop;
    // The page's size in CSS pixels; the window takes the device's pixels of it.
    options.width = EM_ASM_INT(return window.innerWidth;);
    options.height = EM_ASM_INT(return window.innerHeight;);
    options.sizeGiven = true;
    // A page loses focus to its own address bar; only a hidden tab is the background.
    options.followFocus = false;
    if (!options.app.dataDir) options.app.dataDir = "/data";  // scenes/ and assets/, packed with the page
    if (!options.app.prefsPath) options.app.prefsPath = std::string(kStoreFolder) + "/prefs.sqlite";
    game = std::make_unique<app::WindowGame>(options);
    if (!game->start()) return game->status();
    savedState = storeState();
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    emscripten_set_main_loop(turn, 0, 1);
    return 0;
}
