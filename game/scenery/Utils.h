#pragma once
// Conversions of values authored for a reference screen to the real one, and two device
// questions. No state: the screen size is read from the input service at every call.
//
// getX, getY, percX, percY and getVector3 work from an 800 x 480 reference; the ones named
// after "multi" objects from 960 x 640. Each formula is worked in single precision, in the
// order it is written. The ones that divide by the screen height have no answer on a screen
// without height (a minimised window): they hand the value back as authored, and
// makeMultiresObject leaves the object as it is (logged).
#include "engine/core/Object.h"
#include "engine/device/Device.h"
#include "engine/input/Input.h"

namespace game {

class Utils {
public:
    Utils() = delete;

    // Reference x (or width) in 800-wide pixels, on the real screen's width.
    static float getX(const dw::Input& in, float valX);
    // Reference y (or height) in 480-high pixels, on the real screen's height.
    static float getY(const dw::Input& in, float valY);
    static float percX(const dw::Input& in, float valX);
    static float percY(const dw::Input& in, float valY);
    // x stretched by the screen's aspect against 800 x 480; y and z as given.
    static dw::Vec3 getVector3(const dw::Input& in, const dw::Vec3& vect);

    // The object's local x scale, then its local x position, stretched by the screen's aspect
    // against 960 x 640.
    static void makeMultiresObject(const dw::Input& in, dw::Transform& obj);
    static float getMultiObjectX(const dw::Input& in, const dw::Transform& obj);
    // Its y scale with the inverse reference ratio (960 / 640) and the same W / H.
    static float getMultiObjectY(const dw::Input& in, const dw::Transform& obj);
    static float getMultiObjPosX(const dw::Input& in, float x);

    // The back key (Escape, key code 27) went down this frame.
    static bool isBackKeyPressed(const dw::Input& in);
    // Reachable through a local-area network or carrier data.
    static bool isInternetConnected(const dw::Device& device);
};

}  // namespace game
