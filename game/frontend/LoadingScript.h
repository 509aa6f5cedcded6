#pragma once
// The loading scene's script: on its first frame it loads the scene named by
// GameConstants::sceneToLoad, whose files it starts reading ahead as soon as it is loaded. It also carries three timed sequences: the pulse of the three
// loading blocks (the first three children of its object), a delayed jump to the main menu,
// and a wait on a background load.
#include <memory>
#include <string>

#include "game/GameScript.h"

namespace game {

// A background scene load the loading scene may wait for.
struct SceneLoadOperation {
    bool isDone = false;
};

class LoadingScript : public GameScript {
public:
    DW_SCRIPT(LoadingScript);
    static void bind(dw::Binding<LoadingScript>& b);

    // Index (0, 1 or 2) of the block the pulse moves next.
    int blockNum = 0;
    // The load `Load` waits for; nothing assigns one.
    std::shared_ptr<SceneLoadOperation> async;

    void onLoad() override;
    void onFirstFrame() override;

    // Loads the named scene at once.
    void SyncLoadLevel(const std::string& levelName);

    dw::Sequence animateLoadingBlocks();
    dw::Sequence replaceScene();
    dw::Sequence Load();

    // Start the sequences under their own names (handlers "animateLoadingBlocks",
    // "replaceScene" and "Load").
    void startAnimateLoadingBlocks();
    void startReplaceScene();
    void startLoad();
};

}  // namespace game
