#pragma once
// Small pieces the menu tests share: a build list of scene files in a temporary folder, a
// call made inside a frame (where buttons call their handlers), and a registered ad manager
// with advertising on and no skip-first rule left.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/scene/SceneManager.h"
#include "game/ads/AdsManager.h"
#include "game/state/GameConstants.h"
#include "game/state/Names.h"
#include "support/GameWorld.h"

namespace menus_test {

using testing_support::GameWorld;

// The build list of a test: every name is a scene file of its own in a temporary folder,
// empty unless `texts` gives the scene's text. Removed with the object.
class TestBuild {
public:
    TestBuild(dw::Engine& e, const std::vector<std::string>& names,
              const std::map<std::string, std::string>& texts = {})
        : e_(e) {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("dogwatch-menus-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(dir_);
        std::vector<dw::BuildEntry> entries;
        for (size_t i = 0; i < names.size(); ++i) {
            const auto file = dir_ / ("scene" + std::to_string(i) + ".yaml");
            auto it = texts.find(names[i]);
            std::ofstream(file) << (it != texts.end() ? it->second : std::string("objects: []\n"));
            entries.push_back({names[i], file.string()});
        }
        e_.service<dw::SceneManager>().setBuildList(std::move(entries));
    }
    ~TestBuild() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TestBuild(const TestBuild&) = delete;
    TestBuild& operator=(const TestBuild&) = delete;

    dw::SceneManager& scenes() { return e_.service<dw::SceneManager>(); }
    // Enters the named scene at once (outside a frame); objects made afterwards belong to it.
    void enter(const std::string& name) { scenes().loadNow(scenes().indexOf(name)); }
    const std::string& current() { return scenes().currentName(); }

private:
    dw::Engine& e_;
    std::filesystem::path dir_;
};

// Runs a function once in the every-frame phase of the next frame and then runs that frame,
// so that scene loads it asks for happen at the frame's end, as after a button press.
class FrameCall : public dw::Component {
public:
    std::function<void()> fn;
    void everyFrame() override {
        if (!fn) return;
        auto f = std::move(fn);
        fn = nullptr;
        f();
    }
};

inline void pressDuringFrame(GameWorld& w, std::function<void()> fn) {
    dw::ObjectRef caller = w.e.find("test caller");
    if (!caller) {
        caller = w.make("test caller");
        caller->setSurvivesLoads(true);
        caller->add<FrameCall>();
    }
    caller->find<FrameCall>()->fn = std::move(fn);
    w.frames(1);
}

// An ad manager of an app that has run before: advertising on, every skip-first rule used.
// Each scene request that is not skipped asks the service whether an interstitial is ready.
inline game::AdsManager& addAdsManager(GameWorld& w, const std::function<void(dw::Prefs&)>& presets = {}) {
    dw::Prefs& p = w.prefs();
    p.setInt(game::Keys::once, 1);
    p.setInt(game::Keys::showAds, 1);
    for (const char* key : {game::Keys::skipFirstMainMenu, game::Keys::skipFirstGamePlay, game::Keys::skipFirstPause,
                            game::Keys::levelSelection})
        p.setInt(key, 0);
    if (presets) presets(p);
    auto obj = w.make("AdsManager");
    return w.add<game::AdsManager>(obj);
}

inline size_t adRequests(const GameWorld& w) { return w.ads->callCount("isInterstitialReady"); }

}  // namespace menus_test
