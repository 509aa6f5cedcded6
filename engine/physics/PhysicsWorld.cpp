#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Log.h"

namespace dw {
namespace {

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

btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
Vec3 toGlm(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
Quat toGlm(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

Quat normalised(const Quat& q) {
    float len = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
    if (!(len > 1e-6f) || !std::isfinite(len)) return Quat(1.0f, 0.0f, 0.0f, 0.0f);
    return Quat(q.w / len, q.x / len, q.y / len, q.z / len);
}

bool isTriggerObject(const btCollisionObject* o) {
    return (o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

bool isDynamicObject(const btCollisionObject* o) { return !o->isStaticOrKinematicObject(); }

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

bool isStaticObject(const btCollisionObject* o) { return o->isStaticObject() && !o->isKinematicObject(); }

// Which pairs the world looks at: pairs with a trigger (for every kind of collider, or only
// when one of the two is not static), and solid pairs with a dynamic body (the only ones that
// respond or report). Static and kinematic solids never meet each other.
bool pairWanted(const btCollisionObject* a, const btCollisionObject* b, bool staticTriggerPairs) {
    if (isTriggerObject(a) || isTriggerObject(b))
        return staticTriggerPairs || !isStaticObject(a) || !isStaticObject(b);
    return isDynamicObject(a) || isDynamicObject(b);
}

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

// Closest point of the segment [a, b] to p.
btVector3 closestOnSegment(const btVector3& a, const btVector3& b, const btVector3& p) {
    const btVector3 ab = b - a;
    const btScalar len2 = ab.length2();
    if (len2 <= btScalar(1e-12)) return a;
    const btScalar t = std::clamp((p - a).dot(ab) / len2, btScalar(0), btScalar(1));
    return a + ab * t;
}

// Closest hit of one character sweep. The contact normal is taken from the capsule's geometry
// (from the contact point to the capsule's core), which stays exact where Bullet's own
// estimate wobbles; hits on surfaces the move runs along or leaves are ignored.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SweepCallback(const btVector3& from, const btVector3& to, btScalar halfCore)
        : from_(from), to_(to), dir_((to - from).normalized()), halfCore_(halfCore) {}

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const btVector3 centre = from_.lerp(to_, r.m_hitFraction);
        const btVector3 core = closestOnSegment(centre - btVector3(0, halfCore_, 0),
                                                centre + btVector3(0, halfCore_, 0), r.m_hitPointLocal);
        btVector3 n = core - r.m_hitPointLocal;
        if (n.length2() < btScalar(1e-10)) {
            n = normalInWorld ? r.m_hitNormalLocal
                              : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        }
        if (n.length2() < btScalar(1e-10)) return btScalar(1);
        n.normalize();
        if (n.dot(dir_) > btScalar(-1e-4)) return btScalar(1);
        m_closestHitFraction = r.m_hitFraction;
        normal = n;
        object = r.m_hitCollisionObject;
        return r.m_hitFraction;
    }

    btVector3 from_, to_, dir_;
    btScalar halfCore_;
    btVector3 normal{0, 0, 0};
    const btCollisionObject* object = nullptr;
};

// Enabled solid objects (not triggers, not the caller) whose bounds meet a box.
struct SolidGather : btBroadphaseAabbCallback {
    SolidGather(const btCollisionObject* self, const btVector3& mn, const btVector3& mx,
                std::vector<btCollisionObject*>& out)
        : self_(self), mn_(mn), mx_(mx), out_(out) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (obj != self_ && !isTriggerObject(obj) &&
            TestAabbAgainstAabb2(mn_, mx_, proxy->m_aabbMin, proxy->m_aabbMax))
            out_.push_back(obj);
        return true;
    }
    const btCollisionObject* self_;
    btVector3 mn_, mx_;
    std::vector<btCollisionObject*>& out_;
};

// The shape a character query tests against. Bullet's distance queries lose precision on
// very large shapes (a long wall or a big floor), so a large box is cut down to the part
// inside the query's bounds; the cut faces lie outside those bounds, out of reach.
struct QueryShape {
    const btConvexShape* shape = nullptr;
    btTransform transform;
    std::optional<btBoxShape> cut;

    // False when the object cannot touch the bounds at all.
    bool set(const btCollisionObject* obj, const btVector3& mn, const btVector3& mx) {
        const btCollisionShape* s = obj->getCollisionShape();
        if (!s->isConvex()) return false;
        shape = static_cast<const btConvexShape*>(s);
        transform = obj->getWorldTransform();
        if (s->getShapeType() != BOX_SHAPE_PROXYTYPE) return true;
        const auto* box = static_cast<const btBoxShape*>(s);
        const btVector3 half = box->getHalfExtentsWithMargin();
        if (half[half.maxAxis()] <= kCutBoxesOver) return true;
        const btMatrix3x3& basis = transform.getBasis();
        const btVector3 centre = transform.invXform((mn + mx) * btScalar(0.5));
        // A metre of room: the cut faces stay well away, and the cut box is never a sliver.
        const btVector3 ext = basis.transpose().absolute() * ((mx - mn) * btScalar(0.5)) + btVector3(1, 1, 1);
        btVector3 lo = centre - ext, hi = centre + ext;
        lo.setMax(-half);
        hi.setMin(half);
        if (lo.x() > hi.x() || lo.y() > hi.y() || lo.z() > hi.z()) return false;
        const btVector3 cutHalf = (hi - lo) * btScalar(0.5);
        cut.emplace(cutHalf + btVector3(kMinSize, kMinSize, kMinSize));
        cut->setMargin(box->getMargin());  // rounded the same way as the whole box
        transform.setOrigin(transform * ((hi + lo) * btScalar(0.5)));
        shape = &*cut;
        return true;
    }
};

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
    RayCallback(const btVector3& from, const btVector3& to, bool hitTriggers)
        : ClosestRayResultCallback(from, to), hitTriggers_(hitTriggers) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!hitTriggers_ && isTriggerObject(obj)) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    bool hitTriggers_;
};

uint64_t pairKey(int a, int b) {
    if (a > b) std::swap(a, b);
    return (uint64_t(uint32_t(a)) << 32) | uint64_t(uint32_t(b));
}
int keyFirst(uint64_t k) { return int(uint32_t(k >> 32)); }
int keySecond(uint64_t k) { return int(uint32_t(k & 0xffffffffu)); }

}  // namespace


