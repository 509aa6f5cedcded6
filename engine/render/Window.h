#pragma once
// The game's window: an SDL window with an OpenGL 3.3 core context (or OpenGL ES 3.0 where
// desktop GL is missing). Everything the game and the renderer size by is in drawable pixels,
// which differ from window units on high-DPI screens.
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

struct SDL_Window;

namespace dw {

class Log;

enum class GraphicsApi : uint8_t {
    Auto,       // desktop OpenGL 3.3 core, else OpenGL ES 3.0
    DesktopGL,  // OpenGL 3.3 core only
    GLES,       // OpenGL ES 3.0 only
};

struct WindowConfig {
    std::string title = "Dogwatch";
    int width = 1280;  // window units
    int height = 720;
    bool fullscreen = false;  // desktop fullscreen
    bool resizable = true;
    bool vsync = true;   // turn off when measuring frame times
    bool hidden = false;
    int msaaSamples = 0;  // 0 = no multisampling
    GraphicsApi api = GraphicsApi::Auto;
};

class Window {
public:
    explicit Window(Log* log = nullptr);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Starts loading the system's OpenGL driver on a thread of its own, so that what the
    // program does before its window opens hides most of that load; open() waits for it
    // before it touches OpenGL. Once per process; without EGL (or off Linux) it does nothing.
    static void loadDriverAlongside();
    // Waits for that load if one is under way (open() calls it; so does a program that ends
    // without opening its window).
    static void waitForDriver();

    // Starts SDL's video, trying up to `attempts` times, unless this window has it started
    // already. open() calls it; a program may call it sooner, as its start needs none of the
    // driver and so goes on while the driver loads. False on failure, with SDL's error set.
    bool startVideo(int attempts = 4);

    // Opens the window and makes its context current. False (with a log line) on failure.
    bool open(const WindowConfig& config);
    // Closes the window and its context, and ends SDL's video.
    void close();
    bool isOpen() const { return window_ != nullptr; }

    // True when the context is OpenGL ES rather than desktop OpenGL.
    bool isGles() const { return gles_; }

    glm::ivec2 drawableSize() const;  // pixels: viewport, screen items, the game's screen size
    glm::ivec2 windowSize() const;    // window units: what SDL mouse and touch events use
    float pixelScale() const;         // drawable pixels per window unit (1 without high DPI)
    // A point of an SDL mouse event (window units, origin top left) in drawable pixels with
    // the origin at the bottom left.
    glm::vec2 windowToPixels(float x, float y) const;

    void setFullscreen(bool on);
    void toggleFullscreen() { setFullscreen(!fullscreen_); }
    bool isFullscreen() const { return fullscreen_; }

    bool setVsync(bool on);
    void makeCurrent();
    void swap();

    SDL_Window* sdlWindow() const { return window_; }
    uint32_t id() const;  // matches the windowID of SDL window events

private:
    bool tryOpen(const WindowConfig& config, bool gles);
    void closeWindow();
    void logLine(const std::string& line) const;

    Log* log_ = nullptr;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
    bool gles_ = false;
    bool fullscreen_ = false;
    bool videoStarted_ = false;
};

}  // namespace dw
