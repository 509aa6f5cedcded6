#include "game/dog/DogSenseScript.h"

namespace game {

void DogSenseScript::bind(dw::Binding<DogSenseScript>& b) {
    b.field("spotlight1", &DogSenseScript::spotlight1)
        .field("spotlight2", &DogSenseScript::spotlight2)
        .field("directionalLight", &DogSenseScript::directionalLight)
        .field("cl", &DogSenseScript::cl);
    b.handler("dogSensePressed", &DogSenseScript::dogSensePressed);
}

void DogSenseScript::onFirstFrame() { off(spotlight1, spotlight2); }

// The counter passes through 1 and 3 only inside a press: an odd press turns dog sense on,
// an even one off.
void DogSenseScript::dogSensePressed() {
    const int old = cl++;
    if (old == 0) {
        on(spotlight1, spotlight2);
        off(directionalLight);
        ++cl;
    }
    if (cl == 3) {
        off(spotlight1, spotlight2);
        on(directionalLight);
        cl = 0;
    }
}

}  // namespace game
