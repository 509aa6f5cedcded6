// The strobe of six lights and the night setting.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/scene/Light.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/SceneManager.h"
#include "game/scenery/DiscoLightScript.h"
#include "game/scenery/NightControl.h"
#include "support/GameWorld.h"

namespace {

using game::DiscoLightScript;
using testing_support::GameWorld;

constexpr float kSceneIntensity = 3.0f;

// Six lights, all off at load and at the scene's intensity 3, and the strobe on its own
// object. At the default step of 0.05 s each strobe step lasts three frames of 1/60 s.
struct Strobe {
    explicit Strobe(double step = 0.05, std::array<bool, 6> activeAtLoad = {}) {
        auto holder = w.make("Disco");
        strobe = &w.add<DiscoLightScript>(holder);
        strobe->timeVar = step;
        for (int i = 0; i < 6; ++i) {
            auto o = w.make("Light" + std::to_string(i + 1));
            o->add<dw::Light>().intensity = kSceneIntensity;
            o->setActive(activeAtLoad[static_cast<size_t>(i)]);
            lights.push_back(o);
        }
        strobe->Light1 = lights[0];
        strobe->Light2 = lights[1];
        strobe->Light3 = lights[2];
        strobe->Light4 = lights[3];
        strobe->Light5 = lights[4];
        strobe->Light6 = lights[5];
    }

    bool on(int i) const { return lights[static_cast<size_t>(i)]->activeSelf(); }
    float intensity(int i) const { return lights[static_cast<size_t>(i)]->find<dw::Light>()->intensity; }
    int activeCount() const {
        int n = 0;
        for (int i = 0; i < 6; ++i) n += on(i) ? 1 : 0;
        return n;
    }
    // Runs up to the given frame (the strobe starts in frame 1).
    void toFrame(int frame) {
        while (static_cast<int>(w.e.time.frame) < frame) w.frames(1);
    }

