#pragma once
// Inside the physics world, shared by its parts: the bodies as Bullet holds them and the
// world's state. PhysicsWorld.cpp holds the bodies and their settings, PairFilter.cpp which
// pairs the world looks at, CharacterMover.cpp the character's sweeps and slides,
// Contacts.cpp the step and what it reports, Queries.cpp the ray casts.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"

namespace dw {

namespace physics_internal {

// A pair starts to touch when its shapes come within this distance; it stays in contact as
// long as Bullet keeps contact points for it (about 2 cm apart), so resting bodies whose
// contact distance wobbles around zero do not report again and again.
constexpr btScalar kTouchStart = btScalar(0.001);
// The character stops this far short of what it hits (measured across the surface).
constexpr btScalar kSkin = btScalar(0.01);
constexpr int kSlideIterations = 4;
// A surface whose normal has at least this much y is ground for a character.
constexpr btScalar kGroundNormalY = btScalar(0.7);
constexpr float kMinSize = 1e-4f;
// Character sweeps go at most this far at a time, and boxes larger than this (half extent)
// are cut down around each query.
constexpr btScalar kMaxSweep = btScalar(4);
constexpr btScalar kCutBoxesOver = btScalar(4);
constexpr int kMaxSweepsPerMove = 256;

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 toGlm(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat toGlm(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

inline Quat normalised(const Quat& q) {
    float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(len > 1e-6f) || !std::isfinite(len)) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
    return Quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

inline bool isTriggerObject(const btCollisionObject* o) {
    return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

inline bool isDynamicObject(const btCollisionObject* o) { return !o->isStaticOrKinematicObject(); }

struct Body {
    int id = 0;
    ShapeDesc shape;
    bool trigger = false;
    Motion motion = Motion::Static;
    float mass = 1.0f;
    uint64_t user = 0;
    bool enabled = true;
    bool useGravity = true;
    BodyPose pose;  // last pose set (dynamic bodies: see PhysicsWorld::pose)

    bool character = false;
    float charGravity = 0.0f;
    float fallSpeed = 0.0f;  // characters with gravity, positive downwards
    bool grounded = false;

    bool moved = false;  // placed, added or changed since the last step

    std::unique_ptr<btCollisionShape> collisionShape;
    std::unique_ptr<btRigidBody> rigid;
};

inline bool isStaticObject(const btCollisionObject* o) { return o->isStaticObject() && !o->isKinematicObject(); }

// Which pairs the world looks at: pairs with a trigger (for every kind of collider, or only
// when one of the two is not static), and solid pairs with a dynamic body (the only ones that
// respond or report). Static and kinematic solids never meet each other.
bool pairWanted(const btCollisionObject* a, const btCollisionObject* b, bool staticTriggerPairs);

struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        return pairWanted(static_cast<const btCollisionObject*>(p0->m_clientObject),
                          static_cast<const btCollisionObject*>(p1->m_clientObject), staticTriggerPairs);
    }
    bool staticTriggerPairs = true;
};

// Bullet skips pairs of two resting (static) objects; a static trigger over a static collider
// still has to be seen, so the pair filter decides. Such a pair only changes when one of the
// two is moved, so it is looked at again only then (its contact points keep meanwhile).
class Dispatcher : public btCollisionDispatcher {
public:
    Dispatcher(btCollisionConfiguration* config, const PairFilter& filter)
        : btCollisionDispatcher(config), filter_(filter) {}
    bool needsCollision(const btCollisionObject* a, const btCollisionObject* b) override {
        if (!pairWanted(a, b, filter_.staticTriggerPairs)) return false;
        if (!isStaticObject(a) || !isStaticObject(b)) return true;
        return static_cast<const Body*>(a->getUserPointer())->moved ||
               static_cast<const Body*>(b->getUserPointer())->moved;
    }

private:
    const PairFilter& filter_;
};

inline uint64_t pairKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(uint32_t(a)) << 32) | uint64_t(uint32_t(b));
}
inline int keyFirst(uint64_t k) { return int(uint32_t(k >> 32)); }
inline int keySecond(uint64_t k) { return int(uint32_t(k & 0xffffffffu)); }

}  // namespace physics_internal

