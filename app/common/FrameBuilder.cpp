/*
 * Translates the state of the engine into the flat lists of a RenderFrame: camera, sky, lights and
 * meshes for the world, then rectangles and texts for the screen. build() is the entry point and
 * runs three passes in a fixed order: world, UI, ads. Nothing is carried over from the previous
 * frame except the set of problems already logged and a scratch list of animated parts. Screen
 * positions are in pixels with y pointing up, and fixed sizes are multiplied by the canvas scale
 * for the current W and H.
 */
#include "app/common/FrameBuilder.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/ads/AdMediation.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/RenderSettings.h"
#include "engine/ui/Ui.h"

namespace app {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char holding a non-ASCII byte may have.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Ignores case. On an unknown name `out` is left untouched, so the caller has to choose a fallback
// itself.
bool parsePrimitive(std::string_view name, dw::Primitive& out) {
    const std::string n = lower(name);
    if (n == "box" || n == "cube") out = dw::Primitive::Box;
    else if (n == "sphere") out = dw::Primitive::Sphere;
    else if (n == "capsule") out = dw::Primitive::Capsule;
    else if (n == "cylinder") out = dw::Primitive::Cylinder;
    else if (n == "plane" || n == "quad") out = dw::Primitive::Plane;
    else return false;
    return true;
}

dw::Primitive primitiveOf(dw::PartShape shape) {
    switch (shape) {
        case dw::PartShape::Box: return dw::Primitive::Box;
        case dw::PartShape::Sphere: return dw::Primitive::Sphere;
        case dw::PartShape::Capsule: return dw::Primitive::Capsule;
        case dw::PartShape::Cylinder: return dw::Primitive::Cylinder;
    }
    return dw::Primitive::Box;
}

// Half extents of the renderer's unit primitives (RenderFrame.h).
glm::vec3 unitHalfExtents(dw::Primitive p) {
    switch (p) {
        case dw::Primitive::Capsule:
        case dw::Primitive::Cylinder: return {0.5f, 1.0f, 0.5f};
        case dw::Primitive::Plane: return {0.5f, 0.0f, 0.5f};
        default: return {0.5f, 0.5f, 0.5f};
    }
}

// How much ground a mesh covers and how tall it stands, from its model matrix.
struct Footprint {
    float major = 0;   // the longer horizontal half extent, roughly
    float minor = 0;   // the shorter one
    float height = 0;  // the whole vertical extent
    float bottom = 0;  // the lowest point
    float area() const { return major * minor; }
};

// Gives the world-aligned bounding box of the transformed primitive. m[c] is a column, so summing
// |m[c][row]| * half[c] over the columns yields the half extent along that world axis, rotation
// included. A box scaled to (2, 1, 4) without rotation has xs = 1, ys = 0.5, zs = 2: major 2,
// minor 1, height 1, and its bottom 0.5 below the centre. For round shapes it is the box around
// them, hence an estimate.
Footprint footprintOf(const glm::mat4& m, dw::Primitive p) {
    const glm::vec3 half = unitHalfExtents(p);
    float xs = 0, zs = 0, ys = 0;
    for (int c = 0; c < 3; ++c) {
        xs += std::fabs(m[c][0]) * half[c];
        ys += std::fabs(m[c][1]) * half[c];
        zs += std::fabs(m[c][2]) * half[c];
    }
    return {std::max(xs, zs), std::min(xs, zs), 2.0f * ys, m[3][1] - ys};
}

// Meshes cast contact shadows when they start at most this high and are at most twice this wide.
constexpr float kShadowGround = 0.5f;
constexpr float kShadowMaxHalfWidth = 3.0f;

// Drops the alpha: the sky, ambient and light colours have three channels.
glm::vec3 rgb(const dw::Vec4& c) { return glm::vec3(c); }

dw::ScreenRect rectAt(const dw::Rect& r) {
    dw::ScreenRect s;
    s.position = {r.x, r.y};
    s.size = {r.w, r.h};
    return s;
}

// An element without a canvas counts as shown.
bool onHiddenCanvas(const dw::ScreenElement& e) {
    const dw::Canvas* c = e.canvas();
    return c && !c->enabled();
}

}  // namespace

// insert() reports true only for a key not seen before, so a fault met again in every frame is
// logged once. build() does not clear the set.
void FrameBuilder::reportOnce(const std::string& key, const std::string& line) {
    if (reported_.insert(key).second) engine_.log.write(line);
}

