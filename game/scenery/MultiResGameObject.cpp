/*
 * Corrects an object's local x values for the screen's shape. The factor is applied to the current
 * values, so a second run would stretch them again.
 */
#include "game/scenery/MultiResGameObject.h"

#include <string>

namespace game {

void MultiResGameObject::bind(dw::Binding<MultiResGameObject>& b) {
    b.field("MultiresPosition", &MultiResGameObject::MultiresPosition)
        .field("MultiresScale", &MultiResGameObject::MultiresScale);
}

void MultiResGameObject::onFirstFrame() {
    const int w = input().screenWidth();
    const int h = input().screenHeight();
    if (!MultiresScale && !MultiresPosition) return;
    // Keeps the divisions by H below away from zero.
    if (w <= 0 || h <= 0) {
        log("MultiResGameObject: the screen is " + std::to_string(w) + " x " + std::to_string(h) + "; \"" +
            object().name() + "\" is left as authored");
        return;
    }
    const float W = static_cast<float>(w);
    const float H = static_cast<float>(h);
    dw::Transform& t = transform();
    const float sx = t.localScale().x;
    if (MultiresScale) {
        const dw::Vec3 s = t.localScale();
        // On 1920 x 1080 a scale of 1 becomes 1920 * 0.6 / 1080, about 1.07.
        t.setLocalScale(dw::Vec3(W * (sx * 480.0f / 800.0f) / H, s.y, s.z));
    }
    if (MultiresPosition) {
        const dw::Vec3 p = t.localPosition();
        // On 1024 x 768 an x of 100 becomes 1024 * 60 / 768 = 80.
        t.setLocalPosition(dw::Vec3(W * (p.x * 480.0f / 800.0f) / H, p.y, p.z));
    }
}

}  // namespace game
