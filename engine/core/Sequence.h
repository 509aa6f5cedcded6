#pragma once
// Timed sequences: C++20 coroutines that a script starts, that wait in game time, for the
// next frame or until a condition, and resume in the frame's sequence phase.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace dw {

class Component;
class Engine;
class Scheduler;
struct SequenceTask;

class Sequence {
public:
    struct promise_type {
        SequenceTask* task = nullptr;
        bool failed = false;
        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { failed = true; }
    };
    using Handle = std::coroutine_handle<promise_type>;

    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = o.handle_;
            o.handle_ = {};
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    ~Sequence() {
        if (handle_) handle_.destroy();
    }
    Handle release() {
        Handle h = handle_;
        handle_ = {};
        return h;
    }

private:
    Handle handle_;
};

struct SequenceTask {
    enum class Wait { None, Seconds, Frame, Until };
    uint64_t id = 0;
    Scheduler* scheduler = nullptr;
    std::weak_ptr<Component> owner;
    const Component* ownerRaw = nullptr;
    std::string name;
    Sequence::Handle handle;
    // Read by every frame's sequence phase: kept together.
    Wait wait = Wait::None;
    bool dead = false;
    bool running = false;
    double wakeTime = 0;
    uint64_t waitFrame = 0;
    std::function<bool()> condition;
};

// Runs every script's sequences and delayed calls, in start order.
class Scheduler {
public:
    explicit Scheduler(Engine& engine) : engine_(engine) {}
    ~Scheduler();

    void start(const std::shared_ptr<Component>& owner, std::string name, Sequence s);
    void stop(const Component& owner, std::string_view name);
    void stopAll(const Component& owner);
    size_t running(const Component& owner, std::string_view name) const;
    size_t count() const;

    void invoke(const std::shared_ptr<Component>& owner, std::string handler, double delay);
    void cancelInvoke(const Component& owner, std::string_view handler);
    bool isInvoking(const Component& owner, std::string_view handler) const;

    // The frame's sequence phase.
    void tick();
    void compact();

    // Used by the awaitables.
    void suspendFor(SequenceTask& t, double seconds);
    void suspendFrame(SequenceTask& t);
    void suspendUntil(SequenceTask& t, std::function<bool()> condition);

private:
    struct Invoke {
        std::weak_ptr<Component> owner;
        const Component* ownerRaw;
        std::string handler;
        double due;
        uint64_t frame;
        bool dead = false;
    };
    void resume(SequenceTask& t);
    bool due(const SequenceTask& t) const;

    Engine& engine_;
    std::vector<std::unique_ptr<SequenceTask>> tasks_;
    std::vector<Invoke> invokes_;
    uint64_t nextId_ = 1;
    bool ended_ = false;  // some task or delayed call ended since the last compact()
    // Earliest wake-up of the tasks waiting out seconds, and whether any task waits on a
    // frame or a condition: the sequence phase is skipped when nothing can be due.
    double nextWake_ = std::numeric_limits<double>::infinity();
    bool needsPass_ = false;
};

// Awaitables.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};
struct WaitNextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition && condition(); }
    void await_suspend(Sequence::Handle h);
    void await_resume() const noexcept {}
};

inline WaitSeconds seconds(double s) { return WaitSeconds{s}; }
inline WaitNextFrame nextFrame() { return {}; }
// GCC 12 may destroy a temporary of a co_await expression twice: a condition must not own
// anything (capture raw pointers or references to what the sequence keeps alive).
inline WaitUntil until(std::function<bool()> c) { return WaitUntil{std::move(c)}; }

}  // namespace dw
