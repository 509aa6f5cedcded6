// dogwatch in a web page: the window program, with the loop handed to the browser (one turn
// per animation frame). The page gives the canvas its size in device pixels; the store lives
// in IndexedDB (mounted and read by the page before main, copied back inside each write).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "app/common/Autoplay.h"
#include "app/common/WindowGame.h"
#include "engine/device/Prefs.h"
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

// The store's write path: the page puts the folder's files into IndexedDB in one transaction,
// every request made and its commit asked for before this returns (the browser writes it to
// disk after that). False when IndexedDB refused them; the store then keeps the values pending.
bool copyStoreOut(std::string& why) {
    char error[256] = "";
    const int ok = EM_ASM_INT(
        {
            const text = Module.dwCopyStoreOut ? Module.dwCopyStoreOut() : "the page has no IndexedDB copy";
            if (text) stringToUTF8(text, $0, $1);
            return text ? 0 : 1;
        },
        error, static_cast<int>(sizeof error));
    if (!ok) {
        why = std::string("IndexedDB: ") + error;
        return false;
    }
    savedState = storeState();
    return true;
}

// What changed the folder outside the store's writes (a damaged file moved aside at start)
// is copied at the end of the frame; a refused copy is told once per change, not every frame.
void syncStoreIfChanged() {
    const std::string now = storeState();
    if (now == savedState) return;
    savedState = now;
    std::string why;
    if (!copyStoreOut(why)) game->windowLog().write("web: cannot copy the store to IndexedDB: " + why);
}

// The tab hidden is the game sent to the background, as a phone's home button is: sound
// holds and the scripts hear of it at once, not at the next animation frame (a hidden tab
// gets none).
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* e, void*) {
    if (!game || static_cast<bool>(e->hidden) == game->inBackground()) return EM_FALSE;
    game->windowLog().write(e->hidden ? "web: the tab is hidden: the game pauses" : "web: the tab is shown: the game goes on");
    game->setBackground(e->hidden);
    return EM_FALSE;
}

// The bot's steering, offered to the page's test as a hint; it touches nothing.
std::unique_ptr<app::Autoplay> steeringBot;
std::optional<dw::Vec2> steeringHint;

void turn() {
    // A hidden tab runs no frames (as a browser gives it no animation frames).
    if (game->inBackground()) return;
    if (steeringBot) steeringHint = steeringBot->steeringHint();
    const bool goOn = game->frame();
    syncStoreIfChanged();
    if (!goOn) {
        game->stop();
        syncStoreIfChanged();
        emscripten_cancel_main_loop();
    }
}

// Pixels of the game (y up) as CSS pixels of the page (y down).
double toPage(const dw::Vec2& at, int axis) {
    const double ratio = emscripten_get_device_pixel_ratio();
    const double heightPx = game->engine().service<dw::Input>().screenHeight();
    return axis == 0 ? at.x / ratio : (heightPx - at.y) / ratio;
}

}  // namespace

// What the page's tests ask the game: where a named screen element is (its centre in CSS
// pixels from the page's top left, or -1 when there is none), an integer of the store, the
// scene on show, the frame count, whether the game is in the background, and where the bot
// would hold its thumb. The answers only read; the tests play with touches like a person.
extern "C" {
EMSCRIPTEN_KEEPALIVE double dw_locate(const char* name, int axis) {
    if (!game) return -1;
    const auto at = app::screenLocator(game->engine())(name);
    return at ? toPage(*at, axis) : -1;
}
EMSCRIPTEN_KEEPALIVE int dw_pref_int(const char* key) { return game ? game->app().prefs().getInt(key) : 0; }
EMSCRIPTEN_KEEPALIVE const char* dw_scene() {
    static std::string name;
    name = game ? game->engine().service<dw::SceneManager>().currentName() : "";
    return name.c_str();
}
EMSCRIPTEN_KEEPALIVE double dw_frame() { return game ? static_cast<double>(game->engine().time.frame) : -1; }
EMSCRIPTEN_KEEPALIVE int dw_paused() { return game && game->inBackground() ? 1 : 0; }
// The first ask starts the hint (the bot then looks every frame); -1 while it has none.
EMSCRIPTEN_KEEPALIVE double dw_steer(int axis) {
    if (!game) return -1;
    if (!steeringBot) steeringBot = std::make_unique<app::Autoplay>(game->engine());
    return steeringHint ? toPage(*steeringHint, axis) : -1;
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
    // From here on every write of the store is copied to IndexedDB before it returns.
    game->app().prefs().setCopyOut(copyStoreOut);
    syncStoreIfChanged();
    emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility);
    emscripten_set_main_loop(turn, 0, 1);
    return 0;
}
