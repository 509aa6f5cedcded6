#pragma once
// Colliders, rigid bodies and the character controller: components over the physics world.
#include <cstdint>
#include <string>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace dw {

class Collider;

// What a collision hook receives: the other object and its collider.
struct Collision {
    ObjectRef other;
    Collider* otherCollider = nullptr;
    Object& gameObject() const { return *other; }
};

class Collider : public Component {
public:
    bool isTrigger = false;
    Vec3 center{0, 0, 0};

    // The name of this collider's object, its transform, and the tag of its hierarchy's top.
    const std::string& name() const { return object().name(); }
    const std::string& rootTag() const { return transform().rootTag(); }
    ObjectRef gameObject() const { return object().ref(); }

    int bodyId() const { return body_; }
    virtual ShapeDesc shape() const = 0;

    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    friend class PhysicsSystem;
    int body_ = -1;
};

class BoxCollider : public Collider {
public:
    static constexpr const char* kType = "BoxCollider";
    Vec3 size{1, 1, 1};
    ShapeDesc shape() const override { return ShapeDesc::box(size * 0.5f, center); }
    static void bind(Binding<BoxCollider>& b);
};

class SphereCollider : public Collider {
public:
    static constexpr const char* kType = "SphereCollider";
    float radius = 0.5f;
    ShapeDesc shape() const override { return ShapeDesc::sphere(radius, center); }
    static void bind(Binding<SphereCollider>& b);
};

class CapsuleCollider : public Collider {
public:
    static constexpr const char* kType = "CapsuleCollider";
    float radius = 0.5f;
    float height = 2.0f;
    ShapeDesc shape() const override { return ShapeDesc::capsule(radius, height, center); }
    static void bind(Binding<CapsuleCollider>& b);
};

class RigidBody : public Component {
public:
    static constexpr const char* kType = "RigidBody";
    float mass = 1.0f;
    bool isKinematic = false;
    bool useGravity = true;
    // A body beside a character controller follows the controller's moves: its colliders
    // stay kinematic in the world whatever isKinematic says, so a dog made non-kinematic
    // after a pause keeps its parts with it instead of leaving them to the simulation.
    void setKinematic(bool k);
    bool simulated() const;
    static void bind(Binding<RigidBody>& b);
};

// A capsule moved by scripts; slides along solid colliders and counts as a body for triggers.
class CharacterController : public Collider {
public:
    static constexpr const char* kType = "CharacterController";
    float radius = 0.35f;
    float height = 1.0f;
    ShapeDesc shape() const override { return ShapeDesc::capsule(radius, height, center); }
    // Moves by a world displacement; returns where the object ends up.
    Vec3 move(const Vec3& displacement);
    static void bind(Binding<CharacterController>& b);
};

// Owns the physics world: syncs transforms in, steps, and calls the trigger and collision
// hooks of both objects.
class PhysicsSystem : public System {
public:
    // Two static colliders (no rigid body, not a character) never report to each other: a
    // trigger volume resting on the ground is not "entered" by the ground.
    explicit PhysicsSystem(Engine& e) : engine_(e), world_(&e.log) { world_.setStaticTriggerPairs(false); }
    PhysicsWorld& world() { return world_; }
    void physics(double dt) override;

    void attach(Collider& c);
    void detach(Collider& c);
    void sync(Collider& c);

private:
    void callTrigger(Collider& self, Collider& other);
    void callCollision(Collider& self, Collider& other);
    Collider* colliderOf(int body) const;

    Engine& engine_;
    PhysicsWorld world_;
    struct Entry {
        int id;
        std::weak_ptr<Component> owner;  // expired once the collider is gone
        Collider* collider;              // used only while owner lives
        std::uint64_t stamp;             // transform's stamp when last pushed; 0: push next step
        // A static body stays static (only rigid bodies change motion): each step looks at
        // its transform's stamp only, not at the body in the world.
        bool fixed = false;
    };
    std::vector<Entry> bodies_;
};

void registerPhysicsTypes(Registry& r);

}  // namespace dw
