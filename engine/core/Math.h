#pragma once
// Vector maths conventions of the engine: y up, +z forward, +x right, angles in degrees.
// Euler angles (x pitch, y yaw, z roll) are applied z, then x, then y.
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The bits of a float (std::bit_cast is missing from the web build's library).
inline std::uint32_t floatBits(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// q * (0, 0, 1), to the bit for every finite q, with the multiplies by 0 and 1 of the
// general product left out. Those only ever add zeros: what they change is the sign of a zero
// in a sum, and the product's own last step (0 + ..., 1 + ...) makes every such zero +0 again.
inline Vec3 forwardOf(const Quat& q) {
    return Vec3(0.0f + (q.y * q.w + q.x * q.z) * 2.0f,
                0.0f + (q.z * q.y - q.x * q.w) * 2.0f,
                1.0f - (q.x * q.x + q.y * q.y) * 2.0f);
}

// One 16-byte store where the compiler would write the parts one by one: the reads that come
// next (forward(), a part or two at a time) are then served from that store at once, where
// a read across two stores waits for both to land.
inline void storeWhole(Quat& to, const Quat& q) {
#if defined(__GNUC__)
    using Four = float __attribute__((vector_size(16)));
    static_assert(sizeof(Four) == sizeof(Quat));
    const Four v = {q[0], q[1], q[2], q[3]};  // glm's order in memory
    std::memcpy(static_cast<void*>(&to), &v, sizeof v);
#else
    to = q;
#endif
}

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
