#pragma once
// Tweens: scale tweens of x and y, and position tweens along a path of points. A per-engine
// service (engine.service<TweenManager>()), so it lives across scene loads; tweens whose
// object is destroyed are dropped silently, and so are those of a destroyed owner script.
//
// Timing: tweens advance at the start of every frame, right after the clock, by the frame's
// game time (or its real time for a tween that ignores the time scale). A tween started
// during frame k first moves in frame k + 1. A delay counts down first; what is left of the
// frame step after the delay ends goes into the tween. The start value (the scale a scale
// tween goes from) is read when the delay is over, not when the tween is made.
//
// Several tweens may drive the same object at once: they are applied in the order they were
// made, so the latest one wins. With overwrite set, a tween that begins kills the earlier
// tweens of the same kind on its object instead (their completion callbacks do not run).
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "engine/tween/Ease.h"

namespace dw {

class WaypointPath;

struct TweenHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TweenHandle&) const = default;
};

struct TweenOptions {
    double delay = 0;
    Ease ease = Ease::Linear;
    bool ignoreTimeScale = false;
    // How many times the tween runs; each run restarts from the beginning. Below 1: endless.
    int loops = 1;
    // Path tweens: turn the object to look along the way it travels.
    bool orientToPath = true;
    // Called once when the last run ends (never for endless tweens, nor for killed ones).
    std::function<void()> onComplete;
    // A script that owns the tween: when it is destroyed the tween is dropped.
    std::weak_ptr<Component> owner;
};

class TweenManager : public System {
public:
    explicit TweenManager(Engine& engine) : engine_(engine) {}

    // Scales the object's local x and y to `xy` (z keeps its value) over `duration` seconds.
    TweenHandle scaleTo(Object& target, Vec2 xy, double duration, TweenOptions options = {});
    TweenHandle scaleTo(const ObjectRef& target, Vec2 xy, double duration, TweenOptions options = {});

    // Moves the object's world position along the polyline through `points`, at an even
    // speed along its length, in `duration` seconds per run.
    TweenHandle moveAlongPath(Object& target, std::vector<Vec3> points, double duration,
                              TweenOptions options = {});
    TweenHandle moveAlongPath(const ObjectRef& target, std::vector<Vec3> points, double duration,
                              TweenOptions options = {});
    // The path's points in world space, taken now.
    TweenHandle moveAlongPath(Object& target, const WaypointPath& path, double duration,
                              TweenOptions options = {});

    void kill(TweenHandle h);
    void killAll(const Object& target);
    void killAll();
    bool isActive(TweenHandle h) const;
    size_t count() const;

    bool overwrite() const { return overwrite_; }
    void setOverwrite(bool on) { overwrite_ = on; }

    // Moves every tween on; the frame does this with the frame's steps.
    void advance(double gameStep, double realStep);
    void sampleInput() override;

private:
    enum class Kind { Scale, Path };
    struct Tween {
        uint64_t id = 0;
        Kind kind = Kind::Scale;
        std::weak_ptr<Object> target;
        std::weak_ptr<Component> owner;
        bool hasOwner = false;
        double duration = 0;
        double delayLeft = 0;
        double elapsed = 0;
        bool begun = false;
        bool dead = false;
        Ease ease = Ease::Linear;
        bool ignoreTimeScale = false;
        int loopsLeft = 1;  // 0: endless
        bool orient = true;
        Vec2 from{1, 1}, to{1, 1};
        std::vector<Vec3> points;
        std::vector<float> distance;  // distance along the path to each point
        std::function<void()> onComplete;
    };

    TweenHandle add(Object& target, Tween t);
    void begin(Tween& t, Object& o);
    void apply(const Tween& t, Object& o, float progress) const;
    bool ownerGone(const Tween& t) const;

    Engine& engine_;
    std::vector<Tween> tweens_;
    uint64_t nextId_ = 1;
    bool overwrite_ = false;
};

// The tween facility has no scene components; present for the engine's type list.
void registerTweenTypes(Registry& r);

}  // namespace dw
