/*
 * Scales authored sizes and positions to the current screen in two ways. The pixel conversions
 * scale x by the width and y by the height, each on its own. The others multiply by the screen's
 * width over its height, and first ask hasAspect whether that division is possible.
 */
#include "game/scenery/Utils.h"

#include <string>

namespace game {

namespace {
float widthOf(const dw::Input& in) { return static_cast<float>(in.screenWidth()); }
float heightOf(const dw::Input& in) { return static_cast<float>(in.screenHeight()); }
// Whether the screen has an aspect to stretch by.
bool hasAspect(const dw::Input& in) { return in.screenWidth() > 0 && in.screenHeight() > 0; }
}  // namespace

// Goes through a percentage: 400 is 50 % of 800, which gives 800 on a screen 1600 wide.
float Utils::getX(const dw::Input& in, float valX) {
    const float p = valX / 800.0f * 100.0f;
    return p / 100.0f * widthOf(in);
}

// 120 is 25 % of 480, which gives 180 on a screen 720 high.
float Utils::getY(const dw::Input& in, float valY) {
    const float p = valY / 480.0f * 100.0f;
    return p / 100.0f * heightOf(in);
}

// Returns pixels just as getX does, not a percentage.
float Utils::percX(const dw::Input& in, float valX) { return getX(in, valX); }
float Utils::percY(const dw::Input& in, float valY) { return getY(in, valY); }

dw::Vec3 Utils::getVector3(const dw::Input& in, const dw::Vec3& vect) {
    if (!hasAspect(in)) return vect;
    // On 1920 x 1080 an x of 10 becomes 6 * 1920 / 1080, about 10.67.
    return dw::Vec3(vect.x * 480.0f / 800.0f * widthOf(in) / heightOf(in), vect.y, vect.z);
}

// Works on the object's current values, so each further call stretches them again.
void Utils::makeMultiresObject(const dw::Input& in, dw::Transform& obj) {
    if (!hasAspect(in)) {
        obj.object().engine().log.write("Utils: the screen is " + std::to_string(in.screenWidth()) + " x " +
                                        std::to_string(in.screenHeight()) + "; \"" + obj.object().name() +
                                        "\" is left as authored");
        return;
    }
    const float W = widthOf(in);
    const float H = heightOf(in);
    dw::Vec3 s = obj.localScale();
    // The factor is 1 on a 3:2 screen; on 1920 x 1080 a scale of 3 becomes about 3.56.
    s.x = W * (s.x * 640.0f / 960.0f) / H;
    obj.setLocalScale(s);
    dw::Vec3 p = obj.localPosition();
    p.x = W * (p.x * 640.0f / 960.0f) / H;
    obj.setLocalPosition(p);
}

// Returns the stretched scale and leaves the object unchanged, unlike makeMultiresObject.
float Utils::getMultiObjectX(const dw::Input& in, const dw::Transform& obj) {
    const float sx = obj.localScale().x;
    if (!hasAspect(in)) return sx;
    return sx * 640.0f / 960.0f * widthOf(in) / heightOf(in);
}

float Utils::getMultiObjectY(const dw::Input& in, const dw::Transform& obj) {
    const float sy = obj.localScale().y;
    if (!hasAspect(in)) return sy;
    return sy * 960.0f / 640.0f * widthOf(in) / heightOf(in);
}

float Utils::getMultiObjPosX(const dw::Input& in, float x) {
    if (!hasAspect(in)) return x;
    return x * 640.0f / 960.0f * widthOf(in) / heightOf(in);
}

bool Utils::isBackKeyPressed(const dw::Input& in) { return in.keyDown(dw::Key::Escape); }

// Any other reachability state counts as not connected.
bool Utils::isInternetConnected(const dw::Device& device) {
    return device.reachability == dw::Device::Reachability::ViaLocalAreaNetwork ||
           device.reachability == dw::Device::Reachability::ViaCarrierData;
}

}  // namespace game
