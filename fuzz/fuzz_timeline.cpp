// Input timelines on arbitrary text: parsed without a crash, and every event read back is
// written out in a form that parses to the same event again (for names of printable
// characters without a double quote: a scene's object names hold no others, and a quoted
// name cannot hold its own quote mark).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/input/Timeline.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const dw::Timeline tl = dw::parseTimeline(text, "fuzz.timeline");
    if (tl.errors.size() > dw::kMaxTimelineProblems + 1) __builtin_trap();
    auto printable = [](const std::string& s) {
        for (unsigned char c : s)
            if (c < 0x20 || c == 0x7f || c == '"') return false;
        return true;
    };
    for (const dw::TimelineEvent& e : tl.events) {
        if (!printable(e.name) || !printable(e.target) || !printable(e.action) || !printable(e.verb)) continue;
        const std::string line = dw::formatEvent(e);
        const dw::Timeline again = dw::parseTimeline(line + "\n", "again.timeline");
        if (!again.errors.empty() || again.events.size() != 1) __builtin_trap();
        if (dw::formatEvent(again.events[0]) != line) __builtin_trap();
    }
    return 0;
}
