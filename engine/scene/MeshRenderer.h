#pragma once
// A primitive shape drawn at its object's transform: the scenery of the levels is built
// from these (houses, pavements, roads, trees).
#include <string>

#include "engine/core/Engine.h"

namespace dw {

class MeshRenderer : public Component {
public:
    static constexpr const char* kType = "MeshRenderer";
    std::string mesh = "box";  // box, sphere, capsule, cylinder, plane
    Vec4 colour{0.8f, 0.8f, 0.8f, 1.0f};
    Vec3 size{1, 1, 1};        // scale of the unit mesh, on top of the transform's
    Vec3 offset{0, 0, 0};      // local offset of the mesh
    bool emissive = false;
    bool castShadow = true;
    static void bind(Binding<MeshRenderer>& b) {
        b.field("mesh", &MeshRenderer::mesh)
            .field("colour", &MeshRenderer::colour)
            .field("size", &MeshRenderer::size)
            .field("offset", &MeshRenderer::offset)
            .field("emissive", &MeshRenderer::emissive)
            .field("castShadow", &MeshRenderer::castShadow);
    }
};

}  // namespace dw
