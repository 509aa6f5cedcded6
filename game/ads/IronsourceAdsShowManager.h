#pragma once
// Shows an advertisement as soon as one is available: waits, looking every 0.8 s, until the
// event path has seen one, then shows a rewarded video if the service has one, otherwise an
// interstitial if one is ready.
#include "game/GameScript.h"

namespace game {

class IronsourceAdsShowManager : public GameScript {
public:
    DW_SCRIPT(IronsourceAdsShowManager);
    static void bind(dw::Binding<IronsourceAdsShowManager>& b);

    // Bound to a button in the scene.
    void ShowAdsIS();
    dw::Sequence showAds();
};

}  // namespace game
