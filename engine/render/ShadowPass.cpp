// The contact shadows: a soft dark disc on the ground under each mesh that casts one.
#include "engine/render/RendererImpl.h"

namespace dw {

// Fits one ellipse per casting mesh, then draws them all in one instanced call. The ground is
// taken to be at y = 0.
void Renderer::Impl::drawShadows(const RenderFrame& frame, const glm::mat4& viewProj) {
    shadows.clear();
    for (const RenderMesh& mesh : frame.meshes) {
        const int p = static_cast<int>(mesh.primitive);
        if (!mesh.castsShadow || p < 0 || p >= kPrimitiveCount || mesh.primitive == Primitive::Plane)
            continue;
        const glm::mat4& m = mesh.model;
        const glm::vec3 half = primitiveHalfExtents(mesh.primitive);
        // The footprint on the ground, as an ellipse fitted to the projected box axes.
        float sxx = 0.0f, sxz = 0.0f, szz = 0.0f, extentY = 0.0f;
        // Sums the projected half axes into a symmetric 2 by 2 matrix, whose eigenvectors are the
        // ellipse's directions. An unrotated unit cube gives sxx = szz = 0.25 and sxz = 0, a
        // circle of radius 0.5.
        for (int c = 0; c < 3; ++c) {
            const glm::vec2 axis = glm::vec2(m[c][0], m[c][2]) * half[c];
            sxx += axis.x * axis.x;
            sxz += axis.x * axis.y;
            szz += axis.y * axis.y;
            extentY += std::fabs(m[c][1]) * half[c];
        }
        const float centreY = m[3][1];
        // One sum tests all the terms, as a NaN or infinity in any of them carries through.
        if (!std::isfinite(centreY + sxx + sxz + szz) || centreY < -0.01f) continue;
        const float trace = 0.5f * (sxx + szz);
        // The eigenvalues are trace + spread and trace - spread; rounding can push either root's
        // argument just below zero.
        const float spread = std::sqrt(std::max(trace * trace - (sxx * szz - sxz * sxz), 0.0f));
        const float major = std::sqrt(std::max(trace + spread, 0.0f));
        const float minor = std::sqrt(std::max(trace - spread, 0.0f));
        if (major < 1e-4f) continue;
        // Without a cross term the formula can give a zero vector, which cannot be normalized, so
        // an axis is chosen directly.
        glm::vec2 e1 = std::fabs(sxz) > 1e-9f ? glm::normalize(glm::vec2(trace + spread - szz, sxz))
                       : (sxx >= szz ? glm::vec2(1, 0) : glm::vec2(0, 1));
        const glm::vec2 e2(-e1.y, e1.x);
        const float height = std::max(centreY - extentY, 0.0f);
        // Larger footprints fade more slowly with height: a radius of 0.5 at height 1.25 gives 1 -
        // 1.25 / 2.5 = 0.5.
        const float fade = 1.0f - height / (1.0f + 3.0f * major);
        const float alpha = 0.5f * clamp01(fade) * clamp01(mesh.colour.a);
        if (alpha < 0.01f) continue;
        const float grow = 1.4f;  // the soft edge reaches a little past the footprint
        const glm::vec2 u = e1 * major * grow;
        const glm::vec2 v = e2 * std::max(minor, 0.05f) * grow;
        shadows.push_back({glm::vec4(m[3][0], m[3][2], alpha, 0.0f), glm::vec4(u, v)});
    }
    stats.shadows = static_cast<int>(shadows.size());
    if (shadows.empty()) return;

    useProgram(programs[static_cast<int>(ShaderProgramKind::Shadow)]);
    glUniformMatrix4fv(shadowViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glBindVertexArray(shadowVao);
    glBindBuffer(GL_ARRAY_BUFFER, shadowInstanceVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(shadows.size() * sizeof(ShadowInstance)),
                 shadows.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    // The target's alpha is left as it was.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // Overlapping discs must not hide each other through the depth buffer.
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(shadows.size()));
    ++stats.drawCalls;
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

}  // namespace dw
