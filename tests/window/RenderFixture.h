/*
 * Opens a window and a renderer once per test suite, draws frames with them and reads the pixels
 * back for tests to probe by coordinate. The log, window and renderer are static, so the tests of
 * a suite share them and whatever state the renderer has built up. Before each test SetUp checks
 * that both started and empties the log. render() then turns a frame into an Image, which
 * coloursNear and the luminance helpers judge.
 */
#pragma once
// A window and a renderer shared by the tests of a suite, and helpers to look at what they drew.
#include <cmath>
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/render/RenderFrame.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"

namespace dw::test {

// What was drawn, read back; coordinates with the origin at the bottom left like the screen.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows from the top

    glm::vec3 at(int x, int y) const {
        // Flips y, as the rows are stored from the top: in a 320 x 240 image at(0, 0) reads byte
        // 239 * 320 * 4 = 305920 and at(0, 239) reads byte 0. The coordinates must lie inside the
        // image.
        const size_t i = (static_cast<size_t>(height - 1 - y) * width + x) * 4;
        return glm::vec3(rgba[i], rgba[i + 1], rgba[i + 2]) / 255.0f;
    }
    // The weights add up to 1, so white gives 1, but pure red only 0.2126 and pure blue 0.0722.
    // Thresholds in the tests depend on this.
    static float luminance(glm::vec3 c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
    float meanLuminance() const {
        double sum = 0.0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) sum += luminance(at(x, y));
        return static_cast<float>(sum / (static_cast<double>(width) * height));
    }
};

inline ::testing::AssertionResult coloursNear(glm::vec3 actual, glm::vec3 expected,
                                              float tolerance = 3.0f / 255.0f) {
    // Each channel is judged on its own; the default tolerance is three steps of an 8-bit channel.
    const glm::vec3 d = glm::abs(actual - expected);
    if (d.r <= tolerance && d.g <= tolerance && d.b <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "colour (" << actual.r << ", " << actual.g << ", " << actual.b << ") is not ("
           << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

// A camera rotation that looks along `forward` (engine convention: the camera looks along +z).
inline glm::quat lookAlong(glm::vec3 forward, glm::vec3 up = {0, 1, 0}) {
    const glm::vec3 f = glm::normalize(forward);
    // With up = +y and forward = +z this gives +x, so the default view is the identity rotation.
    glm::vec3 right = glm::cross(up, f);
    // Looking along `up` leaves no cross product to normalise, so +x stands in: straight down then
    // has +z at the top of the screen.
    if (glm::length(right) < 1e-4f) right = glm::vec3(1, 0, 0);
    right = glm::normalize(right);
    const glm::vec3 u = glm::cross(f, right);
    return glm::quat_cast(glm::mat3(right, u, f));
}

class RenderFixture : public ::testing::Test {
protected:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;

    static void SetUpTestSuite() {
        log_ = std::make_unique<Log>();
        log_->setEcho(false);
        window_ = std::make_unique<Window>(log_.get());
        WindowConfig config;
        config.title = "render test";
        config.width = kWidth;
        config.height = kHeight;
        config.vsync = false;
        config.resizable = false;
        // Leaves renderer_ null; SetUp then fails each test with a message instead of drawing
        // without a window.
        if (!window_->open(config)) return;
        renderer_ = std::make_unique<Renderer>(log_.get());
        renderer_->init();
    }

    static void TearDownTestSuite() {
        // Reverse order of creation: the window and the renderer were both handed the log's raw
        // pointer, so the log goes last.
        renderer_.reset();
        window_.reset();
        log_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(window_ && window_->isOpen()) << "no window";
        ASSERT_TRUE(renderer_ && renderer_->ready()) << "renderer did not start";
        log_->clear();
    }

    static Image render(const RenderFrame& frame) {
        // Asks the window for its size in pixels instead of assuming kWidth x kHeight, so the
        // drawing and the read-back agree.
        const glm::ivec2 size = window_->drawableSize();
        renderer_->draw(frame, size.x, size.y);
        Image image;
        image.width = size.x;
        image.height = size.y;
        image.rgba = renderer_->readPixels(size.x, size.y);
        return image;
    }

    static inline std::unique_ptr<Log> log_;
    static inline std::unique_ptr<Window> window_;
    static inline std::unique_ptr<Renderer> renderer_;
};

}  // namespace dw::test
