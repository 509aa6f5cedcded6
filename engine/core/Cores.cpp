/*
 * Counts the processors open to the calling thread, asking the affinity mask first on Linux.
 */
#include "engine/core/Cores.h"

#include <algorithm>
#include <thread>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sched.h>
#endif

namespace dw {

unsigned usableCores() {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<unsigned>(count);
    }
#endif
    // hardware_concurrency may answer 0 for unknown; max makes that 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace dw
