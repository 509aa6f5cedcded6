#pragma once
// Strobe of six lights: each comes on at the brightness it has, flashes to 8, drops back to 1
// and goes off as the next one comes on, one step of `timeVar` seconds at a time, for as long
// as the scene runs.
#include <array>

#include "engine/scene/Light.h"
#include "game/GameScript.h"

namespace game {

class DiscoLightScript : public GameScript {
public:
    DW_SCRIPT(DiscoLightScript);
    static void bind(dw::Binding<DiscoLightScript>& b);

    static constexpr float kFlash = 8.0f;  // intensity of the flash step
    static constexpr float kRest = 1.0f;   // intensity a light is left with

    // The strobe lights in chase order, each with a Light component.
    dw::ObjectRef Light1, Light2, Light3, Light4, Light5, Light6;
    double timeVar = 0.05;  // seconds per strobe step

    void onFirstFrame() override;

    // Completed cycles plus one (1 while the first cycle runs).
    int cycles() const { return cycles_; }

private:
    dw::Sequence StrobeLights();
    dw::ObjectRef& lightObject(int i);
    // The light component of strobe light i; a missing object or component is logged once.
    dw::Light* light(int i);
    void show(int i, bool active);
    void setIntensity(int i, float value);

    int cycles_ = 0;
    std::array<bool, 6> reported_{};
};

}  // namespace game
