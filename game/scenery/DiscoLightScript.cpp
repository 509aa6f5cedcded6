/*
 * Drives the strobe from one sequence, started on the first frame. The sequence works with indices
 * 0 to 5, which the helpers turn into the six light fields. Empty slots and objects without a
 * Light are skipped but keep their time in the rhythm.
 */
#include "game/scenery/DiscoLightScript.h"

#include <climits>
#include <string>

namespace game {

void DiscoLightScript::bind(dw::Binding<DiscoLightScript>& b) {
    b.field("Light1", &DiscoLightScript::Light1)
        .field("Light2", &DiscoLightScript::Light2)
        .field("Light3", &DiscoLightScript::Light3)
        .field("Light4", &DiscoLightScript::Light4)
        .field("Light5", &DiscoLightScript::Light5)
        .field("Light6", &DiscoLightScript::Light6)
        .field("timeVar", &DiscoLightScript::timeVar);
}

void DiscoLightScript::onFirstFrame() { start("StrobeLights", StrobeLights()); }

// The default branch serves index 5, but callers must stay within 0 to 5 because reported_ has six
// entries.
dw::ObjectRef& DiscoLightScript::lightObject(int i) {
    switch (i) {
        case 0: return Light1;
        case 1: return Light2;
        case 2: return Light3;
        case 3: return Light4;
        case 4: return Light5;
        default: return Light6;
    }
}

dw::Light* DiscoLightScript::light(int i) {
    dw::Object* o = lightObject(i).get();
    dw::Light* l = o ? o->find<dw::Light>() : nullptr;
    if (!l && !reported_[static_cast<size_t>(i)]) {
        reported_[static_cast<size_t>(i)] = true;
        // Index 2 is reported as "Light3", the field's name in the scene.
        const std::string field = "Light" + std::to_string(i + 1);
        log(o ? "DiscoLightScript: \"" + o->name() + "\" (" + field + ") has no Light; its flashes are skipped"
              : "DiscoLightScript: " + field + " is empty; the strobe skips it");
    }
    return l;
}

void DiscoLightScript::show(int i, bool active) {
    // Switches the whole object, so one without a Light still goes on and off.
    if (dw::Object* o = lightObject(i).get()) o->setActive(active);
    else (void)light(i);  // logs the empty slot once
}

void DiscoLightScript::setIntensity(int i, float value) {
    if (dw::Light* l = light(i)) l->setIntensity(value);
}

// A cycle takes 12 steps: 6 flashes, 5 waits between lights and 1 before the next cycle. At 0.05 s
// a step that is 0.6 s.
dw::Sequence DiscoLightScript::StrobeLights() {
    cycles_ = 1;
    show(0, true);
    co_await dw::seconds(timeVar);
    for (;;) {
        for (int i = 0; i < 6; ++i) {
            setIntensity(i, kFlash);
            co_await dw::seconds(timeVar);
            // Set before the light goes off, so from the second cycle on it comes on at kRest.
            setIntensity(i, kRest);
            show(i, false);
            if (i < 5) {
                show(i + 1, true);
                co_await dw::seconds(timeVar);
            }
        }
        // The strobe runs while the counter stays positive: one more than the largest count
        // would not be, so it ends there (some 40 years of cycles at the default step).
        if (cycles_ == INT_MAX) co_return;
        // Incremented after the INT_MAX test, since overflowing a signed int is undefined
        // behaviour.
        ++cycles_;
        show(0, true);
        co_await dw::seconds(timeVar);
    }
}

}  // namespace game
