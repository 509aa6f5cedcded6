#pragma once
// Base class of the game's scripts, with the small helpers that keep a script close to the
// words of its behaviour: on(...)/off(...), find, log, timed sequences, delayed calls.
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"

namespace dw {

class Script : public Component {
public:
    // Activates / deactivates each object; empty handles are logged and skipped.
    template <class... R>
    void on(const R&... objects) { (setActiveOf(objects, true), ...); }
    template <class... R>
    void off(const R&... objects) { (setActiveOf(objects, false), ...); }

    ObjectRef find(std::string_view name) const;
    ObjectRef findWithTag(std::string_view tag) const;
    void log(std::string_view line) const;

    // Timed sequences.
    void start(Sequence s);
    void start(std::string name, Sequence s);
    void stopSequences(std::string_view name);
    void stopAllSequences();
    size_t runningSequences(std::string_view name) const;

    // Calls one of this script's registered handlers by name after delay seconds of game time.
    void invoke(std::string handler, double delay);
    void cancelInvoke(std::string_view handler);
    bool isInvoking(std::string_view handler) const;

    double deltaTime() const { return engine().time.deltaTime; }
    double gameTime() const { return engine().time.time; }

    // The script's own handle (for components of other objects that keep a reference).
    ObjectRef gameObject() const;
    std::shared_ptr<Component> self() const;

private:
    void setActiveOf(const ObjectRef& r, bool active);
    template <class T>
        requires(!std::is_same_v<T, ObjectRef>)
    void setActiveOf(const Ref<T>& r, bool active) {
        if (T* c = r.get()) c->object().setActive(active);
        else log(r.label() + "; activation ignored");
    }
};

}  // namespace dw
