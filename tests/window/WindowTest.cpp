// The window and its context, and the renderer's start in each kind of context.
#include <SDL.h>
#include <epoxy/gl.h>

#include "RenderFixture.h"

namespace dw::test {
namespace {

// Opens real windows and checks the context they get, the mapping from window units to pixels, and
// the lifetime of SDL's video and the GL driver around them. Most tests follow one pattern: a
// silent Log, a Window that reports to it, open() with this small configuration, then checks, with
// the last log line as the failure message. Closing must leave no context current, because the
// final test needs a thread without one to see how the renderer refuses to start.
WindowConfig smallWindow(GraphicsApi api) {
    WindowConfig config;
    config.title = "window test";
    config.width = 200;
    config.height = 150;
    config.vsync = false;
    config.api = api;
    return config;
}

TEST(WindowContext, DesktopWindowHasAnOpenGL33CoreContextSizedInPixels) {
    Log log;
    log.setEcho(false);
    Window window(&log);
    ASSERT_TRUE(window.open(smallWindow(GraphicsApi::DesktopGL))) << log.lines().back();
    EXPECT_FALSE(window.isGles());
    // epoxy gives the version as ten times the major number plus the minor one, so 33 means 3.3.
    EXPECT_GE(epoxy_gl_version(), 33);
    GLint profile = 0;
    glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
    EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);

    const glm::ivec2 pixels = window.drawableSize();
    const glm::ivec2 units = window.windowSize();
    // Asserted, not just expected, because the next check divides by it.
    ASSERT_GT(units.x, 0);
    EXPECT_FLOAT_EQ(window.pixelScale(), static_cast<float>(pixels.x) / units.x);
    // Window events count from the top left; the game's pixels from the bottom left.
    EXPECT_EQ(window.windowToPixels(0, 0), glm::vec2(0, pixels.y));
    // The bottom right corner of the window is the right end of pixel row 0. At a scale of 1 the
    // point (200, 150) becomes (200, 0), and the top left (0, 0) becomes (0, 150).
    EXPECT_EQ(window.windowToPixels(static_cast<float>(units.x), static_cast<float>(units.y)),
              glm::vec2(pixels.x, 0));