// The ads go in after the UI because a full-screen ad has to cover it.
void FrameBuilder::build(dw::RenderFrame& frame, int W, int H) {
    frame.clear();
    addWorld(frame);
    addScreen(frame, W, H);
    addAds(frame, W, H);
}

// ---------------------------------------------------------------- the world

void FrameBuilder::addWorld(dw::RenderFrame& frame) {
    dw::Camera* cam = dw::activeCamera(engine_);
    if (!cam) {
        // Only the world is skipped without a camera; build() still adds the UI and the ads.
        frame.showWorld = false;
        return;
    }
    frame.showWorld = true;
    const dw::Transform& ct = cam->transform();
    frame.camera.position = ct.position();
    frame.camera.rotation = ct.rotation();
    // These limits keep the projection finite whatever the scene file says: a field of view of 180
    // degrees has no finite tangent at its half angle, a near plane of 0 breaks the depth mapping,
    // and far must lie beyond near. With near 0.3 and far 0.1, far becomes 0.303.
    frame.camera.fovYDegrees = std::clamp(cam->fieldOfView, 1.0f, 179.0f);
    frame.camera.nearPlane = std::max(cam->nearClip, 1e-3f);
    frame.camera.farPlane = std::max(cam->farClip, frame.camera.nearPlane * 1.01f);

    const dw::RenderSettings& rs = engine_.service<dw::RenderSettings>();
    if (cam->useSky) {
        frame.sky.kind = dw::SkyKind::Gradient;
        frame.sky.top = rgb(rs.sky().top);
        frame.sky.horizon = rgb(rs.sky().horizon);
        frame.sky.bottom = rgb(rs.sky().bottom);
    } else {
        frame.sky.kind = dw::SkyKind::Solid;
        frame.sky.colour = rgb(cam->clearColour);
    }
    frame.ambient = rgb(rs.ambient());

    engine_.forEachActive<dw::Light>([&](dw::Light& l) {
        const dw::Transform& t = l.transform();
        const glm::vec3 colour = rgb(l.colour);
        switch (l.kind()) {
            case dw::Light::Kind::Directional:
                frame.directionalLights.push_back({t.forward(), colour, l.intensity});
                break;
            case dw::Light::Kind::Point:
                frame.pointLights.push_back({t.position(), colour, l.intensity, l.range});
                break;
            case dw::Light::Kind::Spot:
                frame.spotLights.push_back({t.position(), t.forward(), l.spotAngle, colour, l.intensity, l.range});
                break;
        }
    });

    engine_.forEachActive<dw::MeshRenderer>([&](dw::MeshRenderer& m) {
        dw::RenderMesh mesh;
        // A misspelt mesh name still draws something visible. The log key is the object's path, so
        // objects that share a path share one line.
        if (!parsePrimitive(m.mesh, mesh.primitive)) {
            reportOnce("mesh:" + m.object().path(), "MeshRenderer on \"" + m.object().path() + "\": no mesh \"" +
                                                        m.mesh + "\" (box, sphere, capsule, cylinder, plane); drawn as a box");
            mesh.primitive = dw::Primitive::Box;
        }
        glm::vec3 scale = m.size;
        // The unit capsule and cylinder are 2 tall; `size` is the whole height.
        if (mesh.primitive == dw::Primitive::Capsule || mesh.primitive == dw::Primitive::Cylinder) scale.y *= 0.5f;
        // Read from right to left: the primitive is scaled, then shifted by the offset, then
        // placed by the object's transform. The offset is therefore not multiplied by `size`.
        mesh.model = m.transform().localToWorld() * glm::translate(glm::mat4(1.0f), m.offset) *
                     glm::scale(glm::mat4(1.0f), scale);
        mesh.colour = m.colour;
        mesh.emissive = m.emissive;
        if (m.castShadow && mesh.primitive != dw::Primitive::Plane) {
            // Props that stand on the ground: flat things (a disc under a road would only
            // darken it), parts up in the air and whole buildings (which cover their own
            // footprint) get none.
            const Footprint f = footprintOf(mesh.model, mesh.primitive);
            // A unit crate on the ground passes: height 1 against 0.5 * 0.5, bottom 0, major 0.5.
            // A road slab 4 x 0.1 x 4 fails the first test, as 0.1 is less than 0.5 * 2. A
            // building 10 wide fails the last, with a major of 5. The 0.05 floor stops thin
            // slivers whose minor extent is so small that the first test would let them through.
            mesh.castsShadow = f.height >= 0.5f * f.minor && f.height > 0.05f && f.bottom <= kShadowGround &&
                               f.major <= kShadowMaxHalfWidth;
        }
        frame.meshes.push_back(mesh);
    });

    engine_.forEachActive<dw::AnimationPlayer>([&](dw::AnimationPlayer& a) {
        parts_.clear();
        a.posedParts(parts_);
        // Starts one past the last mesh, so a player that yields no parts fails the check after
        // the loop and flags nothing. The area starts at -1 so that even a part with zero area can
        // be chosen.
        size_t widest = frame.meshes.size();
        float widestArea = -1;
        for (const dw::PosedPart& p : parts_) {
            dw::RenderMesh mesh;
            mesh.primitive = primitiveOf(p.shape);
            mesh.model = p.model;
            mesh.colour = p.colour;
            const float area = footprintOf(p.model, mesh.primitive).area();
            if (area > widestArea) {
                widestArea = area;
                widest = frame.meshes.size();
            }
            frame.meshes.push_back(mesh);
        }
        // One part stands for the whole figure, the one covering the most ground; on a tie the
        // first wins. This avoids a separate shadow under each limb.
        if (widest < frame.meshes.size()) frame.meshes[widest].castsShadow = true;
    });

    engine_.forEachActive<dw::SpriteRenderer>([&](dw::SpriteRenderer& s) {
        dw::RenderMesh mesh;
        mesh.primitive = dw::Primitive::Box;
        // A sprite is drawn as a box 0.02 thick in its own local space, so it turns with its
        // object and does not face the camera by itself.
        mesh.model = s.transform().localToWorld() * glm::scale(glm::mat4(1.0f), glm::vec3(s.size.x, s.size.y, 0.02f));
        mesh.colour = s.colour;
        frame.meshes.push_back(mesh);
    });
}

