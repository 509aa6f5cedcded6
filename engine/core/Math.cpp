/*
 * Reads Euler angles back from quaternions, builds look rotations, and blends angles, numbers and
 * rotations with the factor clamped.
 */
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>

namespace dw {

namespace {
float clamp01(float t) { return std::clamp(t, 0.0f, 1.0f); }
float wrap360(float a) {
    float r = std::fmod(a, 360.0f);
    if (r < 0) r += 360.0f;
    // A tiny negative remainder plus 360 can round to exactly 360, outside the half-open range.
    if (r >= 360.0f) r -= 360.0f;
    return r;
}
}  // namespace

Vec3 quatToEuler(const Quat& qIn) {
    // Inverse of eulerToQuat (R = Ry * Rx * Rz).
    const glm::mat3 m = glm::mat3_cast(glm::normalize(qIn));
    // m[col][row]; R(1,2) = -sin(x)
    const float sx = -m[2][1];
    float x, y, z;
    if (std::abs(sx) < 0.99999f) {
        x = std::asin(std::clamp(sx, -1.0f, 1.0f));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // At a pitch of 90 degrees either way, yaw and roll share an axis, so yaw takes the whole
        // turn.
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return Vec3(wrap360(glm::degrees(x)), wrap360(glm::degrees(y)), wrap360(glm::degrees(z)));
}

float deltaAngle(float current, float target) {
    float d = std::fmod(target - current, 360.0f);
    if (d < 0) d += 360.0f;
    // From 350 to 10, fmod gives -340, then 20: the short way. A half turn comes out as +180.
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float lerpAngle(float a, float b, float t) { return a + deltaAngle(a, b) * clamp01(t); }
float lerp(float a, float b, float t) { return a + (b - a) * clamp01(t); }
Quat slerp(const Quat& a, const Quat& b, float t) { return glm::slerp(a, b, clamp01(t)); }

Quat lookRotation(const Vec3& forwardIn, const Vec3& upIn) {
    if (glm::length(forwardIn) < 1e-6f) return Quat(1, 0, 0, 0);
    Vec3 f = glm::normalize(forwardIn);
    Vec3 r = glm::cross(upIn, f);
    // An up parallel to forward leaves no right axis, so z stands in, then x if forward lies along
    // z.
    if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);
    if (glm::length(r) < 1e-6f) r = Vec3(1, 0, 0);
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m(r, u, f);  // columns: right, up, forward
    return glm::normalize(glm::quat_cast(m));
}

}  // namespace dw
