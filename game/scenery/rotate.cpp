/*
 * Feeds either the pointer's axes or zeros into the same easing step each frame; zeros leave the
 * angles alone while the rotation keeps catching up.
 */
#include "game/scenery/rotate.h"

namespace game {

void rotate::bind(dw::Binding<rotate>& b) {
    b.field("speed", &rotate::speed)
        .field("friction", &rotate::friction)
        .field("lerpSpeed", &rotate::lerpSpeed)
        .field("xDeg", &rotate::xDeg)
        .field("yDeg", &rotate::yDeg);
}

void rotate::everyFrame() {
    const dw::Input& in = input();
    if (in.primaryButton()) RotateTransform(in.axis("Mouse X"), in.axis("Mouse Y"));
    else RotateTransform(0, 0);
}

void rotate::RotateTransform(float xNum, float yNum) {
    xDeg -= xNum * speed * friction;
    yDeg -= yNum * speed * friction;
    fromRotation = transform().rotation();
    toRotation = dw::eulerToQuat(dw::Vec3(yDeg, xDeg, 0));
    // With a frame of 0.02 s and lerpSpeed 5, the step covers a tenth of the remaining turn.
    transform().setRotation(dw::slerp(fromRotation, toRotation, static_cast<float>(deltaTime()) * lerpSpeed));
}

}  // namespace game
