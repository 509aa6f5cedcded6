// What the game's benchmarks share: a quiet game with its store in memory, and the fixed step.
#pragma once

#include <memory>

#include "app/common/App.h"

namespace bench {

inline constexpr double kStep = 1.0 / 60;

inline std::unique_ptr<app::App> makeGame() {
    app::AppOptions opts;
    opts.memoryPrefs = true;
    opts.echoLog = false;
    return std::make_unique<app::App>(opts);
}

}  // namespace bench
