#include "game/missions/Level1Starting.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/paths/PathFollower.h"
#include "engine/paths/WaypointPath.h"

namespace game {

namespace intro {

namespace {
std::string nameOf(const dw::Script& who, const dw::ObjectRef& o) {
    return o.label().empty() ? who.typeName() + ": an empty object" : o.label();
}
}  // namespace

const dw::ObjectRef* at(const dw::Script& who, const std::vector<dw::ObjectRef>& list, const char* listName, size_t i) {
    if (i < list.size()) return &list[i];
    who.log(who.typeName() + "." + listName + " has no element " + std::to_string(i) + " (it holds " +
            std::to_string(list.size()) + "); skipped");
    return nullptr;
}

double clipLength(const dw::Script& who, const dw::ObjectRef& o, const std::string& clip) {
    dw::Object* obj = o.get();
    dw::AnimationPlayer* a = obj ? obj->find<dw::AnimationPlayer>() : nullptr;
    if (!a) {
        who.log(who.typeName() + ": no AnimationPlayer to time \"" + clip + "\"; it counts as 0 s");
        return 0.0;
    }
    return a->length(clip);
}

dw::PathFollower* follower(const dw::Script& who, const dw::ObjectRef& o) {
    dw::Object* obj = o.get();
    if (!obj) {
        who.log(nameOf(who, o) + "; no path follower used");
        return nullptr;
    }
    dw::PathFollower* f = obj->find<dw::PathFollower>();
    if (!f) who.log(who.typeName() + ": \"" + obj->name() + "\" has no PathFollower");
    return f;
}

void runAlong(const dw::Script& who, const dw::ObjectRef& o, const dw::Ref<dw::WaypointPath>& path, float speed) {
    dw::PathFollower* f = follower(who, o);
    if (!f) return;
    f->setCurrentWaypointIndex(0);
    f->stop();
    if (path.get()) f->setPath(path);
    else who.log((path.label().empty() ? who.typeName() + ": an empty path" : path.label()) + "; the follower keeps its path");
    f->start();
    f->speedValue = speed;
}

}  // namespace intro

void Level1Starting::bind(dw::Binding<Level1Starting>& b) {
    b.field("canVas", &Level1Starting::canVas)
        .field("buttons", &Level1Starting::buttons)
        .field("MainCam", &Level1Starting::MainCam)
        .field("dummyCAm", &Level1Starting::dummyCAm)
        .field("objectiveCanvas", &Level1Starting::objectiveCanvas)
        .field("boost", &Level1Starting::boost)
        .field("sound", &Level1Starting::sound);
    b.handler("ok", &Level1Starting::ok);
}

void Level1Starting::onFirstFrame() {
    on(dummyCAm);
    off(canVas, MainCam, buttons, objectiveCanvas, boost, sound);
}

void Level1Starting::everyFrame() {
    if (counter == 0) {
        start(waiting());
        ++counter;
    }
}

dw::Sequence Level1Starting::waiting() {
    on(dummyCAm);
    off(canVas, MainCam, buttons);
    co_await dw::seconds(3.0);
    off(dummyCAm);
    on(MainCam, objectiveCanvas, sound);
}

void Level1Starting::ok() {
    on(canVas, MainCam, buttons, boost);
    off(objectiveCanvas);
}

}  // namespace game
