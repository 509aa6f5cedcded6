// Services and systems: each system runs in the phases it was registered with, in the order of
// registration; a service that was never registered is one clear line and an error, never a
// silent new one.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/ads/RecordingAdMediation.h"
#include "engine/core/Engine.h"
#include "engine/core/Overlay.h"
#include "engine/input/Input.h"

namespace {

constexpr double kStep = 1.0 / 60;

// Notes "<name>.<phase>" in a list the test holds, for every phase it is called in.
struct Heard {
    std::vector<std::string> calls;
};

class Noting : public dw::System {
public:
    explicit Noting(dw::Engine&) {}
    void sampleInput() override { note("input"); }
    void physics(double) override { note("physics"); }
    void endOfFrame() override { note("end"); }
    void appPause(bool paused) override { note(paused ? "pause" : "resume"); }

    std::string name;
    Heard* heard = nullptr;

private:
    void note(const char* phase) {
        if (heard) heard->calls.push_back(name + "." + phase);
    }
};
// Distinct types, so that each is its own service.
class First : public Noting {
public:
    using Noting::Noting;
};
class Second : public Noting {
public:
    using Noting::Noting;
};

struct Goodbye {
    explicit Goodbye(dw::Engine&) {}
    ~Goodbye() {
        if (heard) heard->calls.push_back(name + " gone");
    }
    std::string name;
    Heard* heard = nullptr;
};
struct EarlyService : Goodbye {
    using Goodbye::Goodbye;
};
struct LateService : Goodbye {
    using Goodbye::Goodbye;
};

TEST(EngineServices, EachSystemRunsInItsOwnPhasesInRegistrationOrder) {
    Heard heard;
    dw::Engine e;
    First& a = e.addSystem<First>({dw::Phase::SampleInput, dw::Phase::EndOfFrame});
    Second& b = e.addSystem<Second>({dw::Phase::Physics, dw::Phase::SampleInput, dw::Phase::AppPause});
    a.name = "first", a.heard = &heard;
    b.name = "second", b.heard = &heard;

    e.frame(kStep);
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"first.input", "second.input", "second.physics", "first.end"}));

    heard.calls.clear();
    e.time.timeScale = 0;  // a paused game runs no physics
    e.frame(kStep);
    e.appPause(true);
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"first.input", "second.input", "first.end", "second.pause"}));
}

TEST(EngineServices, AServiceNeverRegisteredIsOneLineAndAnError) {
    dw::Engine e;
    e.log.setEcho(false);
    EXPECT_THROW(e.service<dw::Input>(), std::logic_error);
    EXPECT_EQ(e.log.lines(),
              (std::vector<std::string>{"engine: no Input service is registered (register it at start-up)"}));
    EXPECT_EQ(e.findService<dw::Input>(), nullptr) << "asking made none";

    dw::Input& in = e.addSystem<dw::Input>({dw::Phase::SampleInput});
    EXPECT_EQ(&e.service<dw::Input>(), &in);
}

TEST(EngineServices, ASystemRegisteredTwiceKeepsTheFirstAndRunsOnce) {
    Heard heard;
    dw::Engine e;
    e.log.setEcho(false);
    First& a = e.addSystem<First>({dw::Phase::SampleInput});
    a.name = "first", a.heard = &heard;
    First& again = e.addSystem<First>({dw::Phase::SampleInput, dw::Phase::EndOfFrame});
    EXPECT_EQ(&again, &a);
    EXPECT_EQ(e.log.lines(),
              (std::vector<std::string>{"engine: the (anonymous namespace)::First system is registered twice; the first one stays"}));
    e.frame(kStep);
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"first.input"}));
}

TEST(EngineServices, ServicesGoInTheReverseOfTheirRegistration) {
    Heard heard;
    {
        dw::Engine e;
        EarlyService& early = e.addService<EarlyService>();
        LateService& late = e.addService<LateService>();
        early.name = "early", early.heard = &heard;
        late.name = "late", late.heard = &heard;
    }
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"late gone", "early gone"}));
}

TEST(EngineServices, TheAdServiceIsAlsoTheOverlayAndGoesWithIt) {
    dw::Engine e;
    auto ads = std::make_shared<dw::RecordingAdMediation>();
    e.setService<dw::AdMediation>(ads);
    dw::Overlay* overlay = e.findService<dw::Overlay>();
    ASSERT_NE(overlay, nullptr);
    overlay->closeOverlay();
    EXPECT_EQ(ads->callCount("closeOverlay"), 1u);

    e.setService<dw::AdMediation>(nullptr);  // a run with no ad service at all
    EXPECT_EQ(e.findService<dw::Overlay>(), nullptr);
}

struct Numbered {
    int number = 0;
};

// Lookups are kept between changes: each engine answers with its own service, and the one
// found after a replacement or a removal is the new one, however often the old one was found.
TEST(EngineServices, ALookupFollowsReplacementsAndStaysWithItsEngine) {
    dw::Engine a, b;
    auto number = [](const dw::Engine& e) {
        const Numbered* n = e.findService<Numbered>();
        return n ? n->number : -1;
    };
    EXPECT_EQ(number(a), -1);
    a.setService(std::make_shared<Numbered>(Numbered{1}));
    EXPECT_EQ(number(a), 1);
    EXPECT_EQ(number(b), -1) << "another engine has none";
    b.setService(std::make_shared<Numbered>(Numbered{2}));
    EXPECT_EQ(number(b), 2);
    EXPECT_EQ(number(a), 1);
    a.setService(std::make_shared<Numbered>(Numbered{3}));
    EXPECT_EQ(number(a), 3);
    a.setService<Numbered>(nullptr);
    EXPECT_EQ(number(a), -1);
    a.addService<EarlyService>();  // another type joining leaves the answer alone
    EXPECT_EQ(number(a), -1);
    EXPECT_EQ(number(b), 2);
}

TEST(EngineServices, EveryEngineKnowsItsDataFolder) {
    dw::Engine e;
    EXPECT_EQ(e.service<dw::AssetFolder>().assets(), std::filesystem::path("assets"));
    e.service<dw::AssetFolder>().setRoot("data");
    EXPECT_EQ(e.service<dw::AssetFolder>().scenes(), std::filesystem::path("data") / "scenes");
}

}  // namespace
