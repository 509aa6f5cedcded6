/*
 * Gives the window tests their surroundings: temporary folders, a data folder of written scenes,
 * and the built program run as a child with its output caught in a file. runDogwatch forks, waits
 * with a time limit and reads the output once the child has ended. The PNG the child writes can
 * then be loaded and checked at the points that project works out.
 */
#include "GameSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/common/App.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace app::test {

namespace fs = std::filesystem;

fs::path repoData() { return app::findDataDir(std::nullopt); }

// The process id keeps test programs running side by side apart, and the counter keeps folders
// within one process apart. What an earlier process with the same id left behind is removed first.
TempFolder::TempFolder(const std::string& label) {
    static int counter = 0;
    path_ = fs::temp_directory_path() /
            ("dogwatch-" + label + "-" + std::to_string(getpid()) + "-" + std::to_string(++counter));
    fs::remove_all(path_);
    fs::create_directories(path_);
}

// The error_code form is used because a destructor must not throw.
TempFolder::~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

DataFolder::DataFolder(const std::vector<std::pair<std::string, std::string>>& scenes) : TempFolder("data") {
    fs::create_directories(path() / "scenes");
    std::ofstream build(path() / "scenes" / "build.yaml");
    build << "scenes:\n";
    for (const auto& [name, yaml] : scenes) {
        build << "  - {name: " << name << ", file: " << name << ".yaml}\n";
        std::ofstream(path() / "scenes" / (name + ".yaml")) << yaml;
    }
    // The link's target is made absolute, since a relative one would be looked up from the new
    // folder. Removing the folder later deletes the link and not the assets.
    fs::create_directory_symlink(fs::absolute(repoData() / "assets"), path() / "assets");
}

namespace {
fs::path dogwatchPath() { return fs::path(DOGWATCH_BUILD_DIR) / "dogwatch"; }
}  // namespace

bool dogwatchBuilt() { return fs::exists(dogwatchPath()); }

ProgramRun runDogwatch(const std::vector<std::string>& args, int timeoutSeconds) {
    ProgramRun run;
    TempFolder out("out");
    const fs::path outFile = out / "out.txt";
    const std::string program = dogwatchPath().string();
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    // Everything the child needs is made before the fork: after it, only system calls.
    std::vector<char*> cargs;
    for (auto& a : argv) cargs.push_back(a.data());
    cargs.push_back(nullptr);
    std::vector<std::string> env = {"SDL_AUDIODRIVER=dummy"};
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("SDL_AUDIODRIVER=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> cenv;
    // The pointers are taken only when `env` is complete: adding to it afterwards could move the
    // strings.
    for (auto& e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    const std::string outPath = outFile.string();
    const pid_t pid = fork();
    if (pid < 0) return run;
    if (pid == 0) {
        const int fd = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, STDOUT_FILENO);
            dup2(fd, STDERR_FILENO);
        }
        execve(program.c_str(), cargs.data(), cenv.data());
        // Reached only when execve failed. _exit leaves the parent's exit handlers and unwritten
        // buffers alone.
        _exit(127);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    bool ended = false;
    while (!ended) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            ended = true;
            break;
        }
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child that ran out of time is killed and waited for, so no zombie stays. Its status
    // remains -1, as it does for one ended by a signal.
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    } else if (WIFEXITED(status)) {
        run.status = WEXITSTATUS(status);
    }
    std::ifstream f(outFile);
    std::stringstream ss;
    ss << f.rdbuf();
    run.out = ss.str();
    return run;
}

dw::test::Image loadPng(const fs::path& file) {
    dw::test::Image image;
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    if (!data) return image;
    image.width = w;
    image.height = h;
    image.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
    stbi_image_free(data);
    return image;
}

// The point must lie in front of the camera (c.z > 0). The result counts from the bottom left:
// with fovY 90, a point 1 up and 2 ahead has ny = 0.5 and lands at 0.75 H.
glm::vec2 project(glm::vec3 point, glm::vec3 camPos, glm::quat camRot, float fovY, int W, int H) {
    const glm::vec3 c = glm::inverse(camRot) * (point - camPos);  // x right, y up, z forward
    const float t = std::tan(glm::radians(fovY) * 0.5f);
    const float aspect = float(W) / float(H);
    const float nx = c.x / (c.z * t * aspect), ny = c.y / (c.z * t);
    return {(nx + 1) * 0.5f * float(W), (ny + 1) * 0.5f * float(H)};
}

}  // namespace app::test
