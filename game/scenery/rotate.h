#pragma once
// Drag to rotate: while the pointer's button is held, its movement turns the object (heading
// from "Mouse X", pitch from "Mouse Y"); the object eases towards the dragged angles and goes
// on easing after the button is let go.
#include "game/GameScript.h"

namespace game {

class rotate : public GameScript {
public:
    DW_SCRIPT(rotate);
    static void bind(dw::Binding<rotate>& b);

    int speed = 0;          // degrees per unit of pointer movement
    float friction = 0;     // factor on every drag step
    float lerpSpeed = 0;    // easing rate towards the dragged angles, per second
    float xDeg = 0;         // heading, degrees (the scene's value is the start)
    float yDeg = 0;         // pitch, degrees
    dw::Quat fromRotation{1, 0, 0, 0};  // of the last easing step
    dw::Quat toRotation{1, 0, 0, 0};

    void everyFrame() override;
    virtual void RotateTransform(float xNum, float yNum);
};

}  // namespace game