struct PhysicsWorld::Impl {
    Log* log = nullptr;
    btDefaultCollisionConfiguration config;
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

    // ---- shapes and transforms ---------------------------------------------------------

    static float positive(float v) { return std::isfinite(v) ? std::max(std::fabs(v), kMinSize) : 1.0f; }

    std::unique_ptr<btCollisionShape> makeShape(const Body& b) const {
        const ShapeDesc& s = b.shape;
        Vec3 sc(positive(b.pose.scale.x), positive(b.pose.scale.y), positive(b.pose.scale.z));
        if (b.character) sc = Vec3(1.0f);
        switch (s.kind) {
            case ShapeKind::Box: {
                btVector3 half(positive(s.halfExtents.x * sc.x), positive(s.halfExtents.y * sc.y),
                               positive(s.halfExtents.z * sc.z));
                // Bullet keeps the margin inside the box (and makes it thinner for thin boxes).
                return std::make_unique<btBoxShape>(half);
            }
            case ShapeKind::Sphere:
                return std::make_unique<btSphereShape>(positive(s.radius * std::max({sc.x, sc.y, sc.z})));
            case ShapeKind::Capsule: {
                float r = positive(s.radius * std::max(sc.x, sc.z));
                float h = positive(s.height * sc.y);
                return std::make_unique<btCapsuleShape>(r, std::max(0.0f, h - 2.0f * r));
            }
        }
        return std::make_unique<btSphereShape>(0.5f);
    }

