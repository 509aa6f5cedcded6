#include "engine/core/Object.h"

#include <algorithm>
#include <atomic>

#include "engine/core/Engine.h"

namespace dw {

// ---------------------------------------------------------------- Transform

Mat4 Transform::localToWorld() const {
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
             glm::scale(Mat4(1.0f), localScale_);
    if (const Transform* p = parent()) return p->localToWorld() * m;
    return m;
}

Mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

namespace {
// One counter for every world: a stamp is never handed out twice in a process.
std::atomic<std::uint64_t> nextStamp{1};
}  // namespace

void Transform::invalidate() {
    if (dirty_) return;
    dirty_ = true;
    invalidateChildren();
}

void Transform::invalidateChildren() {
    for (Object* k : owner_.children_) k->transform_.invalidate();
}

void Transform::refresh() const {
    const Transform& p = owner_.parent_->transform_;
    worldPosition_ = p.transformPoint(localPosition_);
    worldRotation_ = glm::normalize(p.rotation() * localRotation_);
    worldScale_ = p.lossyScale() * localScale_;
    stamp_ = nextStamp.fetch_add(1, std::memory_order_relaxed);
    dirty_ = false;
}

std::uint64_t Transform::worldStamp() const {
    if (owner_.parent_) {
        if (dirty_) refresh();
    } else if (dirty_) {
        stamp_ = nextStamp.fetch_add(1, std::memory_order_relaxed);
        dirty_ = false;
    }
    return stamp_;
}

// position(), setPosition() and rotation() are inline in the header for objects at the top.
Vec3 Transform::positionUnderParent() const {
    if (dirty_) refresh();
    return worldPosition_;
}

void Transform::setPositionUnderParent(const Vec3& world) {
    localPosition_ = owner_.parent_->transform_.inverseTransformPoint(world);
    touch();
}

Quat Transform::rotationUnderParent() const {
    if (dirty_) refresh();
    return worldRotation_;
}

void Transform::setRotation(const Quat& world) {
    if (const Object* p = owner_.parent_) localRotation_ = glm::normalize(glm::inverse(p->transform_.rotation()) * world);
    else localRotation_ = glm::normalize(world);
    touch();
}

Vec3 Transform::lossyScale() const {
    if (!owner_.parent_) return localScale_;
    if (dirty_) refresh();
    return worldScale_;
}

Vec3 Transform::transformPoint(const Vec3& local) const {
    Vec3 p = localPosition_ + localRotation_ * (localScale_ * local);
    if (const Transform* par = parent()) return par->transformPoint(p);
    return p;
}

Vec3 Transform::inverseTransformPoint(const Vec3& world) const {
    Vec3 p = world;
    if (const Transform* par = parent()) p = par->inverseTransformPoint(world);
    p = glm::inverse(localRotation_) * (p - localPosition_);
    auto safeDiv = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return Vec3(safeDiv(p.x, localScale_.x), safeDiv(p.y, localScale_.y), safeDiv(p.z, localScale_.z));
}

void Transform::newTurn(Vec3 eulerDegrees) {
    lastTurn_ = eulerDegrees;
    lastTurnQuat_ = eulerToQuat(eulerDegrees);
    const Quat& t = lastTurnQuat_;
    turnIsYaw_ = t.x == 0.0f && t.z == 0.0f && t.w > 0.0f && std::isnormal(t.w) && std::isnormal(t.y);
}

void Transform::turnByLast() {
    // The product of two unit quaternions is unit to a few ulps: one Newton step towards
    // 1/|q| (from 1) brings it back with no square root or division on the way. One further
    // off (a rotation set from outside) is normalised in full.
    const Quat q = localRotation_ * lastTurnQuat_;
    const float d = glm::dot(q, q);
    localRotation_ = std::abs(d - 1.0f) < 1e-4f ? q * ((3.0f - d) * 0.5f) : glm::normalize(q);
    touch();
}

void Transform::rotateAround(const Vec3& worldAxis, float degrees) {
    if (glm::length(worldAxis) < 1e-9f) return;
    setRotation(glm::angleAxis(glm::radians(degrees), glm::normalize(worldAxis)) * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
    const Vec3 dir = target - position();
    if (glm::length(dir) < 1e-9f) return;
    setRotation(lookRotation(dir, worldUp));
}

Transform* Transform::parent() const {
    return owner_.parent_ ? &owner_.parent_->transform_ : nullptr;
}

void Transform::setParent(Transform* parent, bool keepWorldPose) {
    Object* newParent = parent ? &parent->owner_ : nullptr;
    if (newParent == owner_.parent_) return;
    // The stand-in behind an empty handle never joins a hierarchy, nor takes children: the
    // empty handle has already written its line.
    if (owner_.inert_ || (newParent && newParent->inert_)) return;
    for (Object* p = newParent; p; p = p->parent_)
        if (p == &owner_) {
            owner_.engine_.log.write("\"" + owner_.name_ + "\": cannot be parented under its own child");
            return;
        }
    const Vec3 wp = position();
    const Quat wr = rotation();
    if (owner_.parent_) {
        auto& sib = owner_.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &owner_), sib.end());
    }
    owner_.parent_ = newParent;
    if (newParent) newParent->children_.push_back(&owner_);
    ++owner_.engine_.worldChanges_;  // paths changed
    dirty_ = false;  // so that touch() reaches the children even if this one was stale
    touch();
    if (keepWorldPose) {
        setPosition(wp);
        setRotation(wr);
    }
    if (owner_.inWorld_) owner_.updateActiveInHierarchy(newParent ? newParent->activeInHierarchy_ : true);
}

