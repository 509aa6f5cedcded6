#pragma once
// The end of the missing-person search: the dog reaching the lost person finds her. The
// controls and the gameplay canvases go, the dog turns to her and howls for the handlers
// under the finding camera, she plays her found clip, and after the howl the level-complete
// canvas opens. Nobody trips and nobody is pinned down: she is not a suspect.
#include <string>

#include "engine/physics/Collider.h"
#include "game/GameScript.h"

namespace game {

class MissingPersonFound : public GameScript {
public:
    DW_SCRIPT(MissingPersonFound);
    static void bind(dw::Binding<MissingPersonFound>& b);

    dw::ObjectRef player;          // "GermanShepherd", found on the first frame
    dw::ObjectRef person;          // the lost person; named in the log
    dw::ObjectRef controls;
    dw::ObjectRef canVas;
    dw::ObjectRef canVasboost;
    dw::ObjectRef canVasComplete;  // carries ObjectiveComp
    dw::ObjectRef dogsense;        // the dog-sense button, of no use once she is found
    dw::ObjectRef foundCam;
    dw::ObjectRef mainCam;
    dw::ObjectRef dogHowl;
    std::string foundClip;         // played on the person when the dog reaches her (optional)

    void onFirstFrame() override;
    void onTriggerEntry(dw::Collider& other) override;

    bool found() const { return found_; }

private:
    dw::Sequence reunion();
    void faceThePerson();

    bool found_ = false;  // the first arrival finds her; later ones change nothing
};

}  // namespace game
