#pragma once
// Vector maths conventions of the engine: y up, +z forward, +x right, angles in degrees.
// Euler angles (x pitch, y yaw, z roll) are applied z, then x, then y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace dw {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

Quat eulerToQuat(const Vec3& degrees);
Vec3 quatToEuler(const Quat& q);  // each angle in [0, 360)

// Shortest-way interpolation of two angles in degrees, t clamped to 0..1.
float lerpAngle(float a, float b, float t);
float lerp(float a, float b, float t);  // t clamped to 0..1
float deltaAngle(float current, float target);
Quat slerp(const Quat& a, const Quat& b, float t);  // t clamped to 0..1
// Rotation that looks along forward with the given up (forward = +z of the result).
Quat lookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));

}  // namespace dw