    GameWorld w;
    DiscoLightScript* strobe = nullptr;
    std::vector<dw::ObjectRef> lights;
};

// Frame 1 is 0 s into the strobe; step k begins at frame 1 + 3k.
struct StrobeMoment {
    const char* when;
    int frame;
    int lit;              // the one light expected on (index), -1 for none
    float litIntensity;
    std::vector<float> others;  // intensities of Light1..Light6 other than the lit one (-1: skip)
};

TEST(DiscoLightScript, ChasesTheLightsStepByStep) {
    const StrobeMoment moments[] = {
        {"Light1 at once, at the scene's intensity", 1, 0, kSceneIntensity, {-1, 3, 3, 3, 3, 3}},
        {"Light1 flashes after 0.05 s", 4, 0, 8, {-1, 3, 3, 3, 3, 3}},
        {"Light2 comes on at 0.1 s, Light1 rests at 1", 7, 1, kSceneIntensity, {1, -1, 3, 3, 3, 3}},
        {"Light2 flashes at 0.15 s", 10, 1, 8, {1, -1, 3, 3, 3, 3}},
        {"Light6 flashes at 0.55 s", 34, 5, 8, {1, 1, 1, 1, 1, -1}},
        {"Light1 again at 0.6 s, now at 1", 37, 0, 1, {-1, 1, 1, 1, 1, 1}},
        {"second flash of Light1 at 0.65 s", 40, 0, 8, {-1, 1, 1, 1, 1, 1}},
        {"Light2 again at 0.7 s, at 1", 43, 1, 1, {1, -1, 1, 1, 1, 1}},
    };
    Strobe s;
    for (const StrobeMoment& m : moments) {
        SCOPED_TRACE(m.when);
        s.toFrame(m.frame);
        EXPECT_EQ(s.activeCount(), 1);
        EXPECT_TRUE(s.on(m.lit));
        EXPECT_FLOAT_EQ(s.intensity(m.lit), m.litIntensity);
        for (int i = 0; i < 6; ++i)
            if (m.others[static_cast<size_t>(i)] >= 0) {
                EXPECT_FLOAT_EQ(s.intensity(i), m.others[static_cast<size_t>(i)]) << i;
            }
    }
}

TEST(DiscoLightScript, EveryCycleEndsWithAllAtOneAndOnlyLight1On) {
    Strobe s;
    for (int cycle = 1; cycle <= 4; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        s.toFrame(1 + 36 * cycle);  // 12 steps of 3 frames
        EXPECT_EQ(s.strobe->cycles(), cycle + 1);
        EXPECT_TRUE(s.on(0));
        EXPECT_EQ(s.activeCount(), 1);
        for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(s.intensity(i), 1.0f) << i;
    }
    // In between, one light at a time, in chase order, two steps each.
    for (int step = 0; step < 24; ++step) {
        s.toFrame(1 + 36 * 5 + 3 * step + 1);
        EXPECT_EQ(s.activeCount(), 1) << step;
        EXPECT_TRUE(s.on((step / 2) % 6)) << step;
    }
}

TEST(DiscoLightScript, LightsLeftOnAtLoadStayOnUntilTheStrobeReachesThem) {
    Strobe s(0.05, {false, false, false, true, false, true});
    s.toFrame(1);
    EXPECT_TRUE(s.on(0));
    EXPECT_TRUE(s.on(3));
    EXPECT_TRUE(s.on(5));
    s.toFrame(19);  // 0.3 s: Light4 is the strobe's own now
    EXPECT_TRUE(s.on(3));
    EXPECT_TRUE(s.on(5));
    s.toFrame(25);  // 0.4 s: Light4 handed over to Light5
    EXPECT_FALSE(s.on(3));
    EXPECT_TRUE(s.on(4));
    EXPECT_TRUE(s.on(5));
    s.toFrame(37);  // 0.6 s: past every light
    EXPECT_EQ(s.activeCount(), 1);
    EXPECT_TRUE(s.on(0));
}

TEST(DiscoLightScript, StepFollowsTimeVar) {
    Strobe s(0.1);  // six frames a step
    s.toFrame(12);
    EXPECT_TRUE(s.on(0));
    EXPECT_FLOAT_EQ(s.intensity(0), 8.0f);
    s.toFrame(13);  // 0.2 s
    EXPECT_FALSE(s.on(0));
    EXPECT_TRUE(s.on(1));
    s.toFrame(1 + 72);  // 1.2 s: one whole cycle
    EXPECT_TRUE(s.on(0));
    EXPECT_EQ(s.strobe->cycles(), 2);
}

TEST(DiscoLightScript, PausingFreezesTheLitLight) {
    Strobe s;
    s.toFrame(8);  // Light2 on, at the scene's intensity
    s.w.e.time.timeScale = 0;
    s.w.frames(120);
    EXPECT_EQ(s.activeCount(), 1);
    EXPECT_TRUE(s.on(1));
    EXPECT_FLOAT_EQ(s.intensity(1), kSceneIntensity);
    s.w.e.time.timeScale = 1;
    s.w.frames(2);  // the step that began at frame 7 ends two frames later
    EXPECT_FLOAT_EQ(s.intensity(1), 8.0f);
}

TEST(DiscoLightScript, AMissingLightIsLoggedOnceAndTheChaseGoesOn) {
    Strobe s;
    s.strobe->Light3 = dw::ObjectRef();  // an empty slot
    // Light5 without a Light component: a plain object in its place.
    auto bare = s.w.make("Bare5");
    bare->setActive(false);
    s.strobe->Light5 = bare;
    s.toFrame(1 + 36 * 3);
    EXPECT_EQ(s.w.loggedCount("Light3 is empty"), 1u);
    EXPECT_EQ(s.w.loggedCount("\"Bare5\" (Light5) has no Light"), 1u);
    EXPECT_TRUE(s.on(0));
    EXPECT_EQ(s.strobe->cycles(), 4);
    // Light4 hands over to the bare object and Light6 comes on after it.
    s.toFrame(1 + 36 * 3 + 3 * 8 + 1);
    EXPECT_TRUE(bare->activeSelf());
    s.toFrame(1 + 36 * 3 + 3 * 10 + 1);
    EXPECT_FALSE(bare->activeSelf());
    EXPECT_TRUE(s.on(5));
}

// ---- NightControl ----

struct NightCase {
    const char* night;
    const char* skyAfter;
    const char* logged;  // nullptr: nothing expected
};

TEST(NightControl, SetsTheNightSkyAndABlackAmbientOnly) {
    const NightCase cases[] = {
        {"night", "night", nullptr},
        {"", "dusk", "NightControl: no Night sky material set; the sky is kept"},
        {"moonlight", "dusk", "no sky material \"moonlight\""},
    };
    for (const NightCase& c : cases) {
        SCOPED_TRACE(std::string("Night = \"") + c.night + "\"");
        GameWorld w;
        const std::string scene = std::string("settings: {sky: dusk, ambient: [0.3, 0.4, 0.5]}\n") +
                                  "objects:\n  - name: Night\n    components:\n      - {type: NightControl, Night: \"" +
                                  c.night + "\"}\n";
        ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText(scene, "level 3"));
        auto& render = w.e.service<dw::RenderSettings>();
        dw::Fog fog;
        fog.enabled = true;
        fog.start = 5;
        render.setFog(fog);
        EXPECT_EQ(render.sky().name, "dusk");  // nothing before the first frame
        w.frames(1);
        EXPECT_EQ(render.sky().name, c.skyAfter);
        EXPECT_EQ(render.ambient(), dw::Vec4(0, 0, 0, 1));
        EXPECT_TRUE(render.fog().enabled);
        EXPECT_FLOAT_EQ(render.fog().start, 5.0f);
        if (c.logged) {
            EXPECT_TRUE(w.logged(c.logged));
        }
    }
}

// The scene file's names for the strobe's settings.
TEST(DiscoLightScript, RunsFromASceneFile) {
    GameWorld w;
    std::string scene = "objects:\n";
    for (int i = 1; i <= 6; ++i)
        scene += "  - name: Spot" + std::to_string(i) + "\n    active: false\n    components:\n      - {type: Light, intensity: 2}\n";
    scene += "  - name: Disco\n    components:\n      - type: DiscoLightScript\n        timeVar: 0.1\n";
    for (int i = 1; i <= 6; ++i) scene += "        Light" + std::to_string(i) + ": Spot" + std::to_string(i) + "\n";
    ASSERT_TRUE(w.e.service<dw::SceneManager>().loadText(scene, "level 4"));
    auto* disco = w.e.find("Disco")->find<DiscoLightScript>();
    ASSERT_NE(disco, nullptr);
    w.frames(7);  // 0.1 s: Light1 flashes
    EXPECT_TRUE(disco->Light1->activeSelf());
    EXPECT_FLOAT_EQ(disco->Light1->find<dw::Light>()->intensity, 8.0f);
    w.frames(6);  // 0.2 s
    EXPECT_FALSE(disco->Light1->activeSelf());
    EXPECT_TRUE(disco->Light2->activeSelf());
    EXPECT_FLOAT_EQ(disco->Light2->find<dw::Light>()->intensity, 2.0f);
    EXPECT_FALSE(disco->Light6->activeSelf());
}

}  // namespace
