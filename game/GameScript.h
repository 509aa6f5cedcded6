#pragma once
// The base of the game's scripts: the engine's Script plus short ways to the services the
// game uses (preference store, scenes, input, device, ad service).
#include <string>
#include <string_view>

#include "engine/ads/AdMediation.h"
#include "engine/core/Script.h"
#include "engine/device/Device.h"
#include "engine/device/Prefs.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"

#define DW_SCRIPT(Name) static constexpr const char* kType = #Name

namespace game {

class GameScript : public dw::Script {
public:
    dw::Prefs& prefs() const;
    dw::Input& input() const { return engine().service<dw::Input>(); }
    dw::SceneManager& scenes() const { return engine().service<dw::SceneManager>(); }
    dw::Device& device() const;
    // The ad-mediation service; null when the run has none.
    dw::AdMediation* adService() const;

    dw::Device::Platform platform() const { return device().platform(); }
    bool onIPhone() const { return platform() == dw::Device::Platform::IPhone; }
    bool onAndroid() const { return platform() == dw::Device::Platform::Android; }

    void loadScene(std::string_view name) const { scenes().load(name); }
    void loadScene(int buildIndex) const { scenes().load(buildIndex); }
    const std::string& loadedSceneName() const { return scenes().currentName(); }
    int loadedSceneIndex() const { return scenes().currentIndex(); }

    double timeScale() const { return engine().time.timeScale; }
    void setTimeScale(double s) const { engine().time.timeScale = s; }
};

}  // namespace game