// ---------------------------------------------------------------- the screen

void FrameBuilder::addScreen(dw::RenderFrame& frame, int W, int H) {
    auto& ui = engine_.service<dw::UiSystem>();
    const dw::Button* focus = ui.focused();
    // Each element hands over its own items; a hidden canvas hides all of its elements.
    ui.forEachInDrawOrder([&](dw::ScreenElement& e) {
        if (onHiddenCanvas(e)) return;
        // The keyboard's focus: a ring around the button, drawn with the button's element.
        if (focus && &e == static_cast<const dw::ScreenElement*>(focus)) frame.add(focusRing(*focus, W, H));
        // Comes after the ring is added, so the button's own items follow its ring.
        e.describe(frame.screen, W, H);
    });
}

// The ring lies 4 scaled pixels outside the button on each side, and its fill is fully transparent
// so only the outline shows. The outline never gets thinner than 2 pixels: at scale 0.25 it would
// be 1 and is raised to 2.
dw::ScreenRect FrameBuilder::focusRing(const dw::Button& b, int W, int H) {
    const float scale = dw::Canvas::scaleFor(W, H);
    const dw::Rect r = b.screenRect(W, H);
    const float pad = 4.0f * scale;
    dw::ScreenRect ring;
    ring.position = {r.x - pad, r.y - pad};
    ring.size = {r.w + 2 * pad, r.h + 2 * pad};
    ring.colour = {0, 0, 0, 0};
    ring.shape = dw::RectShape::Rounded;
    ring.cornerRadius = 12.0f * scale;
    ring.outlineWidth = std::max(2.0f, 4.0f * scale);
    ring.outlineColour = {1.0f, 0.85f, 0.2f, 1.0f};
    return ring;
}

// ---------------------------------------------------------------- the ad network

dw::Rect FrameBuilder::overlayCloseRect(int W, int H) {
    // The top right corner, as y points up. At scale 1 on a 1280 x 720 screen the square starts at
    // (1208, 648) and is 56 wide.
    const float s = dw::Canvas::scaleFor(W, H);
    const float side = 56.0f * s, margin = 16.0f * s;
    return dw::Rect{float(W) - margin - side, float(H) - margin - side, side, side};
}

// Every position other than kBannerTop means the bottom edge. The height uses the same formula as
// the strip that App reserves in the UI layout; change one and the banner no longer fits the space
// left free for it.
dw::Rect FrameBuilder::bannerRect(int position, int W, int H) {
    const float h = dw::kBannerReferenceHeight * dw::Canvas::scaleFor(W, H);
    return dw::Rect{0, position == dw::kBannerTop ? float(H) - h : 0.0f, float(W), h};
}

