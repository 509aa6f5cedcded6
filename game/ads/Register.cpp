// Names the script types of this folder in the registry.
#include "engine/core/Registry.h"
#include "game/ads/AdScript.h"
#include "game/ads/AdsManager.h"
#include "game/ads/IronsourceAdsManager.h"
#include "game/ads/IronsourceAdsShowManager.h"

namespace game {

void registerAdsScripts(dw::Registry& r) {
    r.add<AdsManager>("AdsManager");
    r.add<AdScript>("AdScript");
    r.add<IronsourceAdsManager>("IronsourceAdsManager");
    r.add<IronsourceAdsShowManager>("IronsourceAdsShowManager");
}

}  // namespace game
