/*
 * Plays a level opening in three stages. The first frame hides the gameplay view and starts the
 * timed cuts of dropDown; the gangster's collider entering the trigger halts him and starts Down,
 * which alternates two cameras, sends him running and opens the objective panel; OkPressed then
 * brings back the five objects hidden at the start.
 */
#include "game/missions/GangsterLevel2Script.h"

#include "engine/paths/PathFollower.h"
#include "game/ads/AdsCounter.h"
#include "game/missions/MissionSteps.h"
#include "game/state/Names.h"

namespace game {

namespace {
constexpr const char* kCuts = "dropDown";
constexpr const char* kDown = "Down";
constexpr float kRunSpeed = 15.0f;
}  // namespace

void GangsterLevel2Script::bind(dw::Binding<GangsterLevel2Script>& b) {
    b.field("Gangstercam1", &GangsterLevel2Script::Gangstercam1)
        .field("Gangstercam2", &GangsterLevel2Script::Gangstercam2)
        .field("Gangstercam3", &GangsterLevel2Script::Gangstercam3)
        .field("Gangstercam4", &GangsterLevel2Script::Gangstercam4)
        .field("DogCam", &GangsterLevel2Script::DogCam)
        .field("Dog", &GangsterLevel2Script::Dog)
        .field("Gangster", &GangsterLevel2Script::Gangster)
        .field("MainCamera", &GangsterLevel2Script::MainCamera)
        .field("Canvas", &GangsterLevel2Script::Canvas)
        .field("buttons", &GangsterLevel2Script::buttons)
        .field("pause", &GangsterLevel2Script::pause)
        .field("boost", &GangsterLevel2Script::boost)
        .field("objective", &GangsterLevel2Script::objective)
        .field("once", &GangsterLevel2Script::once)
        .field("displayAdsOnce", &GangsterLevel2Script::displayAdsOnce);
    b.handler("OkPressed", &GangsterLevel2Script::OkPressed).handler("showAds", &GangsterLevel2Script::showAds);
}

void GangsterLevel2Script::onFirstFrame() {
    intro::starts(*this);
    start(kCuts, dropDown());
    off(MainCamera, Canvas, buttons, pause, boost);
}

// Camera 1 for 2 s, camera 2 for 2 s, then camera 3 until the gangster's stop.
dw::Sequence GangsterLevel2Script::dropDown() {
    using cameras::hide, cameras::show;
    cameras::Cycle cuts;
    cuts.shots = {{show(Gangstercam1)},
                  {hide(Gangstercam1), show(Gangstercam2)},
                  {show(Gangstercam3), hide(Gangstercam2)}};
    return cameras::run(*this, kCuts, std::move(cuts));
}

void GangsterLevel2Script::onTriggerEntry(dw::Collider& other) {
    if (other.name() != Objects::GangsterCollider || !once) return;
    // Without a follower only the halt is skipped; the idle clip, the cameras and Down still go
    // ahead.
    if (dw::PathFollower* f = intro::follower(*this, Gangster)) {
        f->setEnabled(false);
        f->pause();
    }
    capture::play(*this, Gangster, "idle");
    // Camera 4 goes on before camera 3 goes off, so one of the two is on throughout the change.
    on(Gangstercam4);
    off(Gangstercam3);
    if (dw::Object* g = Gangster.get()) {
        if (const dw::Object* d = Dog.get()) g->transform().lookAt(d->transform().position());
        else log("GangsterLevel2Script: no Dog; the gangster does not turn to face it");
    }
    start(kDown, Down());
    once = false;
}

// Counted from the stop: the dog's camera at 1 s, the gangster's at 3 s, the dog's again at 5 s,
// the run at 7 s and the panel at 10 s.
dw::Sequence GangsterLevel2Script::Down() {
    co_await dw::seconds(1.0);
    off(Gangstercam4);
    on(DogCam);
    co_await dw::seconds(2.0);
    off(DogCam);
    on(Gangstercam4);
    co_await dw::seconds(2.0);
    on(DogCam);  // the gangster's camera stays on under it
    co_await dw::seconds(2.0);

    capture::play(*this, Gangster, "Male Runner");
    // Undoes both parts of the stop, the disabling and the pause, then sets the new speed.
    if (dw::PathFollower* f = intro::follower(*this, Gangster)) {
        f->setEnabled(true);
        f->resume();
        f->changeSpeed(kRunSpeed);
    }
    co_await dw::seconds(3.0);

    // Rearms showAds before the panel appears, so that an event from this showing can step the
    // counter.
    displayAdsOnce = false;
    on(objective);
}

void GangsterLevel2Script::OkPressed() {
    off(objective);
    on(boost, pause, MainCamera, Canvas, buttons);
    intro::handsOver(*this);
}

// The first call with the flag clear steps the counter; repeats return at once until Down clears
// the flag again.
void GangsterLevel2Script::showAds() {
    if (displayAdsOnce) return;
    displayAdsOnce = true;
    stepAdsCounter(prefs(), engine().log);
}

}  // namespace game
