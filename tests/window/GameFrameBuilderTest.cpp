// The scene as a RenderFrame, headless: cameras, sky, lights, meshes, characters, screen
// elements laid out for the drawable, and the ad network's banner and overlays.
#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "app/common/FrameBuilder.h"
#include "engine/ads/AdMediation.h"
#include "engine/input/Input.h"
#include "engine/scene/MeshRenderer.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Ui.h"
#include "support/GameWorld.h"

namespace app {
namespace {

using testing_support::GameWorld;

// Each test fills a world, from scene text or object by object, calls build, and reads the
// resulting frame. The frame is reused between builds, so a second build must replace what the
// first one left; many tests change one thing and build again to see just that change.
class FrameBuilderTest : public ::testing::Test {
protected:
    FrameBuilderTest() : w(dw::Device::Platform::Other, /*withAds=*/false), builder(w.e) {}

    // The assertion ends only this helper, not the test that called it. The last log line goes
    // into the message because that is where the loader's complaint would be.
    void load(const std::string& yaml) {
        ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText(yaml, "Test")) << w.e.log.lines().back();
    }
    // The input service is given the same size as the builder, so touches and the drawn layout
    // share one set of coordinates. The returned reference is to the one frame, which the next
    // build overwrites.
    const dw::RenderFrame& build(int W = 800, int H = 480) {
        w.e.service<dw::Input>().setScreenSize(W, H);
        builder.build(frame, W, H);
        return frame;
    }
    // Gives copies in draw order, which stay valid after another build. An index here counts rects
    // alone: a text between two rects does not take a number.
    std::vector<dw::ScreenRect> rects() const {
        std::vector<dw::ScreenRect> out;
        for (const auto& s : frame.screen)
            if (s.kind == dw::ScreenItemKind::Rect) out.push_back(s.rect);
        return out;
    }
    std::vector<dw::ScreenText> texts() const {
        std::vector<dw::ScreenText> out;
        for (const auto& s : frame.screen)
            if (s.kind == dw::ScreenItemKind::Text) out.push_back(s.text);
        return out;
    }

    // The order of these members matters: the builder is constructed from the world's engine, so
    // the world must come first and be destroyed last.
    GameWorld w;
    FrameBuilder builder;
    dw::RenderFrame frame;
};

// World extents of a mesh: where its unit primitive's corners go.
struct Extent {
    glm::vec3 min{1e9f}, max{-1e9f};
};
// Transforms the eight corners of the primitive's bounding box and takes their extremes. For a
// turned sphere or cylinder this would be larger than the shape itself; the tests that use it only
// move and scale.
Extent extentOf(const dw::RenderMesh& m) {
    glm::vec3 half(0.5f);
    // The unit capsule and cylinder are 2 high and 1 wide, unlike the box and sphere, which are 1
    // each way. The builder has to halve the height it is given to make up for it.
    if (m.primitive == dw::Primitive::Capsule || m.primitive == dw::Primitive::Cylinder) half.y = 1.0f;
    if (m.primitive == dw::Primitive::Plane) half.y = 0.0f;
    Extent e;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose the signs of x, y and z: i = 5 gives +x, -y, +z.
        const glm::vec3 c((i & 1 ? 1 : -1) * half.x, (i & 2 ? 1 : -1) * half.y, (i & 4 ? 1 : -1) * half.z);
        const glm::vec3 p = glm::vec3(m.model * glm::vec4(c, 1.0f));
        e.min = glm::min(e.min, p);
        e.max = glm::max(e.max, p);
    }
    return e;
}

// ---- the view ------------------------------------------------------------------------------

