// The two lines every mission opening writes, which a play-through reads to time a level:
// "<Script>: the intro starts" once, as the staging begins, and "<Script>: control goes to
// the dog" only at the hand-over. The scripts run with their scene fields left empty: each
// empty field is logged, and the lines still come at their moments.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "support/GameWorld.h"

namespace {

using testing_support::GameWorld;

struct Opening {
    const char* type;
    // What ends the intro, from the first frame on.
    std::function<void(GameWorld&, const dw::ObjectRef& host)> handOver;
};

void press(GameWorld& w, const dw::ObjectRef& host, const char* handler) {
    ASSERT_EQ(dw::Button::callHandler(w.e, *host, handler, 0, *host, "test"), 1) << handler;
}

TEST(OpeningLines, EveryOpeningSaysWhenItsIntroStartsAndWhenTheDogIsHandedOver) {
    const auto ok = [](const char* handler) {
        return [handler](GameWorld& w, const dw::ObjectRef& host) { press(w, host, handler); };
    };
    const Opening openings[] = {
        {"Level1Starting", ok("ok")},
        // The animation event is taken up by the next every-frame call.
        {"Level2Start",
         [](GameWorld& w, const dw::ObjectRef& host) {
             press(w, host, "doneAnimating");
             w.frames(1);
         }},
        // The dog is noticed, and 5 s later the controls come.
        {"Level3Start",
         [](GameWorld& w, const dw::ObjectRef& host) {
             auto passer = w.make("Passer");
             for (auto& c : host->components())
                 if (c->typeName() == "Level3Start") c->onTriggerEntry(passer->add<dw::SphereCollider>());
             w.seconds(4.9);
             EXPECT_FALSE(w.logged("Level3Start: control goes to the dog")) << "not before 5 s";
             w.seconds(0.2);
         }},
        {"Level4Start", ok("doneAnimatingFull")},
        {"Level6Start", ok("ok")},
        {"Level7Gameplay", ok("OkPressed")},
        {"PurseSnatchScene", ok("OkPressesd")},
        {"PusherLevel4Script", ok("pressedOk")},
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.type);
        GameWorld w;
        const std::string starts = std::string(o.type) + ": the intro starts";
        const std::string handedOver = std::string(o.type) + ": control goes to the dog";
        auto host = w.make("Opening");
        host->attach(w.e.registry.make(o.type, w.e));
        w.frames(1);
        EXPECT_EQ(w.loggedCount(starts), 1u);
        w.seconds(3);
        EXPECT_EQ(w.loggedCount(starts), 1u) << "once, not every frame";
        EXPECT_FALSE(w.logged(handedOver)) << "the intro holds the dog until its hand-over";

        o.handOver(w, host);
        EXPECT_EQ(w.loggedCount(handedOver), 1u);
        w.seconds(3);
        EXPECT_EQ(w.loggedCount(handedOver), 1u);
        EXPECT_EQ(w.loggedCount(starts), 1u);
    }
}

}  // namespace
