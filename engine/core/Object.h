#pragma once
// Scene objects and their transforms.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace dw {

class Object;

class Transform {
public:
    explicit Transform(Object& owner) : owner_(owner) {}

    Object& object() const { return owner_; }

    // Local pose, relative to the parent.
    const Vec3& localPosition() const { return localPosition_; }
    const Quat& localRotation() const { return localRotation_; }
    const Vec3& localScale() const { return localScale_; }
    void setLocalPosition(const Vec3& p) {
        localPosition_ = p;
        touch();
    }
    void setLocalRotation(const Quat& q) {
        localRotation_ = glm::normalize(q);
        touch();
    }
    void setLocalScale(const Vec3& s) {
        localScale_ = s;
        touch();
    }
    Vec3 localEulerAngles() const { return quatToEuler(localRotation_); }
    void setLocalEulerAngles(const Vec3& e) {
        localRotation_ = eulerToQuat(e);
        touch();
    }

    // World pose.
    Vec3 position() const;
    void setPosition(const Vec3& world);
    Quat rotation() const;
    void setRotation(const Quat& world);
    Vec3 eulerAngles() const { return quatToEuler(rotation()); }
    void setEulerAngles(const Vec3& e) { setRotation(eulerToQuat(e)); }
    Vec3 lossyScale() const;
    Mat4 localToWorld() const;
    Mat4 worldToLocal() const;

    Vec3 up() const { return rotation() * Vec3(0, 1, 0); }
    Vec3 forward() const { return forwardOf(rotation()); }
    Vec3 right() const { return rotation() * Vec3(1, 0, 0); }

    Vec3 transformDirection(const Vec3& local) const { return rotation() * local; }
    Vec3 transformPoint(const Vec3& local) const;
    Vec3 inverseTransformPoint(const Vec3& world) const;

    // Rotates by Euler angles (degrees) in the object's own frame. Inlined into the script
    // that turns: the pose it reads next is then taken from registers, not from a store.
    [[gnu::always_inline]] inline void rotate(const Vec3& eulerDegrees);
    // Rotates about a world axis by degrees.
    void rotateAround(const Vec3& worldAxis, float degrees);
    void lookAt(const Vec3& worldTarget, const Vec3& worldUp = Vec3(0, 1, 0));
    inline void translate(const Vec3& world);

    // Hierarchy.
    Transform* parent() const;
    void setParent(Transform* parent, bool keepWorldPose = true);
    int childCount() const;
    // Child by index; out of range gives nullptr (callers log and go on).
    Transform* child(int index) const;
    Transform& root();
    const std::string& rootTag() const;

    // Changes whenever the world pose may have changed since it was last read: whoever mirrors
    // the pose elsewhere (the physics world) compares it with the one it saw and skips the rest.
    std::uint64_t worldStamp() const;

private:
    void newTurn(Vec3 eulerDegrees);  // by value: the caller's turn stays in registers
    // rotate() by the last turn's quaternion, in general: out of line, so that the short case
    // keeps its values in registers.
    void turnByLast();
    // A local change: the world poses cached here and below are stale.
    void touch();
    void invalidate();
    void invalidateChildren();
    // Computes the cached world pose of an object with a parent (the same sums as before the
    // cache, so poses come out bit for bit the same).
    void refresh() const;
    // The parts of position(), setPosition() and rotation() for an object with a parent.
    Vec3 positionUnderParent() const;
    void setPositionUnderParent(const Vec3& world);
    Quat rotationUnderParent() const;

    Object& owner_;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    // World pose of an object with a parent, valid while dirty_ is false. For an object at the
    // top, dirty_ only means "changed since its stamp was last read".
    mutable Vec3 worldPosition_{0, 0, 0};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Vec3 worldScale_{1, 1, 1};
    mutable std::uint64_t stamp_ = 0;
    // Not a bool: a store to a char may alias anything, and the poses a script reads after
    // a change would all be loaded again.
    mutable std::uint32_t dirty_ = true;
    // The last turn rotate() was given and its quaternion: a script turns by the same step
    // frame after frame, and the sines are worked out once.
    Vec3 lastTurn_{0, 0, 0};
    Quat lastTurnQuat_{1, 0, 0, 0};
    // The last turn is about the vertical alone: its quaternion's x and z are zeros, its w
    // positive and w and y not tiny (no product of them with a unit rotation's parts is lost
    // to underflow), which rotate() has a shorter product for.
    bool turnIsYaw_ = false;
};

