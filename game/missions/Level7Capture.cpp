#include "game/missions/Level7Capture.h"

#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "game/missions/CatchTheBadGuy.h"
#include "game/state/Names.h"

namespace game {

void Level7Capture::bind(dw::Binding<Level7Capture>& b) {
    b.field("player", &Level7Capture::player)
        .field("controls", &Level7Capture::controls)
        .field("canVas", &Level7Capture::canVas)
        .field("canVasComplete", &Level7Capture::canVasComplete)
        .field("canVasboost", &Level7Capture::canVasboost)
        .field("suspect", &Level7Capture::suspect)
        .field("caughtCam", &Level7Capture::caughtCam)
        .field("mainCam", &Level7Capture::mainCam)
        .field("dogHowl", &Level7Capture::dogHowl)
        .field("pauseButton", &Level7Capture::pauseButton);
}

void Level7Capture::onLoad() { controls = find(Objects::Buttons); }

void Level7Capture::onFirstFrame() {
    on(controls);
    off(caughtCam, canVasComplete);
}

void Level7Capture::onTriggerEntry(dw::Collider& other) {
    if (!capture::isDog(other)) return;
    capture::announce(*this, suspect);
    off(controls, canVas);
    capture::play(*this, player, capture::kClaw);
    start(dropDown());
}

void Level7Capture::setSuspectBool(const char* param) {
    dw::Object* s = suspect.get();
    dw::Animator* a = s ? s->find<dw::Animator>() : nullptr;
    if (a) {
        a->setBool(param, true);
        return;
    }
    if (s) log("Level7Capture: \"" + s->name() + "\" has no Animator; \"" + param + "\" not set");
    else log((suspect.label().empty() ? std::string("Level7Capture: an empty object") : suspect.label()) +
             "; \"" + param + "\" not set");
}

dw::Sequence Level7Capture::dropDown() {
    setSuspectBool(kTripParam);
    on(caughtCam);
    off(mainCam);
    co_await dw::seconds(capture::kTripWait);

    capture::stopPath(*this, suspect, /*optional=*/true);
    off(pauseButton);
    setSuspectBool(kStayDownParam);
    capture::placeDog(*this, player, suspect);
    capture::play(*this, player, capture::kHowl);
    on(dogHowl);
    co_await dw::seconds(capture::howlLength(*this, player) + capture::kAfterHowl);

    off(canVasboost);
    on(canVasComplete);
    const std::string& scene = loadedSceneName();
    if (scene == Scenes::level1) capture::unlock(*this, Keys::Level_2_Unlocked);
    else if (scene == Scenes::level5) capture::unlock(*this, Keys::Level_6_Unlocked);
}

}  // namespace game
