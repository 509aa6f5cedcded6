/*
 * Templates here turn member pointers into type-erased closures, so code that knows just a
 * Component and a name can set, label or show a field and call a handler. Registry::add builds a
 * TypeInfo, lets the type's bind function fill it through a Binding, then stores it under the
 * name. Registry::make later creates the component and labels its handles, after which field
 * values can be assigned. The closures cast the Component back to the bound type without a check,
 * so a FieldInfo or HandlerInfo must be used only with components of its own type.
 */
#pragma once
// The registry of component and script types: each type lists its fields and public
// handlers once, in a static binding function beside the class. The scene loader, buttons,
// animation events and delayed calls find them here by name.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace dw {

// Object, Transform and Component are all handles to something in the scene and are filled from
// FieldValue::object; List takes its element kind from FieldInfo::element.
enum class FieldKind { Number, Integer, Flag, Text, Vector3, Colour, Object, Transform, Component, List };
const char* fieldKindName(FieldKind k);

// One value on its way into a field. assignValue picks the member by the field's C++ type and does
// not look at kind, so whoever fills this must set the member the field reads: a 3 stored in
// integer reaches a float field as 0, because that field reads number.
struct FieldValue {
    FieldKind kind = FieldKind::Number;
    double number = 0;
    long long integer = 0;
    bool flag = false;
    std::string text;
    Vec4 vec{0, 0, 0, 1};
    std::shared_ptr<Object> object;
    std::vector<FieldValue> list;
};

struct FieldInfo {
    std::string name;
    FieldKind kind;
    FieldKind element = FieldKind::Number;  // for lists
    std::string componentType;              // for component fields: the type's name
    // The component must be of the type this field was bound for.
    std::function<void(Component&, const FieldValue&)> set;
    // Gives object and component handles their engine and a label "Type.field".
    std::function<void(Component&, Engine*, const std::string&)> label;
    // For component fields (and lists of them): whether an object carries such a component.
    std::function<bool(Object&)> accepts;
    // The field's value in a component, as a scene file would write it (for the reference).
    std::function<std::string(const Component&)> show;
};

// What a handler takes. Registry::call compares it with the overload used and refuses a mismatch.
enum class ArgKind { None, Integer, Object };

// The call closure has one signature for all three argument kinds; it passes on the argument that
// arg names and ignores the other.
struct HandlerInfo {
    std::string name;
    ArgKind arg = ArgKind::None;
    std::function<void(Component&, int, const ObjectRef&)> call;
};

// The description of one registered type. The lookups search in binding order, so the first of two
// equal names wins, and the pointers they return go stale if the vectors change.
struct TypeInfo {
    std::string name;
    bool isScript = true;
    std::function<std::shared_ptr<Component>()> make;
    std::vector<FieldInfo> fields;
    std::vector<HandlerInfo> handlers;
    const FieldInfo* field(std::string_view n) const;
    const HandlerInfo* handler(std::string_view n) const;
};

