#pragma once
// Vector maths conventions of the engine: y up, +z forward, +x right, angles in degrees.
// Euler angles (x pitch, y yaw, z roll) are applied z, then x, then y.
#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace dw {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline Quat eulerToQuat(const Vec3& degrees);  // defined below
Vec3 quatToEuler(const Quat& q);  // each angle in [0, 360)

// Shortest-way interpolation of two angles in degrees, t clamped to 0..1.
float lerpAngle(float a, float b, float t);
float lerp(float a, float b, float t);  // t clamped to 0..1
float deltaAngle(float current, float target);
Quat slerp(const Quat& a, const Quat& b, float t);  // t clamped to 0..1
// Rotation that looks along forward with the given up (forward = +z of the result).
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));

// Defined here so that Transform::rotate, called every frame by many scripts, can inline it.
inline Quat eulerToQuat(const Vec3& d) {
    // qy * qx * qz written out (roll, then pitch, then yaw). Scripts mostly turn about one
    // axis at a time, so a zero angle skips its sine and cosine.
    auto half = [](float degrees, float& c, float& s) {
        if (degrees == 0.0f) {
            c = 1.0f;
            s = 0.0f;
            return;
        }
        const float h = glm::radians(degrees) * 0.5f;
        c = std::cos(h);
        s = std::sin(h);
    };
    float cx, sx, cy, sy, cz, sz;
    half(d.x, cx, sx);
    half(d.y, cy, sy);
    half(d.z, cz, sz);
    return Quat(cx * cy * cz + sx * sy * sz,   // w
                sx * cy * cz + cx * sy * sz,   // x
                cx * sy * cz - sx * cy * sz,   // y
                cx * cy * sz - sx * sy * cz);  // z
}

}  // namespace dw
