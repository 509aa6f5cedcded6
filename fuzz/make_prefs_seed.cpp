// Writes a small store as the game leaves it (a few of its keys) for the store fuzzer's corpus.
#include <cstdio>

#include "engine/core/Log.h"
#include "engine/device/Prefs.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_prefs_seed FILE\n");
        return 2;
    }
    dw::Log log;
    log.setEcho(false);
    dw::Prefs prefs(argv[1], log);
    prefs.setInt("Levels Unlocked", 3);
    prefs.setInt("Selected Level", 2);
    prefs.setString("Level_2_Unlocked", "true");
    prefs.setInt("rateus", 1);
    prefs.save();
    return prefs.persistent() ? 0 : 1;
}