void FrameBuilder::addAds(dw::RenderFrame& frame, int W, int H) {
    dw::AdMediation* ads = engine_.findService<dw::AdMediation>();
    // A game without the ad service simply gets no ad items.
    if (!ads) return;
    const float scale = dw::Canvas::scaleFor(W, H);

    if (std::optional<int> pos = ads->bannerPosition()) {
        const dw::Rect r = bannerRect(*pos, W, H);
        dw::ScreenRect strip = rectAt(r);
        strip.colour = {0.96f, 0.96f, 0.92f, 1};
        strip.outlineWidth = std::max(1.0f, scale);
        strip.outlineColour = {0.55f, 0.55f, 0.55f, 1};
        frame.add(strip);
        dw::ScreenText label;
        label.text = "Advertisement - banner";
        label.position = {r.x, r.y};
        label.size = {r.w, r.h};
        label.pixelSize = 20.0f * scale;
        label.colour = {0.25f, 0.25f, 0.3f, 1};
        label.align = dw::TextAlign::Centre;
        frame.add(label);
    }

    const dw::AdOverlay overlay = ads->overlay();
    // The banner is independent of the overlay, so it has been added by now even when there is no
    // overlay to draw.
    if (overlay.kind == dw::AdOverlay::None) return;
    const bool rewarded = overlay.kind == dw::AdOverlay::RewardedVideo;

    dw::ScreenRect cover;
    cover.size = {float(W), float(H)};
    // Alpha is 1 in both cases, so the game and any banner are fully hidden; green marks a
    // rewarded video, blue the other kinds.
    cover.colour = rewarded ? glm::vec4(0.10f, 0.24f, 0.16f, 1) : glm::vec4(0.10f, 0.12f, 0.24f, 1);
    frame.add(cover);

    dw::ScreenRect card;
    // The width is capped at 90% of the screen: at scale 1 a window 500 wide gets a card of 450
    // rather than 560.
    card.size = {std::min(560.0f * scale, float(W) * 0.9f), 220.0f * scale};
    card.position = {(float(W) - card.size.x) * 0.5f, (float(H) - card.size.y) * 0.5f};
    card.colour = {1, 1, 1, 0.08f};
    card.shape = dw::RectShape::Rounded;
    card.cornerRadius = 18.0f * scale;
    card.outlineWidth = std::max(1.0f, 2.0f * scale);
    card.outlineColour = {1, 1, 1, 0.35f};
    frame.add(card);

    dw::ScreenText title;
    title.text = rewarded ? "Rewarded video" : "Advertisement";
    // With y up, adding half the height puts the title in the card's upper half; the countdown
    // takes the lower half.
    title.position = {card.position.x, card.position.y + card.size.y * 0.5f};
    title.size = {card.size.x, card.size.y * 0.5f};
    title.pixelSize = 44.0f * scale;
    title.colour = {1, 1, 1, 1};
    title.align = dw::TextAlign::Centre;
    frame.add(title);

    // Rounds up so that the count shows 1 until time has run out: 4.2 gives 5. The tiny
    // subtraction keeps a rounding error such as 5.0000001 from showing as 6, and the max below
    // turns a negative rest into 0.
    const int left = static_cast<int>(std::ceil(overlay.secondsLeft - 1e-6));
    dw::ScreenText countdown;
    countdown.text = (rewarded ? "Reward in " : "Closes in ") + std::to_string(std::max(left, 0)) + " s";
    countdown.position = card.position;
    countdown.size = {card.size.x, card.size.y * 0.5f};
    countdown.pixelSize = 28.0f * scale;
    countdown.colour = {0.85f, 0.88f, 0.95f, 1};
    countdown.align = dw::TextAlign::Centre;
    frame.add(countdown);

    // Drawn whatever time is left, in the rectangle overlayCloseRect() gives, so the button's
    // place is defined only there.
    const dw::Rect c = overlayCloseRect(W, H);
    dw::ScreenRect close = rectAt(c);
    close.shape = dw::RectShape::Circle;
    close.colour = {0.92f, 0.92f, 0.92f, 1};
    close.outlineWidth = std::max(1.0f, 2.0f * scale);
    close.outlineColour = {0.2f, 0.2f, 0.2f, 1};
    frame.add(close);
    dw::ScreenText x;
    x.text = "X";
    x.position = {c.x, c.y};
    x.size = {c.w, c.h};
    x.pixelSize = 30.0f * scale;
    x.colour = {0.15f, 0.15f, 0.15f, 1};
    x.align = dw::TextAlign::Centre;
    frame.add(x);
}

}  // namespace app
