/*
 * Sets up an endless path tween once, then keeps an animation playing frame by frame. The two
 * halves share no objects and fail separately: a missing cube or path ends onFirstFrame early,
 * while everyFrame goes on with the player.
 */
#include "game/scenery/HOPathDemoBrain.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/paths/WaypointPath.h"
#include "engine/tween/TweenManager.h"

namespace game {

void HOPathDemoBrain::bind(dw::Binding<HOPathDemoBrain>& b) {
    b.field("CubeTrans1", &HOPathDemoBrain::CubeTrans1)
        .field("Player", &HOPathDemoBrain::Player)
        .field("isMoving", &HOPathDemoBrain::isMoving);
}

void HOPathDemoBrain::onFirstFrame() {
    // The tween manager is the engine's own service, so it outlives scene loads already.
    dw::TweenManager& tweens = engine().service<dw::TweenManager>();
    // Applies to the engine's shared manager, not just to the tween made below.
    tweens.setOverwrite(true);
    // Set before the checks, so the clip plays even when nothing can be moved. It also replaces
    // whatever value the scene gave the field.
    isMoving = true;

    dw::Transform* cube = CubeTrans1.get();
    if (!cube) {
        log("HOPathDemoBrain: CubeTrans1 is empty; nothing moves along a path");
        return;
    }
    const dw::WaypointPath* path = cube->object().find<dw::WaypointPath>();
    if (!path) {
        log("HOPathDemoBrain: \"" + cube->object().name() + "\" has no WaypointPath; it does not move");
        return;
    }
    dw::TweenOptions options;
    options.ease = dw::Ease::Linear;
    options.loops = -1;  // endless, each loop from the path's start
    options.orientToPath = true;
    tweens.moveAlongPath(cube->object(), *path, kLoopSeconds, options);
}

void HOPathDemoBrain::everyFrame() {
    if (!isMoving) return;
    dw::Transform* p = Player.get();
    dw::AnimationPlayer* anim = p ? p->object().find<dw::AnimationPlayer>() : nullptr;
    // The player, its component and the clip are looked up anew each frame, so one that turns up
    // later is used from then on.
    if (!anim || !anim->has(kClip)) {
        if (!reported_)
            log(!p      ? "HOPathDemoBrain: Player is empty; \"Tarsus\" is not played"
                : !anim ? "HOPathDemoBrain: \"" + p->object().name() + "\" has no AnimationPlayer; \"Tarsus\" is not played"
                        : "HOPathDemoBrain: \"" + p->object().name() + "\" has no clip \"Tarsus\"");
        reported_ = true;
        return;
    }
    // A later loss is logged again.
    reported_ = false;
    anim->play(kClip);
}

}  // namespace game
