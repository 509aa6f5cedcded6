#pragma once
// The objective panel of a level scene: shows the objective of its mission (the level in
// "Selected Level", or the mission file the scene is) each time the panel is shown.
#include <string>
#include <vector>

#include "engine/ui/Text.h"
#include "game/GameScript.h"

namespace game {

class LevelObjectiveScript : public GameScript {
public:
    DW_SCRIPT(LevelObjectiveScript);
    static void bind(dw::Binding<LevelObjectiveScript>& b);

    int level = 0;            // the level whose objective was last shown
    dw::Ref<dw::Text> text;   // the panel's objective text; set in the scene
    // Entry n - 1 for level n; fixed when the script is made.
    std::vector<std::string> missionObjectives{
        "Catch the purse snatcher",
        "Catch the criminal",
        "Catch the shooter",
        "Catch the bully",
        "Check the clues and find the missing person",
        "It's a hit and run, catch the suspect",
        "Catch the person doing suspicious activities",
        "Catch the drug dealer",
        "Catch the armed criminal",
        "Catch the criminal roaming",
    };

    void onEnable() override;
    void onFirstFrame() override;

private:
    void showObjective();
    int sceneMission();
};

}  // namespace game
