/*
 * Runs scale and path tweens held in one vector, from creation to removal. The public starters
 * fill a Tween and pass it to add(), which numbers it and holds its target weakly. advance() then
 * waits out the delay, calls begin() once, works out the progress and hands it to apply(). Killing
 * and finishing just set a dead flag, and the vector is compacted at the end of advance(), so
 * indices stay valid while completion callbacks run.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cmath>

#include "engine/paths/WaypointPath.h"

namespace dw {

void registerTweenTypes(Registry&) {}

TweenHandle TweenManager::add(Object& target, Tween t) {
    if (&target == &engine_.inert<Object>() || target.destroyed()) return {};  // already logged
    // Ids start at 1, so the empty handle (id 0) matches no tween. They rise along the vector,
    // which makes "made earlier" the same as "smaller id" in begin().
    t.id = nextId_++;
    t.target = target.shared_from_this();
    tweens_.push_back(std::move(t));
    return TweenHandle{tweens_.back().id};
}

namespace {
void copyOptions(const TweenOptions& o, double duration, auto& t) {
    // With 0.0 as the first argument, std::max turns a NaN as well as a negative duration into 0.
    t.duration = std::max(0.0, duration);
    t.delayLeft = std::max(0.0, o.delay);
    t.ease = o.ease;
    t.ignoreTimeScale = o.ignoreTimeScale;
    t.loopsLeft = o.loops < 1 ? 0 : o.loops;
    t.orient = o.orientToPath;
    t.onComplete = o.onComplete;
    t.owner = o.owner;
    // Remembered separately because an expired weak_ptr looks the same as one that was never set;
    // ownerGone() needs to tell them apart.
    t.hasOwner = !o.owner.expired();
}
}  // namespace

TweenHandle TweenManager::scaleTo(Object& target, Vec2 xy, double duration, TweenOptions options) {
    Tween t;
    t.kind = Kind::Scale;
    t.to = xy;
    copyOptions(options, duration, t);
    return add(target, std::move(t));
}

TweenHandle TweenManager::scaleTo(const ObjectRef& target, Vec2 xy, double duration, TweenOptions options) {
    Object* o = target.get();
    if (!o) {
        engine_.log.write((target.label().empty() ? std::string("empty reference") : target.label()) +
                          "; scale tween ignored");
        return {};
    }
    return scaleTo(*o, xy, duration, std::move(options));
}

TweenHandle TweenManager::moveAlongPath(Object& target, std::vector<Vec3> points, double duration,
                                        TweenOptions options) {
    // apply() reads points[0] and distance.back(), so an empty path must not get past here.
    if (points.empty()) {
        engine_.log.write("path tween on \"" + target.name() + "\": the path has no points; ignored");
        return {};
    }
    Tween t;
    t.kind = Kind::Path;
    copyOptions(options, duration, t);
    // Running length up to each point: points at x = 0, 3 and 7 give 0, 3, 7. The last entry is
    // the whole length.
    t.distance.reserve(points.size());
    float total = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i > 0) total += glm::length(points[i] - points[i - 1]);
        t.distance.push_back(total);
    }
    t.points = std::move(points);
    return add(target, std::move(t));
}

TweenHandle TweenManager::moveAlongPath(const ObjectRef& target, std::vector<Vec3> points, double duration,
                                        TweenOptions options) {
    Object* o = target.get();
    if (!o) {
        engine_.log.write((target.label().empty() ? std::string("empty reference") : target.label()) +
                          "; path tween ignored");
        return {};
    }
    return moveAlongPath(*o, std::move(points), duration, std::move(options));
}

TweenHandle TweenManager::moveAlongPath(Object& target, const WaypointPath& path, double duration,
                                        TweenOptions options) {
    return moveAlongPath(target, path.worldPoints(), duration, std::move(options));
}

// Marks the tween instead of erasing it, because a completion callback may call this while
// advance() is walking the vector.
void TweenManager::kill(TweenHandle h) {
    for (Tween& t : tweens_)
        if (t.id == h.id) t.dead = true;
}

void TweenManager::killAll(const Object& target) {
    for (Tween& t : tweens_)
        if (t.target.lock().get() == &target) t.dead = true;
}

void TweenManager::killAll() {
    for (Tween& t : tweens_) t.dead = true;
}

bool TweenManager::isActive(TweenHandle h) const {
    for (const Tween& t : tweens_)
        if (t.id == h.id) {
            // A finished tween is marked dead before its callback runs, so it already reads as
            // inactive inside that callback.
            if (t.dead || ownerGone(t)) return false;
            auto o = t.target.lock();
            return o && !o->destroyed();
        }
    return false;
}

size_t TweenManager::count() const {
    size_t n = 0;
    for (const Tween& t : tweens_) {
        if (t.dead || ownerGone(t)) continue;
        auto o = t.target.lock();
        if (o && !o->destroyed()) ++n;
    }
    return n;
}

bool TweenManager::ownerGone(const Tween& t) const {
    if (!t.hasOwner) return false;
    auto c = t.owner.lock();
    return !c || c->destroyed();
}

void TweenManager::begin(Tween& t, Object& o) {
    t.begun = true;
    if (t.kind == Kind::Scale) t.from = Vec2(o.transform().localScale());
    if (!overwrite_) return;
    // Spares tweens still waiting out their delay: they have not begun, so they are not yet
    // driving the object.
    for (Tween& other : tweens_)
        if (other.id < t.id && !other.dead && other.begun && other.kind == t.kind && other.target.lock().get() == &o)
            other.dead = true;
}

void TweenManager::apply(const Tween& t, Object& o, float progress) const {
    const float e = ease(t.ease, progress);
    Transform& tr = o.transform();
    if (t.kind == Kind::Scale) {
        // Starts from the current scale so that z is written back unchanged.
        Vec3 s = tr.localScale();
        s.x = t.from.x + (t.to.x - t.from.x) * e;
        s.y = t.from.y + (t.to.y - t.from.y) * e;
        tr.setLocalScale(s);
        return;
    }
    // Path: find the segment holding distance e * total. Back and elastic eases may ask for
    // a little before the start or after the end: the end segments are extended.
    const size_t n = t.points.size();
    if (n == 1) {
        tr.setPosition(t.points[0]);
        return;
    }
    const float total = t.distance.back();
    const float d = e * total;
    // Stopping at i + 2 < n keeps j a valid index even when d lies past the end. With distances 0,
    // 3, 7 and d = 3.5, i becomes 1 and f is 0.5 / 4 = 0.125; d = 7.7 stays on that segment with f
    // = 1.175.
    size_t i = 0;
    while (i + 2 < n && t.distance[i + 1] < d) ++i;
    const size_t j = i + 1;
    const Vec3 seg = t.points[j] - t.points[i];
    const float len = t.distance[j] - t.distance[i];
    // Repeated points make a segment of zero length, which would divide by zero here and give no
    // direction to look along below.
    const float f = len > 0 ? (d - t.distance[i]) / len : 0.0f;
    tr.setPosition(t.points[i] + seg * f);
    if (t.orient && len > 0) tr.setRotation(lookRotation(seg));
}

void TweenManager::advance(double gameStep, double realStep) {
    const size_t n = tweens_.size();  // tweens made by callbacks wait for the next frame
    for (size_t i = 0; i < n; ++i) {
        if (tweens_[i].dead) continue;
        // The lock is held for the whole pass, so the object stays in memory even if the
        // completion callback drops its other references.
        std::shared_ptr<Object> o = tweens_[i].target.lock();
        if (!o || o->destroyed() || ownerGone(tweens_[i])) {
            tweens_[i].dead = true;
            continue;
        }
        Tween& t = tweens_[i];
        double step = t.ignoreTimeScale ? realStep : gameStep;
        if (step < 0) step = 0;
        if (!t.begun) {
            t.delayLeft -= step;
            if (t.delayLeft > 0) continue;
            // The overshoot becomes the tween's first step: a delay of 0.5 with steps of 0.2 runs
            // down to -0.1, so 0.1 goes into the tween. Without a delay the full step is used.
            step = -t.delayLeft;
            t.delayLeft = 0;
            begin(t, *o);
        }
        t.elapsed += step;
        bool finished = false;
        // A zero duration goes straight to the end value and never reaches the divisions by
        // duration.
        if (t.duration <= 0) {
            finished = true;
        } else if (t.elapsed >= t.duration) {
            if (t.loopsLeft == 0) {
                t.elapsed = std::fmod(t.elapsed, t.duration);
            } else {
                // One long step may cover several runs: with duration 2, elapsed 5 and 3 loops
                // left, 2 runs are used up, leaving 1 loop and elapsed 1. Finishing when runs
                // reaches loopsLeft also keeps the count from falling to 0, which would mean
                // endless.
                const double runs = std::floor(t.elapsed / t.duration);
                if (runs >= t.loopsLeft) {
                    finished = true;
                } else {
                    t.loopsLeft -= static_cast<int>(runs);
                    t.elapsed -= runs * t.duration;
                }
            }
        }
        if (finished) {
            // Progress is set to exactly 1 so the object lands on the end value however far the
            // step overshot.
            apply(t, *o, 1.0f);
            t.dead = true;
            auto done = std::move(t.onComplete);  // t may move when the callback adds tweens
            if (done) done();
            continue;
        }
        apply(t, *o, static_cast<float>(t.elapsed / t.duration));
    }
    // remove_if keeps the order of the survivors, so later tweens are still applied last.
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.dead; }),
                  tweens_.end());
}

void TweenManager::sampleInput() { advance(engine_.time.deltaTime, engine_.time.unscaledDeltaTime); }

}  // namespace dw
