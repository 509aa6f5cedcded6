#include "game/frontend/LevelObjectiveScript.h"

#include "game/state/Names.h"

namespace game {

void LevelObjectiveScript::bind(dw::Binding<LevelObjectiveScript>& b) {
    b.field("text", &LevelObjectiveScript::text);
}

void LevelObjectiveScript::onEnable() { showObjective(); }
void LevelObjectiveScript::onFirstFrame() { showObjective(); }

void LevelObjectiveScript::showObjective() {
    level = prefs().getInt(Keys::SelectedLevel, 1);
    if (level < 1 || level > static_cast<int>(missionObjectives.size())) {
        // No objective for this number: the panel keeps the text the scene gave it.
        log("LevelObjectiveScript: no objective for level " + std::to_string(level) + "; the text is left as it is");
        return;
    }
    text->text = missionObjectives[static_cast<size_t>(level - 1)];
}

}  // namespace game
