#pragma once
// Turns its object about the vertical axis to face a camera (billboards, name plates).
#include "engine/scene/Camera.h"
#include "game/GameScript.h"

namespace game {

class LookAtCamera : public GameScript {
public:
    DW_SCRIPT(LookAtCamera);
    static void bind(dw::Binding<LookAtCamera>& b);

    dw::Ref<dw::Camera> cameraToLookAt;

    void everyFrame() override;

private:
    bool reported_ = false;  // the missing camera was logged
};

}  // namespace game
