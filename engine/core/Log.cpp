/*
 * Keeps each line's text and time in two parallel vectors, echoes it when asked, and answers
 * substring searches by scanning the stored lines in order.
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace dw {

void Log::write(std::string_view line) {
    std::string text(line);
    lines_.push_back(text);
    times_.push_back(clock_ ? *clock_ : 0.0);
    if (echo_) {
        if (clock_) {
            std::printf("[%9.3f] %s\n", *clock_, text.c_str());
        } else {
            std::printf("%s\n", text.c_str());
        }
        std::fflush(stdout);
    }
    // Runs last, so the callback already finds the new line in lines().
    if (onLine) onLine(text);
}

bool Log::contains(std::string_view text) const {
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

size_t Log::count(std::string_view text) const {
    size_t n = 0;
    for (const auto& l : lines_)
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

}  // namespace dw
