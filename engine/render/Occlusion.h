#pragma once
// A coarse screen grid of what large opaque boxes hide, so that the renderer can skip the meshes
// behind them (the far side of a street behind its houses) before they cost any vertex or pixel
// work. Conservative: a box is called hidden only when every pixel it could cover lies behind a
// single occluder that covers that pixel completely.
#include <vector>

#include <glm/glm.hpp>

namespace dw {

class OcclusionGrid {
public:
    // Grid cells are this many pixels on a side.
    static constexpr int kCellPixels = 16;

    // Starts an empty grid for one view. viewProj takes world points to clip space, with clip w
    // the depth along the view (positive in front of the camera).
    void reset(const glm::mat4& viewProj, int widthPx, int heightPx);

    // Adds the solid box model * [-half, half] as an occluder. Boxes that reach behind the
    // camera, are flat or have a projective model matrix are ignored (false).
    bool addOccluder(const glm::mat4& model, glm::vec3 half);

    // True when the box model * [-half, half] is certainly behind the occluders added so far.
    bool hides(const glm::mat4& model, glm::vec3 half) const;

    int occluderCount() const { return occluders_; }

private:
    struct Projected {
        glm::vec2 points[8];  // pixels
        float nearest = 0.0f;
        float farthest = 0.0f;
        bool valid = false;  // all corners in front of the camera
    };
    Projected project(const glm::mat4& model, glm::vec3 half) const;

    glm::mat4 viewProj_{1.0f};
    glm::vec2 size_{0.0f};
    int columns_ = 0;
    int rows_ = 0;
    int occluders_ = 0;
    // Per cell: the depth beyond which everything in the cell is hidden (the farthest point of
    // the nearest occluder covering the whole cell); infinity where no occluder covers it.
    std::vector<float> depth_;
};

}  // namespace dw
