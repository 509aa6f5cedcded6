// Which pairs of bodies the world looks at, and the switch for static trigger pairs.
#include "engine/physics/PhysicsInternals.h"

namespace dw {

// Which pairs the world looks at: pairs with a trigger (for every kind of collider, or only
// when one of the two is not static), and solid pairs with a dynamic body (the only ones that
// respond or report). Static and kinematic solids never meet each other.
bool physics_internal::pairWanted(const btCollisionObject* a, const btCollisionObject* b, bool staticTriggerPairs) {
    if (isTriggerObject(a) || isTriggerObject(b))
        return staticTriggerPairs || !isStaticObject(a) || !isStaticObject(b);
    return isDynamicObject(a) || isDynamicObject(b);
}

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