TEST_F(FrameBuilderTest, ShowsTheActiveCameraWithTheGreatestDepth) {
    // The camera that should win is listed second and every setting differs between the two, so
    // neither scene order nor a mix of both cameras would pass.
    load(R"(
objects:
  - name: Far
    position: [0, 10, -20]
    components: [{type: Camera, depth: 1, fieldOfView: 40, nearClip: 0.5, farClip: 300}]
  - name: Near
    position: [1, 2, -3]
    rotation: [0, 90, 0]
    components: [{type: Camera, depth: 5, fieldOfView: 70, nearClip: 0.1, farClip: 80}]
)");
    build();
    ASSERT_TRUE(frame.showWorld);
    EXPECT_EQ(frame.camera.position, glm::vec3(1, 2, -3));
    EXPECT_FLOAT_EQ(frame.camera.fovYDegrees, 70);
    EXPECT_FLOAT_EQ(frame.camera.nearPlane, 0.1f);
    EXPECT_FLOAT_EQ(frame.camera.farPlane, 80);
    // A camera looks along its own +z, which a turn of 90 degrees about y takes to +x.
    const glm::vec3 looks = frame.camera.rotation * glm::vec3(0, 0, 1);
    EXPECT_NEAR(looks.x, 1, 1e-5) << "turned 90 degrees: looking along +x";

    // The choice is made anew at each build, so the camera of next greatest depth takes over
    // without any other call.
    w.e.find("Near")->setActive(false);
    build();
    EXPECT_EQ(frame.camera.position, glm::vec3(0, 10, -20));
    EXPECT_FLOAT_EQ(frame.camera.fovYDegrees, 40);

    w.e.find("Far")->setActive(false);
    build();
    EXPECT_FALSE(frame.showWorld) << "no camera: only the screen";
}

TEST_F(FrameBuilderTest, SkyAndAmbientComeFromTheSceneUnlessTheCameraClearsToAColour) {
    load(R"(
settings: {sky: night, ambient: [0, 0, 0]}
objects:
  - name: Cam
    components: [{type: Camera}]
)");
    build();
    // The named sky's colours have four components and the frame's have three; the conversion to
    // vec3 below drops the alpha.
    const dw::Sky night = *dw::RenderSettings::namedSky("night");
    EXPECT_EQ(frame.sky.kind, dw::SkyKind::Gradient);
    EXPECT_EQ(frame.sky.top, glm::vec3(night.top));
    EXPECT_EQ(frame.sky.horizon, glm::vec3(night.horizon));
    EXPECT_EQ(frame.ambient, glm::vec3(0));

    // A script turns the day on again.
    w.e.service<dw::RenderSettings>().setSky("day");
    w.e.service<dw::RenderSettings>().setAmbient({0.3f, 0.3f, 0.35f, 1});
    build();
    EXPECT_EQ(frame.sky.top, glm::vec3(dw::RenderSettings::namedSky("day")->top));
    EXPECT_EQ(frame.ambient, glm::vec3(0.3f, 0.3f, 0.35f));

    auto* cam = w.e.find("Cam")->find<dw::Camera>();
    // The camera's own setting overrides the scene's sky, which is still set to "day" here.
    cam->useSky = false;
    cam->clearColour = {0.1f, 0.2f, 0.3f, 1};
    build();
    EXPECT_EQ(frame.sky.kind, dw::SkyKind::Solid);
    EXPECT_EQ(frame.sky.colour, glm::vec3(0.1f, 0.2f, 0.3f));
}

