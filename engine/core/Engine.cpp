/*
 * Runs the world of objects and components: places trees in it, drives their hooks frame by frame,
 * answers searches and tears objects down. addToWorld lists a tree's objects in objects_ and its
 * components in raw-pointer lists, which frame() then walks. Destruction has two steps: objects
 * are marked and queued, then flushDestroyed runs their hooks, compacts the lists and only after
 * that lets the objects go. Services sit in their own map by type. The counters componentSet_ and
 * servicesChanged_ tell the cached lookups when their answers are stale.
 */
#include "engine/core/Engine.h"

#include <cxxabi.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace dw {

Engine::Engine() {
    inertObject_ = std::make_shared<Object>(*this, "(missing)");
    inertObject_->inert_ = true;
    inertObject_->activeSelf_ = false;
    log.setClock(nullptr);
    // The core's own service: where scenes and assets are read from.
    setService(std::make_shared<AssetFolder>());
}

Engine::~Engine() {
    // Scripts go before the services they may use; nothing runs hooks any more.
    scheduler.compact();
    // Components go in a pass of their own, while every object in the list still exists.
    for (auto& o : objects_) o->components_.clear();
    objects_.clear();
    components_.clear();
    ++componentSet_;
    typed_.clear();
    everyFrame_.clear();
    afterFrame_.clear();
    unstarted_.clear();
    // Services go in the reverse of their registration: later ones may use earlier ones.
    for (auto& p : phases_) p.clear();
    for (auto it = serviceOrder_.rbegin(); it != serviceOrder_.rend(); ++it) {
        services_.erase(*it);
        ++servicesChanged_;  // a service going may still ask for one that went before it
    }
}

// Slots are shared by all engines and threads, each of which indexes its own caches with them.
// Only uniqueness matters, so relaxed ordering is enough.
size_t Engine::nextTypeSlot() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Compares addresses and never reads through c, so forEachActive can ask about a component that
// may already be freed.
bool Engine::registered(const Component* c) const {
    return std::find(components_.begin(), components_.end(), c) != components_.end();
}

// A replaced service keeps its first place in serviceOrder_, so each type is listed once. A null
// service stays in the map as a null entry, which findService returns as nullptr.
void Engine::keep(std::type_index type, std::shared_ptr<void> service) {
    if (services_.find(type) == services_.end()) serviceOrder_.push_back(type);
    services_[type] = std::move(service);
    ++servicesChanged_;
}

std::string Engine::serviceName(std::type_index type) {
    std::string name = type.name();
    int status = 0;
    // __cxa_demangle hands back a malloc'd buffer that must be freed here; on failure it gives
    // null and the raw type name is used. "dw::AssetFolder" ends up as "AssetFolder".
    if (char* plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status)) {
        name = plain;
        std::free(plain);
    }
    if (name.rfind("dw::", 0) == 0) name.erase(0, 4);
    return name;
}

void Engine::missingService(std::type_index type) {
    const std::string line = "engine: no " + serviceName(type) + " service is registered (register it at start-up)";
    log.write(line);
    throw std::logic_error(line);
}

// The parent is set before the object joins the world, because activateTree reads the parent's
// active state to decide the child's.
ObjectRef Engine::create(const std::string& name, Object* parent) {
    auto o = makeDetached(name);
    if (parent) o->transform().setParent(&parent->transform(), false);
    addToWorld(o);
    return o->ref();
}

std::shared_ptr<Object> Engine::makeDetached(const std::string& name) {
    return std::make_shared<Object>(*this, name);
}

void Engine::addToWorld(const std::shared_ptr<Object>& root) {
    // Flatten the tree in depth-first order: parents before children, siblings in order.
    std::vector<Object*> order;
    std::vector<Object*> stack{root.get()};
    std::function<void(Object*)> walk = [&](Object* o) {
        order.push_back(o);
        for (Object* k : o->children_) walk(k);
    };
    walk(root.get());
    // The whole tree is registered before activateTree runs any hook. Objects already in the world
    // are passed over, so nothing is listed twice.
    for (Object* o : order) {
        if (o->inWorld_) continue;
        o->inWorld_ = true;
        objects_.push_back(o == root.get() ? root : o->shared_from_this());
        for (auto& c : o->components_) registerComponent(*c);
    }
    activateTree(*root);
}

