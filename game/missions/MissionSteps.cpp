/*
 * Gives mission scripts their shared steps as free functions that keep no state of their own: the
 * calling script is passed in for logging and switching, and a catch's flag by reference. The
 * intro helpers look up list elements, clips and path followers, and log a line where one is
 * missing. cameras::run plays a Cycle as a sequence. For a catch, arrives opens it and sets the
 * flag, howlOnSuspect returns the time the caller must wait, and complete closes it and clears the
 * flag.
 */
#include "game/missions/MissionSteps.h"

#include "engine/anim/AnimationPlayer.h"
#include "engine/paths/PathFollower.h"
#include "engine/paths/WaypointPath.h"
#include "engine/physics/Collider.h"

namespace game {

namespace {
// What an empty object field calls itself in a log line.
std::string nameOf(const dw::Script& who, const dw::ObjectRef& o) {
    // Callers append the consequence after a semicolon, so this returns the start of a log line
    // and not a bare name.
    return o.label().empty() ? who.typeName() + ": an empty object" : o.label();
}

std::string suspectName(const dw::ObjectRef& suspect) {
    const dw::Object* s = suspect.get();
    return s ? s->name() : std::string("(no suspect)");
}
}  // namespace

// ---------------------------------------------------------------------------------------
namespace intro {

void starts(const dw::Script& who) { who.log(who.typeName() + ": the intro starts"); }
void handsOver(const dw::Script& who) { who.log(who.typeName() + ": control goes to the dog"); }

void showAll(dw::Script& who, const std::vector<dw::ObjectRef>& list, bool active) {
    for (const dw::ObjectRef& o : list) {
        if (active) who.on(o);
        else who.off(o);
    }
}

// The pointer refers into the caller's list and holds until that list is resized. Index 2 of a
// list of 2 is already past the end.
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

// A missing path is logged but does not stop the restart: the follower sets off again from
// waypoint 0 on the path it already has.
dw::PathFollower* restartAlong(const dw::Script& who, const dw::ObjectRef& o, const dw::Ref<dw::WaypointPath>& path) {
    dw::PathFollower* f = follower(who, o);
    if (!f) return nullptr;
    f->setCurrentWaypointIndex(0);
    f->stop();
    if (path.get()) f->setPath(path);
    else who.log((path.label().empty() ? who.typeName() + ": an empty path" : path.label()) + "; the follower keeps its path");
    f->start();
    return f;
}

void runAlong(const dw::Script& who, const dw::ObjectRef& o, const dw::Ref<dw::WaypointPath>& path, float speed) {
    if (dw::PathFollower* f = restartAlong(who, o, path)) f->speedValue = speed;
}

}  // namespace intro

// ---------------------------------------------------------------------------------------
namespace cameras {

// name and cycle are taken by value so that the coroutine owns them across its waits; who is a
// reference and must outlive the sequence.
dw::Sequence run(dw::Script& who, std::string name, Cycle cycle) {
    const size_t n = cycle.shots.size();
    for (size_t i = 0; i < n; ++i) {
        for (const Switch& s : cycle.shots[i]) {
            if (s.active) who.on(s.object);
            else who.off(s.object);
        }
        if (cycle.afterShot) cycle.afterShot(i);
        // Only the gaps between shots are waited out: 3 shots with a hold of 2 s end after 4 s.
        // StartsAgain therefore needs at least two shots, or nothing separates one round from the
        // next.
        if (i + 1 < n) co_await dw::seconds(cycle.hold);
    }
    switch (cycle.end) {
        case AtTheEnd::Ends: break;
        // This sequence may run under the same name and be stopped too, so it comes after all
        // other work.
        case AtTheEnd::StopsItsName: who.stopSequences(name); break;
        case AtTheEnd::StartsAgain: who.start(name, run(who, name, cycle)); break;
    }
}

// Six shots have five holds, 10 s in all. The sixth shot gets no hold, so the restart cuts to the
// first camera at once, joining its last 2 s to the next round's first 2 s.
Cycle turnAbout(const dw::ObjectRef& first, const dw::ObjectRef& second) {
    Cycle c;
    for (int i = 0; i < 3; ++i) {
        c.shots.push_back({show(first), hide(second)});
        c.shots.push_back({hide(first), show(second)});
    }
    c.hold = 2.0;
    c.end = AtTheEnd::StartsAgain;
    return c;
}

}  // namespace cameras

// ---------------------------------------------------------------------------------------
namespace capture {

// Testing the root's tag makes a collider on any child of the dog count as the dog.
bool isDog(const dw::Collider& other) { return other.rootTag() == Tags::Player; }

bool arrives(const dw::Script& who, const dw::Collider& other, const dw::ObjectRef& suspect, bool& catching) {
    if (!isDog(other)) return false;
    if (catching) {
        who.log(who.typeName() + ": the catch of \"" + suspectName(suspect) +
                "\" is under way; this arrival starts nothing");
        return false;
    }
    // Set before the caller starts its sequence, because placing the dog on the suspect can cause
    // another trigger entry.
    catching = true;
    announce(who, suspect);
    return true;
}

void announce(const dw::Script& who, const dw::ObjectRef& suspect) {
    who.log(who.typeName() + ": the dog reached \"" + suspectName(suspect) + "\"");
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
    // This is the whole clip's length, not the time left, so call it as the howl starts.
    return a->length(kHowl);
}

// Copies the position alone; the dog keeps its rotation.
void placeDog(const dw::Script& who, const dw::ObjectRef& dog, const dw::ObjectRef& suspect) {
    dw::Object* d = dog.get();
    dw::Object* s = suspect.get();
    if (!d || !s) {
        // Names the missing one of the two, or the dog when both are missing.
        who.log(nameOf(who, d ? suspect : dog) + "; the dog is not placed");
        return;
    }
    d->transform().setPosition(s->transform().position());
}

// optional silences only the missing follower; a missing suspect is logged either way.
void stopPath(const dw::Script& who, const dw::ObjectRef& suspect, bool optional) {
    dw::Object* s = suspect.get();
    if (!s) {
        who.log(nameOf(who, suspect) + "; no path follower stopped");
        return;
    }
    if (dw::PathFollower* f = s->find<dw::PathFollower>()) f->stop();
    else if (!optional) who.log(who.typeName() + ": \"" + s->name() + "\" has no PathFollower to stop");
}

// The dog is moved before the howl starts. This does not wait: the caller must hold its sequence
// for the returned seconds before calling complete.
double howlOnSuspect(dw::Script& who, const dw::ObjectRef& dog, const dw::ObjectRef& suspect,
                     const dw::ObjectRef& dogHowl) {
    placeDog(who, dog, suspect);
    play(who, dog, kHowl);
    who.on(dogHowl);
    return howlLength(who, dog);
}

void complete(GameScript& who, const dw::ObjectRef& hide, const dw::ObjectRef& levelComplete,
              std::span<const Unlock> unlocks, bool& catching) {
    who.off(hide);
    who.on(levelComplete);
    const std::string& scene = who.loadedSceneName();
    // The names are compared as text. With kUnlocks, Scenes::level3 writes Keys::Level_4_Unlocked,
    // while a scene outside the table writes no key and still gets its level-complete canvas.
    for (const Unlock& u : unlocks)
        if (scene == u.scene) who.prefs().setString(u.key, "true");
    // From here arrives accepts the dog again, so this comes last.
    catching = false;
}

}  // namespace capture

}  // namespace game
