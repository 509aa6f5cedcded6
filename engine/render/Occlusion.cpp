#include "engine/render/Occlusion.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dw {

namespace {

// Corners closer than this along the view make a box useless for the grid (it reaches the
// camera, and its projection is no longer bounded by its projected corners).
constexpr float kMinDepth = 1e-3f;
// A cell counts as covered only when it lies this far inside an occluder's outline, so that
// rounding in the GPU's rasteriser cannot show a pixel we called hidden.
constexpr float kEdgeMarginPixels = 1.0f;

float cross(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// The convex hull of the points, anticlockwise; returns its corner count (0 when degenerate).
int convexHull(const glm::vec2 (&points)[8], glm::vec2 (&hull)[16]) {
    glm::vec2 sorted[8];
    std::copy(std::begin(points), std::end(points), sorted);
    std::sort(std::begin(sorted), std::end(sorted), [](glm::vec2 a, glm::vec2 b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    int k = 0;
    for (const glm::vec2& p : sorted) {  // lower chain
        while (k >= 2 && cross(hull[k - 1] - hull[k - 2], p - hull[k - 2]) <= 0.0f) --k;
        hull[k++] = p;
    }
    const int lower = k + 1;
    for (int i = 6; i >= 0; --i) {  // upper chain
        const glm::vec2& p = sorted[i];
        while (k >= lower && cross(hull[k - 1] - hull[k - 2], p - hull[k - 2]) <= 0.0f) --k;
        hull[k++] = p;
    }
    return k >= 4 ? k - 1 : 0;  // the last point repeats the first
}

}  // namespace

void OcclusionGrid::reset(const glm::mat4& viewProj, int widthPx, int heightPx) {
    viewProj_ = viewProj;
    size_ = glm::vec2(std::max(widthPx, 1), std::max(heightPx, 1));
    columns_ = (std::max(widthPx, 1) + kCellPixels - 1) / kCellPixels;
    rows_ = (std::max(heightPx, 1) + kCellPixels - 1) / kCellPixels;
    depth_.assign(static_cast<size_t>(columns_) * static_cast<size_t>(rows_),
                  std::numeric_limits<float>::infinity());
    occluders_ = 0;
}

OcclusionGrid::Projected OcclusionGrid::project(const glm::mat4& model, glm::vec3 half) const {
    Projected out;
    const glm::mat4 toClip = viewProj_ * model;
    out.nearest = std::numeric_limits<float>::infinity();
    out.farthest = 0.0f;
    for (int c = 0; c < 8; ++c) {
        const glm::vec4 corner((c & 1) ? half.x : -half.x, (c & 2) ? half.y : -half.y,
                               (c & 4) ? half.z : -half.z, 1.0f);
        const glm::vec4 clip = toClip * corner;
        if (!(clip.w > kMinDepth) || !std::isfinite(clip.x + clip.y + clip.w)) return out;
        out.points[c] = (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * size_;
        out.nearest = std::min(out.nearest, clip.w);
        out.farthest = std::max(out.farthest, clip.w);
    }
    out.valid = true;
    return out;
}

bool OcclusionGrid::addOccluder(const glm::mat4& model, glm::vec3 half) {
    if (depth_.empty()) return false;
    if (model[0][3] != 0.0f || model[1][3] != 0.0f || model[2][3] != 0.0f || model[3][3] != 1.0f)
        return false;
    const Projected box = project(model, half);
    if (!box.valid) return false;
    glm::vec2 hull[16];
    const int corners = convexHull(box.points, hull);
    if (corners < 3) return false;

    // Each outline edge as an inward unit normal and offset: inside where dot(n, p) >= d.
    glm::vec2 normals[16];
    float offsets[16];
    glm::vec2 lo = hull[0], hi = hull[0];
    for (int i = 0; i < corners; ++i) {
        const glm::vec2 a = hull[i], b = hull[(i + 1) % corners];
        const glm::vec2 edge = b - a;
        const float length = glm::length(edge);
        if (!(length > 1e-6f)) return false;
        normals[i] = glm::vec2(-edge.y, edge.x) / length;
        offsets[i] = glm::dot(normals[i], a) + kEdgeMarginPixels;
        lo = glm::min(lo, a);
        hi = glm::max(hi, a);
    }
    const float cell = static_cast<float>(kCellPixels);
    const int x0 = std::max(static_cast<int>(std::floor(lo.x / cell)), 0);
    const int y0 = std::max(static_cast<int>(std::floor(lo.y / cell)), 0);
    const int x1 = std::min(static_cast<int>(std::floor(hi.x / cell)), columns_ - 1);
    const int y1 = std::min(static_cast<int>(std::floor(hi.y / cell)), rows_ - 1);
    bool covers = false;
    for (int y = y0; y <= y1; ++y) {
        const float bottom = static_cast<float>(y) * cell;
        const float top = std::min(bottom + cell, size_.y);
        for (int x = x0; x <= x1; ++x) {
            const float left = static_cast<float>(x) * cell;
            const float right = std::min(left + cell, size_.x);
            bool inside = true;
            for (int i = 0; i < corners && inside; ++i) {
                // The cell corner least inside this edge decides.
                const glm::vec2 p(normals[i].x >= 0.0f ? left : right,
                                  normals[i].y >= 0.0f ? bottom : top);
                inside = glm::dot(normals[i], p) >= offsets[i];
            }
            if (!inside) continue;
            float& d = depth_[static_cast<size_t>(y) * static_cast<size_t>(columns_) +
                              static_cast<size_t>(x)];
            d = std::min(d, box.farthest);
            covers = true;
        }
    }
    if (covers) ++occluders_;
    return covers;
}

bool OcclusionGrid::hides(const glm::mat4& model, glm::vec3 half) const {
    if (occluders_ == 0) return false;
    const Projected box = project(model, half);
    if (!box.valid) return false;
    glm::vec2 lo = box.points[0], hi = box.points[0];
    for (const glm::vec2& p : box.points) {
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    // Off the screen altogether: nothing to draw either.
    if (hi.x < 0.0f || hi.y < 0.0f || lo.x > size_.x || lo.y > size_.y) return true;
    const float cell = static_cast<float>(kCellPixels);
    const int x0 = std::max(static_cast<int>(std::floor(lo.x / cell)), 0);
    const int y0 = std::max(static_cast<int>(std::floor(lo.y / cell)), 0);
    const int x1 = std::min(static_cast<int>(std::floor(hi.x / cell)), columns_ - 1);
    const int y1 = std::min(static_cast<int>(std::floor(hi.y / cell)), rows_ - 1);
    // A little slack for rounding: the box must start clearly behind the occluder.
    const float nearest = box.nearest * (1.0f - 1e-4f);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (!(depth_[static_cast<size_t>(y) * static_cast<size_t>(columns_) +
                         static_cast<size_t>(x)] < nearest))
                return false;
    return true;
}

}  // namespace dw
