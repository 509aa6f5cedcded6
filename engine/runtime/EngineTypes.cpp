#include "engine/runtime/EngineTypes.h"

#include "engine/ads/SimulatedAdNetwork.h"
#include "engine/anim/AnimationPlayer.h"
#include "engine/audio/AudioSource.h"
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

void startEngineServices(Engine& engine) {
    // Input is sampled first: the screen elements and the tweens read it in the same phase.
    engine.addSystem<Input>({Phase::SampleInput});
    engine.addSystem<UiSystem>({Phase::SampleInput});
    engine.addService<SceneManager>();
    engine.addSystem<TweenManager>({Phase::SampleInput});
    engine.addService<RenderSettings>();
    engine.addSystem<PhysicsSystem>({Phase::Physics});
    engine.addService<AnimLibrary>();
    // Silent until a window program puts its own back end in.
    engine.addSystem<AudioSystem>({Phase::EndOfFrame, Phase::AppPause});
    SimulatedAdSettings ads;
    ads.loadSeconds = 1.0;
    ads.reloadInterstitialOnClose = true;
    engine.setService<AdMediation>(std::make_shared<SimulatedAdNetwork>(engine.log, ads));
    engine.addSystem<AdTicker>({Phase::EndOfFrame});
}

}  // namespace dw
