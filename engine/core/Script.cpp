/*
 * Passes a script's requests on to its engine, with sequences and delayed calls going to the
 * scheduler under the script as owner. Starting either needs a shared handle to the script;
 * stopping and querying match it by address.
 */
#include "engine/core/Script.h"

namespace dw {

ObjectRef Script::find(std::string_view name) const { return engine().find(name); }
ObjectRef Script::findWithTag(std::string_view tag) const { return engine().findWithTag(tag); }
void Script::log(std::string_view line) const { engine().log.write(line); }

std::shared_ptr<Component> Script::self() const { return object().shareComponent(this); }
ObjectRef Script::gameObject() const { return object().ref(); }

void Script::start(Sequence s) { start(std::string(), std::move(s)); }

void Script::start(std::string name, Sequence s) {
    auto me = self();
    // With no shared handle, or once the script is destroyed, the request is dropped without a log
    // line.
    if (!me || destroyed()) return;
    engine().scheduler.start(me, std::move(name), std::move(s));
}

// An empty name matches nothing, so unnamed sequences need stopAllSequences.
void Script::stopSequences(std::string_view name) { engine().scheduler.stop(*this, name); }
void Script::stopAllSequences() { engine().scheduler.stopAll(*this); }
size_t Script::runningSequences(std::string_view name) const { return engine().scheduler.running(*this, name); }

void Script::invoke(std::string handler, double delay) {
    auto me = self();
    if (!me || destroyed()) return;
    engine().scheduler.invoke(me, std::move(handler), delay);
}
void Script::cancelInvoke(std::string_view handler) { engine().scheduler.cancelInvoke(*this, handler); }
bool Script::isInvoking(std::string_view handler) const { return engine().scheduler.isInvoking(*this, handler); }


void Script::setActiveOf(const ObjectRef& r, bool active) {
    // Reading through get() avoids the handle's own report, so a miss gives one line, such as
    // "Door.target is empty; activation ignored".
    if (Object* o = r.get()) o->setActive(active);
    else log((r.label().empty() ? std::string(typeName() + ": empty reference") : r.label()) + "; activation ignored");
}

}  // namespace dw
