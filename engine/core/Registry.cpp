/*
 * Looks up registered types by name, makes components from them and calls their handlers. A
 * component carries its type name from make onwards, and the call overloads use that name to get
 * back to the handler table. The show functions at the end format field values as text for the
 * templates in the header.
 */
#include "engine/core/Registry.h"

#include <cstdio>

#include "engine/core/Engine.h"

namespace dw {

const char* fieldKindName(FieldKind k) {
    switch (k) {
        case FieldKind::Number: return "number";
        case FieldKind::Integer: return "integer";
        case FieldKind::Flag: return "flag";
        case FieldKind::Text: return "text";
        case FieldKind::Vector3: return "vector";
        case FieldKind::Colour: return "colour";
        case FieldKind::Object: return "object";
        case FieldKind::Transform: return "transform";
        case FieldKind::Component: return "component";
        case FieldKind::List: return "list";
    }
    return "?";
}

const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const HandlerInfo* TypeInfo::handler(std::string_view n) const {
    for (const auto& h : handlers)
        if (h.name == n) return &h;
    return nullptr;
}

namespace detail {
// The aliasing shared_ptr points at the transform but shares the object's count, so the handle
// empties when the object goes. The object must not be null, as it is read for the transform and
// the label.
Ref<Transform> transformRef(const std::shared_ptr<Object>& o, Engine* e) {
    return Ref<Transform>(std::shared_ptr<Transform>(o, &o->transform()), e, "\"" + o->name() + "\".transform");
}
}  // namespace detail

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : &it->second;
}

// The names come out sorted, since the map is ordered by key.
std::vector<std::string> Registry::names() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : types_) out.push_back(k);
    return out;
}

std::shared_ptr<Component> Registry::make(const std::string& name, Engine& engine) const {
    const TypeInfo* t = find(name);
    if (!t) return nullptr;
    auto c = t->make();
    // The name must be stored here: typeOf finds the component's handlers through it.
    c->typeName_ = t->name;
    // For a field "target" of type "Door" the label passed is "Door.target". Kinds without a
    // handle ignore it.
    for (const auto& f : t->fields)
        if (f.label) f.label(*c, &engine, t->name + "." + f.name);
    return c;
}

// The argument kind must match exactly: a handler that takes an integer is refused here, not
// called with 0. The 0 and the empty handle below only fill the unused parameters.
bool Registry::call(Component& c, std::string_view handler) const {
    const TypeInfo* t = typeOf(c);
    const HandlerInfo* h = t ? t->handler(handler) : nullptr;
    if (!h || h->arg != ArgKind::None) return false;
    h->call(c, 0, ObjectRef());
    return true;
}

bool Registry::call(Component& c, std::string_view handler, int arg) const {
    const TypeInfo* t = typeOf(c);
    const HandlerInfo* h = t ? t->handler(handler) : nullptr;
    if (!h || h->arg != ArgKind::Integer) return false;
    h->call(c, arg, ObjectRef());
    return true;
}

bool Registry::call(Component& c, std::string_view handler, const ObjectRef& arg) const {
    const TypeInfo* t = typeOf(c);
    const HandlerInfo* h = t ? t->handler(handler) : nullptr;
    if (!h || h->arg != ArgKind::Object) return false;
    h->call(c, 0, arg);
    return true;
}

namespace detail {

// Six significant digits hide float rounding: 0.1f widened to double still prints as 0.1, while
// 1234567 prints as 1.23457e+06.
std::string showNumber(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string showText(const std::string& v) {
    std::string out = "\"";
    for (char c : v) out += c == '"' ? std::string("\\\"") : std::string(1, c);
    return out + "\"";
}

// Reads n floats lying next to each other from v; 1, 0.5, 0 gives [1, 0.5, 0].
std::string showVector(const float* v, int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) out += (i ? ", " : "") + showNumber(v[i]);
    return out + "]";
}

}  // namespace detail

}  // namespace dw
