#pragma once
// The renderer's meshes for the primitive kinds of RenderFrame.h, built once on the CPU and
// uploaded to the GPU when the renderer starts. Sizes are described beside `Primitive`.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/RenderFrame.h"

namespace dw {

struct MeshVertex {
    glm::vec3 position{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
};

// Triangles wound so that cross(b - a, c - a) points along the outward normal.
struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
};

// Round primitives come in kDetailLevels tessellations, 0 the finest; the renderer picks one by
// the size a mesh has on screen. Box and Plane look the same at every level.
constexpr int kDetailLevels = 3;
MeshData buildPrimitive(Primitive primitive, int detail = 0);

// Half extents of the primitive's bounding box in its own space.
glm::vec3 primitiveHalfExtents(Primitive primitive);

}  // namespace dw
