#pragma once
// The engine: owns the scene objects, the frame loop, the clock, the log, the registry, the
// sequence scheduler and the services (physics, input, audio, preference store...).
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/AssetFolder.h"
#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"
#include "engine/core/Time.h"

namespace dw {

// The moments of a frame (and of the app's life) that a system takes part in. A system is
// registered at start-up with the phases it runs in; within a phase, systems run in the order
// they were registered.
enum class Phase { SampleInput, Physics, EndOfFrame, AppPause };

class System {
public:
    virtual ~System() = default;
    virtual void sampleInput() {}
    virtual void physics(double /*dt*/) {}
    virtual void endOfFrame() {}
    virtual void appPause(bool /*paused*/) {}
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Log log;
    Time time;
    Registry registry;
    Scheduler scheduler{*this};

    // ---- objects ----
    // A new object in the world, active, at the top of the hierarchy or under parent.
    ObjectRef create(const std::string& name, Object* parent = nullptr);
    // An object not yet in the world (the scene loader builds whole trees first).
    std::shared_ptr<Object> makeDetached(const std::string& name);
    // Puts a detached tree in the world: load and enable hooks run for what is active.
    void addToWorld(const std::shared_ptr<Object>& root);
    // Destroys every object that does not survive scene loads, now.
    void clearScene();

    ObjectRef find(std::string_view name) const;
    ObjectRef findWithTag(std::string_view tag) const;
    std::vector<ObjectRef> findAllWithTag(std::string_view tag) const;
    // Every object in the world in load order (survivors first), active or not.
    std::vector<Object*> allObjects() const;
    size_t objectCount() const { return objects_.size(); }
    // Grows whenever an object or component is added, activated, deactivated, enabled,
    // disabled, destroyed, renamed, retagged or moved in the hierarchy: a search by name, tag,
    // path or type answers the same while it stays the same.
    std::uint64_t worldChanges() const { return worldChanges_; }

    // ---- frame ----
    void frame(double realStep);
    void appPause(bool paused);
    void appQuit();
    // Work done after the frame's draw: scene loads. Destructions follow them.
    void atEndOfFrame(std::function<void()> fn) { endOfFrame_.push_back(std::move(fn)); }
    bool inFrame() const { return inFrame_; }

    // ---- services ----
    // Registers a system made from this engine, running in the given phases. Registering the
    // same type twice keeps the first one (and logs it).
    template <class T>
    T& addSystem(std::initializer_list<Phase> phases) {
        if (T* existing = findService<T>()) return twice(typeid(T), *existing);
        return addSystem(std::make_shared<T>(*this), phases);
    }
    // The same for a system made elsewhere (the preference store, made before the engine's
    // services start).
    template <class T>
    T& addSystem(std::shared_ptr<T> s, std::initializer_list<Phase> phases) {
        static_assert(std::is_base_of_v<System, T>);
        if (T* existing = findService<T>()) return twice(typeid(T), *existing);
        T& ref = *s;
        keep(typeid(T), std::move(s));
        for (Phase p : phases) phases_[static_cast<size_t>(p)].push_back(&ref);
        return ref;
    }
    // Registers a plain service made from this engine: one that takes no part in the frame.
    template <class T>
    T& addService() {
        auto s = std::make_shared<T>(*this);
        T& ref = *s;
        setService(std::move(s));
        return ref;
    }
    // Registers (or replaces, or with nullptr removes) a plain service: one that takes no part
    // in the frame. A service type may name an interface it also answers as (`AlsoServes`).
    template <class T>
    void setService(std::shared_ptr<T> s) {
        static_assert(!std::is_base_of_v<System, T>, "systems are registered with addSystem and their phases");
        if constexpr (requires { typename T::AlsoServes; }) {
            using Also = typename T::AlsoServes;
            keep(typeid(Also), std::static_pointer_cast<Also>(s));
        }
        keep(typeid(T), std::move(s));
    }
    // The service of type T; one that was never registered is a start-up fault: one clear log
    // line, then std::logic_error.
    template <class T>
    T& service() {
        if (T* s = findService<T>()) return *s;
        missingService(typeid(T));
    }
    // Asked many times a frame (every screen rect asks for the UI): each type's answer is kept
    // until a service is registered, replaced or removed.
    template <class T>
    T* findService() const {
        const size_t slot = typeSlot<T>();
        if (slot < serviceCache_.size() && serviceCache_[slot].at == servicesChanged_)
            return static_cast<T*>(serviceCache_[slot].service);
        auto it = services_.find(typeid(T));
        T* found = it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
        if (slot >= serviceCache_.size()) serviceCache_.resize(slot + 1);
        serviceCache_[slot] = {servicesChanged_, found};
        return found;
    }

    // Calls fn on every component of the world that is enabled on an active object, in the
    // order they joined the world. The components of each type are listed once and listed
    // again only when components join or leave: menus and the bot ask every frame.
    // Components that fn adds are visited from the next call on.
    template <class T, class F>
    void forEachActive(F&& fn) const {
        const std::shared_ptr<const TypedList> items = componentsOf<T>();
        const std::uint64_t at = componentSet_;
        for (const auto& [c, t] : *items) {
            if (componentSet_ == at) {
                if (c->isActiveAndEnabled()) fn(*static_cast<T*>(t));
            } else if (registered(c)) {
                // The world changed under fn: only what is still in it is touched.
                if (auto* live = dynamic_cast<T*>(c); live && c->isActiveAndEnabled()) fn(*live);
            }
        }
    }

