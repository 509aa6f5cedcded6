/*
 * Plays the backpack variant of the catch with the same capture helpers as CatchTheBadGuy: a
 * trigger entry starts dropDown(), which waits for the fall and then for the howl. showAds()
 * stands beside that path and shares only displayAdsOnce with it, setting the flag that the end of
 * the sequence clears.
 */
#include "game/missions/CatchTheBadGuy2.h"

#include "game/ads/AdsCounter.h"
#include "game/missions/MissionSteps.h"
#include "game/state/Names.h"

namespace game {

void CatchTheBadGuy2::bind(dw::Binding<CatchTheBadGuy2>& b) {
    b.field("player", &CatchTheBadGuy2::player)
        .field("controls", &CatchTheBadGuy2::controls)
        .field("canVas", &CatchTheBadGuy2::canVas)
        .field("canVasComplete", &CatchTheBadGuy2::canVasComplete)
        .field("canVasboost", &CatchTheBadGuy2::canVasboost)
        .field("suspect", &CatchTheBadGuy2::suspect)
        .field("caughtCam", &CatchTheBadGuy2::caughtCam)
        .field("mainCam", &CatchTheBadGuy2::mainCam)
        .field("dogHowl", &CatchTheBadGuy2::dogHowl)
        .field("path2", &CatchTheBadGuy2::path2)
        .field("displayAdsOnce", &CatchTheBadGuy2::displayAdsOnce);
    b.handler("showAds", &CatchTheBadGuy2::showAds);
}

void CatchTheBadGuy2::onFirstFrame() {
    off(caughtCam, canVasComplete);
    player = find(Objects::GermanShepherd);
}

void CatchTheBadGuy2::onTriggerEntry(dw::Collider& other) {
    if (!capture::arrives(*this, other, suspect, catching)) return;
    // Looked up again on entry, so a dog that was placed after this script's first frame is still
    // found.
    player = find(Objects::GermanShepherd);
    off(canVasboost, controls, canVas);
    capture::play(*this, player, capture::kClaw);
    start(dropDown());
}

dw::Sequence CatchTheBadGuy2::dropDown() {
    // The trip is replaced by the lying pose in the same step.
    capture::play(*this, suspect, kBackpackTrip);
    off(mainCam);
    on(caughtCam);
    capture::play(*this, suspect, kBackpackStayDown);
    co_await dw::seconds(capture::kTripWait);

    // Here the path follower is not optional, unlike in CatchTheBadGuy, where a suspect may stand
    // still.
    capture::stopPath(*this, suspect, /*optional=*/false);
    co_await dw::seconds(capture::howlOnSuspect(*this, player, suspect, dogHowl) + capture::kAfterHowl);

    // The empty argument stands where CatchTheBadGuy passes kUnlocks, so this catch opens no
    // level.
    capture::complete(*this, canVasboost, canVasComplete, {}, catching);
    // Rearms showAds(): three calls during one catch step the counter once, and the next call
    // after this line steps it again.
    displayAdsOnce = false;
    if (loadedSceneName() == Scenes::Level7) off(find(Objects::DogSense));
}

void CatchTheBadGuy2::showAds() {
    if (displayAdsOnce) return;
    displayAdsOnce = true;
    stepAdsCounter(prefs(), engine().log);
}

}  // namespace game
