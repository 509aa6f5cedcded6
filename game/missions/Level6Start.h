#pragma once
// The intro of level 6: a long opening of thirty seconds in which passers-by walk and the
// suspect idles under the intro camera; then the objective panel comes up over the gameplay
// camera, and its OK button (`ok`) shows the HUD.
#include <vector>

#include "game/GameScript.h"

namespace game {

class Level6Start : public GameScript {
public:
    DW_SCRIPT(Level6Start);
    static void bind(dw::Binding<Level6Start>& b);

    static constexpr size_t kWalkers = 2;  // elements of `females` and of `males` used
    static constexpr size_t kHud = 4;      // elements of `canvas_stuff` used
    static constexpr double kIntroSeconds = 30.0;

    std::vector<dw::ObjectRef> females;       // at least 2, clip "walk"
    std::vector<dw::ObjectRef> males;         // at least 2, clip "walk"
    dw::ObjectRef suspect;                    // clip "backpack idle"
    dw::ObjectRef mainCamera;                 // gameplay camera
    dw::ObjectRef dummyCamera;                // intro camera
    dw::ObjectRef runnerCamera;               // the chase's camera on the suspect, kept off here
    dw::ObjectRef objective;                  // objective panel; its OK button calls ok
    std::vector<dw::ObjectRef> canvas_stuff;  // at least 4 HUD elements

    void onLoad() override;
    void everyFrame() override;

    // OK button of the objective panel.
    void ok();

private:
    dw::Sequence delayStart();
    void showHud(bool active);

    bool delayEntered = false;  // the intro wait is over
};

}  // namespace game