    // ---- stand-ins for empty handles ----
    template <class T>
    T& inert() {
        if constexpr (std::is_same_v<T, Object>) {
            return *inertObject_;
        } else if constexpr (std::is_same_v<T, Transform>) {
            return inertObject_->transform();
        } else {
            auto& slot = inert_[typeid(T)];
            if (!slot) {
                auto c = std::make_shared<T>();
                c->object_ = inertObject_.get();
                c->enabled_ = false;
                slot = c;
            }
            return *static_cast<T*>(slot.get());
        }
    }

private:
    // Each component of one type with its own pointer as that type.
    using TypedList = std::vector<std::pair<Component*, void*>>;
    struct TypedCache {
        std::uint64_t at = ~0ull;  // componentSet_ when it was listed
        std::shared_ptr<const TypedList> items;
    };
    static size_t nextTypeSlot();
    template <class T>
    static size_t typeSlot() {
        static const size_t slot = nextTypeSlot();
        return slot;
    }
    template <class T>
    std::shared_ptr<const TypedList> componentsOf() const {
        const size_t slot = typeSlot<T>();
        if (slot >= typed_.size()) typed_.resize(slot + 1);
        TypedCache& cache = typed_[slot];
        if (cache.at != componentSet_ || !cache.items) {
            auto list = std::make_shared<TypedList>();
            for (Component* c : components_)
                if (c && !c->destroyed_)
                    if (auto* t = dynamic_cast<T*>(c)) list->emplace_back(c, static_cast<void*>(t));
            cache.items = std::move(list);
            cache.at = componentSet_;
        }
        return cache.items;
    }
    bool registered(const Component* c) const;

    friend class Object;
    friend class Transform;
    friend class Component;
    void registerComponent(Component& c);
    void activateTree(Object& o);  // load/enable hooks for a tree just placed
    void runEnable(Component& c);
    void runDisable(Component& c);
    void destroyNow(Object& o);
    void flushDestroyed();
    void compactComponents();
    void keep(std::type_index type, std::shared_ptr<void> service);
    [[noreturn]] void missingService(std::type_index type);
    template <class T>
    T& twice(std::type_index type, T& existing) {
        log.write("engine: the " + serviceName(type) + " system is registered twice; the first one stays");
        return existing;
    }
    static std::string serviceName(std::type_index type);
    // The first object active in the hierarchy, in lookup order, that matches; none found is
    // an empty handle labelled by `missing()` (made only then).
    template <class Match, class Missing>
    ObjectRef firstLive(Match&& matches, Missing&& missing) const {
        ObjectRef found;
        forEachInLoadOrder([&](Object& o) {
            if (o.activeInHierarchy_ && !o.destroyPending_ && matches(o)) found = o.ref();
            return bool(found);
        });
        if (found) return found;
        return ObjectRef(nullptr, const_cast<Engine*>(this), missing());
    }
    // Visits the world in lookup order: the survivors first, then the scene, each in load
    // order. fn returns true to stop.
    template <class F>
    void forEachInLoadOrder(F&& fn) const {
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& o : objects_)
                if ((pass == 0) == o->transform_.root().object().survives_ && fn(*o)) return;
    }

    std::vector<std::shared_ptr<Object>> objects_;
    std::vector<Component*> components_;
    std::uint64_t componentSet_ = 0;  // moves whenever components_ gains or loses entries
    mutable std::vector<TypedCache> typed_;  // by typeSlot<T>()
    // The components whose type has work in the frame's two passes, in the same order.
    std::vector<Component*> everyFrame_;
    std::vector<Component*> afterFrame_;
    std::vector<Object*> destroyQueue_;
    std::vector<std::function<void()>> endOfFrame_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<std::type_index> serviceOrder_;  // registration order; they go in reverse
    struct CachedService {
        std::uint64_t at = 0;  // servicesChanged_ when it was looked up
        void* service = nullptr;
    };
    std::uint64_t servicesChanged_ = 1;
    mutable std::vector<CachedService> serviceCache_;  // by typeSlot<T>()
    std::array<std::vector<System*>, 4> phases_;
    std::unordered_map<std::type_index, std::shared_ptr<Component>> inert_;
    std::shared_ptr<Object> inertObject_;
    std::uint64_t worldChanges_ = 0;
    bool inFrame_ = false;
    bool componentsDirty_ = false;
    std::vector<Component*> unstarted_;  // first frame still to come, in scene order
};

namespace detail {
// The stand-ins for handles that were never given an engine (a default-made handle never
// assigned). They live in a world of their own, made on first use, that runs no frame and
// holds nothing else; the miss itself goes to standard error, since no log is known.
Engine& standInWorld();

template <class T>
T& inertFor(Engine* engine) {
    return (engine ? *engine : standInWorld()).template inert<T>();
}
}  // namespace detail

}  // namespace dw
