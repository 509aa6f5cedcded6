/*
 * Reads the texture's inset, scales it through Utils and writes it back with the screen size it
 * was computed for.
 */
#include "game/scenery/MultiresolutionObject.h"

#include "game/scenery/Utils.h"

namespace game {

void MultiresolutionObject::bind(dw::Binding<MultiresolutionObject>&) {}

void MultiresolutionObject::onFirstFrame() {
    texture = object().get<dw::GuiTexture>();
    dw::GuiTexture* t = texture.get();
    if (!t) {
        log("MultiresolutionObject: \"" + object().name() + "\" has no GuiTexture; nothing rescaled");
        return;
    }
    const dw::Input& in = input();
    const dw::Rect r = t->inset();
    // On 1600 x 960 both factors are 2: 10, 20, 100, 50 becomes 20, 40, 200, 100.
    t->setInsetFor(dw::Rect{Utils::getX(in, r.x), Utils::getY(in, r.y), Utils::getX(in, r.w), Utils::getY(in, r.h)},
                   in.screenWidth(), in.screenHeight());
}

}  // namespace game
