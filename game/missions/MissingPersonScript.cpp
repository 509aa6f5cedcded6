/*
 * Drives a scent spot through three calls. The dog's first arrival swaps the HUD for the panel,
 * OkPressed swaps them back and adds the dog-sense button, and each SenseClicked flips the view.
 * The arrival is guarded by the flag once, while the view has no flag of its own and is read from
 * the footprints object.
 */
#include "game/missions/MissingPersonScript.h"

#include "engine/ui/SpriteRenderer.h"
#include "game/missions/MissionSteps.h"
#include "game/state/Names.h"

namespace game {

void MissingPersonScript::bind(dw::Binding<MissingPersonScript>& b) {
    b.field("Objective", &MissingPersonScript::Objective)
        .field("Items", &MissingPersonScript::Items)
        .field("dogsense", &MissingPersonScript::dogsense)
        .field("arrow", &MissingPersonScript::arrow)
        .field("foot", &MissingPersonScript::foot)
        .field("light", &MissingPersonScript::light)
        .field("dog", &MissingPersonScript::dog)
        .field("once", &MissingPersonScript::once);
    b.handler("OkPressed", &MissingPersonScript::OkPressed).handler("SenseClicked", &MissingPersonScript::SenseClicked);
}

void MissingPersonScript::onFirstFrame() {
    dog = find(Objects::GermanShepherd);
    off(dogsense);
}

void MissingPersonScript::onTriggerEntry(dw::Collider& other) {
    // once is a bound field, so a scene that sets it to true keeps the spot from reacting at all.
    if (!capture::isDog(other) || once) return;
    log("MissingPersonScript: the dog picked up the scent at \"" + object().name() + "\"");
    on(Objective);
    intro::showAll(*this, Items, false);
    off(arrow);
    capture::play(*this, dog, "Sniff");
    once = true;
}

void MissingPersonScript::OkPressed() {
    intro::showAll(*this, Items, true);
    on(dogsense);
    off(Objective);
}

void MissingPersonScript::SenseClicked() {
    dw::Object* f = foot.get();
    // Active footprints mean the trail view is on, so this press leaves it. An empty foot counts
    // as inactive and takes the other branch.
    if (f && f->activeSelf()) {
        on(light);
        off(foot);
        showMarker(false);
    } else {
        off(light);
        on(foot);
        showMarker(true);
    }
}

// Toggles just the sprite renderer; the object stays active, since it also carries this script and
// its trigger.
void MissingPersonScript::showMarker(bool visible) {
    if (dw::SpriteRenderer* r = object().find<dw::SpriteRenderer>()) r->setEnabled(visible);
    else log("MissingPersonScript: \"" + object().name() + "\" has no SpriteRenderer for its marker");
}

}  // namespace game
