#pragma once
// A light of the scene: directional (along its object's forward), point (from its object's
// position, out to `range`) or spot (a cone of `spotAngle` degrees, full opening, along its
// object's forward, out to `range`). It shines while the component is enabled on an active
// object.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Registry.h"

namespace dw {

class Light : public Component {
public:
    static constexpr const char* kType = "Light";
    static void bind(Binding<Light>& b);

    enum class Kind { Directional, Point, Spot };
    // "directional", "point", "spot"; anything else reads as point.
    static Kind parseKind(std::string_view text);
    static const char* kindName(Kind k);

    std::string type = "point";
    Vec4 colour{1, 1, 1, 1};
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;

    Kind kind() const { return parseKind(type); }
    void setKind(Kind k) { type = kindName(k); }
    void setIntensity(float v) { intensity = v; }
    bool shining() const { return isActiveAndEnabled(); }
};

}  // namespace dw
