#pragma once
// A coloured quad (or sprite) in the world, lying in its object's x-y plane, centred on the
// object and seen from both sides. Drawn while the component is enabled on an active object.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Registry.h"

namespace dw {

class SpriteRenderer : public Component {
public:
    static constexpr const char* kType = "SpriteRenderer";
    static void bind(Binding<SpriteRenderer>& b);

    std::string sprite;
    Vec4 colour{1, 1, 1, 1};
    Vec3 size{1, 1, 0};  // world units along the object's x and y (times its scale)

    bool visible() const { return isActiveAndEnabled(); }
};

}  // namespace dw