TEST_F(FrameBuilderTest, LightsThatShineWithTheirKindColourIntensityAndRange) {
    load(R"(
objects:
  - name: Cam
    components: [{type: Camera}]
  - name: Sun
    rotation: [90, 0, 0]
    components: [{type: Light, colour: [1, 0.9, 0.8, 1], intensity: 1.2}]
  - name: Lamp
    position: [3, 4, 5]
    components: [{type: Light, intensity: 2, range: 7}]
  - name: Sense
    position: [0, 6, 0]
    rotation: [90, 0, 0]
    components: [{type: Light, spotAngle: 40, range: 20, colour: [0.6, 0.7, 1, 1]}]
  - name: Strobe
    active: false
    components: [{type: Light}]
)");
    // The component's "type" key names the component in a scene file: the kind is set here.
    w.e.find("Sun")->find<dw::Light>()->setKind(dw::Light::Kind::Directional);
    // Lamp and Strobe get no kind and are expected among the point lights, so that is the default.
    w.e.find("Sense")->find<dw::Light>()->setKind(dw::Light::Kind::Spot);
    build();
    ASSERT_EQ(frame.directionalLights.size(), 1u);
    // A light shines along its own +z, and a pitch of 90 degrees about x takes that to -y.
    EXPECT_NEAR(frame.directionalLights[0].direction.y, -1, 1e-5) << "pitched 90 degrees: pointing down";
    EXPECT_EQ(frame.directionalLights[0].colour, glm::vec3(1, 0.9f, 0.8f));
    EXPECT_FLOAT_EQ(frame.directionalLights[0].intensity, 1.2f);
    ASSERT_EQ(frame.pointLights.size(), 1u) << "the inactive strobe light is dark";
    EXPECT_EQ(frame.pointLights[0].position, glm::vec3(3, 4, 5));
    EXPECT_FLOAT_EQ(frame.pointLights[0].range, 7);
    ASSERT_EQ(frame.spotLights.size(), 1u);
    EXPECT_NEAR(frame.spotLights[0].direction.y, -1, 1e-5);
    EXPECT_FLOAT_EQ(frame.spotLights[0].angleDegrees, 40);
    EXPECT_EQ(frame.spotLights[0].position, glm::vec3(0, 6, 0));

    // The strobe's step: switched on at intensity 8; dog sense: the spot switched off.
    w.e.find("Lamp")->setActive(false);
    // The strobe is still inactive here; the engine's full list of objects holds it all the same.
    dw::Object* strobe = nullptr;
    for (dw::Object* o : w.e.allObjects())
        if (o->name() == "Strobe") strobe = o;
    ASSERT_TRUE(strobe);
    strobe->setActive(true);
    strobe->find<dw::Light>()->setIntensity(8);
    w.e.find("Sense")->find<dw::Light>()->setEnabled(false);
    build();
    // One point light went off and another came on, so the count alone would not tell them apart;
    // the intensity of 8 shows that it is the strobe.
    ASSERT_EQ(frame.pointLights.size(), 1u);
    EXPECT_FLOAT_EQ(frame.pointLights[0].intensity, 8);
    EXPECT_TRUE(frame.spotLights.empty()) << "a disabled light component does not shine";
}

// ---- meshes ----------------------------------------------------------------------------------

TEST_F(FrameBuilderTest, MeshSizesAreTheShapesFullExtents) {
    // The size is the full width, height and depth, whatever the unit primitive measures. The
    // plane ignores its height: a size of 10, 1, 20 gives an extent of 10, 0, 20.
    struct Case {
        const char* mesh;
        dw::Primitive primitive;
        glm::vec3 size;
        glm::vec3 expectedExtent;
    } cases[] = {
        {"box", dw::Primitive::Box, {2, 1, 4}, {2, 1, 4}},
        {"sphere", dw::Primitive::Sphere, {3, 3, 3}, {3, 3, 3}},
        {"cylinder", dw::Primitive::Cylinder, {0.4f, 3, 0.4f}, {0.4f, 3, 0.4f}},
        {"capsule", dw::Primitive::Capsule, {0.5f, 1.8f, 0.5f}, {0.5f, 1.8f, 0.5f}},
        {"plane", dw::Primitive::Plane, {10, 1, 20}, {10, 0, 20}},
    };
    // Without a camera the frame shows no world, so one is made before any mesh is looked at.
    w.make("Cam")->add<dw::Camera>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mesh);
        auto o = w.make(std::string("Mesh ") + c.mesh);
        o->transform().setLocalPosition({5, 0, 0});
        o->transform().setLocalScale({2, 1, 1});
        auto& m = o->add<dw::MeshRenderer>();
        m.mesh = c.mesh;
        m.size = c.size;
        m.offset = {0, 1, 0};
        m.colour = {0.1f, 0.2f, 0.3f, 0.5f};
        build();
        ASSERT_EQ(frame.meshes.size(), 1u);
        const dw::RenderMesh& r = frame.meshes[0];
        EXPECT_EQ(r.primitive, c.primitive);
        EXPECT_EQ(r.colour, glm::vec4(0.1f, 0.2f, 0.3f, 0.5f));
        const Extent e = extentOf(r);
        const glm::vec3 size = e.max - e.min;
        // The object's scale of 2 along x multiplies the mesh's own size: the box of width 2 comes
        // out 4 wide, the cylinder of 0.4 comes out 0.8.
        EXPECT_NEAR(size.x, c.expectedExtent.x * 2, 1e-4) << "the transform's scale on top";
        EXPECT_NEAR(size.y, c.expectedExtent.y, 1e-4);
        EXPECT_NEAR(size.z, c.expectedExtent.z, 1e-4);
        EXPECT_NEAR(0.5f * (e.min.y + e.max.y), 1, 1e-4) << "moved by the offset";
        EXPECT_NEAR(0.5f * (e.min.x + e.max.x), 5, 1e-4);
        o->destroy();
        // A frame is run so that the destroyed object is gone before the next case, which expects
        // exactly one mesh.
        w.frames(1);
    }
}

