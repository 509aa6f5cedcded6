/*
 * Registers the component types scene files can name, and sets up the services of an engine.
 * Registration only fills the registry, while startEngineServices creates the services in an order
 * that matters. Ads are set up last: a simulated network is stored under the AdMediation
 * interface, and a small system passes it the frame time at each end of frame.
 */
#include "engine/scene/EngineTypes.h"

#include "engine/ads/SimulatedAdNetwork.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/paths/Paths.h"
#include "engine/physics/Collider.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/SceneManager.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Ui.h"

namespace dw {

namespace {
// Advances the ad service on the unscaled clock, so ads keep their timing while paused.
class AdTicker : public System {
public:
    explicit AdTicker(Engine& e) : engine_(e) {}
    void endOfFrame() override {
        // Looked up anew each frame, so a replaced ad service is ticked from then on, and with
        // none set the frame passes without a tick.
        if (AdMediation* ads = engine_.findService<AdMediation>()) ads->tick(engine_.time.unscaledDeltaTime);
    }

private:
    Engine& engine_;
};
}  // namespace

void registerEngineTypes(Registry& registry) {
    registry.addComponent<MeshRenderer>("MeshRenderer");
    registerPhysicsTypes(registry);
    registerAudioTypes(registry);
    registerAnimTypes(registry);
    registerPathTypes(registry);
    registerTweenTypes(registry);
    registerUiTypes(registry);
    registerSceneryTypes(registry);
}

void startEngineServices(Engine& engine, bool window) {
    // Created in frame order: input first, the screen elements read it.
    engine.service<Input>();
    engine.service<UiSystem>();
    engine.service<SceneManager>();
    engine.service<TweenManager>();
    engine.service<RenderSettings>();
    engine.service<PhysicsSystem>();
    engine.service<AnimLibrary>();
    auto& audio = engine.service<AudioSystem>();
    // Without a window the audio system keeps the back end it was created with.
    if (window) audio.setBackend(std::make_unique<SdlAudioBackend>(engine.log));
    SimulatedAdSettings ads;
    ads.loadSeconds = 1.0;
    ads.reloadInterstitialOnClose = true;
    // Stored under AdMediation, the type AdTicker asks for; under the concrete type the ticker
    // would not find it.
    engine.setService<AdMediation>(std::make_shared<SimulatedAdNetwork>(engine.log, ads));
    engine.service<AdTicker>();
}

}  // namespace dw
