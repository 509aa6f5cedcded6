#pragma once
// The ten-level selection screen. "Levels Unlocked" says how many levels may be entered; the
// lock overlays of those levels are hidden once per visit. Pressing an open level stores it
// under "Selected Level" with its per-level data, removes the menu music, names the level
// scene for the loading screen and loads "Loading".
#include <string>
#include <vector>

#include "game/GameScript.h"

namespace game {

class LevelSelectionScript : public GameScript {
public:
    DW_SCRIPT(LevelSelectionScript);
    static void bind(dw::Binding<LevelSelectionScript>& b);

    static constexpr int kLevelCount = 10;

    int totalUnlockedLevels = 0;
    dw::ObjectRef watchAdsButton;  // set in the scene; nothing reads it
    int selectedLevel = 0;
    std::string button;            // click sound clip; the click plays the object's own source
    // The object "Levels": child i is the button of level i + 1, whose child 0 is its lock.
    dw::ObjectRef levels;

    // Per-level tables, entry n - 1 for level n; fixed when the script is made.
    std::vector<std::string> missionObjectives{
        "Pick up the Tourist and Drop him to the next stop",
        "Pick up Tourists and Drop them to the check post",
        "Pick up the tourist and drop them to the hill top",
        "Pick tourist and drop them to the check point",
        "Pick up tourists and Drop them to the check post",
        "Pick the tourist up and go to the hill top",
        "Pick up tourists and Drop them to the check post",
        "Pick up tourist and Drop them to the next stop",
        "Pick up the tourist to the hill top",
        "Pick up tourist and Drop them to the check post",
    };
    std::vector<int> busStops{1, 1, 2, 1, 1, 3, 1, 4, 2, 5};
    std::vector<int> passengers{1, 2, 4, 3, 1, 6, 3, 7, 5, 11};
    std::vector<int> time{300, 300, 320, 320, 380, 305, 320, 320, 310, 280};

    void onFirstFrame() override;
    // The back key (Escape, a gamepad's B) goes back as the BACK button does.
    void everyFrame() override;
    void onAppPause(bool paused) override;
    void onAppQuit() override;

    void LevelButtonClick(int levelNum);
    void BackButtonClick();
    void ButtonsAnimation();
    void WatchAdButtonClick();
    void incentivizeUsers();
    void CheckUnlockedLevels();
    void GetLevelData();

    static constexpr const char* kQuitLine = "LevelSelectionScript: application quit";

private:
    void playClick();
};

}  // namespace game
