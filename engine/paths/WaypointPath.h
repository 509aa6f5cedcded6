#pragma once
// A waypoint path: an ordered list of points that path followers (and path tweens) travel
// along in straight segments.
//
// The points are world positions by default. With `local` set they are positions in the
// path object's own space, so the path moves, turns and scales with its object.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Registry.h"

namespace dw {

class WaypointPath : public Component {
public:
    static constexpr const char* kType = "WaypointPath";
    static void bind(Binding<WaypointPath>& b);

    std::vector<Vec3> points;
    bool local = false;

    int count() const { return static_cast<int>(points.size()); }
    // World position of point i; out of range gives the nearest end (an empty path: origin).
    Vec3 point(int i) const;
    // Every point in world space.
    std::vector<Vec3> worldPoints() const;
    // Length of the polyline in world units.
    float length() const;
};

}  // namespace dw
