#pragma once
// Starts the ad service at start-up: client-side callbacks on, integration check, then the
// service is initialised with the application key. Passes the app's pause and resume on.
#include <string>

#include "game/GameScript.h"

namespace game {

class MyAppStart : public GameScript {
public:
    DW_SCRIPT(MyAppStart);
    static void bind(dw::Binding<MyAppStart>& b);

    // Application key of the ad service (a setting of the build; 8 lowercase hexadecimal
    // characters).
    std::string appKey = "a1f4c09e";

    void onFirstFrame() override;
    void onAppPause(bool paused) override;
};

}  // namespace game
