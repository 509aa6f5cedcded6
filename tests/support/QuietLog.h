#pragma once
// A log that keeps its lines without echoing them, and gives them back indented, one a line,
// for a failing assertion's message.
#include <string>

#include "engine/core/Log.h"

namespace testsupport {

struct QuietLog : dw::Log {
    QuietLog() { setEcho(false); }
    std::string all() const {
        std::string out;
        for (const auto& l : lines()) out += "  " + l + "\n";
        return out;
    }
};

}  // namespace testsupport