TEST_F(FrameBuilderTest, UnknownMeshIsABoxReportedOnce) {
    w.make("Cam")->add<dw::Camera>();
    auto o = w.make("Odd");
    o->add<dw::MeshRenderer>().mesh = "teapot";
    // Built twice on purpose: the box must be drawn each time while the log keeps a single line.
    build();
    build();
    ASSERT_EQ(frame.meshes.size(), 1u);
    EXPECT_EQ(frame.meshes[0].primitive, dw::Primitive::Box);
    EXPECT_EQ(w.loggedCount("no mesh \"teapot\""), 1u);
}

TEST_F(FrameBuilderTest, ThingsStandingUpCastContactShadowsFlatOnesDoNot) {
    // The heights explain the results. The trunk reaches down to 1.5 - 1.5 = 0 and the car to 0.9
    // - 0.6 = 0.3, near enough to the ground; the crown ends at 3.8 - 1.5 = 2.3, too high. The
    // road is only 0.1 thick. The house stands on the ground too, but its 8 by 10 footprint is far
    // larger than the car's 1.8 by 4.2, and it gets none.
    load(R"(
objects:
  - name: Cam
    components: [{type: Camera}]
  - name: Road
    components: [{type: MeshRenderer, mesh: box, size: [8, 0.1, 80]}]
  - name: Grass
    components: [{type: MeshRenderer, mesh: plane, size: [100, 1, 100]}]
  - name: Trunk
    position: [0, 1.5, 0]
    components: [{type: MeshRenderer, mesh: cylinder, size: [0.4, 3, 0.4]}]
  - name: Sign
    position: [2, 1, 0]
    components: [{type: MeshRenderer, mesh: box, size: [0.1, 2, 0.1], castShadow: false}]
  - name: Car
    position: [-3, 0.9, 4]
    components: [{type: MeshRenderer, mesh: box, size: [1.8, 1.2, 4.2]}]
  - name: House
    position: [9, 3, 0]
    components: [{type: MeshRenderer, mesh: box, size: [8, 6, 10]}]
  - name: Crown
    position: [0, 3.8, 0]
    components: [{type: MeshRenderer, mesh: sphere, size: [3, 3, 3]}]
)");
    build();
    // The flags below are matched by position, so this relies on meshes coming out in scene order.
    ASSERT_EQ(frame.meshes.size(), 7u);
    std::vector<bool> shadows;
    for (const auto& m : frame.meshes) shadows.push_back(m.castsShadow);
    // road, grass, trunk, sign (off), car, house, tree crown
    EXPECT_EQ(shadows, (std::vector<bool>{false, false, true, false, true, false, false}));
}

