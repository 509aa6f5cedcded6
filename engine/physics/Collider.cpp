#include "engine/physics/Collider.h"

#include <algorithm>
#include <functional>

namespace dw {

void BoxCollider::bind(Binding<BoxCollider>& b) {
    b.field("isTrigger", &BoxCollider::isTrigger).field("center", &BoxCollider::center).field("size", &BoxCollider::size);
}
void SphereCollider::bind(Binding<SphereCollider>& b) {
    b.field("isTrigger", &SphereCollider::isTrigger)
        .field("center", &SphereCollider::center)
        .field("radius", &SphereCollider::radius);
}
void CapsuleCollider::bind(Binding<CapsuleCollider>& b) {
    b.field("isTrigger", &CapsuleCollider::isTrigger)
        .field("center", &CapsuleCollider::center)
        .field("radius", &CapsuleCollider::radius)
        .field("height", &CapsuleCollider::height);
}
void RigidBody::bind(Binding<RigidBody>& b) {
    b.field("mass", &RigidBody::mass).field("isKinematic", &RigidBody::isKinematic).field("useGravity", &RigidBody::useGravity);
}
void CharacterController::bind(Binding<CharacterController>& b) {
    b.field("center", &CharacterController::center)
        .field("radius", &CharacterController::radius)
        .field("height", &CharacterController::height);
}

void registerPhysicsTypes(Registry& r) {
    r.addComponent<BoxCollider>("BoxCollider");
    r.addComponent<SphereCollider>("SphereCollider");
    r.addComponent<CapsuleCollider>("CapsuleCollider");
    r.addComponent<RigidBody>("RigidBody");
    r.addComponent<CharacterController>("CharacterController");
}

void Collider::onEnable() { engine().service<PhysicsSystem>().attach(*this); }
void Collider::onDisable() { engine().service<PhysicsSystem>().detach(*this); }
void Collider::onDestroy() {
    if (PhysicsSystem* p = engine().findService<PhysicsSystem>()) p->detach(*this);
}

bool RigidBody::simulated() const { return !isKinematic && !object().find<CharacterController>(); }

void RigidBody::setKinematic(bool k) {
    isKinematic = k;
    PhysicsSystem* p = engine().findService<PhysicsSystem>();
    if (!p) return;
    const bool kinematicInWorld = !simulated();
    // Every collider of this body: on its object and below, down to another rigid body.
    std::function<void(Object&)> apply = [&](Object& o) {
        for (auto& c : o.components())
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->bodyId() >= 0 &&
                                                              !dynamic_cast<CharacterController*>(col))
                p->world().setKinematic(col->bodyId(), kinematicInWorld);
        for (Object* child : o.children())
            if (!child->find<RigidBody>()) apply(*child);
    };
    apply(object());
}

Vec3 CharacterController::move(const Vec3& displacement) {
    auto& physics = engine().service<PhysicsSystem>();
    if (body_ < 0) {
        // Not in the world (inactive or disabled): the move still places the object.
        transform().setPosition(transform().position() + displacement);
        return transform().position();
    }
    physics.sync(*this);
    const Vec3 p = physics.world().moveCharacter(body_, displacement);
    transform().setPosition(p);
    return p;
}

namespace {
// A collider belongs to the nearest rigid body on its object or above it.
RigidBody* bodyOf(Collider& c) {
    for (Object* o = &c.object(); o; o = o->parent())
        if (auto* rb = o->find<RigidBody>()) return rb;
    return nullptr;
}
}  // namespace

void PhysicsSystem::attach(Collider& c) {
    if (c.body_ >= 0) return;
    const auto self = c.object().shareComponent(&c);
    const Transform& t = c.transform();
    // Colliders of one hierarchy share a group: a character never bumps into its own parts.
    const auto group = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&c.transform().root()));
    if (auto* cc = dynamic_cast<CharacterController*>(&c)) {
        c.body_ = world_.addCharacter(cc->radius, cc->height, t.position(), cc->center, group);
    } else {
        BodyDesc d;
        d.shape = c.shape();
        d.trigger = c.isTrigger;
        d.motion = Motion::Static;
        if (auto* rb = bodyOf(c)) {
            d.motion = rb->simulated() ? Motion::Dynamic : Motion::Kinematic;
            d.mass = rb->mass;
            d.useGravity = rb->useGravity;
        }
        d.pose = BodyPose{t.position(), t.rotation(), t.lossyScale()};
        d.user = group;
        c.body_ = world_.addBody(d);
    }
    const bool fixed = !world_.isCharacter(c.body_) && world_.motion(c.body_) == Motion::Static;
    bodies_.push_back({c.body_, self, &c, t.worldStamp(), fixed});
}

