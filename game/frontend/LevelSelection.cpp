/*
 * Shows which of six levels are open and loads the one whose button is pressed. The first frame
 * sets the image alphas and goes through a table of keys and lock objects, showing or hiding each
 * lock. After that everyFrame watches the back key and takes away two of the locks if their keys
 * change. The preferences are the only source of the open state.
 */
#include "game/frontend/LevelSelection.h"

#include "game/state/Names.h"

namespace game {

void LevelSelection::bind(dw::Binding<LevelSelection>& b) {
    b.field("backGround", &LevelSelection::backGround)
        .field("level1unlocked", &LevelSelection::level1unlocked)
        .field("level2unlocked", &LevelSelection::level2unlocked)
        .field("level3unlocked", &LevelSelection::level3unlocked)
        .field("level4unlocked", &LevelSelection::level4unlocked)
        .field("level5unlocked", &LevelSelection::level5unlocked)
        .field("level6unlocked", &LevelSelection::level6unlocked)
        .field("level2locked", &LevelSelection::level2locked)
        .field("level3locked", &LevelSelection::level3locked)
        .field("level4locked", &LevelSelection::level4locked)
        .field("level5locked", &LevelSelection::level5locked)
        .field("level6locked", &LevelSelection::level6locked);
    b.handler("level1", &LevelSelection::level1)
        .handler("level2", &LevelSelection::level2)
        .handler("level3", &LevelSelection::level3)
        .handler("level4", &LevelSelection::level4)
        .handler("level5", &LevelSelection::level5)
        .handler("level6", &LevelSelection::level6);
}

// The match is exact: a stored "True" or "1" leaves the level locked.
bool LevelSelection::unlocked(const char* key) const { return prefs().getString(key) == "true"; }

void LevelSelection::onFirstFrame() {
    prefs().setInt(Keys::ChartBoastPart, 1);

    // At once (no fade). The level images are asked for 80, which the image holds at full.
    backGround->crossFadeAlpha(0.85f, 0.0f, true);
    // Goes through pointers to the members, so no reference is copied.
    for (const dw::Ref<dw::Image>* img :
         {&level1unlocked, &level2unlocked, &level3unlocked, &level4unlocked, &level5unlocked, &level6unlocked})
        (*img)->crossFadeAlpha(80.0f, 0.0f, true);

    // Holds its lock by reference to the script's member, so an entry must not outlive the script;
    // the table is local to this call.
    struct Level {
        int number;
        const char* key;
        const dw::ObjectRef& lock;
    };
    // Level 1 has no entry, as it has neither a key nor a lock object. The rows must stay in
    // ascending order for levelUnlock to end on the highest open level.
    const Level levels[] = {
        {2, Keys::Level_2_Unlocked, level2locked}, {3, Keys::Level_3_Unlocked, level3locked},
        {4, Keys::Level_4_Unlocked, level4locked}, {5, Keys::Level_5_Unlocked, level5locked},
        {6, Keys::Level_6_Unlocked, level6locked},
    };
    for (const Level& l : levels) {
        if (unlocked(l.key)) {
            off(l.lock);
            // Each open level overwrites the one before: with 2 and 4 open and 3 locked, the
            // result is 4.
            levelUnlock = l.number;
        } else {
            // Shown explicitly, so the state the lock was saved with in the scene does not matter.
            on(l.lock);
        }
    }
}

void LevelSelection::everyFrame() {
    if (input().keyDown(dw::Key::Escape)) loadScene(Scenes::main_menu);
    // Only levels 2 and 3 follow the store while the screen is open. A missing lock object
    // was reported on the first frame; it is not reported again every frame.
    if (level2locked && unlocked(Keys::Level_2_Unlocked)) off(level2locked);
    // Locks are only taken away here; a key that stops being "true" does not bring its lock back
    // until the screen is loaded again.
    if (level3locked && unlocked(Keys::Level_3_Unlocked)) off(level3locked);
}

// The level buttons store no selected level. In a scene whose file is named like "Level6",
// LevelObjectiveScript gets the mission from that name instead.
void LevelSelection::level1() { loadScene(Scenes::level1); }
void LevelSelection::level2() { loadScene(Scenes::level2); }
void LevelSelection::level3() { loadScene(Scenes::level3); }
void LevelSelection::level4() { loadScene(Scenes::level4); }
void LevelSelection::level5() { loadScene(Scenes::level5); }
void LevelSelection::level6() { loadScene(Scenes::level6); }

}  // namespace game