TEST_F(FrameBuilderTest, CharactersAreDrawnInTheirPoseWithOneShadowEach) {
    load(R"(
objects:
  - name: Cam
    components: [{type: Camera}]
  - name: GermanShepherd
    position: [2, 0, 3]
    components: [{type: AnimationPlayer, rig: GermanShepherd, clip: idle}]
  - name: Suspect
    position: [0, 0, 10]
    components: [{type: AnimationPlayer, rig: Person, clip: run}]
  - name: Hidden
    active: false
    components: [{type: AnimationPlayer, rig: Person}]
)");
    w.frames(3);
    build();
    std::vector<dw::PosedPart> dog, person;
    // The poses are read with no frame run since the build, so the matrices can be compared
    // exactly.
    w.e.find("GermanShepherd")->find<dw::AnimationPlayer>()->posedParts(dog);
    w.e.find("Suspect")->find<dw::AnimationPlayer>()->posedParts(person);
    ASSERT_GT(dog.size(), 5u);
    ASSERT_EQ(frame.meshes.size(), dog.size() + person.size()) << "the inactive character is not drawn";
    EXPECT_EQ(frame.meshes[0].model, dog[0].model);
    EXPECT_EQ(frame.meshes[0].colour, dog[0].colour);
    // The dog comes first in the scene, so its parts fill the first dog.size() places and the
    // person's the rest. One part of each casts the shadow for the whole body.
    const auto dogShadows = std::count_if(frame.meshes.begin(), frame.meshes.begin() + long(dog.size()),
                                          [](const dw::RenderMesh& m) { return m.castsShadow; });
    const auto personShadows = std::count_if(frame.meshes.begin() + long(dog.size()), frame.meshes.end(),
                                             [](const dw::RenderMesh& m) { return m.castsShadow; });
    EXPECT_EQ(dogShadows, 1);
    EXPECT_EQ(personShadows, 1);
    // The shadow sits under the character.
    for (const auto& m : frame.meshes)
        if (m.castsShadow && &m < &frame.meshes[dog.size()]) {
            // Column 3 of the matrix holds the translation, to be compared with the dog's place at
            // x = 2, z = 3. The margin is there because a body part sits a little away from the
            // character's origin.
            EXPECT_NEAR(m.model[3][0], 2, 0.5);
            EXPECT_NEAR(m.model[3][2], 3, 0.6);
        }
}

// ---- the screen ------------------------------------------------------------------------------

const char* kHud = R"(
objects:
  - name: Canvas
    components: [{type: Canvas}]
    children:
      - name: Gauge
        components:
          - {type: UiRect, anchor: [1, 0, 0], offset: [-100, 175, 0], size: [120, 14, 0]}
          - {type: Image, colour: [0.2, 0.9, 0.3, 1], fillMethod: horizontal}
      - name: Boost
        components:
          - {type: UiRect, anchor: [1, 0, 0], offset: [-100, 100, 0], size: [110, 110, 0]}
          - {type: Image, colour: [0.9, 0.3, 0.1, 1], sprite: circle}
          - {type: Button}
        children:
          - name: Label
            components:
              - {type: UiRect, fill: true}
              - {type: Text, text: BOOST, size: 22}
      - name: Pause
        components:
          - {type: UiRect, anchor: [1, 1, 0], offset: [-40, -40, 0], size: [50, 50, 0]}
          - {type: Button}
      - name: Stick
        components:
          - {type: UiRect, anchor: [0, 0, 0], offset: [110, 110, 0], size: [140, 140, 0]}
          - {type: VirtualJoystick, radius: 70}
      - name: Knob
        position: [0.1, 0.2, 0]
        components: [{type: GuiTexture, texture: knob, pixelInset: [-20, -20, 40, 40], colour: [1, 1, 1, 0.8]}]
)";

