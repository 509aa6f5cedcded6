#pragma once
// The six-level selection screen: levels 2 to 6 open when their string key holds exactly
// "true"; each level button loads its scene "level 1" to "level 6" directly. The back key
// leaves for "main_menu".
#include "engine/ui/Image.h"
#include "game/GameScript.h"

namespace game {

class LevelSelection : public GameScript {
public:
    DW_SCRIPT(LevelSelection);
    static void bind(dw::Binding<LevelSelection>& b);

    // Set in the scene.
    dw::Ref<dw::Image> backGround;
    dw::Ref<dw::Image> level1unlocked, level2unlocked, level3unlocked, level4unlocked, level5unlocked,
        level6unlocked;
    dw::ObjectRef level2locked, level3locked, level4locked, level5locked, level6locked;
    int levelUnlock = 1;  // highest level found open; nothing reads it

    void onFirstFrame() override;
    void everyFrame() override;

    void level1();
    void level2();
    void level3();
    void level4();
    void level5();
    void level6();

private:
    bool unlocked(const char* key) const;
};

}  // namespace game
