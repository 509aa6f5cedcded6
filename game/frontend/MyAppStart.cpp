/*
 * Brings the ad service up on the first frame and tells it when the app pauses or resumes. Both
 * methods fetch the service through adServiceOrLog and stop there when it comes back null, so the
 * game runs on without advertisements.
 */
#include "game/frontend/MyAppStart.h"

#include "game/ads/AdsLog.h"

namespace game {

void MyAppStart::bind(dw::Binding<MyAppStart>& b) { b.field("appKey", &MyAppStart::appKey); }

void MyAppStart::onFirstFrame() {
    log(adsScriptLine("MyAppStart Start"));
    dw::AdMediation* ads = adServiceOrLog(*this, "ad service start-up");
    if (!ads) return;

    ads->setClientSideCallbacks(true);
    log(adsScriptLine("MyAppStart advertiser id: " + ads->advertiserId()));
    log(adsScriptLine("MyAppStart validate integration"));
    ads->validateIntegration();
    log(adsScriptLine("ad service version: " + ads->version()));
    log(adsScriptLine("MyAppStart init"));
    ads->init(appKey);
}

void MyAppStart::onAppPause(bool paused) {
    // Logged before the service is looked up, so a pause shows in the log even when there is no
    // service to tell.
    log(adsScriptLine(std::string("MyAppStart OnApplicationPause = ") + (paused ? "True" : "False")));
    if (dw::AdMediation* ads = adServiceOrLog(*this, "onApplicationPause")) ads->onApplicationPause(paused);
}

}  // namespace game
