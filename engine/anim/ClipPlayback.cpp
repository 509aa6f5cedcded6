/*
 * Turns clip time into joint poses and event names for one character. The constructor matches clip
 * tracks to rig joints once, so sampling needs only an index lookup. play() chooses the clip and
 * freezes the pose shown as the start of a cross-fade, advance() moves the clip time and the fade
 * on and collects the events crossed, and sample() works out the pose from that state without
 * changing it. Until the first successful play() current_ is -1 and poses are the rest pose.
 */
#include "engine/anim/ClipPlayback.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace dw {

namespace {
// current() returns a reference, so the name for "no clip" must be an object that outlives the
// call.
const std::string kNoClip;
constexpr int kMaxLapsPerStep = 1000;  // a huge step on a tiny loop does not spin for ever
}  // namespace

ClipPlayback::ClipPlayback(std::shared_ptr<const Rig> rig, std::shared_ptr<const ClipSet> clips,
                           Log& log, std::string owner)
    : rig_(std::move(rig)), clips_(std::move(clips)), log_(&log), owner_(std::move(owner)) {
    if (owner_.empty()) owner_ = rig_ ? rig_->name : std::string("animation");
    if (!clips_) return;
    const size_t joints = rig_ ? rig_->joints.size() : 0;
    bound_.resize(clips_->clips.size());
    speeds_.assign(clips_->clips.size(), 1.0f);
    for (size_t c = 0; c < clips_->clips.size(); ++c) {
        const Clip& clip = clips_->clips[c];
        bound_[c].trackOfJoint.assign(joints, -1);
        if (!rig_) continue;
        for (size_t t = 0; t < clip.tracks.size(); ++t) {
            const int j = rig_->find(clip.tracks[t].joint);
            if (j < 0) {
                log_->write(owner_ + ": clip \"" + clip.name + "\" moves joint \"" +
                            clip.tracks[t].joint + "\", which rig \"" + rig_->name +
                            "\" does not have; that track is ignored");
                continue;
            }
            bound_[c].trackOfJoint[static_cast<size_t>(j)] = static_cast<int>(t);
        }
    }
}

int ClipPlayback::indexOf(std::string_view name) const {
    if (!clips_) return -1;
    for (size_t i = 0; i < clips_->clips.size(); ++i)
        if (clips_->clips[i].name == name) return static_cast<int>(i);
    return -1;
}

bool ClipPlayback::has(std::string_view name) const { return indexOf(name) >= 0; }

float ClipPlayback::length(std::string_view name) const {
    const int i = indexOf(name);
    return i < 0 ? 0.0f : clips_->clips[static_cast<size_t>(i)].length;
}

void ClipPlayback::setSpeed(std::string_view name, float speed) {
    const int i = indexOf(name);
    if (i < 0) {
        log_->write(owner_ + ": no clip \"" + std::string(name) + "\" to set the speed of");
        return;
    }
    // Negated so that NaN is refused too. 0 passes: the clip then stands still but counts as
    // playing.
    if (!(speed >= 0.0f) || !std::isfinite(speed)) {
        log_->write(owner_ + ": speed " + std::to_string(speed) + " of clip \"" +
                    std::string(name) + "\" refused (0 or more)");
        return;
    }
    speeds_[static_cast<size_t>(i)] = speed;
}

float ClipPlayback::speed(std::string_view name) const {
    const int i = indexOf(name);
    return i < 0 ? 0.0f : speeds_[static_cast<size_t>(i)];
}

const std::string& ClipPlayback::current() const {
    return current_ < 0 ? kNoClip : clips_->clips[static_cast<size_t>(current_)].name;
}

bool ClipPlayback::play(std::string_view name) {
    const int i = indexOf(name);
    if (i < 0) {
        log_->write(owner_ + ": no clip \"" + std::string(name) + "\" to play");
        return false;
    }
    // An ended once clip or a stopped clip has playing_ false and so starts again below.
    if (i == current_ && playing_) return true;
    // The pose is taken before current_ and time_ change, since samplePose() reads both. It
    // includes a fade still running, so play() in mid-fade goes on from the blended pose without a
    // jump.
    if (current_ >= 0 && rig_) {
        std::vector<JointPose> shown;
        samplePose(shown);
        fadeFrom_.swap(shown);
        fading_ = true;
        fadeElapsed_ = 0;
    }
    current_ = i;
    time_ = 0;
    playing_ = true;
    return true;
}

void ClipPlayback::stop() { playing_ = false; }

