#pragma once
// The boost button of the chase HUD and the dog's periodic bark. Holding the button drains
// the gauge and makes the dog run faster on quicker gait clips; let go, the gauge refills
// slowly and the dog runs at a moderate speed. An empty gauge locks the button until it is
// full again. The gauge moves by fixed amounts per frame, so a pause does not hold it.
// Apart from that, the bark object is switched on for one second every 26.5 s of game time.
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "game/GameScript.h"
#include "game/dog/PlayerJoyStick.h"

namespace game {

class BoostUp : public GameScript {
public:
    DW_SCRIPT(BoostUp);
    static void bind(dw::Binding<BoostUp>& b);

    // Gauge amounts per frame (not per second).
    static constexpr float kDrainPerFrame = 0.003f;
    static constexpr float kRefillPerFrame = 0.0011f;
    // PlayerJoyStick.playerSpeed and the dog's gait clip speeds, boosting and refilling.
    static constexpr float kBoostPlayerSpeed = 6.0f;
    static constexpr float kRefillPlayerSpeed = 4.5f;
    static constexpr float kBoostClipSpeed = 1.5f;
    static constexpr float kRefillClipSpeed = 1.0f;
    // The bark: first after kBarkGap seconds, then for kBarkLength every kBarkGap + kBarkLength.
    static constexpr double kBarkGap = 25.5;
    static constexpr double kBarkLength = 1.0;

    dw::Ref<dw::Image> boost;    // the gauge: its fill amount is the gauge value
    dw::ObjectRef booster;       // the boost button; its button's interactable state gates boosting
    dw::ObjectRef joyStick;      // "JoyStick", carrying PlayerJoyStick; found on load
    dw::ObjectRef playerObject;  // "GermanShepherd"; found on load
    dw::ObjectRef dogBarkSound;  // switched on to bark
    bool nosPressed = false;     // the boost button is held
    bool dogBar = false;         // read by nothing

    void onLoad() override;
    void onFirstFrame() override;
    void everyFrame() override;

    void nos();   // the boost button went down
    void nos2();  // the boost button came up

private:
    dw::Sequence dogSound();
    // The button of `booster`; null (one line logged) when there is none.
    dw::Button* button();
    bool interactable();
    void writeSpeeds(float playerSpeed, float clipSpeed);
    void findObjects(bool report);

    bool noGaugeReported_ = false;
    bool noButtonReported_ = false;
    bool noControllerReported_ = false;
    bool noDogReported_ = false;
};

}  // namespace game