    static btTransform shapeTransform(const Body& b) {
        const Quat rot = b.character ? Quat(1.0f, 0.0f, 0.0f, 0.0f) : b.pose.rotation;
        const Vec3 offset = b.character ? b.shape.center : rot * (b.shape.center * b.pose.scale);
        return btTransform(toBt(rot), toBt(b.pose.position + offset));
    }

    static BodyPose simulatedPose(const Body& b) {
        BodyPose p = b.pose;
        const btTransform& t = b.rigid->getWorldTransform();
        p.rotation = toGlm(t.getRotation());
        p.position = toGlm(t.getOrigin()) - p.rotation * (b.shape.center * b.pose.scale);
        return p;
    }

    BodyPose currentPose(const Body& b) const {
        return b.motion == Motion::Dynamic && !b.character ? simulatedPose(b) : b.pose;
    }

    // Mass, inertia and flags from the body's motion and trigger settings. The body must be
    // out of the world.
    void applyMotion(Body& b) {
        btRigidBody* r = b.rigid.get();
        int flags = r->getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (b.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (b.motion == Motion::Dynamic) {
            btVector3 inertia(0, 0, 0);
            b.collisionShape->calculateLocalInertia(b.mass, inertia);
            r->setCollisionFlags(flags);
            r->setMassProps(b.mass, inertia);
            r->updateInertiaTensor();
            r->forceActivationState(DISABLE_DEACTIVATION);
        } else {
            // Bullet's kinematic bodies are mass-0 bodies with both flags.
            if (b.motion == Motion::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            r->setMassProps(0, btVector3(0, 0, 0));
            r->setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
            r->setLinearVelocity(btVector3(0, 0, 0));
            r->setAngularVelocity(btVector3(0, 0, 0));
            // Static bodies rest (Bullet then skips their bounds every step); kinematic ones
            // must stay awake.
            r->forceActivationState(b.motion == Motion::Kinematic ? DISABLE_DEACTIVATION : ACTIVE_TAG);
        }
        if (b.motion == Motion::Dynamic && !b.useGravity) {
            r->setFlags(r->getFlags() | BT_DISABLE_WORLD_GRAVITY);
            r->setGravity(btVector3(0, 0, 0));
        } else {
            r->setFlags(r->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        }
    }

    void markMoved(Body& b) {
        if (b.moved) return;
        b.moved = true;
        moved.push_back(b.id);
    }

    void addToWorld(Body& b) {
        markMoved(b);
        world.addRigidBody(b.rigid.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }

    void forgetPairs(int id) {
        touching.erase(std::remove_if(touching.begin(), touching.end(),
                                      [id](uint64_t k) { return keyFirst(k) == id || keySecond(k) == id; }),
                       touching.end());
    }

    // Changes that Bullet only takes for bodies outside the world (flags, shape, mass).
    template <class F>
    void rebuild(Body& b, F&& change) {
        if (b.enabled) world.removeRigidBody(b.rigid.get());
        change();
        applyMotion(b);
        if (b.enabled) addToWorld(b);
    }

    void placeBody(Body& b) {
        markMoved(b);
        const btTransform t = shapeTransform(b);
        if (b.motion == Motion::Kinematic) {
            // The interpolation transform keeps the pose of the last step, so the step gives
            // the body the velocity of its move and it pushes dynamic bodies accordingly.
            b.rigid->setWorldTransform(t);
        } else {
            b.rigid->setCenterOfMassTransform(t);
        }
        if (b.enabled) world.updateSingleAabb(b.rigid.get());
    }

    int add(std::unique_ptr<Body> body) {
        Body& b = *body;
        b.id = int(bodies.size()) + 1;
        b.pose.rotation = normalised(b.pose.rotation);
        b.collisionShape = makeShape(b);
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b.collisionShape.get());
        b.rigid = std::make_unique<btRigidBody>(info);
        b.rigid->setUserIndex(b.id);
        b.rigid->setUserPointer(&b);
        b.rigid->setWorldTransform(shapeTransform(b));
        b.rigid->setInterpolationWorldTransform(shapeTransform(b));
        applyMotion(b);
        if (b.enabled) addToWorld(b);
        bodies.push_back(std::move(body));
        ++liveCount;
        return b.id;
    }

    // ---- characters ---------------------------------------------------------------------

    // Solid objects near the bounds, in id order (the broadphase order depends on its tree).
    void solidsNear(const Body& b, const btVector3& mn, const btVector3& mx, std::vector<btCollisionObject*>& out) {
        out.clear();
        SolidGather gather(b.rigid.get(), mn, mx, out);
        broadphase.aabbTest(mn, mx, gather);
        // A character passes through the bodies of its own group (the colliders of its own
        // hierarchy share its non-zero user value).
        if (b.user != 0)
            out.erase(std::remove_if(out.begin(), out.end(),
                                     [&](const btCollisionObject* o) {
                                         return static_cast<const Body*>(o->getUserPointer())->user == b.user;
                                     }),
                      out.end());
        std::sort(out.begin(), out.end(), [](const btCollisionObject* x, const btCollisionObject* y) {
            return x->getUserIndex() < y->getUserIndex();
        });
    }

    struct Cast {
        btScalar fraction = 1;
        btVector3 normal{0, 0, 0};
        bool hit() const { return fraction < btScalar(1); }
    };

    Cast sweep(Body& b, const btVector3& from, const btVector3& to) {
        auto* shape = static_cast<const btCapsuleShape*>(b.collisionShape.get());
        btVector3 mn, mx, mn2, mx2;
        shape->getAabb(btTransform(btQuaternion::getIdentity(), from), mn, mx);
        shape->getAabb(btTransform(btQuaternion::getIdentity(), to), mn2, mx2);
        mn.setMin(mn2);
        mx.setMax(mx2);
        const btVector3 pad(kSkin, kSkin, kSkin);
        mn -= pad;
        mx += pad;
        solidsNear(b, mn, mx, near);
        SweepCallback cb(from, to, shape->getHalfHeight());
        const btTransform fromT(btQuaternion::getIdentity(), from), toT(btQuaternion::getIdentity(), to);
        for (btCollisionObject* obj : near) {
            QueryShape q;
            if (!q.set(obj, mn, mx)) continue;
            btCollisionWorld::objectQuerySingle(shape, fromT, toT, obj, q.shape, q.transform, cb, 0);
        }
        Cast c;
        if (cb.object) {
            c.fraction = cb.m_closestHitFraction;
            c.normal = cb.normal;
        }
        return c;
    }

    // Pushes a capsule centre out of solids it overlaps (something moved into the character).
    btVector3 depenetrate(Body& b, btVector3 pos) {
        auto* shape = static_cast<const btCapsuleShape*>(b.collisionShape.get());
        for (int round = 0; round < 4; ++round) {
            const btTransform t(btQuaternion::getIdentity(), pos);
            btVector3 mn, mx;
            shape->getAabb(t, mn, mx);
            solidsNear(b, mn, mx, near);
            btScalar deepest = 0;
            btVector3 push(0, 0, 0);
            for (btCollisionObject* obj : near) {
                QueryShape q;
                if (!q.set(obj, mn, mx)) continue;
                btGjkEpaSolver2::sResults r;
                if (!btGjkEpaSolver2::Penetration(shape, t, q.shape, q.transform, btVector3(1, 0, 0), r)) continue;
                if (-r.distance > deepest && r.normal.length2() > btScalar(0.5)) {
                    deepest = -r.distance;
                    push = r.normal.normalized() * (deepest + kSkin * btScalar(0.5));
                }
            }
            if (deepest <= btScalar(1e-4)) break;
            pos += push;
        }
        return pos;
    }

    // Moves the capsule's centre by disp, sliding along what it hits. Returns the new centre.
    btVector3 slide(Body& b, const btVector3& disp) {
        btVector3 pos = depenetrate(b, b.rigid->getWorldTransform().getOrigin());
        btVector3 remaining = disp;
        btVector3 planes[2];
        int planeCount = 0;
        int hits = 0;
        const bool falling = disp.y() < 0;
        bool ground = false;
        for (int sweeps = 0; sweeps < kMaxSweepsPerMove && hits < kSlideIterations; ++sweeps) {
            const btScalar len = remaining.length();
            if (len < btScalar(1e-6)) break;
            const btVector3 dir = remaining / len;
            const btScalar seg = std::min(len, kMaxSweep);
            const Cast c = sweep(b, pos, pos + dir * seg);
            if (!c.hit()) {
                pos += dir * seg;
                remaining = dir * (len - seg);
                continue;
            }
            ++hits;
            const btVector3& n = c.normal;
            // Stop a skin short of the surface, measured across it.
            const btScalar across = std::max(-dir.dot(n), btScalar(1e-3));
            const btScalar travel = std::max(btScalar(0), seg * c.fraction - kSkin / across);
            pos += dir * travel;
            if (n.y() >= kGroundNormalY) ground = true;
            remaining = dir * (len - travel);
            // Keep only what runs along the surface; against two surfaces, along their crease.
            remaining -= n * remaining.dot(n);
            // (Two faces in one plane, such as the seam between two crates, need no crease.)
            constexpr btScalar into = btScalar(-1e-6);
            if (planeCount >= 1 && remaining.dot(planes[0]) < into) {
                btVector3 crease = planes[0].cross(n);
                if (crease.length2() < btScalar(1e-8)) break;  // facing surfaces: nowhere to go
                crease.normalize();
                remaining = crease * crease.dot(remaining);
            }
            if (planeCount >= 2) {
                if (remaining.dot(planes[0]) < into || remaining.dot(planes[1]) < into) break;
                planes[0] = planes[1];
                planeCount = 1;
            }
            planes[planeCount++] = n;
        }
        // A fall that ended within a couple of skins of the ground counts as standing on it.
        if (falling && !ground) {
            const Cast c = sweep(b, pos, pos - btVector3(0, 3 * kSkin, 0));
            ground = c.hit() && c.normal.y() >= kGroundNormalY;
        }
        // Moves without a vertical part (walking) keep what the last fall found.
        if (disp.y() != 0 || ground) b.grounded = ground;
        return pos;
    }

    void moveCentre(Body& b, const btVector3& centre) {
        b.pose.position = toGlm(centre) - b.shape.center;
        placeBody(b);
    }

    // ---- contacts -----------------------------------------------------------------------

    StepResult collect() {
        std::vector<uint64_t> now;
        const int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int points = m->getNumContacts();
            if (points == 0) continue;
            const int a = m->getBody0()->getUserIndex();
            const int b = m->getBody1()->getUserIndex();
            uint64_t key = pairKey(a, b);
            btScalar closest = m->getContactPoint(0).getDistance();
            for (int p = 1; p < points; ++p) closest = std::min(closest, m->getContactPoint(p).getDistance());
            if (closest <= kTouchStart || std::binary_search(touching.begin(), touching.end(), key))
                now.push_back(key);
        }
        std::sort(now.begin(), now.end());
        now.erase(std::unique(now.begin(), now.end()), now.end());

        StepResult result;
        // (trigger, group) pairs already inside: a group's colliders arrive together, so a
        // dog's capsule and its body box entering a catch zone make one entry, not two.
        std::vector<std::pair<int, uint64_t>> inside;
        bool insideBuilt = false;
        const auto arrives = [&](const Body& trig, const Body& other) {
            if (other.user == 0) return true;
            if (!insideBuilt) {
                insideBuilt = true;
                for (uint64_t k : touching) {
                    const Body* x = bodies[size_t(keyFirst(k)) - 1].get();
                    const Body* y = bodies[size_t(keySecond(k)) - 1].get();
                    if (!x || !y) continue;
                    if (x->trigger && y->user != 0) inside.push_back({x->id, y->user});
                    if (y->trigger && x->user != 0) inside.push_back({y->id, x->user});
                }
            }
            const std::pair<int, uint64_t> at{trig.id, other.user};
            if (std::find(inside.begin(), inside.end(), at) != inside.end()) return false;
            inside.push_back(at);
            return true;
        };
        for (uint64_t key : now) {
            if (std::binary_search(touching.begin(), touching.end(), key)) continue;
            const Body* a = bodies[size_t(keyFirst(key)) - 1].get();
            const Body* b = bodies[size_t(keySecond(key)) - 1].get();
            if (a->trigger && arrives(*a, *b)) result.triggerEntries.push_back({a->id, b->id});
            if (b->trigger && arrives(*b, *a)) result.triggerEntries.push_back({b->id, a->id});
            if (!a->trigger && !b->trigger &&
                (a->motion == Motion::Dynamic || b->motion == Motion::Dynamic))
                result.collisionStarts.push_back({a->id, b->id});
        }
        touching = std::move(now);
        for (int id : moved)
            if (bodies[size_t(id) - 1]) bodies[size_t(id) - 1]->moved = false;
        moved.clear();
        std::sort(result.triggerEntries.begin(), result.triggerEntries.end(),
                  [](const TriggerEntry& x, const TriggerEntry& y) {
                      return x.trigger != y.trigger ? x.trigger < y.trigger : x.other < y.other;
                  });
        return result;
    }
};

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

// ---- PhysicsWorld ---------------------------------------------------------------------------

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
    if (desc.motion == Motion::Dynamic && !(desc.mass > 0.0f && std::isfinite(desc.mass))) {
        impl_->warn("addBody: a dynamic body needs a positive mass, using 1");
        body->mass = 1.0f;
    }
    return impl_->add(std::move(body));
}

void PhysicsWorld::removeBody(int id) {
    Body* b = impl_->find(id, "removeBody");
    if (!b) return;
    if (b->enabled) impl_->world.removeRigidBody(b->rigid.get());
    impl_->forgetPairs(id);
    impl_->bodies[size_t(id) - 1].reset();
    --impl_->liveCount;
}

bool PhysicsWorld::has(int id) const {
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
    if (current.position == position && current.rotation == rot && current.scale == scale) return;
    const bool rescaled = b->pose.scale != scale;
    b->pose.position = position;
    b->pose.rotation = rot;
    b->pose.scale = scale;
    if (rescaled && !b->character) {
        impl_->rebuild(*b, [&] {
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
    b->rigid->applyCentralImpulse(toBt(impulse));
}

void PhysicsWorld::setUseGravity(int id, bool useGravity) {
    Body* b = impl_->find(id, "setUseGravity");
    if (!b || b->useGravity == useGravity) return;
    b->useGravity = useGravity;
    if (b->motion == Motion::Dynamic) impl_->rebuild(*b, [] {});
}

void PhysicsWorld::setGravity(const Vec3& g) {
    impl_->gravity = toBt(g);
    impl_->world.setGravity(impl_->gravity);
    for (auto& b : impl_->bodies)
        if (b && b->motion == Motion::Dynamic && !b->useGravity) b->rigid->setGravity(btVector3(0, 0, 0));
}

Vec3 PhysicsWorld::gravity() const { return toGlm(impl_->gravity); }

int PhysicsWorld::addCharacter(float radius, float height, const Vec3& position, const Vec3& center,
                               uint64_t user) {
    auto body = std::make_unique<Body>();
    body->character = true;
    body->motion = Motion::Kinematic;
    body->shape = ShapeDesc::capsule(radius, height, center);
    body->user = user;
    body->pose.position = position;
    if (!(radius > 0.0f) || !(height > 0.0f))
        impl_->warn("addCharacter: radius and height must be positive");
    return impl_->add(std::move(body));
}

Vec3 PhysicsWorld::moveCharacter(int id, const Vec3& displacement) {
    Body* b = impl_->find(id, "moveCharacter");
    if (!b) return Vec3(0.0f);
    if (!b->character) {
        impl_->warn("moveCharacter: body " + std::to_string(id) + " is not a character");
        return impl_->currentPose(*b).position;
    }
    if (!b->enabled) return b->pose.position;
    if (!std::isfinite(displacement.x) || !std::isfinite(displacement.y) || !std::isfinite(displacement.z)) {
        impl_->warn("moveCharacter: displacement is not a finite vector");
        return b->pose.position;
    }
    impl_->moveCentre(*b, impl_->slide(*b, toBt(displacement)));
    return b->pose.position;
}

void PhysicsWorld::setCharacterGravity(int id, float g) {
    Body* b = impl_->find(id, "setCharacterGravity");
    if (!b) return;
    if (!b->character) {
        impl_->warn("setCharacterGravity: body " + std::to_string(id) + " is not a character");
        return;
    }
    b->charGravity = std::isfinite(g) ? g : 0.0f;
    if (b->charGravity == 0.0f) b->fallSpeed = 0.0f;
}

bool PhysicsWorld::characterGrounded(int id) const {
    const Body* b = impl_->find(id, "characterGrounded");
    return b && b->grounded;
}

std::optional<RayHit> PhysicsWorld::raycast(const Vec3& from, const Vec3& to, bool hitTriggers) const {
    RayCallback cb(toBt(from), toBt(to), hitTriggers);
    impl_->world.rayTest(toBt(from), toBt(to), cb);
    if (!cb.hasHit() || !cb.m_collisionObject) return std::nullopt;
    RayHit hit;
    hit.id = cb.m_collisionObject->getUserIndex();
    hit.point = toGlm(cb.m_hitPointWorld);
    hit.normal = toGlm(cb.m_hitNormalWorld.safeNormalize());
    hit.distance = float(cb.m_closestHitFraction) * glm::length(to - from);
    return hit;
}

StepResult PhysicsWorld::step(double dt) {
    Impl& w = *impl_;
    if (dt > 0.0) {
        const btScalar h = btScalar(dt);
        for (auto& b : w.bodies) {
            if (!b || !b->character || !b->enabled || b->charGravity == 0.0f) continue;
            b->fallSpeed += b->charGravity * float(dt);
            const btScalar startY = b->rigid->getWorldTransform().getOrigin().y();
            const btVector3 end = w.slide(*b, btVector3(0, -b->fallSpeed * h, 0));
            w.moveCentre(*b, end);
            // Held up by ground or wedged between steep walls, the fall speed is what it fell.
            const float fell = float((startY - end.y()) / h);
            b->fallSpeed = b->grounded ? 0.0f : std::clamp(fell, 0.0f, b->fallSpeed);
        }
        // One step of exactly dt: the engine's step is already fixed in the headless program,
        // and a single step keeps reports in the frame they belong to.
        w.world.stepSimulation(h, 0);
    } else {
        w.world.performDiscreteCollisionDetection();
    }
    return w.collect();
}

size_t PhysicsWorld::bodyCount() const { return impl_->liveCount; }

void PhysicsWorld::setStaticTriggerPairs(bool report) {
    Impl& w = *impl_;
    if (w.filter.staticTriggerPairs == report) return;
    w.filter.staticTriggerPairs = report;
    // The broadphase filters pairs when they appear: start it over with the new rule.
    for (auto& b : w.bodies) {
        if (!b || !b->enabled) continue;
        w.world.removeRigidBody(b->rigid.get());
        w.addToWorld(*b);
    }
    w.touching.erase(std::remove_if(w.touching.begin(), w.touching.end(),
                                    [&](uint64_t k) {
                                        return !pairWanted(w.bodies[size_t(keyFirst(k)) - 1]->rigid.get(),
                                                           w.bodies[size_t(keySecond(k)) - 1]->rigid.get(), report);
                                    }),
                     w.touching.end());
}

bool PhysicsWorld::staticTriggerPairs() const { return impl_->filter.staticTriggerPairs; }

}  // namespace dw
