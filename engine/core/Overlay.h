#pragma once
// Something shown over the game that the player closes (the ad service's full-screen ads).
// Input timelines close it through this, without knowing what it is.
namespace dw {

class Overlay {
public:
    virtual ~Overlay() = default;
    virtual void closeOverlay() = 0;
};

}  // namespace dw
