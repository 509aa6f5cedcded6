/*
 * Checks which camera gives the view, how lights are made from scene fields, and how
 * RenderSettings changes and resets the sky, ambient light and fog. Each test sets up its own
 * Engine, and the camera choice is asked for again after each change, with no frame run between.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/scene/RenderSettings.h"

using namespace dw;

namespace {

TEST(CameraTest, TheActiveCameraWithTheGreatestDepthIsTheView) {
    Engine e;
    e.log.setEcho(false);
    EXPECT_EQ(activeCamera(e), nullptr);

    ObjectRef main = e.create("Main Camera");
    main->add<Camera>().depth = 0;
    // The greatest depth is on the second of three cameras, so neither the first nor the last one
    // made could win by its place.
    ObjectRef intro = e.create("dummyCam");
    intro->add<Camera>().depth = 2;
    ObjectRef caught = e.create("CaughtCam");
    caught->add<Camera>().depth = 1;
    EXPECT_EQ(activeCamera(e), intro->find<Camera>());

    intro->setActive(false);  // the intro ends: the next deepest active camera shows
    EXPECT_EQ(activeCamera(e), caught->find<Camera>());
    caught->setActive(false);
    EXPECT_EQ(activeCamera(e), main->find<Camera>());
    // Disabling the component counts like deactivating its object: the camera is passed over.
    main->find<Camera>()->setEnabled(false);
    EXPECT_EQ(activeCamera(e), nullptr);

    // Equal depths: the later one in scene order.
    main->find<Camera>()->setEnabled(true);
    caught->setActive(true);
    // Both are now at depth 0, and caught was made after main. The intro's depth of 2 doesn't
    // count while it is inactive.
    caught->find<Camera>()->depth = 0;
    EXPECT_EQ(activeCamera(e), caught->find<Camera>());
}

TEST(LightTest, KindsAndSceneFields) {
    struct Case {
        const char* text;
        Light::Kind kind;
    };
    const Case cases[] = {{"directional", Light::Kind::Directional},
                          {"point", Light::Kind::Point},
                          {"spot", Light::Kind::Spot},
                          {"laser", Light::Kind::Point}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // An unknown word such as "laser" falls back to Point.
        EXPECT_EQ(Light::parseKind(c.text), c.kind);
    }

    Engine e;
    e.log.setEcho(false);
    registerSceneryTypes(e.registry);
    auto made = e.registry.make("Light", e);
    ASSERT_TRUE(made);
    auto* light = dynamic_cast<Light*>(made.get());
    ASSERT_NE(light, nullptr);
    FieldValue v;
    v.text = "spot";
    e.registry.find("Light")->field("type")->set(*light, v);
    // The same value is reused: "type" reads its text and "intensity" its number, so the leftover
    // "spot" does no harm.
    v.number = 8;
    e.registry.find("Light")->field("intensity")->set(*light, v);
    EXPECT_EQ(light->kind(), Light::Kind::Spot);
    EXPECT_EQ(light->intensity, 8);
    ASSERT_NE(e.registry.find("Camera"), nullptr);
    EXPECT_NE(e.registry.find("Camera")->field("depth"), nullptr);
}

TEST(RenderSettingsTest, SkyAmbientAndReset) {
    Engine e;
    e.log.setEcho(false);
    RenderSettings& rs = e.addService<RenderSettings>();
    EXPECT_EQ(rs.sky().name, "day");

    EXPECT_TRUE(rs.setSky("night"));
    rs.setAmbient(Vec4(0, 0, 0, 1));
    EXPECT_EQ(rs.sky().name, "night");
    EXPECT_EQ(rs.ambient(), Vec4(0, 0, 0, 1));

    // An unknown material is reported and changes nothing.
    EXPECT_FALSE(rs.setSky("Night Sky 2"));
    EXPECT_EQ(rs.sky().name, "night");
    EXPECT_EQ(e.log.count("no sky material \"Night Sky 2\""), 1u);

    rs.setSkyColours(Vec4(0, 0, 1, 1), Vec4(0, 1, 0, 1));
    EXPECT_EQ(rs.sky().name, "");
    // The horizon is the mean of the two colours: green (0 + 1) / 2 and blue (1 + 0) / 2 both give
    // 0.5.
    EXPECT_EQ(rs.sky().horizon, Vec4(0, 0.5f, 0.5f, 1));

    // Fog is switched on first, so that finding it off after reset() proves something.
    rs.setFog(Fog{true, Vec4(1), 5, 50});
    rs.reset();
    EXPECT_EQ(rs.sky().name, "day");
    EXPECT_FALSE(rs.fog().enabled);
    EXPECT_EQ(rs.ambient(), Vec4(0.4f, 0.4f, 0.4f, 1));
}

}  // namespace
