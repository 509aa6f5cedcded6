#pragma once
// Helpers of the window-program tests: a data folder of the test's own scenes, the `dogwatch`
// program run as a child process, and screenshots read back.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "RenderFixture.h"

namespace app::test {

// The repository's data folder (scenes/ and assets/).
std::filesystem::path repoData();

// A fresh folder under the temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    explicit TempFolder(const std::string& label);
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// A data folder holding the given scenes (name -> YAML, in build order) and the repository's
// assets.
class DataFolder : public TempFolder {
public:
    explicit DataFolder(const std::vector<std::pair<std::string, std::string>>& scenes);
};

struct ProgramRun {
    int status = -1;   // exit status, or -1 when it did not end by itself
    std::string out;   // standard output and standard error
};
// Runs the `dogwatch` program of this build with the given arguments (no sound device).
ProgramRun runDogwatch(const std::vector<std::string>& args, int timeoutSeconds = 120);
bool dogwatchBuilt();

// A PNG file read back; empty (width 0) when it cannot be read.
dw::test::Image loadPng(const std::filesystem::path& file);

// Where a world point lands on a W x H screen seen by a camera (engine conventions).
glm::vec2 project(glm::vec3 point, glm::vec3 camPos, glm::quat camRot, float fovY, int W, int H);

}  // namespace app::test