namespace detail {
// Tells handle types from others at compile time and exposes the type they point to.
template <class X>
struct IsRef : std::false_type {};
template <class X>
struct IsRef<Ref<X>> : std::true_type {
    using target = X;
};
template <class X>
struct IsVector : std::false_type {};
template <class X>
struct IsVector<std::vector<X>> : std::true_type {
    using element = X;
};

// The order of the tests matters. bool is also an integral type and would come out as Integer if
// tested later, and the object and transform handles would match the general handle test and come
// out as Component.
template <class M>
constexpr FieldKind kindOf() {
    if constexpr (std::is_same_v<M, bool>) return FieldKind::Flag;
    else if constexpr (std::is_integral_v<M>) return FieldKind::Integer;
    else if constexpr (std::is_floating_point_v<M>) return FieldKind::Number;
    else if constexpr (std::is_same_v<M, std::string>) return FieldKind::Text;
    else if constexpr (std::is_same_v<M, Vec3>) return FieldKind::Vector3;
    else if constexpr (std::is_same_v<M, Vec4>) return FieldKind::Colour;
    else if constexpr (std::is_same_v<M, ObjectRef>) return FieldKind::Object;
    else if constexpr (std::is_same_v<M, Ref<Transform>>) return FieldKind::Transform;
    else if constexpr (IsRef<M>::value) return FieldKind::Component;
    else if constexpr (IsVector<M>::value) return FieldKind::List;
    else static_assert(sizeof(M) == 0, "field type not supported by the registry");
}

Ref<Transform> transformRef(const std::shared_ptr<Object>& o, Engine* e);

// Copies a parsed value into a field, converting to the field's own width. The tests follow the
// order of kindOf for the same reasons.
template <class M>
void assignValue(M& m, const FieldValue& v) {
    if constexpr (std::is_same_v<M, bool>) m = v.flag;
    else if constexpr (std::is_integral_v<M>) m = static_cast<M>(v.integer);
    else if constexpr (std::is_floating_point_v<M>) m = static_cast<M>(v.number);
    else if constexpr (std::is_same_v<M, std::string>) m = v.text;
    else if constexpr (std::is_same_v<M, Vec3>) m = Vec3(v.vec);
    else if constexpr (std::is_same_v<M, Vec4>) m = v.vec;
    else if constexpr (std::is_same_v<M, ObjectRef>) {
        // Assigning an empty handle clears the target but keeps the field's engine and label, so a
        // field left unset in the scene still names itself when used.
        m = v.object ? v.object->ref() : ObjectRef();
    } else if constexpr (std::is_same_v<M, Ref<Transform>>) {
        m = v.object ? transformRef(v.object, &v.object->engine()) : Ref<Transform>();
    } else if constexpr (IsRef<M>::value) {
        using C = typename IsRef<M>::target;
        m = v.object ? v.object->template get<C>() : M();
    } else if constexpr (IsVector<M>::value) {
        using E = typename IsVector<M>::element;
        // The list is replaced, not extended, so defaults set by the constructor do not survive an
        // assignment.
        m.clear();
        for (const auto& item : v.list) {
            // The new element has no label yet, so a handle element takes over the label of the
            // handle assigned to it.
            E e{};
            assignValue(e, item);
            m.push_back(std::move(e));
        }
    }
}

std::string showNumber(double v);
std::string showText(const std::string& v);
std::string showVector(const float* v, int n);

// Handles show as "none" whatever they point to, and lists recurse into their elements.
template <class M>
std::string showValue(const M& m) {
    if constexpr (std::is_same_v<M, bool>) return m ? "true" : "false";
    else if constexpr (std::is_integral_v<M>) return std::to_string(m);
    else if constexpr (std::is_floating_point_v<M>) return showNumber(m);
    else if constexpr (std::is_same_v<M, std::string>) return showText(m);
    else if constexpr (std::is_same_v<M, Vec3>) return showVector(&m.x, 3);
    else if constexpr (std::is_same_v<M, Vec4>) return showVector(&m.x, 4);
    else if constexpr (IsRef<M>::value) return "none";
    else if constexpr (IsVector<M>::value) {
        std::string out = "[";
        // A size above 1 means something already follows the opening bracket, so the comma goes
        // between elements: [1, 2], and [] when empty.
        for (const auto& e : m) out += (out.size() > 1 ? ", " : "") + showValue(e);
        return out + "]";
    }
}

// For "Door.target" the handle's label becomes "Door.target is empty", the text logged when it is
// used without a target. Fields that are not handles are left alone.
template <class M>
void labelValue(M& m, Engine* e, const std::string& label) {
    if constexpr (IsRef<M>::value) {
        m.setEngine(e);
        m.setLabel(label + " is empty");
    } else if constexpr (IsVector<M>::value) {
        // list elements are labelled when assigned; nothing to do for an empty list
    }
}
}  // namespace detail

// Collects the fields and handlers of T into a TypeInfo. It keeps a reference to that TypeInfo,
// but the closures it makes capture just the member pointer, so they stay valid after the Binding
// is gone.
template <class T>
class Binding {
public:
    explicit Binding(TypeInfo& info) : info_(info) {}

