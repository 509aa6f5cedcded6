/*
 * Opens one SDL window at a time with an OpenGL context and answers questions about its size.
 * open() drops any earlier window, starts video, joins the driver thread, then lets tryOpen()
 * attempt desktop GL and, where the config allows, OpenGL ES; the first context that passes the
 * version check is kept. The driver thread lives in process-wide state behind a mutex, while the
 * window, context and flags belong to each Window. The size queries, setVsync() and swap() do
 * nothing, or return neutral values, while no window is open.
 */
#include "engine/render/Window.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <SDL.h>
#include <epoxy/gl.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__) && __has_include(<EGL/egl.h>)
#define DW_LOAD_DRIVER_ALONGSIDE 1
// Keeps the EGL headers from pulling in the X11 ones, whose macros clash with ordinary names.
#define EGL_NO_X11 1
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <dlfcn.h>
#endif

#include "engine/core/Log.h"

namespace dw {

namespace {

// The driver's load: the thread, and whether it was ever started.
struct DriverLoad {
    std::mutex mutex;
    std::thread thread;
    // Stays true after the join, so a later loadDriverAlongside() does not start a second load.
    bool started = false;
    ~DriverLoad() {
        // Destroying a std::thread that is still joinable ends the process, so a program that
        // exits without waiting is covered here.
        if (thread.joinable()) thread.join();
    }
};

DriverLoad& driverLoad() {
    static DriverLoad load;
    return load;
}

#ifdef DW_LOAD_DRIVER_ALONGSIDE
// An EGL display without a window system loads the same driver (and its shader compiler) as
// the window's context will, without touching the display server. The display is left as it
// is: ending it would unload the driver again before the window asks for it.
void loadDriver() {
    // The handle is never closed, which keeps the library in memory after this function returns.
    // Each failure below just returns: the load is only a head start, and open() does not depend
    // on it.
    void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL);
    if (!egl) return;
    const auto getProc = reinterpret_cast<PFNEGLGETPROCADDRESSPROC>(dlsym(egl, "eglGetProcAddress"));
    if (!getProc) return;
    const auto queryString = reinterpret_cast<PFNEGLQUERYSTRINGPROC>(getProc("eglQueryString"));
    const auto platformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(getProc("eglGetPlatformDisplayEXT"));
    const auto initialize = reinterpret_cast<PFNEGLINITIALIZEPROC>(getProc("eglInitialize"));
    if (!queryString || !platformDisplay || !initialize) return;
    // Asked without a display, EGL lists its client extensions, or returns null if it cannot. The
    // check matters because eglGetProcAddress may return a pointer even for a function the driver
    // does not support.
    const char* extensions = queryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_MESA_platform_surfaceless")) return;
    const EGLDisplay display = platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display != EGL_NO_DISPLAY) initialize(display, nullptr, nullptr);
}
#endif

}  // namespace

void Window::loadDriverAlongside() {
#ifdef DW_LOAD_DRIVER_ALONGSIDE
    DriverLoad& load = driverLoad();
    std::lock_guard<std::mutex> lock(load.mutex);
    if (load.started) return;
    load.started = true;
    load.thread = std::thread(loadDriver);
#endif
}

void Window::waitForDriver() {
    // The join happens with the mutex held, so a second caller blocks until the load is done and
    // then finds nothing to join. loadDriver() takes no lock itself, so this cannot deadlock.
    DriverLoad& load = driverLoad();
    std::lock_guard<std::mutex> lock(load.mutex);
    if (load.thread.joinable()) load.thread.join();
}

Window::Window(Log* log) : log_(log) {}

Window::~Window() { close(); }