// The lists borrow the pointer; the object owns the component. A destroyed component must
// therefore leave them through compactComponents before its object is dropped.
void Engine::registerComponent(Component& c) {
    if (c.registered_) return;
    c.registered_ = true;
    components_.push_back(&c);
    ++componentSet_;
    if (c.hooks_ & kEveryFrameHook) everyFrame_.push_back(&c);
    if (c.hooks_ & kAfterFrameHook) afterFrame_.push_back(&c);
    if (!c.started_) unstarted_.push_back(&c);
}

void Engine::activateTree(Object& o) {
    const bool parentActive = o.parent_ ? o.parent_->activeInHierarchy_ : true;
    // Cleared first so that the update starts from an inactive object; a root counts as having an
    // active parent.
    o.activeInHierarchy_ = false;
    o.updateActiveInHierarchy(parentActive);
}

ObjectRef Engine::find(std::string_view name) const {
    return firstLive([&](const Object& o) { return o.name_ == name; },
                     [&] { return "find(\"" + std::string(name) + "\") found nothing"; });
}

ObjectRef Engine::findWithTag(std::string_view tag) const {
    return firstLive([&](const Object& o) { return o.tag_ == tag; },
                     [&] { return "findWithTag(\"" + std::string(tag) + "\") found nothing"; });
}

std::vector<ObjectRef> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<ObjectRef> out;
    forEachInLoadOrder([&](Object& o) {
        if (o.activeInHierarchy_ && !o.destroyPending_ && o.tag_ == tag) out.push_back(o.ref());
        return false;
    });
    return out;
}

// Objects marked for destruction are still included until flushDestroyed drops them.
std::vector<Object*> Engine::allObjects() const {
    std::vector<Object*> out;
    out.reserve(objects_.size());
    forEachInLoadOrder([&](Object& o) {
        out.push_back(&o);
        return false;
    });
    return out;
}

void Engine::frame(double realStep) {
    inFrame_ = true;
    time.advance(realStep);

    // Index loops: a phase's list may grow while it runs.
    const auto& input = phases_[static_cast<size_t>(Phase::SampleInput)];
    for (size_t si = 0; si < input.size(); ++si) input[si]->sampleInput();

    const auto& physics = phases_[static_cast<size_t>(Phase::Physics)];
    // A step of zero skips physics only; the component hooks below still run.
    if (time.deltaTime > 0)
        for (size_t si = 0; si < physics.size(); ++si) physics[si]->physics(time.deltaTime);

    // Component::isActiveAndEnabled(), spelled out here so the loops need no call per component.
    auto live = [](const Component* c) {
        return c->enabled_ && !c->destroyed_ && c->object_ && c->object_->activeInHierarchy_;
    };
    // First-frame hooks, in scene order. Only components not yet started are visited; those
    // that stay inactive or disabled wait for a later frame. A component made by one of these
    // hooks is appended and visited in the same pass.
    if (!unstarted_.empty()) {
        // Compacts in place: keep never passes i. With A and C active and B inactive, B moves to
        // slot 0 and the list shrinks to one entry, B.
        size_t keep = 0;
        for (size_t i = 0; i < unstarted_.size(); ++i) {
            Component* c = unstarted_[i];
            if (c->started_ || c->destroyed_) continue;
            if (live(c)) {
                c->started_ = true;
                c->onFirstFrame();
            } else {
                unstarted_[keep++] = c;
            }
        }
        unstarted_.resize(keep);
    }
    for (size_t i = 0; i < everyFrame_.size(); ++i) {
        Component* c = everyFrame_[i];
        // A component that joins during this pass is reached by the loop, but started_ is still
        // false, so it waits for its first-frame hook next frame.
        if (c->started_ && live(c)) c->everyFrame();
    }
    scheduler.tick();
    for (size_t i = 0; i < afterFrame_.size(); ++i) {
        Component* c = afterFrame_[i];
        if (c->started_ && live(c)) c->afterFrame();
    }
    // End of frame: scene loads, then destructions.
    while (!endOfFrame_.empty()) {
        // The list is moved out so that work which queues more work does not grow the vector being
        // walked; the outer loop runs the additions in this same frame.
        auto work = std::move(endOfFrame_);
        endOfFrame_.clear();
        for (auto& w : work) w();
    }
    flushDestroyed();
    const auto& end = phases_[static_cast<size_t>(Phase::EndOfFrame)];
    for (size_t si = 0; si < end.size(); ++si) end[si]->endOfFrame();
    inFrame_ = false;
}

