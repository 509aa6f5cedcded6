// Ray casts against the world's colliders.
#include "engine/physics/PhysicsInternals.h"

namespace dw {

namespace {

// Keeps the nearest hit as its base does, but turns triggers away before their shapes are tested,
// so a trigger in front cannot hide the solid body behind it.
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

}  // namespace

std::optional<RayHit> PhysicsWorld::raycast(const Vec3& from, const Vec3& to, bool hitTriggers) const {
    RayCallback cb(toBt(from), toBt(to), hitTriggers);
    impl_->world.rayTest(toBt(from), toBt(to), cb);
    // A miss gives no value at all, so an id in a result belongs to a body that was hit.
    if (!cb.hasHit() || !cb.m_collisionObject) return std::nullopt;
    RayHit hit;
    hit.id = cb.m_collisionObject->getUserIndex();
    hit.point = toGlm(cb.m_hitPointWorld);
    hit.normal = toGlm(cb.m_hitNormalWorld.safeNormalize());
    // The fraction runs from 0 at from to 1 at to: 0.25 on a segment 8 long is a distance of 2.
    hit.distance = float(cb.m_closestHitFraction) * glm::length(to - from);
    return hit;
}

}  // namespace dw
