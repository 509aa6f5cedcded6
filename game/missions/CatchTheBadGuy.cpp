#include "game/missions/CatchTheBadGuy.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/paths/PathFollower.h"
#include "game/state/Names.h"

namespace game {

namespace capture {

namespace {
// What an empty object field calls itself in a log line.
std::string nameOf(const dw::Script& who, const dw::ObjectRef& o) {
    return o.label().empty() ? who.typeName() + ": an empty object" : o.label();
}
}  // namespace

bool isDog(const dw::Collider& other) { return other.rootTag() == Tags::Player; }

void announce(const dw::Script& who, const dw::ObjectRef& suspect) {
    const dw::Object* s = suspect.get();
    who.log(who.typeName() + ": the dog reached \"" + (s ? s->name() : std::string("(no suspect)")) + "\"");
}

void play(const dw::Script& who, const dw::ObjectRef& o, const std::string& clip) {
    dw::Object* obj = o.get();
    if (!obj) {
        who.log(nameOf(who, o) + "; clip \"" + clip + "\" not played");
        return;
    }
    if (dw::AnimationPlayer* a = obj->find<dw::AnimationPlayer>()) a->play(clip);
    else who.log(who.typeName() + ": \"" + obj->name() + "\" has no AnimationPlayer; clip \"" + clip + "\" not played");
}

double howlLength(const dw::Script& who, const dw::ObjectRef& dog) {
    dw::Object* obj = dog.get();
    dw::AnimationPlayer* a = obj ? obj->find<dw::AnimationPlayer>() : nullptr;
    if (!a) {
        who.log(who.typeName() + ": no dog's AnimationPlayer to time the howl; it counts as 0 s");
        return 0.0;
    }
    return a->length(kHowl);
}

void placeDog(const dw::Script& who, const dw::ObjectRef& dog, const dw::ObjectRef& suspect) {
    dw::Object* d = dog.get();
    dw::Object* s = suspect.get();
    if (!d || !s) {
        who.log(nameOf(who, d ? suspect : dog) + "; the dog is not placed");
        return;
    }
    d->transform().setPosition(s->transform().position());
}

void stopPath(const dw::Script& who, const dw::ObjectRef& suspect, bool optional) {
    dw::Object* s = suspect.get();
    if (!s) {
        who.log(nameOf(who, suspect) + "; no path follower stopped");
        return;
    }
    if (dw::PathFollower* f = s->find<dw::PathFollower>()) f->stop();
    else if (!optional) who.log(who.typeName() + ": \"" + s->name() + "\" has no PathFollower to stop");
}

void unlock(GameScript& who, const char* key) { who.prefs().setString(key, "true"); }

}  // namespace capture

void CatchTheBadGuy::bind(dw::Binding<CatchTheBadGuy>& b) {
    b.field("player", &CatchTheBadGuy::player)
        .field("controls", &CatchTheBadGuy::controls)
        .field("canVas", &CatchTheBadGuy::canVas)
        .field("canVasComplete", &CatchTheBadGuy::canVasComplete)
        .field("canVasboost", &CatchTheBadGuy::canVasboost)
        .field("suspect", &CatchTheBadGuy::suspect)
        .field("caughtCam", &CatchTheBadGuy::caughtCam)
        .field("mainCam", &CatchTheBadGuy::mainCam)
        .field("dogHowl", &CatchTheBadGuy::dogHowl);
}

void CatchTheBadGuy::onFirstFrame() {
    off(caughtCam, canVasComplete);
    player = find(Objects::GermanShepherd);
}

void CatchTheBadGuy::onTriggerEntry(dw::Collider& other) {
    if (!capture::isDog(other)) return;
    capture::announce(*this, suspect);
    off(controls, canVas, canVasboost);
    capture::play(*this, player, capture::kClaw);
    start(dropDown());
}

dw::Sequence CatchTheBadGuy::dropDown() {
    // The suspect trips (when it has the clip) under the catch camera.
    if (dw::Object* s = suspect.get())
        if (dw::AnimationPlayer* a = s->find<dw::AnimationPlayer>(); a && a->has(capture::kTrip)) a->play(capture::kTrip);
    on(caughtCam);
    off(mainCam);
    co_await dw::seconds(capture::kTripWait);

    // It stays down with the dog on it, and the dog howls.
    capture::stopPath(*this, suspect, /*optional=*/true);
    capture::play(*this, suspect, capture::kStayDown);
    capture::placeDog(*this, player, suspect);
    capture::play(*this, player, capture::kHowl);
    on(dogHowl);
    co_await dw::seconds(capture::howlLength(*this, player) + capture::kAfterHowl);

    off(canVasboost);
    on(canVasComplete);
    const std::string& scene = loadedSceneName();
    if (scene == Scenes::level1) capture::unlock(*this, Keys::Level_2_Unlocked);
    else if (scene == Scenes::level5) capture::unlock(*this, Keys::Level_6_Unlocked);
}

}  // namespace game
