// The window tests need an X display. When there is none (or the one named cannot be used),
// this starts a private Xvfb on a free display for the run and stops it at the end; the
// kernel stops it too when the run ends any other way (a crash, a kill, an exit mid-test).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = dirs.find(':', start);
        const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos
                                                                           : end - start);
        if (!dir.empty()) {
            const std::filesystem::path candidate = std::filesystem::path(dir) / name;
            if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

bool displayUsable() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return false;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return true;
}

class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        startDisplay();
        if (::testing::Test::HasFatalFailure()) return;
        // Video stays started for the whole run, so that the suites' windows share one
        // connection to the display instead of opening a new one each.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        videoStarted_ = true;
    }

    void TearDown() override {
        if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    void startDisplay() {
        if (displayUsable()) return;
        const std::string xvfb = findProgram("Xvfb");
        ASSERT_FALSE(xvfb.empty())
            << "The window tests need an X display: DISPLAY is unset or unusable and Xvfb is "
               "not installed (install the xvfb package, or run them on a desktop).";

        int fds[2];
        ASSERT_EQ(pipe(fds), 0) << "cannot make a pipe for Xvfb";
        const pid_t parent = getpid();
        pid_ = fork();
        ASSERT_GE(pid_, 0) << "cannot start Xvfb";
        if (pid_ == 0) {
            // Xvfb goes when this process goes, however it goes; and if it went already
            // (between the fork and here) there is no one to serve.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(0);
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, STDOUT_FILENO);
                dup2(quiet, STDERR_FILENO);
            }
            const std::string fd = std::to_string(fds[1]);
            execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24",
                  "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);

        // Xvfb picks a free display itself and writes its number on the pipe.
        std::string number;
        pollfd waiting{fds[0], POLLIN, 0};
        while (poll(&waiting, 1, 15000) > 0) {
            char c = 0;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number.push_back(c);
        }
        close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb started but reported no display";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    pid_t pid_ = -1;
    bool videoStarted_ = false;
};

[[maybe_unused]] ::testing::Environment* const kXvfb =
    ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace
