/*
 * Carries the public calls of the physics world over to Bullet. A Body holds the settings asked
 * for, the btRigidBody inside it is what Bullet collides, and the Impl helpers keep the two in
 * line: makeShape and shapeTransform turn shape and pose into Bullet's terms, applyMotion sets
 * mass and flags. A public call looks its body up by id, then moves it through placeBody or hands
 * rebuild a small function that makes a deeper change. Bodies that are added or moved are queued
 * in a list shared by these calls.
 */
#include "engine/physics/PhysicsInternals.h"

namespace dw {

// ---- the bodies as Bullet holds them ------------------------------------------------------

std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::makeShape(const Body& b) const {
    const ShapeDesc& s = b.shape;
    Vec3 sc(positive(b.pose.scale.x), positive(b.pose.scale.y), positive(b.pose.scale.z));
    // A character's capsule ignores the scale of its pose, which is why setPose can store a new
    // scale for one without making a new shape.
    if (b.character) sc = Vec3(1.0f);
    switch (s.kind) {
        case ShapeKind::Box: {
            btVector3 half(positive(s.halfExtents.x * sc.x), positive(s.halfExtents.y * sc.y),
                           positive(s.halfExtents.z * sc.z));
            // Bullet keeps the margin inside the box (and makes it thinner for thin boxes).
            return std::make_unique<btBoxShape>(half);
        }
        case ShapeKind::Sphere:
            // A sphere has one radius, so the largest axis decides: radius 0.5 at scale (1, 2, 3)
            // becomes 1.5.
            return std::make_unique<btSphereShape>(positive(s.radius * std::max({sc.x, sc.y, sc.z})));
        case ShapeKind::Capsule: {
            float r = positive(s.radius * std::max(sc.x, sc.z));
            float h = positive(s.height * sc.y);
            // Bullet wants the distance between the centres of the two caps, while height includes
            // the caps: height 2 with radius 0.5 leaves 1. A height below twice the radius leaves
            // 0, which is a plain sphere.
            return std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2.0f * r));
        }
    }
    return std::make_unique<btSphereShape>(0.5f);
}

// Bullet places a body by the centre of its shape, so the centre is scaled, turned and added to
// the position: centre (0, 1, 0) at scale 2 without rotation lies 2 above it. A character stays
// upright and uses its centre as given. simulatedPose undoes this, so the two must change
// together.
btTransform PhysicsWorld::Impl::shapeTransform(const Body& b) {
    const Quat rot = b.character ? Quat(1.0f, 0.0f, 0.0f, 0.0f) : b.pose.rotation;
    const Vec3 offset = b.character ? b.shape.center : rot * (b.shape.center * b.pose.scale);
    return btTransform(toBt(rot), toBt(b.pose.position + offset));
}

BodyPose PhysicsWorld::Impl::simulatedPose(const Body& b) {
    BodyPose p = b.pose;
    const btTransform& t = b.rigid->getWorldTransform();
    p.rotation = toGlm(t.getRotation());
    // The offset is turned by the rotation just read from Bullet, not by the stored one, or a
    // tumbling body with an off-centre shape would drift from its position. The scale stays the
    // stored one, as Bullet's transform has none.
    p.position = toGlm(t.getOrigin()) - p.rotation * (b.shape.center * b.pose.scale);
    return p;
}

// The stored pose of a dynamic body can lag behind the simulation, so code that compares or keeps
// a pose has to ask here instead of reading b.pose.
BodyPose PhysicsWorld::Impl::currentPose(const Body& b) const {
    return b.motion == Motion::Dynamic && !b.character ? simulatedPose(b) : b.pose;
}

