#pragma once
// Base of everything attached to a scene object: the game's scripts and the engine's own
// components (colliders, animation players, path followers, screen elements...).
#include <string>
#include <string_view>

namespace dw {

class Engine;
class Object;
class Transform;
class Collider;
struct Collision;

class Component {
public:
    virtual ~Component() = default;

    Object& object() const { return *object_; }
    Transform& transform() const;
    Engine& engine() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }

    const std::string& typeName() const { return typeName_; }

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
};

}  // namespace dw
