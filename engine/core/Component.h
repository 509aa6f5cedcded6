#pragma once
// Base of everything attached to a scene object: the game's scripts and the engine's own
// components (colliders, animation players, path followers, screen elements...).
#include <string>
#include <string_view>
#include <type_traits>

namespace dw {

class Engine;
class Object;
class Transform;
class Collider;
struct Collision;

class Component;

// The per-frame hooks a component type overrides: the frame loop visits only those that have
// work in each pass. Unknown types (made elsewhere and attached) are visited in both.
enum FrameHooks : unsigned { kEveryFrameHook = 1u, kAfterFrameHook = 2u, kAllFrameHooks = 3u };

class Component {
public:
    virtual ~Component() = default;

    Object& object() const { return *object_; }
    // Inline in Object.h: scripts call these many times a frame.
    inline Transform& transform() const;
    inline Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    inline bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }

    const std::string& typeName() const { return typeName_; }

    template <class T>
    static constexpr unsigned frameHooksOf();

    // Hooks, named after the moments the game uses.
    virtual void onLoad() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onFirstFrame() {}
    virtual void everyFrame() {}
    virtual void afterFrame() {}
    virtual void onTriggerEntry(Collider&) {}
    virtual void onCollision(const Collision&) {}
    virtual void onAppPause(bool) {}
    virtual void onAppQuit() {}
    virtual void onDestroy() {}

private:
    friend class Object;
    friend class Engine;
    friend class Registry;
    Object* object_ = nullptr;
    std::string typeName_;
    bool enabled_ = true;
    bool loaded_ = false;
    bool started_ = false;
    bool destroyed_ = false;
    bool registered_ = false;
    unsigned hooks_ = kAllFrameHooks;
};

template <class T>
constexpr unsigned Component::frameHooksOf() {
    // &T::hook names the class that last declared it; a hook out of reach (protected) counts
    // as overridden.
    unsigned h = 0;
    if constexpr (requires { &T::everyFrame; }) {
        if (!std::is_same_v<decltype(&T::everyFrame), void (Component::*)()>) h |= kEveryFrameHook;
    } else {
        h |= kEveryFrameHook;
    }
    if constexpr (requires { &T::afterFrame; }) {
        if (!std::is_same_v<decltype(&T::afterFrame), void (Component::*)()>) h |= kAfterFrameHook;
    } else {
        h |= kAfterFrameHook;
    }
    return h;
}

}  // namespace dw