    // C may be a base class of T, which lets a type bind members it inherits. The field's kind
    // comes from the member's type, and returning the binding allows calls to be chained.
    template <class M, class C>
    Binding& field(const char* name, M C::*member) {
        static_assert(std::is_base_of_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.kind = detail::kindOf<M>();
        if constexpr (detail::IsVector<M>::value) {
            f.element = detail::kindOf<typename detail::IsVector<M>::element>();
            if constexpr (detail::IsRef<typename detail::IsVector<M>::element>::value)
                f.componentType = Object::componentTypeName<
                    typename detail::IsRef<typename detail::IsVector<M>::element>::target>();
        }
        if constexpr (detail::IsRef<M>::value) {
            using Target = typename detail::IsRef<M>::target;
            f.componentType = Object::componentTypeName<Target>();
            // For object and transform handles accepts stays empty, so test it before calling it.
            if constexpr (!std::is_same_v<Target, Object> && !std::is_same_v<Target, Transform>)
                f.accepts = [](Object& o) { return o.find<Target>() != nullptr; };
        }
        if constexpr (detail::IsVector<M>::value) {
            using E = typename detail::IsVector<M>::element;
            // A list of component handles gets the same check, applied to its element type.
            if constexpr (detail::IsRef<E>::value) {
                using Target = typename detail::IsRef<E>::target;
                if constexpr (!std::is_same_v<Target, Object> && !std::is_same_v<Target, Transform>)
                    f.accepts = [](Object& o) { return o.find<Target>() != nullptr; };
            }
        }
        f.set = [member](Component& c, const FieldValue& v) {
            detail::assignValue(static_cast<T&>(c).*member, v);
        };
        f.label = [member](Component& c, Engine* e, const std::string& l) {
            detail::labelValue(static_cast<T&>(c).*member, e, l);
        };
        f.show = [member](const Component& c) { return detail::showValue(static_cast<const T&>(c).*member); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // The overload chosen by the method's signature decides the argument kind; a method with other
    // parameters does not compile.
    template <class C>
    Binding& handler(const char* name, void (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>);
        info_.handlers.push_back({name, ArgKind::None,
                                  [fn](Component& c, int, const ObjectRef&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class C>
    Binding& handler(const char* name, void (C::*fn)(int)) {
        static_assert(std::is_base_of_v<C, T>);
        info_.handlers.push_back({name, ArgKind::Integer,
                                  [fn](Component& c, int i, const ObjectRef&) { (static_cast<T&>(c).*fn)(i); }});
        return *this;
    }
    template <class C>
    Binding& handler(const char* name, void (C::*fn)(ObjectRef)) {
        static_assert(std::is_base_of_v<C, T>);
        info_.handlers.push_back({name, ArgKind::Object, [fn](Component& c, int, const ObjectRef& o) {
                                      (static_cast<T&>(c).*fn)(o);
                                  }});
        return *this;
    }

private:
    TypeInfo& info_;
};

// Holds the registered types by name. Components should come from make, since typeOf and the call
// overloads depend on the type name it stores in them.
class Registry {
public:
    // T::bind(Binding<T>&) lists fields and handlers. Scripts and engine components alike.
    template <class T>
    void add(const std::string& name, bool isScript = true) {
        TypeInfo info;
        info.name = name;
        info.isScript = isScript;
        // The concrete type is known only inside this template, so the frame hooks are attached
        // here. The type name and the handle labels are added later by Registry::make.
        info.make = [] {
            auto c = std::make_shared<T>();
            c->hooks_ = Component::frameHooksOf<T>();
            return std::static_pointer_cast<Component>(c);
        };
        Binding<T> b(info);
        // bind is optional: a type without one is registered with no fields or handlers.
        if constexpr (requires(Binding<T>& bb) { T::bind(bb); }) T::bind(b);
        // Adding a name again replaces the earlier entry.
        types_[name] = std::move(info);
    }
    template <class T>
    void addComponent(const std::string& name) { add<T>(name, false); }

    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* typeOf(const Component& c) const { return find(c.typeName()); }
    std::vector<std::string> names() const;

    // Makes a component of a registered type, with its handles labelled "Type.field".
    std::shared_ptr<Component> make(const std::string& name, Engine& engine) const;

    // Calls a public handler by name; false (and nothing called) when it does not exist or
    // takes another kind of argument.
    bool call(Component& c, std::string_view handler) const;
    bool call(Component& c, std::string_view handler, int arg) const;
    bool call(Component& c, std::string_view handler, const ObjectRef& arg) const;

private:
    // The transparent comparator lets find search by string_view without building a string.
    std::map<std::string, TypeInfo, std::less<>> types_;
};

}  // namespace dw