// Systems hear of it before components. Disabled and inactive components are told too, as long as
// they have loaded.
void Engine::appPause(bool paused) {
    const auto& pause = phases_[static_cast<size_t>(Phase::AppPause)];
    for (size_t si = 0; si < pause.size(); ++si) pause[si]->appPause(paused);
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && !c->destroyed_ && c->loaded_) c->onAppPause(paused);
}

void Engine::appQuit() {
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && !c->destroyed_ && c->loaded_) c->onAppQuit();
}

// Survival is decided at the root, so a child under a surviving root stays whatever its own flag
// says.
void Engine::clearScene() {
    for (auto& o : objects_)
        if (!o->transform_.root().object().survives_) o->destroy();
    flushDestroyed();
}

// All onDisable hooks run before the first onDestroy. Sequences and invokes are stopped after
// onDestroy, so those the hook itself starts are covered as well.
void Engine::destroyNow(Object& o) {
    ++worldChanges_;
    if (o.inWorld_ && o.activeInHierarchy_) {
        for (auto& c : o.components_)
            if (c->enabled_ && c->loaded_ && !c->destroyed_) c->onDisable();
    }
    o.activeInHierarchy_ = false;
    for (auto& c : o.components_) {
        if (c->destroyed_) continue;
        if (c->loaded_) c->onDestroy();
        c->destroyed_ = true;
        scheduler.stopAll(*c);
        scheduler.cancelInvoke(*c, {});
    }
    componentsDirty_ = true;
}

void Engine::flushDestroyed() {
    if (destroyQueue_.empty()) return;
    auto queue = std::move(destroyQueue_);
    destroyQueue_.clear();
    // Objects moved under a doomed parent after it was marked go with it.
    for (size_t i = 0; i < queue.size(); ++i)
        for (Object* k : queue[i]->children_)
            if (!k->destroyPending_) {
                // Marking before queueing keeps a child from being listed twice. The loop later
                // reaches the child itself, so with A over B over C, a queue of A grows to A, B,
                // C.
                k->destroyPending_ = true;
                queue.push_back(k);
            }
    // Hooks run for the whole queue before any link is cut, so they still see parents and
    // children.
    for (Object* o : queue) destroyNow(*o);
    // Detach destroyed objects from surviving parents, then drop them.
    for (Object* o : queue) {
        // Only a surviving parent needs its list mended; a doomed one has its children_ cleared
        // below.
        if (o->parent_ && !o->parent_->destroyPending_) {
            auto& sib = o->parent_->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
        }
    }
    // Must come before drop is cleared: the component lists hold raw pointers into the objects
    // about to go.
    compactComponents();
    scheduler.compact();
    // Splitting in sequence keeps the load order that searches depend on.
    std::vector<std::shared_ptr<Object>> keep;
    keep.reserve(objects_.size());
    std::vector<std::shared_ptr<Object>> drop;
    for (auto& o : objects_) (o->destroyPending_ ? drop : keep).push_back(std::move(o));
    objects_ = std::move(keep);
    for (auto& o : drop) {
        o->inWorld_ = false;
        o->parent_ = nullptr;
        o->children_.clear();
        // A component somebody still holds outlives its object: it points at the stand-in.
        for (auto& c : o->components_) c->object_ = inertObject_.get();
    }
    drop.clear();
    if (!destroyQueue_.empty()) flushDestroyed();  // onDestroy hooks destroyed more
}

void Engine::compactComponents() {
    if (!componentsDirty_) return;
    const auto gone = [](Component* c) { return !c || c->destroyed_; };
    for (auto* list : {&components_, &everyFrame_, &afterFrame_})
        list->erase(std::remove_if(list->begin(), list->end(), gone), list->end());
    // Tells a running forEachActive that its list is out of date, so it checks each remaining
    // pointer with registered() before use.
    ++componentSet_;
    unstarted_.erase(std::remove_if(unstarted_.begin(), unstarted_.end(), [](Component* c) { return c->destroyed_; }),
                     unstarted_.end());
    componentsDirty_ = false;
}

namespace detail {
// A label such as find("Door") found nothing is written with "; call ignored" after it.
void reportEmpty(Engine* engine, const std::string& label) {
    const std::string line = (label.empty() ? std::string("empty reference") : label) + "; call ignored";
    if (engine) engine->log.write(line);
    else std::cerr << line << " (a handle of no engine)\n";
}

Engine& standInWorld() {
    static thread_local Engine world;
    return world;
}
}  // namespace detail

}  // namespace dw
