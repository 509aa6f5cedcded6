#pragma once
// On the level-complete canvas. The first time the canvas shows, it silences the gameplay
// sound, steps the "Ads" counter, asks for the level-complete advertisement, opens the next
// level of the ten-level scheme and counts the completion.
#include "game/GameScript.h"

namespace game {

class ObjectiveComp : public GameScript {
public:
    DW_SCRIPT(ObjectiveComp);
    static void bind(dw::Binding<ObjectiveComp>& b);

    dw::ObjectRef sound;         // "Gameplay sound", found on first frame
    int previousLevelCount = 0;  // "LevelsCount" as read
    int finalLevelCount = 0;     // "LevelsCount" as written
    int novice = 5;
    int enthusiast = 20;
    int expert = 50;

    static constexpr const char* kFinalCountLine = "final level count-------";

    void onFirstFrame() override;
};

}  // namespace game