void Window::logLine(const std::string& line) const {
    if (log_) {
        log_->write(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

bool Window::startVideo(int attempts) {
    // SDL counts subsystem starts, so this flag pairs one start with the one quit in close().
    if (videoStarted_) return true;
#ifdef SDL_HINT_WINDOWS_DPI_AWARENESS
    // SDL reads this hint as video starts, so it has to be set first.
    SDL_SetHint(SDL_HINT_WINDOWS_DPI_AWARENESS, "permonitorv2");
#endif
    // A display server under heavy load can refuse a connection now and then; try again
    // briefly before giving up.
    for (int attempt = 0; attempt < attempts && !videoStarted_; ++attempt) {
        // The pause comes only between tries: with 4 attempts, at most 300 ms of waiting.
        if (attempt > 0) SDL_Delay(100);
        videoStarted_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    return videoStarted_;
}

bool Window::open(const WindowConfig& config) {
    // Only the window goes; video keeps running, so reopening skips its start.
    closeWindow();
    if (!startVideo()) {
        logLine(std::string("Window: cannot start SDL video: ") + SDL_GetError());
        return false;
    }
    waitForDriver();  // the driver is not made to load twice at once
    std::string desktopError;
    if (config.api != GraphicsApi::GLES) {
        if (tryOpen(config, false)) return true;
        // Saved now because the OpenGL ES attempt can overwrite SDL's error; when both fail, the
        // desktop reason is the one logged.
        desktopError = SDL_GetError();
    }
    if (config.api != GraphicsApi::DesktopGL) {
        if (tryOpen(config, true)) return true;
    }
    logLine("Window: cannot create an OpenGL 3.3 core or OpenGL ES 3.0 window: " +
            (desktopError.empty() ? std::string(SDL_GetError()) : desktopError));
    close();
    return false;
}

bool Window::tryOpen(const WindowConfig& config, bool gles) {
    // SDL keeps these attributes between windows. Without the reset, the forward-compatible flag
    // of a failed desktop attempt would carry over into the OpenGL ES one.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    if (!gles) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    if (config.msaaSamples > 0) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, config.msaaSamples);
    }

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (config.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (config.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    const int width = config.width > 0 ? config.width : 1280;
    const int height = config.height > 0 ? config.height : 720;
    window_ = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                               SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window_) return false;
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
    const bool isDesktop = epoxy_is_desktop_gl();
    // epoxy gives major * 10 + minor, so 3.3 is 33. A driver may hand back another kind or version
    // than requested: a desktop 3.2 context gives 32 < 33 and is turned down.
    const int version = epoxy_gl_version();
    if (isDesktop == gles || version < (gles ? 30 : 33)) {
        // Leaves a reason for open() to read through SDL_GetError(), as no SDL call has failed
        // here.
        SDL_SetError("the context is %s %d.%d", isDesktop ? "OpenGL" : "OpenGL ES",
                     version / 10, version % 10);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
        context_ = nullptr;
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    gles_ = gles;
    fullscreen_ = config.fullscreen;
    // Needs the context made current above. Its result is ignored, so a window without vsync still
    // opens.
    setVsync(config.vsync);
    return true;
}

void Window::closeWindow() {
    if (context_) {
        // Releases the context only if it is the current one, leaving another window's context in
        // place.
        if (SDL_GL_GetCurrentContext() == context_) SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
        context_ = nullptr;
    }
    if (window_) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
    }
    fullscreen_ = false;
}

void Window::close() {
    closeWindow();
    if (videoStarted_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoStarted_ = false;
    }
}

glm::ivec2 Window::drawableSize() const {
    if (!window_) return {0, 0};
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return {w, h};
}

glm::ivec2 Window::windowSize() const {
    if (!window_) return {0, 0};
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return {w, h};
}

float Window::pixelScale() const {
    const glm::ivec2 units = windowSize();
    const glm::ivec2 pixels = drawableSize();
    if (units.x <= 0 || pixels.x <= 0) return 1.0f;
    return static_cast<float>(pixels.x) / static_cast<float>(units.x);
}

// Scales each axis by itself, then flips y. With a 1280x720 window and a 2560x1440 drawable, (320,
// 180) becomes (640, 1440 - 360) = (640, 1080).
glm::vec2 Window::windowToPixels(float x, float y) const {
    const glm::ivec2 units = windowSize();
    const glm::ivec2 pixels = drawableSize();
    if (units.x <= 0 || units.y <= 0) return {x, y};
    const float sx = static_cast<float>(pixels.x) / static_cast<float>(units.x);
    const float sy = static_cast<float>(pixels.y) / static_cast<float>(units.y);
    return {x * sx, static_cast<float>(pixels.y) - y * sy};
}

void Window::setFullscreen(bool on) {
    if (!window_) {
        logLine("Window: fullscreen asked for before the window is open");
        return;
    }
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        logLine(std::string("Window: cannot change fullscreen: ") + SDL_GetError());
        return;
    }
    // Changed only after SDL succeeds, so toggleFullscreen() flips from the state the window is
    // really in.
    fullscreen_ = on;
}

bool Window::setVsync(bool on) {
    if (!context_) return false;
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0) {
        // Without swap control there is no vsync to turn off, so only a failed "on" is news.
        if (on) logLine(std::string("Window: cannot turn vsync on: ") + SDL_GetError());
        return false;
    }
    return true;
}

void Window::makeCurrent() {
    if (window_ && context_) SDL_GL_MakeCurrent(window_, static_cast<SDL_GLContext>(context_));
}

void Window::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

// SDL never gives a window the ID 0, so it can stand for no window.
uint32_t Window::id() const { return window_ ? SDL_GetWindowID(window_) : 0; }

}  // namespace dw
