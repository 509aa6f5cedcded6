#pragma once
// Moves its object along a waypoint path at a speed in units per second of game time.
//
// A run starts at the current waypoint index (0 unless set) with the object placed on that
// waypoint, and goes from waypoint to waypoint in straight segments. At the path's last
// waypoint a lap ends:
//   none     - the run ends there (reachedEnd() turns true, isRunning() false);
//   loop     - the next lap starts again from the first waypoint;
//   pingpong - the next lap goes back the way it came, and so on.
// The object rests on the lap's end waypoint for the rest of the frame in which it arrives, so
// currentWaypointIndex() shows that waypoint for at least one frame; the next lap begins the
// frame after. The end event (onEndReached and the `onEnd` handler) fires on each arrival at
// the last waypoint.
//
// Speeds: `speedValue` (scene field "speed") is read when a run starts and when a new lap
// begins; writing it in the middle of a lap changes nothing until then. changeSpeed() acts at
// once (and also becomes the speed value).
//
// startWhenEnabled: the follower starts by itself the first time it is enabled on an active
// object (at scene load, or later when a script enables it). Later enables continue whatever
// run there is; a disabled follower holds where it is. A paused run, or one at time scale 0,
// holds too.
#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/paths/WaypointPath.h"

namespace dw {

class PathFollower : public Component {
public:
    static constexpr const char* kType = "PathFollower";
    static void bind(Binding<PathFollower>& b);

    enum class Loop { None, Loop, PingPong };
    // "none", "loop", "pingpong" ("ping-pong" too); anything else reads as none.
    static Loop parseLoop(std::string_view text);

    // ---- settings (scene fields) ----
    Ref<WaypointPath> path;
    float speedValue = 5.0f;          // units per second; taken at a start or a new lap
    std::string loopMode = "none";    // read at each lap end
    bool startWhenEnabled = false;
    bool faceAlongPath = true;        // turn (about y only) to face the way of travel
    std::string onEnd;                // handler called on the scripts of this object at the end

    // Called on each arrival at the path's last waypoint, before the `onEnd` handler.
    std::function<void(PathFollower&)> onEndReached;

    // ---- operations ----
    void start();
    // Ends the run where the object is; the next start() begins again from the first waypoint.
    void stop();
    void pause();
    void resume();
    void changeSpeed(float unitsPerSecond);
    // Assigns a path; a run in progress starts again on the new path from its first waypoint.
    void setPath(const Ref<WaypointPath>& p);

    // Index of the waypoint last reached (the one a run starts from before it begins).
    int currentWaypointIndex() const { return index_; }
    // Sets that index: before a start it chooses the starting waypoint; during a run the
    // object jumps to the waypoint and carries on from there. Clamped to the path.
    void setCurrentWaypointIndex(int index);
    int waypointCount() const;

    bool isRunning() const { return running_; }  // a run in progress, paused or not
    bool isPaused() const { return running_ && paused_; }
    bool reachedEnd() const { return ended_; }   // a run without loop that got to its end
    float currentSpeed() const { return speed_; }
    Loop loop() const { return parseLoop(loopMode); }

    void onEnable() override;
    void everyFrame() override;

private:
    bool isInert() const;
    void warn(const std::string& what) const;
    void place(const WaypointPath& p, int index);
    void face(const Vec3& direction);
    void beginLap(const WaypointPath& p);
    bool atLapEnd(int n) const;
    void endLap(int n);  // arrival at the end of a lap; may fire the end event
    void fireEnd();

    bool running_ = false;
    bool paused_ = false;
    bool ended_ = false;
    bool lapPending_ = false;
    bool autoStarted_ = false;
    int index_ = 0;      // waypoint last reached
    int dir_ = 1;        // +1 forwards, -1 back (ping-pong)
    float along_ = 0;    // distance from waypoint index_ towards the next one
    float speed_ = 0;    // speed of the current lap
};

}  // namespace dw