TEST_F(FrameBuilderTest, ScreenElementsInDrawOrderWithTheirLooks) {
    // The default 800 by 480 drawable gives this canvas a scale of 1, so the numbers in the scene
    // text can be used as pixels.
    load(kHud);
    auto* gauge = w.e.find("Gauge")->find<dw::Image>();
    gauge->setFillAmount(0.4f);
    gauge->setAlpha(0.5f);
    build();
    // gauge, boost image, boost label, pause face, stick base, stick knob, GUI texture knob
    ASSERT_EQ(frame.screen.size(), 7u);
    // Split by kind, the indices shift: the label is item 2 of the frame but t[0], which makes the
    // pause face r[2], the stick r[3] and r[4], and the GUI texture r[5].
    const auto r = rects();
    const auto t = texts();
    ASSERT_EQ(r.size(), 6u);
    ASSERT_EQ(t.size(), 1u);

    // A rect's position is its lower left corner, while the offset from the anchor places its
    // centre: x is 800 - 100 - 60 = 640 and y is 175 - 7 = 168.
    EXPECT_EQ(r[0].position, glm::vec2(800 - 100 - 60, 175 - 7));
    EXPECT_EQ(r[0].size, glm::vec2(120, 14));
    EXPECT_EQ(r[0].fill, dw::FillMethod::Horizontal);
    EXPECT_FLOAT_EQ(r[0].fillAmount, 0.4f);
    EXPECT_FLOAT_EQ(r[0].alpha, 0.5f);

    EXPECT_EQ(r[1].shape, dw::RectShape::Circle);
    EXPECT_EQ(r[1].colour, glm::vec4(0.9f, 0.3f, 0.1f, 1));
    EXPECT_EQ(t[0].text, "BOOST");
    // The label has fill set, so it takes its parent's whole rect, and its text is centred
    // although the scene names no alignment.
    EXPECT_EQ(t[0].position, r[1].position);
    EXPECT_FLOAT_EQ(t[0].pixelSize, 22);
    EXPECT_EQ(t[0].align, dw::TextAlign::Centre);

    EXPECT_EQ(r[2].shape, dw::RectShape::Rounded) << "a button with no image gets a face";
    // Anchored to the top right, the centre lies 40 in from both edges and the corner another 25:
    // 735 across and 415 up.
    EXPECT_EQ(r[2].position, glm::vec2(800 - 40 - 25, 480 - 40 - 25));

    EXPECT_EQ(r[3].shape, dw::RectShape::Circle);
    EXPECT_EQ(r[3].position, glm::vec2(110 - 70, 110 - 70));
    EXPECT_EQ(r[3].size, glm::vec2(140, 140));
    EXPECT_EQ(r[4].position + r[4].size * 0.5f, glm::vec2(110, 110)) << "the knob rests in the middle";

    // A GUI texture is placed by fractions of the screen plus a pixel inset, outside the canvas
    // layout: 80 - 20 = 60 across and 96 - 20 = 76 up.
    EXPECT_EQ(r[5].position, glm::vec2(0.1f * 800 - 20, 0.2f * 480 - 20));
    EXPECT_EQ(r[5].shape, dw::RectShape::Circle);
}

TEST_F(FrameBuilderTest, ButtonsLookPressedAndNotInteractable) {
    load(kHud);
    build();
    // Kept as a copy, since the later builds overwrite the frame it came from. Index 1 is the
    // boost button's image.
    const dw::ScreenRect idle = rects()[1];
    auto* boost = w.e.find("Boost")->find<dw::Button>();

    ASSERT_TRUE(boost->press());
    build();
    const dw::ScreenRect pressed = rects()[1];
    // Pressing darkens the colour by more than a fifth and leaves the opacity alone; a locked
    // button is told apart by losing opacity as well.
    EXPECT_LT(pressed.colour.r, idle.colour.r * 0.8f);
    EXPECT_FLOAT_EQ(pressed.alpha, idle.alpha);
    // Let go before locking, so that the pressed look does not mix into the next comparison.
    boost->release(false);

    boost->setInteractable(false);
    build();
    const dw::ScreenRect locked = rects()[1];
    EXPECT_LT(locked.alpha, idle.alpha);
    // Red minus blue measures how strong the colour is, 0.9 - 0.1 = 0.8 when idle; mixing towards
    // grey brings the two closer.
    EXPECT_LT(locked.colour.r - locked.colour.b, idle.colour.r - idle.colour.b) << "greyed";
    EXPECT_LT(texts()[0].alpha, 1.0f) << "its label fades with it";
}