int Transform::childCount() const { return static_cast<int>(owner_.children_.size()); }

Transform* Transform::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return &owner_.children_[static_cast<size_t>(index)]->transform_;
}

Transform& Transform::root() {
    Object* o = &owner_;
    while (o->parent_) o = o->parent_;
    return o->transform_;
}

const std::string& Transform::rootTag() const {
    const Object* o = &owner_;
    while (o->parent_) o = o->parent_;
    return o->tag_;
}

// ---------------------------------------------------------------- Object

Object::Object(Engine& engine, std::string name) : engine_(engine), name_(std::move(name)), transform_(*this) {}

Object::~Object() = default;

void Object::setName(std::string n) {
    name_ = std::move(n);
    ++engine_.worldChanges_;
}

void Object::setTag(std::string t) {
    tag_ = std::move(t);
    ++engine_.worldChanges_;
}

std::string Object::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

void Object::attach(std::shared_ptr<Component> c) {
    c->object_ = this;
    // A registered type added in code gets what the registry gives the scene loader's copies:
    // handles that know their engine and name their script and field when found empty.
    if (!inert_)
        if (const TypeInfo* t = engine_.registry.find(c->typeName()))
            for (const auto& f : t->fields)
                if (f.label) f.label(*c, &engine_, t->name + "." + f.name);
    components_.push_back(c);
    ++engine_.worldChanges_;
    if (inWorld_) {
        engine_.registerComponent(*c);
        if (activeInHierarchy_) {
            if (!c->loaded_) {
                c->loaded_ = true;
                c->onLoad();
            }
            if (c->enabled_ && !c->destroyed_) c->onEnable();
        }
    }
}

std::shared_ptr<Component> Object::shareComponent(const Component* c) const {
    for (auto& p : components_)
        if (p.get() == c) return p;
    return nullptr;
}

void Object::setActive(bool active) {
    if (inert_ || activeSelf_ == active) {
        activeSelf_ = inert_ ? activeSelf_ : active;
        return;
    }
    activeSelf_ = active;
    if (inWorld_ && !destroyPending_) updateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::updateActiveInHierarchy(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) {
        return;
    }
    activeInHierarchy_ = now;
    ++engine_.worldChanges_;
    // Components of this object first, then the children in order.
    // Components added by these hooks got theirs from attach(): the loop stops at the count
    // it started with.
    const size_t count = components_.size();
    for (size_t i = 0; i < count; ++i) {
        Component& c = *components_[i];
        if (c.destroyed_) continue;
        if (now) {
            if (!c.loaded_) {
                c.loaded_ = true;
                c.onLoad();
            }
            if (c.enabled_ && activeInHierarchy_) c.onEnable();
        } else if (c.enabled_ && c.loaded_) {
            c.onDisable();
        }
        if (activeInHierarchy_ != now) return;  // a hook changed it again
    }
    auto kids = children_;
    for (Object* k : kids) k->updateActiveInHierarchy(activeInHierarchy_);
}

void Object::destroy() {
    if (inert_ || destroyPending_) return;
    destroyPending_ = true;
    for (Object* k : children_) k->destroy();
    engine_.destroyQueue_.push_back(this);
}

void Object::setSurvivesLoads(bool s) {
    // Only a top-level object survives; a child goes with its parent.
    survives_ = s;
}

// ---------------------------------------------------------------- Component

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (object_) ++object_->engine().worldChanges_;
    if (!object_ || !object_->activeInHierarchy() || destroyed_) return;
    if (enabled) {
        if (!loaded_) {
            loaded_ = true;
            onLoad();
        }
        onEnable();
    } else {
        onDisable();
    }
}

}  // namespace dw
