/*
 * Hides the lock overlays of the unlocked levels and turns a level click into stored level data
 * and a scene change. The unlocked count comes from the preferences and is kept in
 * totalUnlockedLevels, which LevelButtonClick tests. An accepted click sets selectedLevel, lets
 * GetLevelData copy that level's entries into the preferences, and goes to the loading scene with
 * the target name left in GameConstants.
 */
#include "engine/input/Input.h"
#include "game/frontend/LevelSelectionScript.h"

#include "engine/audio/AudioSource.h"
#include "game/state/GameConstants.h"
#include "game/state/Names.h"

namespace game {

void LevelSelectionScript::bind(dw::Binding<LevelSelectionScript>& b) {
    b.field("watchAdsButton", &LevelSelectionScript::watchAdsButton)
        .field("button", &LevelSelectionScript::button);
    b.handler("LevelButtonClick", &LevelSelectionScript::LevelButtonClick)
        .handler("BackButtonClick", &LevelSelectionScript::BackButtonClick)
        .handler("ButtonsAnimation", &LevelSelectionScript::ButtonsAnimation)
        .handler("WatchAdButtonClick", &LevelSelectionScript::WatchAdButtonClick)
        .handler("incentivizeUsers", &LevelSelectionScript::incentivizeUsers)
        .handler("CheckUnlockedLevels", &LevelSelectionScript::CheckUnlockedLevels)
        .handler("GetLevelData", &LevelSelectionScript::GetLevelData);
}

void LevelSelectionScript::onFirstFrame() {
    prefs().setInt(Keys::ChartBoastPart, 1);
    totalUnlockedLevels = prefs().getInt(Keys::LevelsUnlocked, 1);
    CheckUnlockedLevels();
}

void LevelSelectionScript::CheckUnlockedLevels() {
    // Read again on each call, since this is also a handler and the stored count may have changed
    // since the first frame.
    totalUnlockedLevels = prefs().getInt(Keys::LevelsUnlocked, 1);
    levels = find(Objects::Levels);
    if (!levels) {
        log("LevelSelectionScript: no active object \"" + std::string(Objects::Levels) +
            "\"; the lock overlays stay as they are");
        return;
    }
    // Level 1 (child 0) is never touched; levels 2 to N lose their lock overlay.
    for (int i = 1; i <= kLevelCount - 1; ++i) {
        // Child i belongs to level i + 1. With 3 levels unlocked, i = 1 and 2 go on and open
        // levels 2 and 3, while i = 3 is skipped and level 4 keeps its lock.
        if (i >= totalUnlockedLevels) continue;
        dw::Transform* levelButton = levels->transform().child(i);
        // The overlay must be the first child of the level's button; whatever sits at index 0 is
        // what gets hidden.
        dw::Transform* lock = levelButton ? levelButton->child(0) : nullptr;
        if (!lock) {
            log("LevelSelectionScript: \"" + levels->name() + "\" has no lock overlay for level " +
                std::to_string(i + 1) + "; skipped");
            continue;
        }
        // Overlays are only hidden, so a lower count on a later call does not put one back.
        lock->object().setActive(false);
    }
}

// Needs an AudioSource on the script's own object.
void LevelSelectionScript::playClick() { object().get<dw::AudioSource>()->play(); }

void LevelSelectionScript::LevelButtonClick(int levelNum) {
    playClick();
    if (totalUnlockedLevels < levelNum) return;  // locked: only the click sounds
    // Numbers below 1 pass the lock test above, since the count is not less than them, and are
    // stopped here.
    if (levelNum < 1 || levelNum > kLevelCount) {
        log("LevelSelectionScript: there is no level " + std::to_string(levelNum) + " (levels are 1 to " +
            std::to_string(kLevelCount) + "); nothing started");
        return;
    }
    // Must be set before GetLevelData, which takes its index from this field and not from an
    // argument.
    selectedLevel = levelNum;
    prefs().setInt(Keys::SelectedLevel, selectedLevel);
    GetLevelData();

    // Having no music object is fine; the click then simply goes on.
    if (dw::ObjectRef music = findWithTag(Tags::Music)) music->destroy();

    // Set before the scene change, because loadScene is given only the loading scene's name. Level
    // 4 gives the prefix followed by "4".
    GameConstants::sceneToLoad = std::string(Scenes::LevelPrefix) + std::to_string(levelNum);
    loadScene(Scenes::Loading);
}

void LevelSelectionScript::GetLevelData() {
    const size_t i = static_cast<size_t>(selectedLevel - 1);
    // All four lists are checked before the first write, so a level's data is stored whole or not
    // at all. For level 0 the cast wraps to a huge index, but the test on selectedLevel comes
    // first.
    if (selectedLevel < 1 || i >= missionObjectives.size() || i >= busStops.size() || i >= passengers.size() ||
        i >= time.size()) {
        log("LevelSelectionScript: no level data for level " + std::to_string(selectedLevel) + "; nothing stored");
        return;
    }
    dw::Prefs& p = prefs();
    p.setString(Keys::Objective, missionObjectives[i]);
    p.setInt(Keys::BusStopsCount, busStops[i]);
    p.setInt(Keys::PassengersCount, passengers[i]);
    p.setInt(Keys::LevelTime, time[i]);
}

void LevelSelectionScript::everyFrame() {
    // The back key takes the button's path, click sound included.
    if (input().keyDown(dw::Key::Escape)) BackButtonClick();
}

void LevelSelectionScript::BackButtonClick() {
    playClick();
    loadScene(Scenes::MainMenu);
}

void LevelSelectionScript::ButtonsAnimation() {}
void LevelSelectionScript::WatchAdButtonClick() {}
void LevelSelectionScript::incentivizeUsers() {}

void LevelSelectionScript::onAppPause(bool) {}

void LevelSelectionScript::onAppQuit() { log(kQuitLine); }

}  // namespace game
