/*
 * Reads a scripted input session from text and plays it back into Input at the right frames.
 * loadTimeline() hands the text to parseTimeline(), which collects events and error lines side by
 * side, and formatEvent() turns an event back into such a line. TimelineSource keeps events timed
 * by seconds and by frame number in two sorted index lists. For each frame beforeFrame() has to
 * run ahead of the clock's advance and takes the screen, ad and app events; sample() runs after it
 * and takes the rest. The applied_ flags they share stop an event from being played twice.
 */
#include "engine/input/Timeline.h"

#include "engine/core/ReadFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/core/Overlay.h"

namespace dw {

namespace {
// The limit is typed into this text while readScreen() tests kMaxScreenSide, so a change to one
// needs the other.
const char* const kScreenUsage = "screen: expected screen WIDTH HEIGHT, whole pixels from 1 to 16384";

// A number and a finite one: some standard libraries read "inf" and "nan" into a double.
template <class T>
bool readFinite(std::istream& ls, T& out) {
    return static_cast<bool>(ls >> out) && std::isfinite(out);
}

bool nothingMore(std::istringstream& ls) {
    std::string more;
    return !(ls >> more);
}

// A screen element's name: "in quotes" (taken as written, nothing may follow), or else the
// rest of the line, its words joined by single spaces. False when there is no name.
bool readName(std::istringstream& ls, std::string& out) {
    out.clear();
    // Skips the blanks first, so that the peek sees the name's first character. At the end of the
    // line the reads below fail and the name stays empty.
    ls >> std::ws;
    if (ls.peek() == '"') {
        ls.get();
        // getline stops at the closing quote without touching the end of the line, so eof here
        // means that the quote was never found.
        if (!std::getline(ls, out, '"') || ls.eof()) return false;  // no closing quote
        return !out.empty() && nothingMore(ls);
    }
    // Runs of blanks collapse: Play, three spaces, Again gives "Play Again". A name that really
    // holds a double space has to be quoted.
    std::string word;
    while (ls >> word) out += (out.empty() ? "" : " ") + word;
    return !out.empty();
}

// "WIDTH HEIGHT" in whole pixels, and nothing after them.
bool readScreen(std::istringstream& ls, ScreenSize& out) {
    // Read as long long so that a huge number is compared with the limit before it is narrowed to
    // int.
    long long w = 0, h = 0;
    if (!(ls >> w >> h) || !nothingMore(ls) || w > kMaxScreenSide || h > kMaxScreenSide) return false;
    // Negative sides become 0 before the cast, so a large negative number cannot wrap into a
    // plausible size; valid() then decides.
    out = {static_cast<int>(std::max(w, 0LL)), static_cast<int>(std::max(h, 0LL))};
    return out.valid();
}

// 0.0166667 is how people write the step of 60 frames a second: a step within five figures
// of 1/N, for a whole N up to 1000, is exactly 1/N, so that a replay's clock does not drift
// from the one the session was played with.
double wholeRateStep(double s) {
    // The step must be above 0, which the caller checks. For 0.0166667, 1/s is 59.99988 and n is
    // 60; s * n is 1.000002, within 5e-5, so the result is exactly 1/60. For 0.03, n is 33 and s *
    // n is 0.99, so 0.03 stays as it is.
    const double n = std::round(1.0 / s);
    if (n >= 1 && n <= 1000 && std::abs(s * n - 1.0) <= 5e-5) return 1.0 / n;
    return s;
}
}  // namespace

bool isBetweenFrames(const TimelineEvent& e) { return e.action == "screen" || e.action == "ad" || e.action == "app"; }

// Never throws the problem at the caller by itself: an unreadable or oversized file gives a
// timeline without events and with one error line.
Timeline loadTimeline(const std::filesystem::path& file, const std::string& sourceName) {
    std::string text, why;
    bool tooLarge = false;
    if (!readFileBounded(file, kMaxTimelineBytes, text, why, &tooLarge)) {
        Timeline tl;
        tl.errors.push_back(tooLarge ? "input: the timeline \"" + sourceName + "\" " + why
                                     : "input: cannot read the timeline \"" + sourceName + "\"");
        return tl;
    }
    return parseTimeline(text, sourceName);
}

// A bad line is reported and skipped and reading goes on, so the result can hold both errors and
// usable events. The caller has to look at errors to know whether the whole text was understood.
Timeline parseTimeline(const std::string& text, const std::string& sourceName) {
    Timeline tl;
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    // Once the limit is reached one closing line is added. The list is then one longer than the
    // limit, neither branch matches and later problems are dropped.
    auto fail = [&](const std::string& what) {
        if (tl.errors.size() < kMaxTimelineProblems)
            tl.errors.push_back(sourceName + ":" + std::to_string(lineNo) + ": " + what);
        else if (tl.errors.size() == kMaxTimelineProblems)
            tl.errors.push_back(sourceName + ":" + std::to_string(lineNo) + ": more than " +
                                std::to_string(kMaxTimelineProblems) + " problems; the rest are not listed");
    };
    while (std::getline(in, raw)) {
        ++lineNo;
        if (auto hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream ls(raw);
        std::string when;
        // Blank lines, and lines that held only a comment, end here without an error.
        if (!(ls >> when)) continue;
        if (when == "step") {
            double s;
            // A later step line replaces an earlier one, since the step belongs to the whole
            // timeline and not to a moment in it.
            if (!readFinite(ls, s) || s <= 0 || s > 1) fail("step: expected a positive number of seconds up to 1");
            else tl.step = wholeRateStep(s);
            continue;
        }
        // At the start of a line this sets the timeline's own screen size; after a time or frame
        // it is an event that changes the size during the run.
        if (when == "screen") {
            ScreenSize size;
            if (!readScreen(ls, size)) fail(kScreenUsage);
            else tl.screen = size;
            continue;
        }
        TimelineEvent e;
        // The line number also decides the order between a timed and a numbered event that fall
        // due in the same frame.
        e.line = lineNo;
        if (when == "t") {
            if (!readFinite(ls, e.time) || e.time < 0) {
                fail("expected a time in seconds after t");
                continue;
            }
        } else if (when == "f") {
            long long f;
            // Read as a signed number so that -1 is seen as negative and refused; an unsigned read
            // would turn it into a huge frame number.
            if (!(ls >> f) || f < 1) {
                fail("expected a frame number from 1 after f");
                continue;
            }
            e.byFrame = true;
            e.frame = static_cast<uint64_t>(f);
        } else {
            fail("a line starts with t SECONDS, f FRAME, step SECONDS or screen WIDTH HEIGHT");
            continue;
        }
        if (!(ls >> e.action)) {
            fail("missing action");
            continue;
        }
        bool ok = true;
        if (e.action == "touch") {
            ok = static_cast<bool>(ls >> e.verb >> e.finger);
            if (ok && e.verb != "down" && e.verb != "move" && e.verb != "up" && e.verb != "cancel") ok = false;
            std::string word;
            // What follows the finger picks the form: "on" starts an element's name, and another
            // word has to be X with Y behind it. With nothing there, only up and cancel are
            // accepted, and they lift the finger where it is.
            if (ok && ls >> word) {
                if (word == "on") ok = readName(ls, e.target);
                else {
                    try {
                        e.position.x = std::stof(word);
                    } catch (...) {
                        ok = false;
                    }
                    // std::stof takes "nan" and "inf": no position of the screen.
                    ok = ok && readFinite(ls, e.position.y) && std::isfinite(e.position.x);
                }
            } else if (ok && e.verb != "up" && e.verb != "cancel") {
                ok = false;
            } else {
                e.hasPosition = false;
            }
            if (!ok) fail("touch: expected touch down|move|up|cancel FINGER (X Y | on NAME)");
        } else if (e.action == "axis") {
            std::string v;
            // Taken as a word first, because the value may be the word clear instead of a number.
            ok = static_cast<bool>(ls >> e.name >> v);
            if (ok && v == "clear") e.verb = "clear";
            else if (ok) {
                try {
                    e.value = std::stof(v);
                    ok = std::isfinite(e.value);
                } catch (...) {
                    ok = false;
                }
            }
            if (!ok) fail("axis: expected axis NAME VALUE|clear");
        } else if (e.action == "key") {
            Key k;
            // The key itself is thrown away here: the event keeps the name, and apply() looks it
            // up again.
            ok = static_cast<bool>(ls >> e.verb >> e.name) && (e.verb == "down" || e.verb == "up") && parseKey(e.name, k);
            if (!ok) fail("key: expected key down|up NAME");
        } else if (e.action == "click" || e.action == "press" || e.action == "release") {
            ok = readName(ls, e.target);
            if (!ok) fail(e.action + ": expected a button's object name");
        } else if (e.action == "pointer") {
            ok = readFinite(ls, e.position.x) && readFinite(ls, e.position.y);
            if (!ok) fail("pointer: expected pointer X Y");
        } else if (e.action == "button") {
            ok = static_cast<bool>(ls >> e.verb) && (e.verb == "down" || e.verb == "up");
            if (!ok) fail("button: expected button down|up");
        } else if (e.action == "screen") {
            ok = readScreen(ls, e.screen);
            if (!ok) fail(kScreenUsage);
        } else if (e.action == "ad") {
            ok = static_cast<bool>(ls >> e.verb) && e.verb == "close" && nothingMore(ls);
            if (!ok) fail("ad: expected ad close");
        } else if (e.action == "app") {
            ok = static_cast<bool>(ls >> e.verb) && (e.verb == "pause" || e.verb == "resume") && nothingMore(ls);
            if (!ok) fail("app: expected app pause|resume");
        } else {
            fail("unknown action \"" + e.action + "\"");
            ok = false;
        }
        // Stored only when the whole line was understood, so a half-read event never reaches
        // playback.
        if (ok) tl.events.push_back(std::move(e));
    }
    return tl;
}

namespace {
// printf-style formatting into a string of whatever length it takes: a long name or a huge
// time must not be cut off (the line would no longer read back).
template <class... Args>
std::string formatted(const char* format, Args... args) {
    // The first call has no buffer and only measures. The second needs room for the closing zero
    // that snprintf writes, which the resize then drops.
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format, args...);
    out.resize(static_cast<size_t>(n));
    return out;
}
// A name as the reader takes it back: quoted when it holds a space.
std::string writtenName(const std::string& name) {
    return name.find_first_of(" \t") == std::string::npos ? name : "\"" + name + "\"";
}
}  // namespace

// The result is a line for parseTimeline(), for example: t 1.500000 touch down 0 on "Play Again".
// Numbers are rounded on the way: times to six decimals, positions to one and axis values to four.
// A target is written in place of a position when an event has both.
std::string formatEvent(const TimelineEvent& e) {
    std::string out = e.byFrame ? formatted("f %llu", static_cast<unsigned long long>(e.frame)) : formatted("t %.6f", e.time);
    if (e.action == "touch") {
        out += " touch " + e.verb + " " + std::to_string(e.finger);
        if (!e.target.empty()) out += " on " + writtenName(e.target);
        else if (e.hasPosition) {
            out += formatted(" %.1f %.1f", e.position.x, e.position.y);
        }
    } else if (e.action == "axis") {
        if (e.verb == "clear") out += " axis " + e.name + " clear";
        else {
            out += " axis " + e.name + formatted(" %.4f", e.value);
        }
    } else if (e.action == "key") {
        out += " key " + e.verb + " " + e.name;
    } else if (e.action == "pointer") {
        out += formatted(" pointer %.1f %.1f", e.position.x, e.position.y);
    } else if (e.action == "button") {
        out += " button " + e.verb;
    } else if (e.action == "screen") {
        out += " screen " + std::to_string(e.screen.width) + " " + std::to_string(e.screen.height);
    } else if (e.action == "ad" || e.action == "app") {
        out += " " + e.action + " " + e.verb;
    } else {
        // Reached by click, press and release, which carry nothing but a target name.
        out += " " + e.action + " " + writtenName(e.target);
    }
    return out;
}

TimelineSource::TimelineSource(Engine& engine, Timeline timeline, Locator locate)
    : engine_(engine), timeline_(std::move(timeline)), locate_(std::move(locate)) {
    // Refers to the member and not to the parameter, which has been moved from by now.
    const auto& ev = timeline_.events;
    for (size_t i = 0; i < ev.size(); ++i) (ev[i].byFrame ? byFrame_ : byTime_).push_back(i);
    // Both lists hold indexes into events. The stable sort keeps events with equal times in the
    // order they were added, so a down written before its up stays before it.
    std::stable_sort(byTime_.begin(), byTime_.end(), [&](size_t a, size_t b) { return ev[a].time < ev[b].time; });
    std::stable_sort(byFrame_.begin(), byFrame_.end(), [&](size_t a, size_t b) { return ev[a].frame < ev[b].frame; });
    applied_.assign(ev.size(), false);
}

// Call this before the engine's clock moves on: it works out the coming frame's time and number
// itself, and after the advance it would look one frame too far ahead.
void TimelineSource::beforeFrame(double step) {
    // The clock of the coming frame, reckoned as Time::advance will reckon it.
    const double now = engine_.time.realTime + step;
    const uint64_t frame = engine_.time.frame + 1;
    const auto& ev = timeline_.events;
    std::vector<size_t> due;
    // The cursors are only read here, because events for sample() may stand between the ones taken
    // now. The 1e-9 absorbs rounding: ten steps of 0.1 add up to 0.9999999999999999, which still
    // has to count as 1.0. sample() uses the same margin, so both agree on what is due.
    for (size_t k = nextByTime_; k < byTime_.size() && !(now + 1e-9 < ev[byTime_[k]].time); ++k)
        due.push_back(byTime_[k]);
    for (size_t k = nextByFrame_; k < byFrame_.size() && ev[byFrame_[k]].frame <= frame; ++k)
        due.push_back(byFrame_[k]);
    std::erase_if(due, [&](size_t i) { return applied_[i] || !isBetweenFrames(ev[i]); });
    // The two lists were gathered one after the other; sorting by line puts their events back into
    // written order.
    std::sort(due.begin(), due.end(), [&](size_t a, size_t b) { return ev[a].line < ev[b].line; });
    Input& input = engine_.service<Input>();
    for (size_t i : due) {
        // Tells sample() to step over this event when its cursor gets there.
        applied_[i] = true;
        applyBetweenFrames(ev[i], input);
    }
}

// Runs after the clock has advanced, so it reads the time and frame directly. Everything due is
// played in one call, including events whose moment fell between two frames, so a long step delays
// events but drops none.
void TimelineSource::sample(Input& input) {
    const double now = engine_.time.realTime;
    const uint64_t frame = engine_.time.frame;
    const auto& ev = timeline_.events;
    while (true) {
        // Only the front of each list needs a look, since both are sorted; a list that is used up
        // gives null.
        const TimelineEvent* t = nextByTime_ < byTime_.size() ? &ev[byTime_[nextByTime_]] : nullptr;
        const TimelineEvent* f = nextByFrame_ < byFrame_.size() ? &ev[byFrame_[nextByFrame_]] : nullptr;
        if (t && now + 1e-9 < t->time) t = nullptr;
        if (f && frame < f->frame) f = nullptr;
        if (!t && !f) break;
        // Both due in this frame: the one written first goes first.
        size_t index;
        if (t && (!f || t->line <= f->line)) index = byTime_[nextByTime_++];
        else index = byFrame_[nextByFrame_++];
        // The cursor has already moved on, so an event that beforeFrame() played is passed over
        // for good.
        if (!applied_[index]) apply(ev[index], input);
    }
}

void TimelineSource::applyBetweenFrames(const TimelineEvent& e, Input& input) {
    if (e.action == "screen") {
        input.setScreenSize(e.screen.width, e.screen.height);
    } else if (e.action == "ad") {
        // The overlay service is optional; without one the event is logged and playback carries
        // on.
        if (Overlay* ads = engine_.findService<Overlay>()) ads->closeOverlay();
        else engine_.log.write("input: no ad service; \"ad close\" ignored");
    } else if (e.action == "app") {
        engine_.appPause(e.verb == "pause");
    }
}

void TimelineSource::apply(const TimelineEvent& e, Input& input) {
    // Taken when such an event was not played by beforeFrame(), so it still happens, only later in
    // the frame.
    if (isBetweenFrames(e)) {
        applyBetweenFrames(e, input);
    } else if (e.action == "touch") {
        // This iterator is used again at the end to update or erase the entry, so fingers_ must
        // not change in between.
        auto known = std::find_if(fingers_.begin(), fingers_.end(), [&](const auto& p) { return p.first == e.finger; });
        // Where the finger is now: as this timeline last put it, else as the input state has it.
        auto current = [&]() -> std::optional<Vec2> {
            // The timeline's own record comes first because Input only queues touches during
            // sampling: a finger put down earlier in this same frame is not in touches() yet.
            if (known != fingers_.end()) return known->second;
            for (const Touch& t : input.touches())
                if (t.fingerId == e.finger && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Cancelled)
                    return t.position;
            return std::nullopt;
        };
        const bool lift = e.verb == "up" || e.verb == "cancel";
        Vec2 pos = e.position;
        if (!e.target.empty()) {
            auto p = locate_ ? locate_(e.target) : std::nullopt;
            if (!p) {
                engine_.log.write("input: no screen element \"" + e.target + "\" to touch");
                // A finger that is down is still lifted, where it is, so it is not held for ever.
                if (!lift) return;
                p = current();
                if (!p) return;
            }
            pos = *p;
        } else if (!e.hasPosition) {
            const auto p = current();
            if (!p) return;  // no such finger down: nothing to lift
            pos = *p;
        }
        // The pointer follows the touch, so code that reads only the pointer sees the same
        // position.
        input.setPointer(pos);
        if (e.verb == "down") input.touchDown(e.finger, pos);
        else if (e.verb == "move") input.touchMove(e.finger, pos);
        else input.touchUp(e.finger, pos, e.verb == "cancel");
        // Only a down adds a finger to the record, a move updates one that is there, and a lift
        // removes it so that the number can be used afresh.
        if (lift) {
            if (known != fingers_.end()) fingers_.erase(known);
        } else if (known != fingers_.end()) {
            known->second = pos;
        } else if (e.verb == "down") {
            fingers_.push_back({e.finger, pos});
        }
    } else if (e.action == "axis") {
        if (e.verb == "clear") input.clearAxis(e.name);
        else input.setAxis(e.name, e.value);
    } else if (e.action == "key") {
        Key k;
        // An unknown name is ignored here; parseTimeline() has already reported those it read.
        if (parseKey(e.name, k)) input.setKey(k, e.verb == "down");
    } else if (e.action == "pointer") {
        input.setPointer(e.position);
    } else if (e.action == "button") {
        input.setPrimaryButton(e.verb == "down");
    } else {
        // Click, press and release are not turned into touches: they are queued as action and
        // button name for the UI system to take.
        input.pendingPresses().push_back({e.action, e.target});
    }
}

}  // namespace dw