void PhysicsWorld::Impl::applyMotion(Body& b) {
    btRigidBody* r = b.rigid.get();
    // The flags set below are cleared first, so this can run again after a change of motion or
    // trigger without leaving old ones behind.
    int flags = r->getCollisionFlags() &
                ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                  btCollisionObject::CF_NO_CONTACT_RESPONSE);
    if (b.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    if (b.motion == Motion::Dynamic) {
        btVector3 inertia(0, 0, 0);
        b.collisionShape->calculateLocalInertia(b.mass, inertia);
        r->setCollisionFlags(flags);
        r->setMassProps(b.mass, inertia);
        // setMassProps changes only the local inertia; the world-space tensor has to be worked out
        // again from it and the current rotation.
        r->updateInertiaTensor();
        // A body that fell asleep would ignore setVelocity and applyImpulse, as neither of them
        // wakes it.
        r->forceActivationState(DISABLE_DEACTIVATION);
    } else {
        // Bullet's kinematic bodies are mass-0 bodies with both flags.
        if (b.motion == Motion::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        r->setMassProps(0, btVector3(0, 0, 0));
        r->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        // A body that was dynamic a moment ago must not keep its last velocity.
        r->setLinearVelocity(btVector3(0, 0, 0));
        r->setAngularVelocity(btVector3(0, 0, 0));
        // Static bodies rest (Bullet then skips their bounds every step); kinematic ones
        // must stay awake.
        r->forceActivationState(b.motion == Motion::Kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    }
    if (b.motion == Motion::Dynamic && !b.useGravity) {
        // The flag makes Bullet pass over this body when it hands out world gravity, but the
        // gravity the body already holds stays, so it is zeroed by hand.
        r->setFlags(r->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        r->setGravity(btVector3(0, 0, 0));
    } else {
        // Clearing the flag gives no gravity back by itself; Bullet sets it when the body is next
        // added to the world.
        r->setFlags(r->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    }
}

void PhysicsWorld::Impl::markMoved(Body& b) {
    // The flag keeps an id in the list once, however often the body moves. Whoever empties the
    // list must clear the flags too, or those bodies are never queued again.
    if (b.moved) return;
    b.moved = true;
    moved.push_back(b.id);
}

void PhysicsWorld::Impl::addToWorld(Body& b) {
    markMoved(b);
    // Without an explicit group and mask Bullet puts static bodies in a group that never meets
    // itself, and a static trigger could not see a static collider.
    world.addRigidBody(b.rigid.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
}

void PhysicsWorld::Impl::forgetPairs(int id) {
    // The id is dropped from either side of a pair, so a body that comes back where it was counts
    // as a new overlap.
    touching.erase(std::remove_if(touching.begin(), touching.end(),
                                  [id](uint64_t k) { return keyFirst(k) == id || keySecond(k) == id; }),
                   touching.end());
}

void PhysicsWorld::Impl::placeBody(Body& b) {
    markMoved(b);
    const btTransform t = shapeTransform(b);
    if (b.motion == Motion::Kinematic) {
        // The interpolation transform keeps the pose of the last step, so the step gives
        // the body the velocity of its move and it pushes dynamic bodies accordingly.
        b.rigid->setWorldTransform(t);
    } else {
        // This also sets the interpolation transform and refreshes the inertia tensor, so a
        // teleport is not taken for motion and the velocity stays.
        b.rigid->setCenterOfMassTransform(t);
    }
    // Bounds are refreshed now so that a ray cast before the next step finds the body at its new
    // place. A disabled body is not in the world and has none to refresh.
    if (b.enabled) world.updateSingleAabb(b.rigid.get());
}

int PhysicsWorld::Impl::add(std::unique_ptr<Body> body) {
    Body& b = *body;
    // An id is the slot's index plus one, so id 1 sits in slot 0. It must be set before
    // addToWorld, which queues it.
    b.id = int(bodies.size()) + 1;
    b.pose.rotation = normalised(b.pose.rotation);
    b.collisionShape = makeShape(b);
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.collisionShape.get());
    b.rigid = std::make_unique<btRigidBody>(info);
    b.rigid->setUserIndex(b.id);
    // The pointer stays good after the push_back below, since only the unique_ptr moves and the
    // Body keeps its address.
    b.rigid->setUserPointer(&b);
    b.rigid->setWorldTransform(shapeTransform(b));
    // Both transforms start out equal, so a kinematic body gets no velocity from a jump between
    // the origin and its first pose.
    b.rigid->setInterpolationWorldTransform(shapeTransform(b));
    applyMotion(b);
    if (b.enabled) addToWorld(b);
    bodies.push_back(std::move(body));
    ++liveCount;
    return b.id;
}

// ---- ShapeDesc ------------------------------------------------------------------------------

ShapeDesc ShapeDesc::box(const Vec3& halfExtents, const Vec3& center) {
    ShapeDesc s;
    s.kind = ShapeKind::Box;
    s.halfExtents = halfExtents;
    s.center = center;
    return s;
}

ShapeDesc ShapeDesc::sphere(float radius, const Vec3& center) {
    ShapeDesc s;
    s.kind = ShapeKind::Sphere;
    s.radius = radius;
    s.center = center;
    return s;
}

ShapeDesc ShapeDesc::capsule(float radius, float height, const Vec3& center) {
    ShapeDesc s;
    s.kind = ShapeKind::Capsule;
    s.radius = radius;
    s.height = height;
    s.center = center;
    return s;
}

PhysicsWorld::PhysicsWorld(Log* log) : impl_(std::make_unique<Impl>()) { impl_->log = log; }
PhysicsWorld::~PhysicsWorld() = default;
PhysicsWorld::PhysicsWorld(PhysicsWorld&&) noexcept = default;
PhysicsWorld& PhysicsWorld::operator=(PhysicsWorld&&) noexcept = default;

void PhysicsWorld::setLog(Log* log) { impl_->log = log; }

int PhysicsWorld::addBody(const BodyDesc& desc) {
    auto body = std::make_unique<Body>();
    body->shape = desc.shape;
    body->trigger = desc.trigger;
    body->motion = desc.motion;
    body->mass = desc.mass;
    body->user = desc.user;
    body->useGravity = desc.useGravity;
    body->enabled = desc.enabled;
    body->pose = desc.pose;
    // Written as a negated comparison so that NaN is caught as well. A mass of 0 would make Bullet
    // treat the body as static.
    if (desc.motion == Motion::Dynamic && !(desc.mass > 0.0f && std::isfinite(desc.mass))) {
        impl_->warn("addBody: a dynamic body needs a positive mass, using 1");
        body->mass = 1.0f;
    }
    return impl_->add(std::move(body));
}

void PhysicsWorld::removeBody(int id) {
    Body* b = impl_->find(id, "removeBody");
    if (!b) return;
    // The world keeps bare pointers, so the body has to leave it before the slot frees it.
    if (b->enabled) impl_->world.removeRigidBody(b->rigid.get());
    impl_->forgetPairs(id);
    // The slot is emptied, not erased, because later ids are positions in this list. The id may
    // still be queued as moved, so readers of that queue have to expect an empty slot.
    impl_->bodies[size_t(id) - 1].reset();
    --impl_->liveCount;
}

bool PhysicsWorld::has(int id) const {
    // Asked without find, so an unknown id is a plain no and writes no log line.
    return id >= 1 && size_t(id) <= impl_->bodies.size() && impl_->bodies[size_t(id) - 1];
}

void PhysicsWorld::setEnabled(int id, bool on) {
    Body* b = impl_->find(id, "setEnabled");
    if (!b || b->enabled == on) return;
    b->enabled = on;
    if (on) {
        // Its transform followed setPose while it was out; a kinematic body should not take
        // the whole jump as velocity.
        b->rigid->setInterpolationWorldTransform(b->rigid->getWorldTransform());
        impl_->addToWorld(*b);
    } else {
        impl_->world.removeRigidBody(b->rigid.get());
        // If the pairs stayed, enabling the body again inside a trigger would look like an old
        // overlap and report nothing.
        impl_->forgetPairs(id);
    }
}

bool PhysicsWorld::enabled(int id) const {
    const Body* b = impl_->find(id, "enabled");
    return b && b->enabled;
}

void PhysicsWorld::setPose(int id, const Vec3& position, const Quat& rotation, const Vec3& scale) {
    Body* b = impl_->find(id, "setPose");
    if (!b) return;
    const Quat rot = normalised(rotation);
    const BodyPose current = impl_->currentPose(*b);
    // A dynamic body is compared with where the simulation put it, not with the pose last set, so
    // setting that older pose again does take it back.
    if (current.position == position && current.rotation == rot && current.scale == scale) return;
    const bool rescaled = b->pose.scale != scale;
    b->pose.position = position;
    b->pose.rotation = rot;
    b->pose.scale = scale;
    if (rescaled && !b->character) {
        impl_->rebuild(*b, [&] {
            // The new scale is already stored, as makeShape reads it. The assignment frees the old
            // shape, so the rigid body must get the new pointer straight after.
            b->collisionShape = impl_->makeShape(*b);
            b->rigid->setCollisionShape(b->collisionShape.get());
        });
    }
    impl_->placeBody(*b);
    // A character put somewhere is not moving there: nothing it touches gets that jump as a push.
    if (b->character) b->rigid->setInterpolationWorldTransform(b->rigid->getWorldTransform());
}

BodyPose PhysicsWorld::pose(int id) const {
    const Body* b = impl_->find(id, "pose");
    return b ? impl_->currentPose(*b) : BodyPose{};
}

void PhysicsWorld::setKinematic(int id, bool kinematic) {
    Body* b = impl_->find(id, "setKinematic");
    if (!b) return;
    if (b->character || b->motion == Motion::Static) {
        impl_->warn("setKinematic: body " + std::to_string(id) + " is not a rigid body");
        return;
    }
    const Motion next = kinematic ? Motion::Kinematic : Motion::Dynamic;
    if (b->motion == next) return;
    // Read before the switch: once the motion is Kinematic, currentPose returns the stored pose
    // and the body would jump back to it.
    const BodyPose p = impl_->currentPose(*b);
    impl_->rebuild(*b, [&] {
        b->motion = next;
        b->pose = p;
    });
    impl_->placeBody(*b);
}

void PhysicsWorld::setTrigger(int id, bool trigger) {
    Body* b = impl_->find(id, "setTrigger");
    if (!b || b->trigger == trigger) return;
    if (b->character) {
        impl_->warn("setTrigger: body " + std::to_string(id) + " is a character");
        return;
    }
    impl_->rebuild(*b, [&] { b->trigger = trigger; });
}

void PhysicsWorld::setShape(int id, const ShapeDesc& shape) {
    Body* b = impl_->find(id, "setShape");
    if (!b) return;
    if (b->character) {
        impl_->warn("setShape: body " + std::to_string(id) + " is a character");
        return;
    }
    // Read while the old shape is in place, because simulatedPose subtracts the shape's centre.
    // With the centre changed from 0 to (0, 1, 0) first, an upright body would read 1 too low.
    const BodyPose p = impl_->currentPose(*b);
    impl_->rebuild(*b, [&] {
        b->pose = p;
        b->shape = shape;
        b->collisionShape = impl_->makeShape(*b);
        b->rigid->setCollisionShape(b->collisionShape.get());
    });
    impl_->placeBody(*b);
}

Motion PhysicsWorld::motion(int id) const {
    const Body* b = impl_->find(id, "motion");
    return b ? b->motion : Motion::Static;
}

bool PhysicsWorld::isTrigger(int id) const {
    const Body* b = impl_->find(id, "isTrigger");
    return b && b->trigger;
}

bool PhysicsWorld::isCharacter(int id) const {
    const Body* b = impl_->find(id, "isCharacter");
    return b && b->character;
}

uint64_t PhysicsWorld::user(int id) const {
    const Body* b = impl_->find(id, "user");
    return b ? b->user : 0;
}

void PhysicsWorld::setVelocity(int id, const Vec3& v) {
    Body* b = impl_->find(id, "setVelocity");
    if (!b) return;
    if (b->motion != Motion::Dynamic) {
        impl_->warn("setVelocity: body " + std::to_string(id) + " is not dynamic");
        return;
    }
    b->rigid->setLinearVelocity(toBt(v));
}

Vec3 PhysicsWorld::velocity(int id) const {
    const Body* b = impl_->find(id, "velocity");
    return b ? toGlm(b->rigid->getLinearVelocity()) : Vec3(0.0f);
}

void PhysicsWorld::applyImpulse(int id, const Vec3& impulse) {
    Body* b = impl_->find(id, "applyImpulse");
    if (!b) return;
    if (b->motion != Motion::Dynamic) {
        impl_->warn("applyImpulse: body " + std::to_string(id) + " is not dynamic");
        return;
    }
    // The velocity changes by impulse over mass: 10 on a mass of 2 adds 5.
    b->rigid->applyCentralImpulse(toBt(impulse));
}

void PhysicsWorld::setUseGravity(int id, bool useGravity) {
    Body* b = impl_->find(id, "setUseGravity");
    if (!b || b->useGravity == useGravity) return;
    b->useGravity = useGravity;
    // The value is kept for the other motions too, but applyMotion reads it for Dynamic alone, so
    // they need no rebuild.
    if (b->motion == Motion::Dynamic) impl_->rebuild(*b, [] {});
}

void PhysicsWorld::setGravity(const Vec3& g) {
    impl_->gravity = toBt(g);
    impl_->world.setGravity(impl_->gravity);
    // Bodies that opted out are held at zero, disabled ones included; the slots of removed bodies
    // are null and skipped.
    for (auto& b : impl_->bodies)
        if (b && b->motion == Motion::Dynamic && !b->useGravity) b->rigid->setGravity(btVector3(0, 0, 0));
}

Vec3 PhysicsWorld::gravity() const { return toGlm(impl_->gravity); }

// The list itself cannot be counted, since it keeps the emptied slots.
size_t PhysicsWorld::bodyCount() const { return impl_->liveCount; }

}  // namespace dw
