#pragma once
// The engine: owns the scene objects, the frame loop, the clock, the log, the registry, the
// sequence scheduler and the services (physics, input, audio, preference store...).
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Object.h"
#include "engine/core/Registry.h"
#include "engine/core/Sequence.h"
#include "engine/core/Time.h"

namespace dw {

// A service that takes part in the frame: the engine calls these phases in the order the
// services were created.
class System {
public:
    virtual ~System() = default;
    virtual void sampleInput() {}
    virtual void physics(double /*dt*/) {}
    virtual void beforeDraw() {}
    virtual void draw() {}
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

    // ---- frame ----
    void frame(double realStep);
    void appPause(bool paused);
    void appQuit();
    // Work done after the frame's draw: scene loads. Destructions follow them.
    void atEndOfFrame(std::function<void()> fn) { endOfFrame_.push_back(std::move(fn)); }
    bool inFrame() const { return inFrame_; }

    // ---- services ----
    template <class T>
    T& service() {
        auto it = services_.find(typeid(T));
        if (it != services_.end()) return *static_cast<T*>(it->second.get());
        auto s = std::make_shared<T>(*this);
        T& ref = *s;
        services_[typeid(T)] = s;
        if constexpr (std::is_base_of_v<System, T>) systems_.push_back(&ref);
        return ref;
    }
    template <class T>
    T* findService() const {
        auto it = services_.find(typeid(T));
        return it == services_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    template <class T>
    void setService(std::shared_ptr<T> s) {
        if constexpr (std::is_base_of_v<System, T>) {
            if (!findService<T>()) systems_.push_back(s.get());
        }
        services_[typeid(T)] = std::move(s);
    }

    // Calls fn on every component of the world that is enabled on an active object.
    template <class T, class F>
    void forEachActive(F&& fn) const {
        for (Component* c : components_)
            if (c && c->isActiveAndEnabled())
                if (auto* t = dynamic_cast<T*>(c)) fn(*t);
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
    friend class Object;
    friend class Component;
    void registerComponent(Component& c);
    void activateTree(Object& o);  // load/enable hooks for a tree just placed
    void runEnable(Component& c);
    void runDisable(Component& c);
    void destroyNow(Object& o);
    void flushDestroyed();
    void compactComponents();

    std::vector<std::shared_ptr<Object>> objects_;
    std::vector<Component*> components_;
    std::vector<Object*> destroyQueue_;
    std::vector<std::function<void()>> endOfFrame_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> services_;
    std::vector<System*> systems_;
    std::unordered_map<std::type_index, std::shared_ptr<Component>> inert_;
    std::shared_ptr<Object> inertObject_;
    bool inFrame_ = false;
    bool componentsDirty_ = false;
    std::vector<Component*> unstarted_;  // first frame still to come, in scene order
};

namespace detail {
template <class T>
T& inertFor(Engine* engine) {
    if (engine) return engine->template inert<T>();
    // A handle that never belonged to an engine: the process keeps one stand-in engine.
    static thread_local Engine fallback;
    return fallback.template inert<T>();
}
}  // namespace detail

}  // namespace dw