    window.close();
    EXPECT_FALSE(window.isOpen());
    EXPECT_EQ(window.drawableSize(), glm::ivec2(0, 0));
}

// The driver loaded on a thread while the program starts is the one the window's context then
// draws with; asking twice loads it once.
TEST(WindowContext, TheDriverLoadedAlongsideDrawsTheWindowsContext) {
    // Called twice and before any window exists; the second call must be harmless.
    Window::loadDriverAlongside();
    Window::loadDriverAlongside();
    Log log;
    log.setEcho(false);
    Window window(&log);
    ASSERT_TRUE(window.open(smallWindow(GraphicsApi::DesktopGL))) << log.lines().back();
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // Read straight after the clear with no swap between, while the cleared image is still in the
    // buffer being drawn to.
    glReadPixels(10, 10, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    // 0.25 * 255 is 63.75 and rounds to 64. 0.5 * 255 is 127.5, which may go either way, hence the
    // tolerance of 1.
    EXPECT_NEAR(pixel[0], 64, 1);
    EXPECT_NEAR(pixel[1], 128, 1);
    EXPECT_NEAR(pixel[2], 191, 1);
    Window::waitForDriver();  // long done: returns at once
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

// Video started before the window serves it and a second opening, once: closing ends it.
TEST(WindowContext, VideoStartedEarlyServesTheWindowAndEndsWithIt) {
    // SDL counts how often a subsystem was started. If something else, such as the test
    // environment, already holds video, it stays up after close(), so the check at the end applies
    // just when it was down here.
    const bool videoWasUp = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    Log log;
    log.setEcho(false);
    Window window(&log);
    ASSERT_TRUE(window.startVideo(1)) << SDL_GetError();
    ASSERT_TRUE(window.startVideo());
    ASSERT_TRUE(window.open(smallWindow(GraphicsApi::DesktopGL))) << log.lines().back();
    // Opens again without closing first. The single close() below must still give back all that
    // the two starts and two openings took.
    ASSERT_TRUE(window.open(smallWindow(GraphicsApi::DesktopGL))) << log.lines().back();
    EXPECT_TRUE(window.isOpen());
    window.close();
    EXPECT_FALSE(window.isOpen());
    if (!videoWasUp) {
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    }
    EXPECT_TRUE(log.lines().empty()) << log.lines().front();
}

TEST(WindowContext, GlesWindowRunsTheGlesShaders) {
    Log log;
    log.setEcho(false);
    Window window(&log);
    // A display without GLES 3 is no fault of the program, so the test is skipped, with the log's
    // reason.
    if (!window.open(smallWindow(GraphicsApi::GLES)))
        GTEST_SKIP() << "this display offers no OpenGL ES 3 context: " << log.lines().back();
    EXPECT_TRUE(window.isGles());
    Renderer renderer(&log);
    ASSERT_TRUE(renderer.init());
    EXPECT_EQ(renderer.dialect(), ShaderDialect::Gles300);

    RenderFrame frame;
    frame.sky.colour = {0.2f, 0.4f, 0.6f};
    frame.directionalLights.push_back({{0, 0, 1}, {1, 1, 1}, 1});  // from the camera
    RenderMesh box;
    // The frame keeps its default camera, and the check of the centre pixel depends on that camera
    // seeing the box in the middle.
    box.model = glm::translate(glm::mat4(1.0f), glm::vec3(0, 1, 0));
    frame.meshes.push_back(box);
    ScreenRect rect;
    rect.size = {10, 10};
    rect.colour = {1, 0, 0, 1};
    frame.add(rect);
    const glm::ivec2 size = window.drawableSize();
    renderer.draw(frame, size.x, size.y);
    Image image{size.x, size.y, renderer.readPixels(size.x, size.y)};
    // Near the top right corner, away from both the box and the rectangle, so the plain sky must
    // show.
    EXPECT_TRUE(coloursNear(image.at(size.x - 2, size.y - 2), {0.2f, 0.4f, 0.6f}));
    EXPECT_TRUE(coloursNear(image.at(5, 5), {1, 0, 0}));
    EXPECT_GT(Image::luminance(image.at(size.x / 2, size.y / 2)), 0.9f) << "the lit box";
}

TEST(WindowContext, FullscreenToggles) {
    Log log;
    log.setEcho(false);
    Window window(&log);
    ASSERT_TRUE(window.open(smallWindow(GraphicsApi::Auto))) << log.lines().back();
    window.toggleFullscreen();
    EXPECT_TRUE(window.isFullscreen());
    window.toggleFullscreen();
    EXPECT_FALSE(window.isFullscreen());
    // The state alone could be tracked without the window following, so the log must also be free
    // of the failure message.
    EXPECT_FALSE(log.contains("cannot change fullscreen"));
}

TEST(RendererStart, NeedsACurrentContextAndSaysSo) {
    Log log;
    log.setEcho(false);
    // Guards the test's premise: a context left current by an earlier test would let init()
    // succeed and make the checks below fail for the wrong reason.
    ASSERT_EQ(SDL_GL_GetCurrentContext(), nullptr);
    Renderer renderer(&log);
    EXPECT_FALSE(renderer.init());
    EXPECT_FALSE(renderer.ready());
    EXPECT_TRUE(log.contains("no current OpenGL context"));
    RenderFrame frame;
    // Drawing without a successful init must return quietly. It is done twice to show that the
    // complaint is logged once and not per frame.
    renderer.draw(frame, 100, 100);
    renderer.draw(frame, 100, 100);
    EXPECT_EQ(log.count("before a successful init"), 1u);
    EXPECT_TRUE(renderer.readPixels(10, 10).empty());
}

}  // namespace
}  // namespace dw::test
