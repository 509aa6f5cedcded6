#pragma once
#include <cstdint>

namespace dw {

// The engine's clock. Game time is the sum of scaled frame steps, kept in double precision.
struct Time {
    double timeScale = 1.0;
    double deltaTime = 0.0;          // this frame's real step x time scale
    double unscaledDeltaTime = 0.0;  // this frame's real step
    double time = 0.0;               // game time
    double realTime = 0.0;           // unscaled time since start
    uint64_t frame = 0;              // number of the frame being run, from 1

    void advance(double realStep) {
        unscaledDeltaTime = realStep;
        deltaTime = realStep * timeScale;
        time += deltaTime;
        realTime += realStep;
        ++frame;
    }
};

}  // namespace dw