void PhysicsSystem::detach(Collider& c) {
    if (c.body_ < 0) return;
    world_.removeBody(c.body_);
    const int id = c.body_;
    bodies_.erase(std::remove_if(bodies_.begin(), bodies_.end(), [id](const Entry& b) { return b.id == id; }),
                  bodies_.end());
    c.body_ = -1;
}

void PhysicsSystem::sync(Collider& c) {
    const Transform& t = c.transform();
    world_.setPose(c.body_, t.position(), t.rotation(), t.lossyScale());
}

Collider* PhysicsSystem::colliderOf(int body) const {
    for (const Entry& b : bodies_)
        if (b.id == body) {
            auto s = b.owner.lock();
            return s && !s->destroyed() ? static_cast<Collider*>(s.get()) : nullptr;
        }
    return nullptr;
}

void PhysicsSystem::physics(double dt) {
    // Transforms into the world: characters every step (their moves go through the world), static
    // and kinematic bodies only when their transform changed since they were last pushed.
    // Dynamic bodies are simulated and read back after the step.
    for (Entry& b : bodies_) {
        if (b.owner.expired()) continue;
        if (b.fixed) {
            const std::uint64_t now = b.collider->transform().worldStamp();
            if (now == b.stamp) continue;
            sync(*b.collider);
            b.stamp = now;
        } else if (world_.isCharacter(b.id)) {
            sync(*b.collider);
        } else if (world_.motion(b.id) != Motion::Dynamic) {
            const std::uint64_t now = b.collider->transform().worldStamp();
            if (now == b.stamp) continue;
            sync(*b.collider);
            b.stamp = now;
        } else {
            b.stamp = 0;  // made kinematic later, it is pushed on its next step
        }
    }
    const StepResult r = world_.step(dt);
    for (const Entry& b : bodies_) {
        if (b.fixed || b.stamp != 0 || world_.isCharacter(b.id) || world_.motion(b.id) != Motion::Dynamic) continue;
        if (b.owner.expired()) continue;
        const BodyPose p = world_.pose(b.id);
        b.collider->transform().setPosition(p.position);
        b.collider->transform().setRotation(p.rotation);
    }
    // Two triggers meeting come back as (t1, t2) and (t2, t1); each pair reaches both
    // objects once. When only one way is reported (the other trigger's hierarchy was already
    // inside through another collider), only that trigger's object hears of it.
    std::vector<std::pair<int, int>> reported;
    const auto listed = [&](int trigger, int other) {
        return std::find(r.triggerEntries.begin(), r.triggerEntries.end(), TriggerEntry{trigger, other}) !=
               r.triggerEntries.end();
    };
    for (const TriggerEntry& t : r.triggerEntries) {
        const std::pair<int, int> pair{std::min(t.trigger, t.other), std::max(t.trigger, t.other)};
        if (std::find(reported.begin(), reported.end(), pair) != reported.end()) continue;
        reported.push_back(pair);
        Collider* trig = colliderOf(t.trigger);
        Collider* other = colliderOf(t.other);
        if (!trig || !other) continue;
        const bool bothWays = !world_.isTrigger(t.other) || listed(t.other, t.trigger);
        // Keep both alive while hooks run: a hook may destroy or disable either.
        auto keepA = trig->object().shareComponent(trig);
        auto keepB = other->object().shareComponent(other);
        callTrigger(*trig, *other);
        if (bothWays && other->isActiveAndEnabled() && trig->isActiveAndEnabled()) callTrigger(*other, *trig);
    }
    for (const CollisionStart& c : r.collisionStarts) {
        Collider* a = colliderOf(c.a);
        Collider* b = colliderOf(c.b);
        if (!a || !b) continue;
        auto keepA = a->object().shareComponent(a);
        auto keepB = b->object().shareComponent(b);
        callCollision(*a, *b);
        if (a->isActiveAndEnabled() && b->isActiveAndEnabled()) callCollision(*b, *a);
    }
}

void PhysicsSystem::callTrigger(Collider& self, Collider& other) {
    auto comps = self.object().components();
    for (auto& comp : comps)
        if (comp.get() != &self && comp->isActiveAndEnabled()) comp->onTriggerEntry(other);
}

void PhysicsSystem::callCollision(Collider& self, Collider& other) {
    Collision info{other.object().ref(), &other};
    auto comps = self.object().components();
    for (auto& comp : comps)
        if (comp.get() != &self && comp->isActiveAndEnabled()) comp->onCollision(info);
}

}  // namespace dw
