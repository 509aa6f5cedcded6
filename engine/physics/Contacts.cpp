// A step of the world and what it reports: trigger entries and collisions that start.
#include "engine/physics/PhysicsInternals.h"

namespace dw {

StepResult PhysicsWorld::Impl::collect() {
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

}  // namespace dw
