#include "game/scenery/NightControl.h"

#include "engine/scene/RenderSettings.h"

namespace game {

void NightControl::bind(dw::Binding<NightControl>& b) { b.field("Night", &NightControl::Night); }

void NightControl::onFirstFrame() {
    dw::RenderSettings& render = engine().service<dw::RenderSettings>();
    if (Night.empty()) log("NightControl: no Night sky material set; the sky is kept");
    else render.setSky(Night);  // an unknown name is logged there and keeps the sky
    render.setAmbient(dw::Vec4(0, 0, 0, 1));
}

}  // namespace game