TEST_F(FrameBuilderTest, JoystickKnobFollowsTheHoldingTouch) {
    load(kHud);
    auto& in = w.e.service<dw::Input>();
    // Sets the input's screen size before the touch arrives.
    build();
    // The stick's centre is at 110, 110 and its radius is 70, so a touch 35 to the right is half
    // of the full travel. The frame run next lets the joystick take up the touch before the build
    // draws it.
    in.touchDown(3, {110 + 35, 110});
    w.frames(1);
    build();
    const auto r = rects();
    EXPECT_NEAR(r[4].position.x + r[4].size.x * 0.5f, 110 + 35, 1e-3) << "half way to the right";
    EXPECT_NEAR(r[4].position.y + r[4].size.y * 0.5f, 110, 1e-3);
}

TEST_F(FrameBuilderTest, LayoutFollowsTheDrawableSizeAndShape) {
    load(kHud);
    struct Case {
        int W, H;
        float scale;
    } cases[] = {{1600, 960, 2.0f}, {1280, 720, 1.5f}, {800, 600, 1.0f}};
    // The scale is the smaller of the two ratios to 800 by 480, so the layout fits both ways: 1280
    // by 720 gives 1.6 and 1.5 and uses 1.5, and 800 by 600 gives 1 and 1.25 and uses 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H));
        build(c.W, c.H);
        const auto r = rects();
        const auto t = texts();
        // The boost button keeps to the bottom-right corner, the stick to the bottom left.
        EXPECT_FLOAT_EQ(r[1].position.x + r[1].size.x * 0.5f, float(c.W) - 100 * c.scale);
        // Sizes, offsets and text all grow by the one scale, while the anchors use the real edges.
        // At 1280 by 720 the boost button is 165 wide and its centre is at 1280 - 150 = 1130.
        EXPECT_FLOAT_EQ(r[1].size.x, 110 * c.scale);
        EXPECT_FLOAT_EQ(r[3].size.x, 140 * c.scale);
        EXPECT_FLOAT_EQ(r[3].position.x, (110 - 70) * c.scale);
        EXPECT_FLOAT_EQ(t[0].pixelSize, 22 * c.scale);
        EXPECT_FLOAT_EQ(r[2].position.y + r[2].size.y * 0.5f, float(c.H) - 40 * c.scale);
    }
}

