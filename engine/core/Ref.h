#pragma once
// Weak handles to scene objects and components. A handle reads empty once its target is
// destroyed. Using an empty handle through -> never crashes: it writes one log line naming
// what is missing (the script and field when the handle is a script's field) and hands out
// an inert stand-in, so the call does nothing to the scene.
#include <memory>
#include <string>

namespace dw {

class Engine;
class Object;

namespace detail {
template <class T>
T& inertFor(Engine* engine);
void reportEmpty(Engine* engine, const std::string& label);
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(const std::shared_ptr<T>& target, Engine* engine, std::string label = {})
        : target_(target), engine_(engine), label_(std::move(label)) {}
    Ref(const Ref&) = default;
    Ref(Ref&&) noexcept = default;
    // Assigning keeps this handle's own label (a script field keeps naming itself).
    Ref& operator=(const Ref& other) {
        target_ = other.target_;
        if (other.engine_) engine_ = other.engine_;
        if (label_.empty()) label_ = other.label_;
        quiet_ = other.quiet_;
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept { return *this = static_cast<const Ref&>(other); }
    template <class U>
        requires std::is_convertible_v<U*, T*>
    Ref(const Ref<U>& other)
        : target_(other.weak()), engine_(other.engine()), label_(other.label()) {}

    T* get() const { return target_.lock().get(); }
    explicit operator bool() const { return !target_.expired(); }
    bool empty() const { return target_.expired(); }

    T* operator->() const { return &deref(); }
    T& operator*() const { return deref(); }

    bool operator==(const Ref& o) const { return get() == o.get(); }

    const std::string& label() const { return label_; }
    void setLabel(std::string label) { label_ = std::move(label); }
    Engine* engine() const { return engine_; }
    void setEngine(Engine* e) { engine_ = e; }
    const std::weak_ptr<T>& weak() const { return target_; }
    void reset() { target_.reset(); }
    // A handle handed out by an inert stand-in stays silent: the first miss was logged.
    void setQuiet(bool q) { quiet_ = q; }

private:
    T& deref() const {
        if (T* p = get()) return *p;
        if (!quiet_) detail::reportEmpty(engine_, label_);
        return detail::inertFor<T>(engine_);
    }

    std::weak_ptr<T> target_;
    Engine* engine_ = nullptr;
    std::string label_;
    bool quiet_ = false;
};

using ObjectRef = Ref<Object>;

}  // namespace dw
