#pragma once
// A small game world for tests: the real engine, services and game types, a private
// preference store, a recording ad service, a fixed step of 1/60 s and a quiet log.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/common/App.h"
#include "engine/ads/RecordingAdMediation.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "game/state/StaticVariables.h"

namespace testing_support {

inline constexpr double kStep = 1.0 / 60.0;

struct GameWorld {
    explicit GameWorld(dw::Device::Platform platform = dw::Device::Platform::Other, bool withAds = true)
        : app(options(platform)), e(app.engine()) {
        game::StaticVariables::restoreLaunchValues();
        if (withAds) {
            ads = std::make_shared<dw::RecordingAdMediation>(&e.log);
            e.setService<dw::AdMediation>(ads);
        }
    }

    static app::AppOptions options(dw::Device::Platform platform) {
        app::AppOptions o;
        o.memoryPrefs = true;
        o.echoLog = false;
        o.platform = platform;
        return o;
    }

    dw::ObjectRef make(const std::string& name, dw::Object* parent = nullptr) { return e.create(name, parent); }

    // Adds a registered type (fields labelled, as the scene loader does).
    template <class T>
    T& add(const dw::ObjectRef& o, const std::string& type = T::kType) {
        auto c = e.registry.make(type, e);
        T& ref = *std::static_pointer_cast<T>(c);
        o->attach(c);
        return ref;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(kStep);
    }
    // Runs frames until `s` more seconds of game time have passed (at time scale > 0).
    void seconds(double s) {
        const double end = e.time.time + s;
        int guard = 0;
        while (e.time.time + 1e-9 < end && guard++ < 1000000) e.frame(kStep);
    }
    bool logged(const std::string& text) const { return e.log.contains(text); }
    size_t loggedCount(const std::string& text) const { return e.log.count(text); }

    dw::Prefs& prefs() { return app.prefs(); }

    app::App app;
    dw::Engine& e;
    std::shared_ptr<dw::RecordingAdMediation> ads;
};

// An animation player on `o` with the given rig, made as the scene loader makes one.
inline dw::AnimationPlayer& addAnimationPlayer(GameWorld& w, const dw::ObjectRef& o, const std::string& rig = "Person") {
    auto c = w.e.registry.make("AnimationPlayer", w.e);
    auto& a = static_cast<dw::AnimationPlayer&>(*c);
    a.rig = rig;
    o->attach(c);
    return a;
}

// The objects' own active flags as a row of '1' and '0', in order.
inline std::string activeStates(const std::vector<dw::ObjectRef>& objects) {
    std::string s;
    for (const auto& o : objects) s += o->activeSelf() ? '1' : '0';
    return s;
}

// Calls a bound handler by name on the scripts of `o`, as a button or an animation event does.
inline int callHandler(GameWorld& w, const dw::ObjectRef& o, const char* handler) {
    return dw::Button::callHandler(w.e, *o, handler, 0, *o, "test");
}

}  // namespace testing_support
