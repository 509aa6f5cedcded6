/*
 * Turns the stored points into world positions, with point() doing the conversion that
 * worldPoints() and length() build on.
 */
#include "engine/paths/WaypointPath.h"

#include <algorithm>

#include "engine/core/Object.h"

namespace dw {

void WaypointPath::bind(Binding<WaypointPath>& b) {
    b.field("points", &WaypointPath::points);
    b.field("local", &WaypointPath::local);
}

Vec3 WaypointPath::point(int i) const {
    // Needed before the clamp, whose upper bound would be -1 here.
    if (points.empty()) return Vec3(0);
    const Vec3& p = points[static_cast<size_t>(std::clamp(i, 0, count() - 1))];
    return local ? transform().transformPoint(p) : p;
}

std::vector<Vec3> WaypointPath::worldPoints() const {
    std::vector<Vec3> out;
    out.reserve(points.size());
    for (int i = 0; i < count(); ++i) out.push_back(point(i));
    return out;
}

float WaypointPath::length() const {
    float total = 0;
    // Fewer than two points give 0.
    for (int i = 1; i < count(); ++i) total += glm::length(point(i) - point(i - 1));
    return total;
}

}  // namespace dw
