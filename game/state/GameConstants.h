#pragma once
#include <string>

#include "engine/core/Script.h"

namespace game {

// A script used only for its static fields.
class GameConstants : public dw::Script {
public:
    static constexpr const char* kType = "GameConstants";
    static inline std::string sceneToLoad = "MainMenu";
    static inline bool wasInGamePlay = false;
    static inline int AdShowTime = 0;
    static inline int isGameOver = 0;

    // Back to the values of a fresh launch.
    static void restoreLaunchValues() {
        sceneToLoad = "MainMenu";
        wasInGamePlay = false;
        AdShowTime = 0;
        isGameOver = 0;
    }
};

}  // namespace game
