#include "game/frontend/PauseMenu.h"

#include "engine/physics/Collider.h"
#include "game/ads/AdsManager.h"
#include "game/frontend/StoredCount.h"
#include "game/state/Names.h"

namespace game {

void PauseMenu::bind(dw::Binding<PauseMenu>& b) {
    b.field("pauseMenu", &PauseMenu::pauseMenu)
        .field("playerObject", &PauseMenu::playerObject)
        .field("pauseButton", &PauseMenu::pauseButton)
        .field("booster", &PauseMenu::booster)
        .field("playerJoystick", &PauseMenu::playerJoystick);
    b.handler("pauseMenuCall", &PauseMenu::pauseMenuCall)
        .handler("resume", &PauseMenu::resume)
        .handler("restart", &PauseMenu::restart)
        .handler("home", &PauseMenu::home)
        .handler("next", &PauseMenu::next);
}

void PauseMenu::onLoad() {
    playerObject = find(Objects::GermanShepherd);
    playerJoystick = find(Objects::Buttons);
}

// The dog or the controls may be placed in the world after this script's load; look again
// for whichever is still missing.
void PauseMenu::findSceneObjects() {
    if (!playerObject) playerObject = find(Objects::GermanShepherd);
    if (!playerJoystick) playerJoystick = find(Objects::Buttons);
}

void PauseMenu::everyFrame() {
    // Once per press: a held back key must not ask for an advertisement on every frame.
    // Pressed again while the pause panel shows, it resumes, as the resume button does.
    if (!input().keyDown(dw::Key::Escape)) return;
    if (pauseMenu && pauseMenu->activeInHierarchy()) resume();
    else pauseMenuCall();
}

void PauseMenu::setDogKinematic(bool kinematic) {
    if (!playerObject) {
        log("PauseMenu: no \"" + std::string(Objects::GermanShepherd) + "\"; the dog's rigid body is left as it is");
        return;
    }
    playerObject->get<dw::RigidBody>()->setKinematic(kinematic);
}

void PauseMenu::pauseMenuCall() {
    findSceneObjects();
    if (AdsManager* ads = AdsManager::get(engine().log)) ads->ShowThisSceneAds(3);
    setDogKinematic(true);
    on(pauseMenu);
    off(pauseButton, playerJoystick, booster);
    if (loadedSceneName() == Scenes::level6) {
        // Only an active object is found: a second pause keeps the one hidden by the first.
        if (dw::ObjectRef ds = find(Objects::DogSense)) {
            dogSense_ = ds;
            off(dogSense_);
        }
    }
    setTimeScale(0);
}

void PauseMenu::resume() {
    findSceneObjects();
    setDogKinematic(false);
    off(pauseMenu);
    on(pauseButton, playerJoystick, booster);
    if (loadedSceneName() == Scenes::level6 && dogSense_) on(dogSense_);
    setTimeScale(1);
}

void PauseMenu::restart() {
    setTimeScale(1);
    loadScene(loadedSceneIndex());
}

void PauseMenu::home() {
    setTimeScale(1);
    if (AdsManager* ads = AdsManager::get(engine().log)) ads->ShowThisSceneAds(1);
    loadScene(Scenes::MainMenu);
}

void PauseMenu::next() {
    setTimeScale(1);
    prefs().setInt(Keys::SelectedLevel, storedCountPlusOne(prefs().getInt(Keys::SelectedLevel, 1)));
    if (loadedSceneName() == Scenes::Level10) loadScene(Scenes::MainMenu);
    else loadScene(loadedSceneIndex() + 1);
}

}  // namespace game
