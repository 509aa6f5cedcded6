#pragma once
// Playback of one character's clips on its rig: which clip plays, its time, per-clip speeds,
// events, and the pose of every joint (rest pose combined with the clip, with a short
// cross-fade when one clip replaces another). Pure logic: the animation player component owns
// one and feeds it the frame time.
//
// Wrap modes at the end of a clip:
//   once  - playback stops at the end and the last pose is held; playing() turns false, so a
//           later play() of the same clip starts it again;
//   loop  - wraps round to the start and goes on, events fire on every lap;
//   clamp - holds the last pose and counts as still playing, so play() of the same clip
//           keeps holding it.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/Clip.h"
#include "engine/anim/Rig.h"

namespace dw {

class Log;

class ClipPlayback {
public:
    static constexpr double kCrossFade = 0.15;  // seconds of frame time

    // `owner` names the character in log lines. The rig and the clips may be shared by many
    // playbacks; either may be empty (then nothing plays and poses are the rest pose).
    ClipPlayback(std::shared_ptr<const Rig> rig, std::shared_ptr<const ClipSet> clips, Log& log,
                 std::string owner = {});

    // Starts the named clip from its start, replacing the playing one (cross-fading from the
    // pose shown). The clip that is playing already just goes on. An unknown name logs a line
    // and changes nothing; returns whether the clip now plays.
    bool play(std::string_view name);
    // Ends playback where it is; the pose shown is held.
    void stop();

    bool has(std::string_view name) const;
    // Length in seconds, not scaled by the speed; 0 for an unknown name.
    float length(std::string_view name) const;
    // Speed factor of one clip (1 at first, kept across plays); below 0 is refused.
    void setSpeed(std::string_view name, float speed);
    float speed(std::string_view name) const;

    // Moves time on by dt seconds (times the current clip's speed). Names of the events whose
    // time is crossed are appended to firedEvents, in time order, once per pass (and once per
    // lap of a looping clip).
    void advance(double dt, std::vector<std::string>& firedEvents);

    // Name of the clip shown (the last one played, also after a once clip ended; empty before).
    const std::string& current() const;
    double time() const { return time_; }  // clip time in seconds, 0..length
    bool playing() const { return playing_; }
    bool fading() const { return fading_; }

    size_t jointCount() const;
    // Local pose of one joint: rest position + clip offset, rest rotation * clip rotation,
    // blended from the previous pose during a cross-fade. Out of range logs and gives identity.
    JointPose sample(size_t jointIndex) const;
    // The same for every joint, into `out` (resized to the joint count).
    void samplePose(std::vector<JointPose>& out) const;

    const Rig* rig() const { return rig_.get(); }
    const ClipSet* clips() const { return clips_.get(); }

private:
    struct Bound {
        std::vector<int> trackOfJoint;  // per joint: track index in the clip, -1 for none
    };

    int indexOf(std::string_view name) const;
    JointPose clipPose(size_t joint) const;
    void fireRange(const Clip& clip, double from, double to, bool includeEnd,
                   std::vector<std::string>& fired) const;

    std::shared_ptr<const Rig> rig_;
    std::shared_ptr<const ClipSet> clips_;
    Log* log_;
    std::string owner_;
    std::vector<Bound> bound_;   // per clip
    std::vector<float> speeds_;  // per clip

    int current_ = -1;
    double time_ = 0;
    bool playing_ = false;

    bool fading_ = false;
    double fadeElapsed_ = 0;
    std::vector<JointPose> fadeFrom_;
};

}  // namespace dw