using namespace physics_internal;

// Bullet's default pools hold 4,096 contact manifolds and collision algorithms, written through
// when made: 4 MB per world, where a level has a few dozen contacts. Past a pool's end Bullet
// takes from the heap, so a smaller pool changes nothing but the memory.
inline btDefaultCollisionConstructionInfo smallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}

struct PhysicsWorld::Impl {
    Log* log = nullptr;
    btDefaultCollisionConfiguration config{smallPools()};
    PairFilter filter;
    Dispatcher dispatcher{&config, filter};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btVector3 gravity{0, btScalar(-9.81), 0};

    std::vector<std::unique_ptr<Body>> bodies;  // index id - 1; null once removed
    size_t liveCount = 0;
    std::vector<uint64_t> touching;  // pairs in contact after the last step, sorted
    std::vector<btCollisionObject*> near;  // scratch for character queries
    std::vector<int> moved;                // ids with Body::moved set

    Impl() {
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.setGravity(gravity);
        world.setForceUpdateAllAabbs(false);
    }

    ~Impl() {
        for (auto& b : bodies)
            if (b && b->enabled) world.removeRigidBody(b->rigid.get());
    }

    void warn(const std::string& line) const {
        std::string text = "PhysicsWorld: " + line;
        if (log) {
            log->write(text);
        } else {
            std::fprintf(stderr, "%s\n", text.c_str());
        }
    }

    Body* find(int id, const char* what) const {
        if (id >= 1 && size_t(id) <= bodies.size() && bodies[size_t(id) - 1])
            return bodies[size_t(id) - 1].get();
        warn(std::string(what) + ": no body with id " + std::to_string(id));
        return nullptr;
    }

    // ---- shapes, transforms and bodies (PhysicsWorld.cpp) --------------------------------

    static float positive(float v) { return std::isfinite(v) ? std::max(std::fabs(v), kMinSize) : 1.0f; }

    std::unique_ptr<btCollisionShape> makeShape(const Body& b) const;
    static btTransform shapeTransform(const Body& b);
    static BodyPose simulatedPose(const Body& b);
    BodyPose currentPose(const Body& b) const;

    // Mass, inertia and flags from the body's motion and trigger settings. The body must be
    // out of the world.
    void applyMotion(Body& b);
    void markMoved(Body& b);
    void addToWorld(Body& b);
    void forgetPairs(int id);

    // Changes that Bullet only takes for bodies outside the world (flags, shape, mass).
    template <class F>
    void rebuild(Body& b, F&& change) {
        if (b.enabled) world.removeRigidBody(b.rigid.get());
        change();
        applyMotion(b);
        if (b.enabled) addToWorld(b);
    }

    void placeBody(Body& b);
    int add(std::unique_ptr<Body> body);

    // ---- characters (CharacterMover.cpp) -------------------------------------------------

    // Solid objects near the bounds, in id order (the broadphase order depends on its tree).
    void solidsNear(const Body& b, const btVector3& mn, const btVector3& mx, std::vector<btCollisionObject*>& out);
    struct Cast {
        btScalar fraction = 1;
        btVector3 normal{0, 0, 0};
        bool hit() const { return fraction < btScalar(1); }
    };
    Cast sweep(Body& b, const btVector3& from, const btVector3& to);

    // Pushes a capsule centre out of solids it overlaps (something moved into the character).
    btVector3 depenetrate(Body& b, btVector3 pos);

    // Moves the capsule's centre by disp, sliding along what it hits. Returns the new centre.
    btVector3 slide(Body& b, const btVector3& disp);
    void moveCentre(Body& b, const btVector3& centre);

    // ---- contacts (Contacts.cpp) ---------------------------------------------------------

    StepResult collect();
};

}  // namespace dw