TEST_F(FrameBuilderTest, HigherCanvasesDrawLaterAndDisabledCanvasesNotAtAll) {
    // The canvas with the higher sort order is listed first, so scene order would give the
    // opposite result.
    load(R"(
objects:
  - name: Top
    components: [{type: Canvas, sortOrder: 5}]
    children:
      - name: A
        components: [{type: UiRect, size: [10, 10, 0]}, {type: Image, colour: [1, 0, 0, 1]}]
  - name: Bottom
    components: [{type: Canvas, sortOrder: 0}]
    children:
      - name: B
        components: [{type: UiRect, size: [10, 10, 0]}, {type: Image, colour: [0, 0, 1, 1]}]
)");
    build();
    ASSERT_EQ(rects().size(), 2u);
    EXPECT_EQ(rects()[0].colour, glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(rects()[1].colour, glm::vec4(1, 0, 0, 1));
    // The canvas component is disabled, not its object, and that alone takes its children off the
    // screen.
    w.e.find("Top")->find<dw::Canvas>()->setEnabled(false);
    build();
    ASSERT_EQ(rects().size(), 1u);
    EXPECT_EQ(rects()[0].colour, glm::vec4(0, 0, 1, 1));
}

// ---- the ad network --------------------------------------------------------------------------

TEST_F(FrameBuilderTest, BannerStripAndFullScreenOverlayWithCountdownAndCloseButton) {
    load(kHud);
    auto* ads = w.e.findService<dw::AdMediation>();
    ASSERT_TRUE(ads);
    ASSERT_TRUE(ads->init("0123abcd"));
    ads->loadBanner(dw::BannerSize::Smart, dw::kBannerTop);
    ads->loadInterstitial();
    // Loading takes world time, so the clock has to run before the interstitial is ready to show.
    w.seconds(1.5);
    ASSERT_TRUE(ads->isInterstitialReady());
    build();
    // The scene's own items come first, seven as in the draw order test. The banner follows as two
    // more, so an overlay starts at index 9.
    const size_t hud = 7;
    ASSERT_GE(frame.screen.size(), hud + 2);
    const dw::ScreenRect banner = frame.screen[hud].rect;
    // A banner at the top is a strip 50 high across the full width, its lower edge at 480 - 50 =
    // 430.
    EXPECT_EQ(banner.position, glm::vec2(0, 480 - 50));
    EXPECT_EQ(banner.size, glm::vec2(800, 50));

    ads->showInterstitial();
    w.frames(1);
    build();
    ASSERT_GT(frame.screen.size(), hud + 2);
    // Coming after the banner's items, the cover hides both the game and the banner; its alpha of
    // 1 lets nothing show through.
    const dw::ScreenItem& cover = frame.screen[hud + 2];
    ASSERT_EQ(cover.kind, dw::ScreenItemKind::Rect);
    EXPECT_EQ(cover.rect.position, glm::vec2(0));
    EXPECT_EQ(cover.rect.size, glm::vec2(800, 480));
    EXPECT_FLOAT_EQ(cover.rect.colour.a, 1.0f);
    bool countdown = false, title = false;
    // Texts are found by their words, so the test does not depend on how the overlay orders its
    // parts.
    for (const auto& t : texts()) {
        countdown |= t.text == "Closes in 5 s";
        title |= t.text == "Advertisement";
    }
    EXPECT_TRUE(countdown);
    EXPECT_TRUE(title);
    // The button's place depends on the drawable size alone. It must lie in the upper right and
    // wholly on screen, and its "X" is the last item so that nothing covers it.
    const dw::Rect close = FrameBuilder::overlayCloseRect(800, 480);
    EXPECT_EQ(frame.screen.back().text.text, "X");
    EXPECT_GT(close.x, 600);
    EXPECT_GT(close.y, 300);
    EXPECT_LE(close.x + close.w, 800);
    EXPECT_LE(close.y + close.h, 480);

    // The countdown follows the world's time: two seconds on, 5 has become 3.
    w.seconds(2.0);
    build();
    countdown = false;
    for (const auto& t : texts()) countdown |= t.text == "Closes in 3 s";
    EXPECT_TRUE(countdown);

    ads->closeOverlay();
    w.frames(1);
    build();
    EXPECT_EQ(frame.screen.size(), hud + 2) << "the overlay is gone, the banner stays";

    // No load call is made for the rewarded video; it has to be available by now without one.
    ASSERT_TRUE(ads->isRewardedVideoAvailable());
    ads->showRewardedVideo();
    w.frames(1);
    build();
    bool rewarded = false, reward = false;
    // The same overlay with its own title and countdown wording, drawn from the same index above
    // the banner.
    for (const auto& t : texts()) {
        rewarded |= t.text == "Rewarded video";
        reward |= t.text == "Reward in 5 s";
    }
    EXPECT_TRUE(rewarded);
    EXPECT_TRUE(reward);
    EXPECT_EQ(frame.screen[hud + 2].rect.size, glm::vec2(800, 480));
}

}  // namespace
}  // namespace app