class Object : public std::enable_shared_from_this<Object> {
public:
    Object(Engine& engine, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string n);
    const std::string& tag() const { return tag_; }
    void setTag(std::string t);
    bool compareTag(const std::string& t) const { return tag_ == t; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Engine& engine() const { return engine_; }

    Object* parent() const { return parent_; }
    const std::vector<Object*>& children() const { return children_; }
    // Path of names from the top of the hierarchy, "Canvas/Panel/OK".
    std::string path() const;

    // Components: first one of type T (or derived from T).
    template <class T>
    Ref<T> get() {
        for (auto& c : components_)
            if (auto p = std::dynamic_pointer_cast<T>(c); p && !p->destroyed())
                return Ref<T>(p, &engine_, name_ + ": no " + componentTypeName<T>());
        Ref<T> missing(nullptr, &engine_, "\"" + name_ + "\" has no " + componentTypeName<T>());
        missing.setQuiet(inert_);
        return missing;
    }
    template <class T>
    T* find() {
        for (auto& c : components_)
            if (auto* p = dynamic_cast<T*>(c.get()); p && !p->destroyed()) return p;
        return nullptr;
    }
    template <class T>
    bool has() { return find<T>() != nullptr; }
    template <class T, class... Args>
    T& add(Args&&... args) {
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        T& ref = *c;
        if constexpr (requires { T::kType; }) c->typeName_ = T::kType;
        c->hooks_ = Component::frameHooksOf<T>();
        attach(c);
        return ref;
    }
    // Attach a component made elsewhere (the registry's factories).
    void attach(std::shared_ptr<Component> c);
    const std::vector<std::shared_ptr<Component>>& components() const { return components_; }
    std::shared_ptr<Component> shareComponent(const Component* c) const;

    ObjectRef ref() { return ObjectRef(shared_from_this(), &engine_, "\"" + name_ + "\""); }

    // Marked for destruction at the end of the frame (with its children).
    void destroy();
    bool destroyed() const { return destroyPending_; }

    bool survivesLoads() const { return survives_; }
    void setSurvivesLoads(bool s);

    template <class T>
    static std::string componentTypeName() {
        if constexpr (requires { T::kType; }) return T::kType;
        else return "component";
    }

private:
    friend class Transform;
    friend class Engine;
    void updateActiveInHierarchy(bool parentActive);

    Engine& engine_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;  // true once placed in the world and active
    bool inWorld_ = false;
    bool inert_ = false;
    bool destroyPending_ = false;
    bool survives_ = false;
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    Transform transform_;
    std::vector<std::shared_ptr<Component>> components_;
};

// Poses are read and written many times a frame; an object at the top of the hierarchy needs
// no call for them.
inline Vec3 Transform::position() const {
    return owner_.parent_ ? positionUnderParent() : localPosition_;
}
inline void Transform::setPosition(const Vec3& world) {
    if (owner_.parent_) {
        setPositionUnderParent(world);
    } else {
        localPosition_ = world;
        touch();
    }
}
inline void Transform::translate(const Vec3& world) {
    // setPosition(position() + world), with the parent looked at once.
    if (owner_.parent_) {
        setPositionUnderParent(positionUnderParent() + world);
    } else {
        localPosition_ = localPosition_ + world;
        touch();
    }
}
inline Quat Transform::rotation() const {
    return owner_.parent_ ? rotationUnderParent() : localRotation_;
}
inline void Transform::rotate(const Vec3& eulerDegrees) {
    if (eulerDegrees.x == 0.0f && eulerDegrees.y == 0.0f && eulerDegrees.z == 0.0f) return;
    // Compared bit for bit: a turn of -0 and one of +0 make the same quaternion, and one is
    // enough to work out again.
    auto differ = [](float a, float b) { return floatBits(a) ^ floatBits(b); };
    if (differ(eulerDegrees.x, lastTurn_.x) | differ(eulerDegrees.y, lastTurn_.y) | differ(eulerDegrees.z, lastTurn_.z))
        newTurn(eulerDegrees);
    const Quat& p = localRotation_;
    // Most turns are about the vertical alone, and most objects that turn so have never turned
    // otherwise: x and z are +0 and stay +0 (the turn's w is positive), and only w and y need
    // working out. The plain product adds zeros to these two sums, which could change only the
    // sign of a zero sum of two zero products: a rotation far from unit, left to the plain
    // product.
    if (turnIsYaw_ && (floatBits(p.x) | floatBits(p.z)) == 0) {
        const float c = lastTurnQuat_.w;
        const float s = lastTurnQuat_.y;
        const float w = p.w * c - p.y * s;
        const float y = p.w * s + p.y * c;
        const float d = w * w + y * y;  // the dot of (w, +0, y, +0), to the bit
        if (std::abs(d - 1.0f) < 1e-4f) {
            const float k = (3.0f - d) * 0.5f;
            storeWhole(localRotation_, Quat(w * k, 0.0f, y * k, 0.0f));
            touch();
            return;
        }
    }
    turnByLast();
}

inline Transform& Component::transform() const { return object_->transform(); }
inline Engine& Component::engine() const { return object_->engine(); }
inline bool Component::isActiveAndEnabled() const {
    return enabled_ && !destroyed_ && object_ && object_->activeInHierarchy();
}

inline void Transform::touch() {
    // Below a stale object everything is stale already; an object at the top keeps no cache,
    // so its children are looked at every time.
    if (dirty_ && owner_.parent_) return;
    dirty_ = true;
    if (!owner_.children_.empty()) invalidateChildren();
}

}  // namespace dw
