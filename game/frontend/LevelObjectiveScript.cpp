#include "game/frontend/LevelObjectiveScript.h"

#include "game/state/Names.h"

#include <filesystem>

#include "engine/scene/SceneManager.h"

namespace game {

void LevelObjectiveScript::bind(dw::Binding<LevelObjectiveScript>& b) {
    b.field("text", &LevelObjectiveScript::text);
}

void LevelObjectiveScript::onEnable() { showObjective(); }
void LevelObjectiveScript::onFirstFrame() { showObjective(); }

// The mission a scene is: the number in its file's name, "Level6.yaml" listed as "level 5"
// being mission 6. 0 for a scene that is not one of the mission files.
int LevelObjectiveScript::sceneMission() {
    auto& scenes = engine().service<dw::SceneManager>();
    const int index = scenes.currentIndex();
    const auto& build = scenes.buildList();
    if (index < 0 || index >= static_cast<int>(build.size())) return 0;
    const std::string stem = std::filesystem::path(build[static_cast<size_t>(index)].file).stem().string();
    if (stem.size() < 6 || stem.compare(0, 5, "Level") != 0) return 0;
    int n = 0;
    for (size_t i = 5; i < stem.size(); ++i) {
        if (stem[i] < '0' || stem[i] > '9' || n > 1000) return 0;
        n = n * 10 + (stem[i] - '0');
    }
    return n;
}

void LevelObjectiveScript::showObjective() {
    // A mission shows its own objective, whichever screen it was started from (the six-level
    // screen writes no "Selected Level"); any other scene the selected level's.
    const int mission = sceneMission();
    level = mission > 0 ? mission : prefs().getInt(Keys::SelectedLevel, 1);
    if (level < 1 || level > static_cast<int>(missionObjectives.size())) {
        // No objective for this number: the panel keeps the text the scene gave it.
        log("LevelObjectiveScript: no objective for level " + std::to_string(level) + "; the text is left as it is");
        return;
    }
    text->text = missionObjectives[static_cast<size_t>(level - 1)];
}

}  // namespace game
