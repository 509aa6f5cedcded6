// dogwatch-sim: the game headless, deterministic and scriptable.
#include <cstdio>

#include "app/common/Sim.h"

int main(int argc, char** argv) {
    app::SimOptions options;
    if (auto stop = app::parseSimArgs(argc, argv, options)) return *stop;
    const app::SimResult r = app::runSimulation(options);
    // The dump is printed before the status is looked at, so a run that fails or times out still
    // prints whatever it holds; messages go to stderr and keep stdout to the dump.
    for (const auto& line : r.prefsDump) std::printf("%s\n", line.c_str());
    if (r.status == app::kTimeRanOut) std::fprintf(stderr, "dogwatch-sim: time ran out before the stop condition\n");
    if (r.status == app::kBadArguments)
        std::fprintf(stderr, "dogwatch-sim: the scene or the input could not be loaded (see the log)\n");
    return r.status;
}
