// The preference store opened on arbitrary file contents: whatever the file holds, the store
// opens (moving a bad file aside), and a value written after opening is there when the file
// is opened again.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/core/Log.h"
#include "engine/device/Prefs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("dogwatch-fuzz-prefs-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path file = dir / "prefs.sqlite";
    if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    dw::Log log;
    log.setEcho(false);
    {
        dw::Prefs prefs(file, log);
        prefs.dumpLines();
        prefs.setInt("Levels Unlocked", 7);
        prefs.setString("Level_7_Unlocked", "true");
        if (prefs.getInt("Levels Unlocked") != 7) __builtin_trap();
        if (!prefs.persistent()) return 0;
    }
    dw::Prefs again(file, log);
    if (again.getInt("Levels Unlocked") != 7 || again.getString("Level_7_Unlocked") != "true") __builtin_trap();
    return 0;
}
