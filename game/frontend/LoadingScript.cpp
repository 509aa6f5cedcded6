#include "game/frontend/LoadingScript.h"

#include <set>

#include "engine/anim/AnimationPlayer.h"
#include "engine/scene/SceneLoader.h"
#include "engine/tween/TweenManager.h"
#include "game/state/GameConstants.h"
#include "game/state/Names.h"

namespace game {

void LoadingScript::bind(dw::Binding<LoadingScript>& b) {
    b.field("blockNum", &LoadingScript::blockNum);
    b.handler("animateLoadingBlocks", &LoadingScript::startAnimateLoadingBlocks)
        .handler("replaceScene", &LoadingScript::startReplaceScene)
        .handler("Load", &LoadingScript::startLoad);
}

// While the blocks pulse, the scene that follows is read on a thread of its own: its file, its
// prefabs, and the rigs and clips its characters play. The load waits for that reading and
// then parses nothing; the log and the game are the same however far the reading got.
void LoadingScript::onLoad() {
    const int index = scenes().indexOf(GameConstants::sceneToLoad);
    if (index < 0) return;  // the load says so
    const std::filesystem::path sceneDir = scenes().sceneDir(), assets = scenes().assetDir();
    const std::string file = scenes().buildList()[static_cast<size_t>(index)].file;
    scenes().readAhead([sceneDir, assets, file] {
        std::set<std::string> rigs;
        auto character = [&rigs](const std::string& type, const std::string& rig) {
            if (type == dw::AnimationPlayer::kType || type == dw::Animator::kType) rigs.insert(rig);
        };
        dw::SceneLoader::readAhead(sceneDir, file, "rig", character);
        for (const std::string& rig : rigs) dw::AnimLibrary::readAhead(assets, rig);
    });
}

void LoadingScript::onFirstFrame() { loadScene(GameConstants::sceneToLoad); }

void LoadingScript::SyncLoadLevel(const std::string& levelName) { loadScene(levelName); }

void LoadingScript::startAnimateLoadingBlocks() { start("animateLoadingBlocks", animateLoadingBlocks()); }
void LoadingScript::startReplaceScene() { start("replaceScene", replaceScene()); }
void LoadingScript::startLoad() { start("Load", Load()); }

// One pulse of one block, then a fresh run by name: a new block starts every 0.5 s and each
// pulse lasts 1.5 s, so up to three blocks move at once.
dw::Sequence LoadingScript::animateLoadingBlocks() {
    const double t = 1.0;
    dw::Transform* block = transform().child(blockNum);
    if (!block) {
        // A scene with fewer blocks than the cycle expects: stop the cycle rather than spin.
        log("LoadingScript: \"" + object().name() + "\" has no loading block " + std::to_string(blockNum) +
            "; the block animation stops");
        co_return;
    }

    auto& tweens = engine().service<dw::TweenManager>();
    dw::TweenOptions grow;
    grow.ease = dw::Ease::InOutBack;
    grow.owner = self();
    tweens.scaleTo(block->object(), dw::Vec2(1.4f, 1.4f), t, grow);

    dw::TweenOptions back = grow;
    back.delay = t * 0.5;
    tweens.scaleTo(block->object(), dw::Vec2(1.0f, 1.0f), t, back);

    blockNum = blockNum == 2 ? 0 : blockNum + 1;

    co_await dw::seconds(t * 0.5);
    start("animateLoadingBlocks", animateLoadingBlocks());
}

dw::Sequence LoadingScript::replaceScene() {
    co_await dw::seconds(1.5);
    log("Replace Scene");
    loadScene(Scenes::MainMenu);
}

dw::Sequence LoadingScript::Load() {
    if (!async) {
        co_await dw::nextFrame();
        co_return;
    }
    // The sequence keeps the operation alive; the condition only looks at it. (A condition
    // that owns a shared handle is destroyed twice by this compiler's coroutines.)
    const std::shared_ptr<SceneLoadOperation> op = async;
    const SceneLoadOperation* pending = op.get();
    co_await dw::until([pending] { return pending->isDone; });
}

}  // namespace game
