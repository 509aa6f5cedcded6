#pragma once
// The physics world: colliders, triggers, rigid bodies and capsule characters on Bullet,
// keyed by integer body ids. It knows nothing of scene objects; the engine keeps each
// object's transform in sync with setPose() and reads simulated bodies back with pose().
//
// Ids start at 1, grow with every body or character added and are never reused, so "creation
// order" and "id order" are the same thing. Every call with an unknown id writes one log line
// and does nothing (queries return a neutral value).
//
// Reports of step():
//  - triggerEntries: (trigger, other) once when an enabled collider starts to overlap an
//    enabled trigger. Any pair counts, two static ones included, unless
//    setStaticTriggerPairs(false) asks for at least one non-static body (kinematic, dynamic or
//    character) in the pair. When two triggers start to overlap, both (t1, t2) and (t2, t1)
//    are reported. Bodies that share a non-zero user value arrive as one: a trigger reports
//    only the first of them to overlap it (the lowest id when several start in one step), and
//    none while any of them is still inside. Leaving (all of them) and coming back reports
//    again.
//  - collisionStarts: (a, b) with a < b when two enabled solid colliders start to touch and at
//    least one of them is Dynamic. Characters are Kinematic here: a dynamic body hitting a
//    character reports (the character's own moves stop a skin of 1 cm short of what they hit,
//    so walking up to a crate does not), a character against walls never does.
// Both lists are sorted by (first id, second id). A pair stays "in contact" until the two
// shapes are clearly apart again (a couple of centimetres), so resting bodies do not flicker.
// Disabling or removing a body drops its overlaps without reporting anything.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/Math.h"

namespace dw {

class Log;

enum class ShapeKind { Box, Sphere, Capsule };
enum class Motion { Static, Kinematic, Dynamic };

// A collider shape in the body's local space, before the pose's scale is applied.
struct ShapeDesc {
    ShapeKind kind = ShapeKind::Box;
    Vec3 halfExtents{0.5f};  // Box
    float radius = 0.5f;     // Sphere, Capsule
    float height = 2.0f;     // Capsule: total height along local y, caps included
    Vec3 center{0.0f};       // offset of the shape from the body's position (local, scaled)

    static ShapeDesc box(const Vec3& halfExtents, const Vec3& center = Vec3(0.0f));
    static ShapeDesc sphere(float radius, const Vec3& center = Vec3(0.0f));
    static ShapeDesc capsule(float radius, float height, const Vec3& center = Vec3(0.0f));
};

// Scale: a box scales per axis, a sphere by the largest axis, a capsule's radius by the larger
// of x and z and its height by y (negative scales count as positive).
struct BodyPose {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
};

struct BodyDesc {
    ShapeDesc shape;
    bool trigger = false;
    Motion motion = Motion::Static;
    float mass = 1.0f;  // Dynamic only
    // Free for the caller; a character passes through bodies that share its non-zero value
    // (the engine puts the top of the collider's hierarchy here).
    uint64_t user = 0;
    BodyPose pose;
    bool enabled = true;
    // Kept through motion switches: a kinematic body made dynamic falls only if this is set.
    bool useGravity = true;
};

struct TriggerEntry {
    int trigger = 0;
    int other = 0;
    bool operator==(const TriggerEntry&) const = default;
};

struct CollisionStart {
    int a = 0;  // a < b
    int b = 0;
    bool operator==(const CollisionStart&) const = default;
};

struct StepResult {
    std::vector<TriggerEntry> triggerEntries;
    std::vector<CollisionStart> collisionStarts;
};

struct RayHit {
    int id = 0;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

class PhysicsWorld {
public:
    // Problems (unknown ids, bad sizes) are written to the log; without one, to stderr.
    explicit PhysicsWorld(Log* log = nullptr);
    ~PhysicsWorld();
    PhysicsWorld(PhysicsWorld&&) noexcept;
    PhysicsWorld& operator=(PhysicsWorld&&) noexcept;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void setLog(Log* log);

    // ---- bodies -----------------------------------------------------------------------
    int addBody(const BodyDesc& desc);
    void removeBody(int id);  // bodies and characters alike
    bool has(int id) const;

    // A disabled body neither collides nor triggers; its overlaps end silently. Enabling it
    // again inside a trigger reports a fresh entry at the next step.
    void setEnabled(int id, bool enabled);
    bool enabled(int id) const;

    // Moves the body now (sweeps and ray casts see it at once). Setting the pose a body
    // already has is free. Dynamic bodies are teleported and keep their velocity; characters
    // take the position only (their capsule stays upright and unscaled).
    void setPose(int id, const Vec3& position, const Quat& rotation, const Vec3& scale = Vec3(1.0f));
    BodyPose pose(int id) const;  // dynamic bodies: where the simulation put them

    // Switches a rigid body between Kinematic and Dynamic (its mass is kept). Static bodies
    // and characters cannot switch.
    void setKinematic(int id, bool kinematic);
    void setTrigger(int id, bool trigger);
    void setShape(int id, const ShapeDesc& shape);

    Motion motion(int id) const;
    bool isTrigger(int id) const;
    bool isCharacter(int id) const;
    uint64_t user(int id) const;

    // ---- dynamic bodies ---------------------------------------------------------------
    void setVelocity(int id, const Vec3& velocity);
    Vec3 velocity(int id) const;
    void applyImpulse(int id, const Vec3& impulse);  // through the centre of mass
    void setUseGravity(int id, bool useGravity);
    void setGravity(const Vec3& gravity);  // world gravity for dynamic bodies, default (0,-9.81,0)
    Vec3 gravity() const;

    // ---- characters (upright capsules moved by sweeps) ---------------------------------
    // position is the object's position; the capsule's centre is position + center.
    int addCharacter(float radius, float height, const Vec3& position,
                     const Vec3& center = Vec3(0.0f), uint64_t user = 0);
    // Moves by the world displacement, sliding along enabled solid colliders (triggers are
    // passed through) and never crossing one; returns the new position. A disabled character
    // does not move.
    Vec3 moveCharacter(int id, const Vec3& displacement);
    // Downward acceleration applied at every step (0, the default, is none).
    void setCharacterGravity(int id, float gravity);
    // True when the last move was stopped by ground below (a surface facing mostly up).
    bool characterGrounded(int id) const;

    // ---- queries -----------------------------------------------------------------------
    // The closest enabled collider on the segment; triggers only when asked.
    std::optional<RayHit> raycast(const Vec3& from, const Vec3& to, bool hitTriggers = false) const;

    // Runs detection (and for dt > 0 the simulation of dynamic bodies and characters'
    // gravity) and reports what started this step.
    StepResult step(double dt);

    size_t bodyCount() const;

    // Whether a static trigger and a static collider see each other (true, the default).
    // Off, a trigger pair needs a kinematic, dynamic or character body, and the world spends
    // nothing on static triggers resting on static scenery.
    void setStaticTriggerPairs(bool report);
    bool staticTriggerPairs() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace dw
