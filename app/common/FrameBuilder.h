#pragma once
// What the window shows, built from the engine's world as a RenderFrame (plain data, no
// OpenGL): so it runs headless and tests can check it without a window.
//
// The world:
// - the view of the active camera with the greatest depth (dw::activeCamera), with its field
//   of view, near and far planes; its background is the scene's sky unless the camera says
//   otherwise. No active camera: no world, only the screen.
// - every light that shines (directional, point, spot), the scene's sky and ambient colour;
// - every MeshRenderer: its primitive at its object's transform, moved by `offset` and sized
//   by `size`, the full extents of the shape (box sides, sphere diameters, capsule and
//   cylinder diameters and whole height, plane width and depth): a cylinder of size
//   [0.3, 3, 0.3] is a trunk 3 units tall. With `castShadow` set, props standing on the
//   ground (trunks, posts, cars: starting at most 0.5 above y = 0, at most 6 wide) cast a
//   contact shadow; flat things (roads, pavements), parts up in the air and buildings do not;
// - every rig of an AnimationPlayer or Animator in its current pose, with one contact shadow
//   per character (under its widest part);
// - every SpriteRenderer as a thin card in its object's x-y plane.
//
// The screen, on top, in UiSystem::forEachInDrawOrder order, laid out for the drawable size:
// what each element describes of itself (ScreenElement::describe, engine/ui/ScreenLook.cpp).
//
// Then the ad network's banner strip at its position and, over everything, the full-screen
// interstitial or rewarded video with its countdown and close button.
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Engine.h"
#include "engine/render/RenderFrame.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScreenElement.h"

namespace app {

class FrameBuilder {
public:
    explicit FrameBuilder(dw::Engine& engine) : engine_(engine) {}

    // Clears `frame` and fills it with what a W x H pixel drawable shows now.
    void build(dw::RenderFrame& frame, int W, int H);

    // Parts of build(), for callers that compose their own frame.
    void addWorld(dw::RenderFrame& frame);
    void addScreen(dw::RenderFrame& frame, int W, int H);
    void addAds(dw::RenderFrame& frame, int W, int H);

    // The ad overlay's close button on a W x H screen (pixels, origin bottom left).
    static dw::Rect overlayCloseRect(int W, int H);
    // The ring that marks the button with the keyboard's focus.
    static dw::ScreenRect focusRing(const dw::Button& b, int W, int H);
    // The banner strip at a position code (dw::kBannerTop / kBannerBottom).
    static dw::Rect bannerRect(int position, int W, int H);

private:
    void reportOnce(const std::string& key, const std::string& line);

    dw::Engine& engine_;
    std::vector<dw::PosedPart> parts_;  // scratch, kept between frames
    std::set<std::string> reported_;     // problems already logged
};

}  // namespace app
