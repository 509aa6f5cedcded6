/*
 * Builds indexed triangle meshes with normals for five shapes centred on the origin.
 * buildPrimitive picks the builder: sphere and capsule describe themselves as rings that
 * buildRings sweeps around y, while cylinder, box and plane place their vertices directly. Each
 * builder appends vertices first, then hands their indices to addTriangle, directly or through
 * addQuad, which settles the winding. primitiveHalfExtents states the boxes these meshes fill and
 * has to change along with them.
 */
#include "engine/render/Primitives.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace dw {

namespace {

constexpr float kPi = 3.14159265358979f;

// Appends one triangle, turned if needed so that its winding agrees with its vertex normals.
void addTriangle(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c) {
    const auto& va = mesh.vertices[a];
    const auto& vb = mesh.vertices[b];
    const auto& vc = mesh.vertices[c];
    const glm::vec3 face = glm::cross(vb.position - va.position, vc.position - va.position);
    if (glm::dot(face, face) < 1e-14f) return;  // degenerate (a pole): drop it
    // A negative dot means the corners run clockwise seen from the side the normals point to;
    // swapping two of them reverses that. For the plane's a, b, c the cross product is (0, -1, 0)
    // against normals of +y, so b and c change places.
    if (glm::dot(face, va.normal + vb.normal + vc.normal) < 0.0f) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

// The corners must follow each other around the outline, since the split runs along a-c. Where two
// neighbours coincide at a pole, one half is dropped and the other still closes the surface.
void addQuad(MeshData& mesh, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    addTriangle(mesh, a, b, c);
    addTriangle(mesh, a, c, d);
}

uint32_t addVertex(MeshData& mesh, glm::vec3 position, glm::vec3 normal) {
    mesh.vertices.push_back({position, normal});
    return static_cast<uint32_t>(mesh.vertices.size() - 1);
}

// One ring of a round shape: polar angle from +y and the height by which it is shifted.
struct Ring {
    float polar;
    float yOffset;
};

// A surface of revolution around y made from rings of a sphere of radius 0.5, each ring moved
// up or down by its offset (a capsule is a sphere split at its equator).
MeshData buildRings(const std::vector<Ring>& rings, int slices) {
    MeshData mesh;
    const float radius = 0.5f;
    for (const Ring& ring : rings) {
        // Runs to slices inclusive: the last vertex repeats the first one's place, so the quads
        // below need no wrap-around at the seam.
        for (int s = 0; s <= slices; ++s) {
            const float azimuth = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(slices);
            const glm::vec3 n(std::sin(ring.polar) * std::sin(azimuth), std::cos(ring.polar),
                              std::sin(ring.polar) * std::cos(azimuth));
            // The offset moves only the position; the normal stays that of the unshifted sphere.
            addVertex(mesh, n * radius + glm::vec3(0.0f, ring.yOffset, 0.0f), n);
        }
    }
    const auto stride = static_cast<uint32_t>(slices + 1);
    // Written as r + 1 < size because size() - 1 would wrap around for an empty list.
    for (uint32_t r = 0; r + 1 < rings.size(); ++r) {
        for (uint32_t s = 0; s < static_cast<uint32_t>(slices); ++s) {
            const uint32_t a = r * stride + s;
            const uint32_t b = a + 1;
            const uint32_t c = a + stride + 1;
            const uint32_t d = a + stride;
            addQuad(mesh, a, b, c, d);
        }
    }
    return mesh;
}

// Tessellation per detail level: slices around y, and rings (per half for the capsule).
// Slices are multiples of 4 and sphere rings even, so that every level reaches its box.
constexpr int kRoundSlices[kDetailLevels] = {20, 12, 8};
constexpr int kSphereStacks[kDetailLevels] = {14, 8, 6};
constexpr int kCapsuleStacksPerHalf[kDetailLevels] = {6, 3, 2};
constexpr int kCylinderSlices[kDetailLevels] = {24, 12, 8};

MeshData buildSphere(int detail) {
    const int stacks = kSphereStacks[detail];
    std::vector<Ring> rings;
    for (int i = 0; i <= stacks; ++i)
        rings.push_back({kPi * static_cast<float>(i) / static_cast<float>(stacks), 0.0f});
    return buildRings(rings, kRoundSlices[detail]);
}

MeshData buildCapsule(int detail) {
    const int stacksPerHalf = kCapsuleStacksPerHalf[detail];
    const auto half = static_cast<float>(stacksPerHalf);
    std::vector<Ring> rings;
    for (int i = 0; i <= stacksPerHalf; ++i)
        rings.push_back({0.5f * kPi * static_cast<float>(i) / half, 0.5f});
    // The equator ring comes twice, at y = 0.5 and y = -0.5, and the quads between the two form
    // the straight side. With the radius of 0.5 the capsule spans y from -1 to 1.
    for (int i = 0; i <= stacksPerHalf; ++i)
        rings.push_back({0.5f * kPi + 0.5f * kPi * static_cast<float>(i) / half, -0.5f});
    return buildRings(rings, kRoundSlices[detail]);
}

MeshData buildCylinder(int detail) {
    MeshData mesh;
    const int slices = kCylinderSlices[detail];
    const auto sliceCount = static_cast<float>(slices);
    const float radius = 0.5f;
    const float halfHeight = 1.0f;
    // Side: two rings with outward normals.
    for (int s = 0; s <= slices; ++s) {
        const float azimuth = 2.0f * kPi * static_cast<float>(s) / sliceCount;
        const glm::vec3 n(std::sin(azimuth), 0.0f, std::cos(azimuth));
        addVertex(mesh, n * radius + glm::vec3(0.0f, halfHeight, 0.0f), n);
        addVertex(mesh, n * radius - glm::vec3(0.0f, halfHeight, 0.0f), n);
    }
    for (uint32_t s = 0; s < static_cast<uint32_t>(slices); ++s) {
        // Vertices alternate top and bottom, so slice s owns 2s and 2s + 1, and the next two
        // belong to slice s + 1.
        const uint32_t top0 = 2 * s, bottom0 = 2 * s + 1, top1 = 2 * s + 2, bottom1 = 2 * s + 3;
        addQuad(mesh, top0, bottom0, bottom1, top1);
    }
    // Caps: a fan around a centre vertex each.
    for (float side : {1.0f, -1.0f}) {
        // The caps get their own rim vertices because their normals point along y, not outwards as
        // on the side.
        const glm::vec3 n(0.0f, side, 0.0f);
        const uint32_t centre = addVertex(mesh, n * halfHeight, n);
        const uint32_t first = static_cast<uint32_t>(mesh.vertices.size());
        for (int s = 0; s <= slices; ++s) {
            const float azimuth = 2.0f * kPi * static_cast<float>(s) / sliceCount;
            addVertex(mesh,
                      glm::vec3(std::sin(azimuth) * radius, side * halfHeight,
                                std::cos(azimuth) * radius),
                      n);
        }
        for (uint32_t s = 0; s < static_cast<uint32_t>(slices); ++s)
            addTriangle(mesh, centre, first + s, first + s + 1);
    }
    return mesh;
}

MeshData buildBox() {
    MeshData mesh;
    // For each face: its normal and two axes spanning it.
    const glm::vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int axis = 0; axis < 3; ++axis) {
        for (float side : {1.0f, -1.0f}) {
            const glm::vec3 n = axes[axis] * side;
            const glm::vec3 u = axes[(axis + 1) % 3];
            const glm::vec3 v = axes[(axis + 2) % 3];
            const glm::vec3 c = n * 0.5f;
            // Four vertices per face, 24 in all, keep the normals flat at the edges. The u, v
            // order suits the positive side; addTriangle turns the faces of the negative one.
            const uint32_t a = addVertex(mesh, c - 0.5f * u - 0.5f * v, n);
            const uint32_t b = addVertex(mesh, c + 0.5f * u - 0.5f * v, n);
            const uint32_t d = addVertex(mesh, c + 0.5f * u + 0.5f * v, n);
            const uint32_t e = addVertex(mesh, c - 0.5f * u + 0.5f * v, n);
            addQuad(mesh, a, b, d, e);
        }
    }
    return mesh;
}

MeshData buildPlane() {
    MeshData mesh;
    const glm::vec3 n(0.0f, 1.0f, 0.0f);
    const uint32_t a = addVertex(mesh, {-0.5f, 0.0f, -0.5f}, n);
    const uint32_t b = addVertex(mesh, {0.5f, 0.0f, -0.5f}, n);
    const uint32_t c = addVertex(mesh, {0.5f, 0.0f, 0.5f}, n);
    const uint32_t d = addVertex(mesh, {-0.5f, 0.0f, 0.5f}, n);
    addQuad(mesh, a, b, c, d);
    return mesh;
}

}  // namespace

MeshData buildPrimitive(Primitive primitive, int detail) {
    // Keeps the table lookups in range: -1 becomes level 0, the finest. Box and plane have no
    // levels and ignore it.
    detail = std::clamp(detail, 0, kDetailLevels - 1);
    switch (primitive) {
        case Primitive::Box: return buildBox();
        case Primitive::Sphere: return buildSphere(detail);
        case Primitive::Capsule: return buildCapsule(detail);
        case Primitive::Cylinder: return buildCylinder(detail);
        case Primitive::Plane: return buildPlane();
    }
    return {};
}

// Half sizes along x, y and z, the same at every detail level. The plane has no thickness, hence 0
// in y.
glm::vec3 primitiveHalfExtents(Primitive primitive) {
    switch (primitive) {
        case Primitive::Box:
        case Primitive::Sphere: return glm::vec3(0.5f);
        case Primitive::Capsule:
        case Primitive::Cylinder: return glm::vec3(0.5f, 1.0f, 0.5f);
        case Primitive::Plane: return glm::vec3(0.5f, 0.0f, 0.5f);
    }
    return glm::vec3(0.0f);
}

}  // namespace dw
