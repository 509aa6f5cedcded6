// The primitive meshes: their sizes, outward normals, winding and closed surfaces.
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "engine/render/Primitives.h"

namespace dw {
namespace {

// Each shape is centred on the origin, so a single halfExtents gives both bounds: +halfExtents at
// the top and -halfExtents at the bottom. The plane has zero height.
struct PrimitiveCase {
    const char* name;
    Primitive primitive;
    glm::vec3 halfExtents;
};

// The parameter pairs a shape with a detail level. mesh() builds the mesh anew on each call, so a
// test that matches indices with vertices keeps one result.
class PrimitiveMeshTest
    : public ::testing::TestWithParam<std::tuple<PrimitiveCase, int>> {
protected:
    const PrimitiveCase& shape() const { return std::get<0>(GetParam()); }
    MeshData mesh() const { return buildPrimitive(shape().primitive, std::get<1>(GetParam())); }
};

TEST_P(PrimitiveMeshTest, FillsExactlyItsDocumentedBox) {
    const MeshData m = mesh();
    ASSERT_FALSE(m.vertices.empty());
    // The bounds start inverted, so the first vertex replaces both. An empty mesh would leave them
    // at +-1e9, hence the assertion before.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const MeshVertex& v : m.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(hi[axis], shape().halfExtents[axis], 1e-4f) << "axis " << axis;
        EXPECT_NEAR(lo[axis], -shape().halfExtents[axis], 1e-4f) << "axis " << axis;
    }
    EXPECT_EQ(primitiveHalfExtents(shape().primitive), shape().halfExtents);
}

TEST_P(PrimitiveMeshTest, NormalsAreUnitAndPointOutwards) {
    // Binding the loop to a member of the returned temporary keeps the whole mesh alive until the
    // loop ends.
    for (const MeshVertex& v : mesh().vertices) {
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
        // The plane lies in y = 0, so its normal is perpendicular to every position and the dot
        // product below would be 0.
        if (shape().primitive == Primitive::Plane) {
            EXPECT_EQ(v.normal, glm::vec3(0, 1, 0));
        } else {
            // Every shape is convex around the origin.
            EXPECT_GT(glm::dot(v.normal, v.position), 0.0f)
                << "at " << v.position.x << ", " << v.position.y << ", " << v.position.z;
        }
    }
}

TEST_P(PrimitiveMeshTest, TrianglesAreWoundAlongTheirNormals) {
    const MeshData m = mesh();
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const MeshVertex& a = m.vertices.at(m.indices[t]);
        const MeshVertex& b = m.vertices.at(m.indices[t + 1]);
        const MeshVertex& c = m.vertices.at(m.indices[t + 2]);
        // The cross product's sign gives the winding: a = (0,0,0), b = (0,0,1), c = (1,0,0) yields
        // (0,1,0), facing up.
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // Must stop the test here: normalising a zero-length face would divide by zero.
        ASSERT_GT(glm::length(face), 0.0f) << "degenerate triangle " << t / 3;
        EXPECT_GT(glm::dot(glm::normalize(face), a.normal), 0.0f) << "triangle " << t / 3;
    }
}

// A closed surface has each edge in two triangles, once in each direction.
TEST(PrimitiveSurface, ClosedShapesHaveNoHoles) {
    using Key = std::tuple<long, long, long>;
    // Edges are matched by position, not by index, because corners in one place may be separate
    // vertices with different normals. Rounding to 1/10000 absorbs float noise: 0.5 becomes 5000.
    auto key = [](glm::vec3 p) {
        return Key{std::lround(p.x * 1e4f), std::lround(p.y * 1e4f), std::lround(p.z * 1e4f)};
    };
    // The plane is left out since an open sheet has border edges with a single triangle.
    for (Primitive p : {Primitive::Box, Primitive::Sphere, Primitive::Capsule, Primitive::Cylinder}) {
        for (int detail = 0; detail < kDetailLevels; ++detail) {
            SCOPED_TRACE("primitive " + std::to_string(static_cast<int>(p)) + " level " +
                         std::to_string(detail));
            const MeshData m = buildPrimitive(p, detail);
            std::map<std::pair<Key, Key>, int> edges;
            for (size_t t = 0; t < m.indices.size(); t += 3)
                for (int e = 0; e < 3; ++e) {
                    const Key from = key(m.vertices[m.indices[t + e]].position);
                    // The modulo closes the triangle: its edges run 0 to 1, 1 to 2 and 2 to 0.
                    const Key to = key(m.vertices[m.indices[t + (e + 1) % 3]].position);
                    ++edges[{from, to}];
                }
            for (const auto& [edge, count] : edges) {
                // Neighbours wound alike cross their shared edge in opposite directions. A flipped
                // triangle makes one direction count 2; a missing one leaves an edge without its
                // reverse.
                EXPECT_EQ(count, 1) << "an edge used twice in the same direction";
                const auto back = edges.find({edge.second, edge.first});
                EXPECT_TRUE(back != edges.end() && back->second == 1)
                    << "an edge with one side only";
            }
        }
    }
}

TEST(PrimitiveDetail, CoarserLevelsHaveFewerTriangles) {
    for (Primitive p : {Primitive::Sphere, Primitive::Capsule, Primitive::Cylinder}) {
        // Starts at 1 because each level is compared with the next finer one.
        for (int detail = 1; detail < kDetailLevels; ++detail)
            EXPECT_LT(buildPrimitive(p, detail).indices.size(),
                      buildPrimitive(p, detail - 1).indices.size())
                << "primitive " << static_cast<int>(p) << " level " << detail;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Primitives, PrimitiveMeshTest,
    ::testing::Combine(
        ::testing::Values(PrimitiveCase{"box", Primitive::Box, {0.5f, 0.5f, 0.5f}},
                          PrimitiveCase{"sphere", Primitive::Sphere, {0.5f, 0.5f, 0.5f}},
                          PrimitiveCase{"capsule", Primitive::Capsule, {0.5f, 1.0f, 0.5f}},
                          PrimitiveCase{"cylinder", Primitive::Cylinder, {0.5f, 1.0f, 0.5f}},
                          PrimitiveCase{"plane", Primitive::Plane, {0.5f, 0.0f, 0.5f}}),
        ::testing::Range(0, kDetailLevels)),
    [](const auto& info) {
        // Gives names such as "box_detail0"; GoogleTest needs them unique, with letters, digits
        // and underscores only.
        return std::string(std::get<0>(info.param).name) + "_detail" +
               std::to_string(std::get<1>(info.param));
    });

}  // namespace
}  // namespace dw
