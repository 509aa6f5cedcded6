// The character controller: a capsule moved by sweeps that slide along solid colliders,
// pushed out of what moved into it, and standing on what it lands on.
#include "engine/physics/PhysicsInternals.h"

#include <optional>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpa2.h>

namespace dw {

namespace {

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

}  // namespace

void PhysicsWorld::Impl::solidsNear(const Body& b, const btVector3& mn, const btVector3& mx, std::vector<btCollisionObject*>& out) {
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

PhysicsWorld::Impl::Cast PhysicsWorld::Impl::sweep(Body& b, const btVector3& from, const btVector3& to) {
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

btVector3 PhysicsWorld::Impl::depenetrate(Body& b, btVector3 pos) {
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

btVector3 PhysicsWorld::Impl::slide(Body& b, const btVector3& disp) {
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

void PhysicsWorld::Impl::moveCentre(Body& b, const btVector3& centre) {
    b.pose.position = toGlm(centre) - b.shape.center;
    placeBody(b);
}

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

}  // namespace dw
