#include "engine/scene/Light.h"

namespace dw {

void Light::bind(Binding<Light>& b) {
    b.field("type", &Light::type);
    // In a scene file "type" names the component, so the light's own type is written "kind".
    b.field("kind", &Light::type);
    b.field("colour", &Light::colour);
    b.field("color", &Light::colour);
    b.field("intensity", &Light::intensity);
    b.field("range", &Light::range);
    b.field("spotAngle", &Light::spotAngle);
}

Light::Kind Light::parseKind(std::string_view t) {
    if (t == "directional") return Kind::Directional;
    if (t == "spot") return Kind::Spot;
    return Kind::Point;
}

const char* Light::kindName(Kind k) {
    switch (k) {
        case Kind::Directional: return "directional";
        case Kind::Spot: return "spot";
        case Kind::Point: return "point";
    }
    return "point";
}

}  // namespace dw
