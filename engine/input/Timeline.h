#pragma once
// A scripted input timeline: what a player did, line by line, for the headless program and
// the tests (and what the window records with --record).
//
//   # comment
//   step 0.0166667                 the fixed step it was played at (optional header; within
//                                  five figures of 1/N for a whole N up to 1000, exactly 1/N)
//   t 1.50 touch down 0 400 240    finger 0 lands at pixel (400, 240), origin bottom left
//   t 1.60 touch move 0 420 240
//   t 2.00 touch up 0 420 240      (or "touch up 0": lifted where the finger is)
//   t 1.00 touch down 1 on JoyStick   at the centre of the named screen element; a name with
//                                  spaces in quotes (on "Mission 2") or as the rest of the
//                                  line (on Mission 2, words joined by single spaces)
//   f 120 axis Horizontal 0.5      from frame 120 on (axis ... clear to release it)
//   t 3.0 key down Escape          keys: Escape Up Down Left Right W A S D Space Enter
//   t 3.2 key up Escape
//   t 4.0 click OK                 press and release the named button (named as for touch)
//   t 4.0 press Boost / release Boost
//   t 5.0 pointer 100 200          pointer position; "button down" / "button up"
//   screen 1280 720                the screen it was played on, in pixels (optional header)
//   f 300 screen 1024 600          the screen changed size (the window was resized)
//   f 420 ad close                 the player closed the ad overlay with its close button
//   f 500 app pause                the game went to the background...
//   f 500 app resume               ...and came back (the window plays no frames in between)
//
// "t" is the real time since start in seconds (with the fixed step, frame n is at n x step);
// "f" is the frame number, from 1. Events are applied in the first frame that reaches them,
// whatever their order in the file; the events of one frame in the order of their lines.
//
// The headers (step, screen) are for the program that plays the timeline: it picks its step
// and its screen from them. Screen, ad and app events happen between frames in the window:
// a player that calls beforeFrame(step) before each frame applies those due in the coming
// frame there, before its clock moves, as the window did; else they wait for the frame's
// input phase like the rest.
#include <functional>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace dw {

inline constexpr int kMaxScreenSide = 16384;

struct ScreenSize {
    int width = 0;
    int height = 0;
    // Each side a whole number of pixels from 1 to kMaxScreenSide.
    bool valid() const { return width >= 1 && height >= 1 && width <= kMaxScreenSide && height <= kMaxScreenSide; }
    bool operator==(const ScreenSize&) const = default;
};

struct TimelineEvent {
    bool byFrame = false;
    double time = 0;
    uint64_t frame = 0;
    std::string action;  // touch, axis, key, click, press, release, pointer, button, screen, ad, app
    std::string verb;    // down/move/up/cancel for touch and key and button; clear for axis;
                         // close for ad; pause/resume for app
    int finger = 0;
    Vec2 position{0, 0};
    bool hasPosition = true;  // false for a touch lifted with no position given
    std::string target;  // named object
    std::string name;    // axis or key name
    float value = 0;
    ScreenSize screen;  // for screen
    int line = 0;
};

// Screen, ad and app events: what happens to the game between frames rather than in them.
bool isBetweenFrames(const TimelineEvent& e);

struct Timeline {
    std::optional<double> step;
    std::optional<ScreenSize> screen;
    std::vector<TimelineEvent> events;
    std::vector<std::string> errors;  // "file:line: what"
};

// A recorded hour of play is a few megabytes; a file past this is refused before parsing.
inline constexpr size_t kMaxTimelineBytes = 32 * 1024 * 1024;
// Past this many problems one more line says the rest are not listed.
inline constexpr size_t kMaxTimelineProblems = 100;

Timeline parseTimeline(const std::string& text, const std::string& sourceName);
// Reads and parses a timeline file; a file that cannot be read or is larger than
// kMaxTimelineBytes gives one error ("input: cannot read the timeline \"NAME\"").
Timeline loadTimeline(const std::filesystem::path& file, const std::string& sourceName);
std::string formatEvent(const TimelineEvent& e);

// Plays a timeline into the input state, frame by frame.
class TimelineSource : public InputSource {
public:
    using Locator = std::function<std::optional<Vec2>(const std::string& objectName)>;
    TimelineSource(Engine& engine, Timeline timeline, Locator locate);
    void sample(Input& input) override;
    // Applies the screen, ad and app events due in the coming frame, which will advance the
    // clock by `step`. Called before Engine::frame; they are then skipped in its input phase.
    void beforeFrame(double step);
    bool finished() const { return nextByTime_ >= byTime_.size() && nextByFrame_ >= byFrame_.size(); }

private:
    void apply(const TimelineEvent& e, Input& input);
    void applyBetweenFrames(const TimelineEvent& e, Input& input);

    Engine& engine_;
    Timeline timeline_;
    Locator locate_;
    // Indexes of the events given by time and by frame, each in the order they fall due.
    std::vector<size_t> byTime_, byFrame_;
    size_t nextByTime_ = 0, nextByFrame_ = 0;
    std::vector<bool> applied_;  // by event: applied ahead of its frame by beforeFrame
    std::vector<std::pair<int, Vec2>> fingers_;  // where each finger down was last put
};

}  // namespace dw
