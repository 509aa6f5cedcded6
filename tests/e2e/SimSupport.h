#pragma once
// Shared by the headless program's tests: the fixture data folder (tests/fixtures/sim), the
// Relay script its chase scenes use, one in-process run, and a hash of the world's state.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/common/App.h"
#include "app/common/Sim.h"
#include "engine/core/Engine.h"
#include "engine/core/Script.h"
#include "engine/device/Prefs.h"
#include "engine/scene/SceneManager.h"
#include "game/state/GameConstants.h"
#include "game/state/Names.h"
#include "game/state/StaticVariables.h"

namespace simtest {

// Says what happens: when it is first running; when a button starts its object (it then hides
// `hide`); when its path follower arrives (it then shows `show`, counts the arrival in the
// preference store and, `leaveAfter` seconds later, loads `nextScene`); and, on a survivor,
// each scene it lives on into.
class Relay : public dw::Script {
public:
    static constexpr const char* kType = "Relay";
    static void bind(dw::Binding<Relay>& b) {
        b.field("say", &Relay::say)
            .field("show", &Relay::show)
            .field("hide", &Relay::hide)
            .field("nextScene", &Relay::nextScene)
            .field("leaveAfter", &Relay::leaveAfter);
        b.handler("start", &Relay::start).handler("Arrived", &Relay::Arrived).handler("Leave", &Relay::Leave);
    }

    std::string say;
    dw::ObjectRef show, hide;
    std::string nextScene;
    float leaveAfter = 1;

    void onFirstFrame() override {
        seenLoads_ = scenes().loadCount();
        log("relay: " + say + " ready in " + scenes().currentName());
    }
    void everyFrame() override {
        if (scenes().loadCount() == seenLoads_) return;
        seenLoads_ = scenes().loadCount();
        log("relay: " + say + " lives on into " + scenes().currentName());
    }
    void start() {
        log("relay: " + say + " starts");
        if (hide) off(hide);
    }
    void Arrived() {
        const dw::Vec3 p = transform().position();
        char where[96];
        std::snprintf(where, sizeof where, " arrived at (%.2f, %.2f, %.2f)", p.x, p.y, p.z);
        log("relay: " + say + where);
        if (show) on(show);
        if (dw::Prefs* prefs = engine().findService<dw::Prefs>())
            prefs->setInt("arrivals", prefs->getInt("arrivals") + 1);
        if (!nextScene.empty()) invoke("Leave", leaveAfter);
    }
    void Leave() {
        log("relay: " + say + " leaves for " + nextScene);
        scenes().load(nextScene);
    }

private:
    dw::SceneManager& scenes() const { return engine().service<dw::SceneManager>(); }
    int seenLoads_ = 0;
};

// The source folder (ctest sets DOGWATCH_DATA to it) and the fixture data folder in it.
inline std::filesystem::path sourceDir() { return app::findDataDir(std::nullopt); }
inline std::filesystem::path fixtureData() { return sourceDir() / "tests" / "fixtures" / "sim"; }

// Options for a quiet run of the fixture build with a private preference store.
inline app::SimOptions options(const std::string& scene = "Chase") {
    app::SimOptions o;
    o.app.dataDir = fixtureData().string();
    o.app.memoryPrefs = true;
    o.app.echoLog = false;
    o.scene = scene;
    return o;
}

// FNV-1a, 64 bits.
struct Hash {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    }
    void text(const std::string& s) {
        bytes(s.data(), s.size());
        bytes("\n", 1);
    }
    void number(int64_t v) { bytes(&v, sizeof v); }
};

// The log as the headless program prints it: "[game time] text".
inline std::vector<std::string> printedLog(const dw::Log& log) {
    std::vector<std::string> out;
    for (size_t i = 0; i < log.lines().size(); ++i) {
        char when[32];
        std::snprintf(when, sizeof when, "[%9.3f] ", i < log.times().size() ? log.times()[i] : 0.0);
        out.push_back(when + log.lines()[i]);
    }
    return out;
}

// The world's state: every object (in load order) with its path, its active flags and its
// world position to a tenth of a millimetre; the current scene; every log line with its time.
inline uint64_t worldHash(dw::Engine& e) {
    Hash h;
    for (dw::Object* o : e.allObjects()) {
        h.text(o->path());
        h.number(o->activeSelf() ? 1 : 0);
        h.number(o->activeInHierarchy() ? 1 : 0);
        const dw::Vec3 p = o->transform().position();
        for (int i = 0; i < 3; ++i) h.number(static_cast<int64_t>(std::llround(static_cast<double>(p[i]) * 1e4)));
    }
    h.text(e.service<dw::SceneManager>().currentName());
    for (const std::string& line : printedLog(e.log)) h.text(line);
    return h.h;
}

struct Run {
    app::SimResult result;
    std::vector<std::string> log;
    uint64_t hash = 0;
    double gameTime = 0;
    std::string scene;
};

// One run in this process, with the Relay script registered; `prepare` sees the engine
// before the run, `inspect` at its end, before the game is taken down.
inline Run run(const app::SimOptions& o, const std::function<void(dw::Engine&)>& prepare = nullptr,
               const std::function<void(dw::Engine&)>& inspect = nullptr) {
    app::App game(o.app);
    game.engine().registry.add<Relay>(Relay::kType);
    if (prepare) prepare(game.engine());
    Run r;
    r.result = app::runSimulation(o, &game);
    dw::Engine& e = game.engine();
    r.log = printedLog(e.log);
    r.hash = worldHash(e);
    r.gameTime = e.time.time;
    r.scene = game.scenes().currentName();
    if (inspect) inspect(e);
    return r;
}

inline bool contains(const std::vector<std::string>& lines, const std::string& fragment) {
    for (const auto& l : lines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

inline std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += "  " + l + "\n";
    return s;
}

// A quiet game with its store in memory, and the shared static state as a fresh launch has it:
// a test that went through the level selection leaves the loading screen pointed at a level.
inline app::AppOptions freshLaunch() {
    game::StaticVariables::restoreLaunchValues();
    game::GameConstants::sceneToLoad = game::Scenes::MainMenu;
    app::AppOptions o;
    o.memoryPrefs = true;
    o.echoLog = false;
    return o;
}

// A shipped level played by the bot until its level-complete screen shows (five minutes at most).
inline app::SimOptions botPlays(const std::string& scene) {
    app::SimOptions o;
    o.app.memoryPrefs = true;
    o.app.echoLog = false;
    o.scene = scene;
    o.autoplay = true;
    o.untilActive = "Level Complete";
    o.maxSeconds = 300;
    return o;
}

}  // namespace simtest