// Covers from <= t < to, plus t == to when includeEnd is set. An event at 0.25 is thus left out of
// a step 0..0.25 and fires in the step that starts at 0.25, once in all. Stopping at the first
// later event relies on events being sorted by time.
void ClipPlayback::fireRange(const Clip& clip, double from, double to, bool includeEnd,
                             std::vector<std::string>& fired) const {
    for (const ClipEvent& e : clip.events) {
        const double t = e.time;
        if (t < from) continue;
        if (t < to || (includeEnd && t <= to)) fired.push_back(e.handler);
        else break;
    }
}

void ClipPlayback::advance(double dt, std::vector<std::string>& firedEvents) {
    if (!(dt > 0)) return;
    // The fade runs on unscaled dt and ahead of the returns below, so it finishes even when the
    // clip is stopped or has speed 0.
    if (fading_) {
        fadeElapsed_ += dt;
        if (fadeElapsed_ >= kCrossFade) fading_ = false;
    }
    if (!playing_ || current_ < 0) return;
    const Clip& clip = clips_->clips[static_cast<size_t>(current_)];
    const double step = dt * speeds_[static_cast<size_t>(current_)];
    if (!(step > 0)) return;
    const double L = clip.length;

    if (clip.wrap != WrapMode::Loop || !(L > 0)) {
        if (time_ >= L) return;  // clamp: held at the end, its events are done
        const double to = std::min(time_ + step, L);
        const bool end = to >= L;
        fireRange(clip, time_, to, end, firedEvents);
        time_ = to;
        if (end && clip.wrap == WrapMode::Once) playing_ = false;
        return;
    }

    // Each round uses up the step to the end of a lap. With L = 1, time_ = 0.75 and step = 0.5,
    // the first round fires 0.75..1 and leaves 0.25; the second fires 0 up to 0.25 and sets time_
    // to 0.25. A step ending exactly at L leaves time_ at 0, and an event at 0 waits for the next
    // step.
    double p = time_, remaining = step;
    for (int lap = 0;; ++lap) {
        const double to = p + remaining;
        if (to < L) {
            fireRange(clip, p, to, false, firedEvents);
            time_ = to;
            return;
        }
        fireRange(clip, p, L, true, firedEvents);  // the end of a lap is its own instant
        remaining = to - L;
        p = 0;
        // Past the cap the rest of the step fires no events; only its place within a lap is kept.
        if (lap + 1 >= kMaxLapsPerStep) {
            time_ = std::fmod(remaining, L);
            return;
        }
    }
}

size_t ClipPlayback::jointCount() const { return rig_ ? rig_->joints.size() : 0; }

// The pose of the current clip alone, without the fade. The caller must pass j below jointCount(),
// as sample() does.
JointPose ClipPlayback::clipPose(size_t j) const {
    const RigJoint& joint = rig_->joints[j];
    JointPose pose{joint.restPosition, joint.restQuat};
    if (current_ < 0) return pose;
    const int t = bound_[static_cast<size_t>(current_)].trackOfJoint[j];
    if (t < 0) return pose;
    const Clip& clip = clips_->clips[static_cast<size_t>(current_)];
    const JointTrack& track = clip.tracks[static_cast<size_t>(t)];
    const bool loop = clip.wrap == WrapMode::Loop;
    const float ct = static_cast<float>(time_);
    if (!track.position.empty())
        pose.position += sampleChannel(track.position, track.interpolation, ct, clip.length, loop);
    if (!track.rotation.empty())
        pose.rotation = glm::normalize(
            joint.restQuat *
            eulerToQuat(sampleChannel(track.rotation, track.interpolation, ct, clip.length, loop)));
    return pose;
}

JointPose ClipPlayback::sample(size_t jointIndex) const {
    if (jointIndex >= jointCount()) {
        log_->write(owner_ + ": joint " + std::to_string(jointIndex) + " asked for, the rig has " +
                    std::to_string(jointCount()));
        return JointPose{};
    }
    JointPose pose = clipPose(jointIndex);
    if (fading_ && jointIndex < fadeFrom_.size()) {
        // Eases in and out: 0.0375 s into the fade s is 0.25 and w is 0.15625. The old pose stays
        // frozen while the new clip moves on.
        const double s = std::clamp(fadeElapsed_ / kCrossFade, 0.0, 1.0);
        const float w = static_cast<float>(s * s * (3 - 2 * s));
        const JointPose& from = fadeFrom_[jointIndex];
        pose.position = glm::mix(from.position, pose.position, w);
        pose.rotation = glm::normalize(glm::slerp(from.rotation, pose.rotation, w));
    }
    return pose;
}

void ClipPlayback::samplePose(std::vector<JointPose>& out) const {
    const size_t n = jointCount();
    out.resize(n);
    for (size_t j = 0; j < n; ++j) out[j] = sample(j);
}

}  // namespace dw
