#pragma once
// The takedown attack: the attack button cuts to a side camera, hides the controls and the
// button, shows skip and plays "attackNail" on the dog; after the length of the dog's "attack"
// clip, or at skip, the gameplay camera, the controls and the attack button come back and the
// dog idles. The script sits apart from the attack button, which it hides.
#include "game/GameScript.h"

namespace game {

class MyAttackAnimation : public GameScript {
public:
    DW_SCRIPT(MyAttackAnimation);
    static void bind(dw::Binding<MyAttackAnimation>& b);

    dw::ObjectRef SideCamera;
    dw::ObjectRef MainCamera;
    dw::ObjectRef Controls;
    dw::ObjectRef AttackButton;  // its click calls attackButtonCalled
    dw::ObjectRef Player;        // the dog: clips "attackNail", "attack", "idle"
    dw::ObjectRef Skip;          // its click calls skipButtonCalled

    void onFirstFrame() override;
    void everyFrame() override {}

    void attackButtonCalled();
    // Back to play at once; a running Normalizing still does its step when its wait ends.
    void skipButtonCalled();

private:
    dw::Sequence Normalizing();
};

}  // namespace game
