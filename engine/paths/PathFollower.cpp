/*
 * Walks an object along a path's points, keeping the index last reached, a direction and the
 * distance covered towards the next point. start() sets that state and places the object;
 * everyFrame() then spends each frame's travel over as many segments as it covers. At a lap's end
 * endLap() either finishes the run or sets lapPending_, which makes a later everyFrame() call
 * beginLap() before it moves on.
 */
#include "engine/paths/PathFollower.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/paths/Paths.h"

namespace dw {

void registerPathTypes(Registry& r) {
    r.addComponent<WaypointPath>(WaypointPath::kType);
    r.addComponent<PathFollower>(PathFollower::kType);
}

void PathFollower::bind(Binding<PathFollower>& b) {
    b.field("path", &PathFollower::path);
    b.field("speed", &PathFollower::speedValue);
    b.field("speedValue", &PathFollower::speedValue);
    b.field("loopMode", &PathFollower::loopMode);
    b.field("startWhenEnabled", &PathFollower::startWhenEnabled);
    b.field("faceAlongPath", &PathFollower::faceAlongPath);
    b.field("onEnd", &PathFollower::onEnd);
    b.handler("start", &PathFollower::start);
    b.handler("stop", &PathFollower::stop);
    b.handler("pause", &PathFollower::pause);
    b.handler("resume", &PathFollower::resume);
}

PathFollower::Loop PathFollower::parseLoop(std::string_view text) {
    if (text == "loop") return Loop::Loop;
    if (text == "pingpong" || text == "ping-pong" || text == "pingPong") return Loop::PingPong;
    return Loop::None;
}

bool PathFollower::isInert() const { return &object() == &engine().inert<Object>(); }

void PathFollower::warn(const std::string& what) const {
    // A stand-in for a missing follower already logged the miss.
    if (isInert()) return;
    engine().log.write("PathFollower on \"" + object().name() + "\": " + what);
}

int PathFollower::waypointCount() const {
    const WaypointPath* p = path.get();
    return p ? p->count() : 0;
}

void PathFollower::place(const WaypointPath& p, int index) {
    transform().setPosition(p.point(index));
    const int next = index + dir_;
    // Uses dir_, so callers set the direction first. With no waypoint ahead the rotation stays as
    // it was.
    if (next >= 0 && next < p.count()) face(p.point(next) - p.point(index));
}

void PathFollower::face(const Vec3& d) {
    if (!faceAlongPath) return;
    const Vec3 flat(d.x, 0.0f, d.z);
    // The limit is on the squared length, so a vertical or near-zero segment keeps the old
    // rotation.
    if (glm::dot(flat, flat) < 1e-12f) return;
    transform().setRotation(lookRotation(flat));
}

void PathFollower::start() {
    const WaypointPath* p = path.get();
    // Set even when the start is ignored below, and by manual starts too, so onEnable() never
    // starts a follower a second time.
    autoStarted_ = true;
    if (!p) {
        warn("no path; start ignored");
        return;
    }
    if (p->count() == 0) {
        warn("path \"" + p->object().name() + "\" has no points; start ignored");
        return;
    }
    // The index may have been set before the path had points: 7 on a path of four becomes 3.
    index_ = std::clamp(index_, 0, p->count() - 1);
    dir_ = 1;
    along_ = 0;
    speed_ = std::max(0.0f, speedValue);
    running_ = true;
    paused_ = false;
    ended_ = false;
    lapPending_ = false;
    place(*p, index_);
}

void PathFollower::stop() {
    running_ = false;
    paused_ = false;
    ended_ = false;
    lapPending_ = false;
    index_ = 0;
    dir_ = 1;
    along_ = 0;
}

void PathFollower::pause() {
    if (running_) paused_ = true;
}

void PathFollower::resume() { paused_ = false; }

void PathFollower::changeSpeed(float v) {
    // Both are written because beginLap() and start() copy speedValue over speed_.
    speedValue = v;
    speed_ = std::max(0.0f, v);
}

void PathFollower::setPath(const Ref<WaypointPath>& p) {
    path = p;
    if (running_) {
        index_ = 0;
        start();
    }
}

void PathFollower::setCurrentWaypointIndex(int index) {
    const WaypointPath* p = path.get();
    const int n = p ? p->count() : 0;
    // With no points there is no upper bound yet; start() clamps the index later.
    if (n == 0) {
        index_ = std::max(0, index);
        return;
    }
    if (index < 0 || index >= n) warn("waypoint " + std::to_string(index) + " of " + std::to_string(n) + " asked for; clamped");
    index_ = std::clamp(index, 0, n - 1);
    along_ = 0;
    if (running_) {
        // A lap still pending would send a looping follower back to waypoint 0 and lose this jump.
        lapPending_ = false;
        place(*p, index_);
    }
}

void PathFollower::onEnable() {
    if (startWhenEnabled && !autoStarted_) start();
}

bool PathFollower::atLapEnd(int n) const {
    return dir_ > 0 ? index_ >= n - 1 : index_ <= 0;
}

void PathFollower::beginLap(const WaypointPath& p) {
    lapPending_ = false;
    speed_ = std::max(0.0f, speedValue);
    along_ = 0;
    if (loop() == Loop::PingPong) {
        // On four points, arriving at index 3 turns the direction to -1, and arriving back at 0
        // turns it to 1.
        dir_ = index_ >= p.count() - 1 ? -1 : 1;
    } else {
        dir_ = 1;
        index_ = 0;
    }
    place(p, index_);
}

void PathFollower::endLap(int n) {
    const bool atFarEnd = dir_ > 0;
    const Loop mode = loop();
    // A path of one point, or a loop round a path of no length, would end a lap every frame.
    const WaypointPath* p = path.get();
    const bool degenerate = n < 2 || (p && p->length() <= 1e-6f);
    if (mode == Loop::None || degenerate) {
        running_ = false;
        paused_ = false;
        ended_ = true;
    } else {
        lapPending_ = true;
    }
    // Comes last, after the run state is settled, so a handler that calls start() or stop() is not
    // overwritten. A ping-pong return to waypoint 0 fires nothing.
    if (atFarEnd) fireEnd();
}

void PathFollower::fireEnd() {
    if (onEndReached) onEndReached(*this);
    // The callback just run may have destroyed this component.
    if (onEnd.empty() || destroyed()) return;
    int called = 0;
    const auto comps = object().components();  // a handler may add components
    for (const auto& c : comps)
        if (c && !c->destroyed() && engine().registry.call(*c, onEnd)) ++called;
    if (called == 0) warn("no script of this object has the handler \"" + onEnd + "\"");
}

void PathFollower::everyFrame() {
    if (!running_ || paused_) return;
    const double dt = engine().time.deltaTime;
    if (dt <= 0) return;
    const WaypointPath* p = path.get();
    if (!p || p->count() == 0) {
        warn(p ? "path has no points any more; stopped" : "path is gone; stopped");
        stop();
        return;
    }
    const int n = p->count();
    // The path may have lost points since the last frame.
    if (index_ >= n) index_ = n - 1;
    if (lapPending_) beginLap(*p);
    float dist = static_cast<float>(speed_ * dt);
    while (true) {
        // Tested before moving, so travel left over at a lap's end is dropped rather than carried
        // into the next lap.
        if (atLapEnd(n)) {
            endLap(n);
            return;
        }
        if (dist <= 0) return;
        const Vec3 a = p->point(index_);
        const Vec3 b = p->point(index_ + dir_);
        const Vec3 d = b - a;
        const float seg = glm::length(d);
        const float remain = seg - along_;
        // Here dist is above zero and below remain, so seg cannot be zero in the division.
        // Coinciding waypoints fall through to the step below.
        if (dist < remain) {
            along_ += dist;
            transform().setPosition(a + d * (along_ / seg));
            face(d);
            return;
        }
        // The rest carries over: with 2.5 units to go from the start of segments 1 and 2 long, the
        // object passes the middle waypoint and ends 1.5 into the second.
        dist -= std::max(0.0f, remain);
        index_ += dir_;
        along_ = 0;
        transform().setPosition(b);
        face(d);
    }
}

}  // namespace dw
