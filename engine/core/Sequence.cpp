/*
 * Runs coroutines and delayed handler calls for components, driven by tick. A started sequence
 * runs to its first wait; the awaitable then records in its task what it waits for, and a later
 * tick resumes it when that is due. Stopping or finishing just marks an entry dead, and compact
 * removes it at the end of a tick, so the lists do not shrink while they are being walked.
 * nextWake_ and needsPass_ let a tick skip the task list, so whatever makes a task wait must
 * update one of them.
 */
#include "engine/core/Sequence.h"

#include <algorithm>
#include <limits>

#include "engine/core/Engine.h"

namespace dw {

Scheduler::~Scheduler() {
    for (auto& t : tasks_)
        if (t->handle) t->handle.destroy();
}

void Scheduler::start(const std::shared_ptr<Component>& owner, std::string name, Sequence s) {
    auto task = std::make_unique<SequenceTask>();
    task->id = nextId_++;
    task->scheduler = this;
    task->owner = owner;
    task->ownerRaw = owner.get();
    task->name = std::move(name);
    // From here the scheduler owns the coroutine frame and has to destroy it.
    task->handle = s.release();
    if (!task->handle) return;
    // The awaitables reach the task through this raw pointer. It holds while the list grows,
    // because the list stores pointers and the task itself does not move.
    task->handle.promise().task = task.get();
    SequenceTask& t = *task;
    tasks_.push_back(std::move(task));
    resume(t);  // the first step runs at once
}

void Scheduler::resume(SequenceTask& t) {
    // Cleared first, so that the wait found after the step is the one that step asked for.
    t.wait = SequenceTask::Wait::None;
    t.running = true;
    t.handle.resume();
    t.running = false;
    if (t.handle.done()) {
        if (t.handle.promise().failed)
            engine_.log.write("sequence \"" + t.name + "\" of " + t.ownerRaw->typeName() + " failed and ended");
        t.dead = true;
        ended_ = true;
    }
}

// A task does not resume in the frame it began to wait, so a wait of 0 seconds lasts until a later
// frame. The 1e-9 absorbs rounding in summed frame times, and an empty condition counts as met.
bool Scheduler::due(const SequenceTask& t) const {
    const Time& time = engine_.time;
    if (time.frame <= t.waitFrame) return false;
    switch (t.wait) {
        case SequenceTask::Wait::Seconds: return time.time + 1e-9 >= t.wakeTime;
        case SequenceTask::Wait::Frame: return true;
        case SequenceTask::Wait::Until: return !t.condition || t.condition();
        case SequenceTask::Wait::None: return false;
    }
    return false;
}

void Scheduler::tick() {
    const Time& time = engine_.time;
    // Nothing can be due before the earliest wake-up, unless a task waits on a frame or a
    // condition: then the pass is skipped.
    if (needsPass_ || time.time + 1e-9 >= nextWake_) {
        // Both are reset before the loop, because steps run inside it may note new waits that a
        // later reset would lose.
        nextWake_ = std::numeric_limits<double>::infinity();
        needsPass_ = false;
        // Tasks that keep waiting are noted again here; tasks that resume and wait again are
        // noted by the awaitables (suspendFor, suspendFrame, suspendUntil).
        auto keepWaiting = [this](const SequenceTask& t) {
            if (t.wait == SequenceTask::Wait::Seconds) nextWake_ = std::min(nextWake_, t.wakeTime);
            else if (t.wait != SequenceTask::Wait::None) needsPass_ = true;
        };
        // The count is fixed up front: sequences started during the pass have already run their
        // first step and are left for a later tick.
        const size_t n = tasks_.size();
        for (size_t i = 0; i < n; ++i) {
            SequenceTask& t = *tasks_[i];
            if (t.dead) continue;
            // resume sets this flag for the length of a step, so the tick was entered from inside
            // that step; the task must not be resumed again.
            if (t.running) {
                needsPass_ = true;
                continue;
            }
            // Most tasks are waiting out seconds: settle those without touching their owner.
            if (time.frame <= t.waitFrame ||
                (t.wait == SequenceTask::Wait::Seconds && time.time + 1e-9 < t.wakeTime)) {
                keepWaiting(t);
                continue;
            }
            // The owner is checked before anything of it runs (a condition or the next step).
            // While it is alive ownerRaw is valid; expired() reads without touching the count.
            if (t.owner.expired() || t.ownerRaw->destroyed()) {
                t.dead = true;
                ended_ = true;
                continue;
            }
            if (due(t)) resume(t);
            else keepWaiting(t);
        }
    }
    const size_t m = invokes_.size();
    // Entries are reached by index because a handler may add to the list and move its storage.
    // Calls added meanwhile wait for a later tick.
    for (size_t i = 0; i < m; ++i) {
        if (invokes_[i].dead) continue;
        if (engine_.time.frame <= invokes_[i].frame || engine_.time.time + 1e-9 < invokes_[i].due) continue;
        // Marked dead before the call, so isInvoking does not count this entry while its handler
        // runs, and the handler can schedule itself again.
        invokes_[i].dead = true;
        ended_ = true;
        // The locked pointer keeps the component alive through its handler, even if the handler
        // destroys its object.
        auto owner = invokes_[i].owner.lock();
        if (!owner || owner->destroyed()) continue;
        // Copied because the entry may move during the call and the name is still needed for the
        // log.
        const std::string handler = invokes_[i].handler;
        if (!engine_.registry.call(*owner, handler))
            engine_.log.write(owner->typeName() + ": no handler \"" + handler + "\" to invoke");
    }
    compact();
}

// Destroys the frames of dead tasks, except those in the middle of a step. If any such task is
// left, ended_ stays set so that the next call tries again.
void Scheduler::compact() {
    if (!ended_) return;
    bool left = false;  // a task that ended while running is removed once it has returned
    auto it = std::remove_if(tasks_.begin(), tasks_.end(), [&left](const std::unique_ptr<SequenceTask>& t) {
        if (!t->dead) return false;
        if (t->running) {
            left = true;
            return false;
        }
        if (t->handle) t->handle.destroy();
        return true;
    });
    tasks_.erase(it, tasks_.end());
    invokes_.erase(std::remove_if(invokes_.begin(), invokes_.end(), [](const Invoke& i) { return i.dead; }),
                   invokes_.end());
    ended_ = left;
}

// Marks the owner's tasks of that name. One that stops itself runs on to its next wait and is not
// resumed after it.
void Scheduler::stop(const Component& owner, std::string_view name) {
    for (auto& t : tasks_)
        if (t->ownerRaw == &owner && t->name == name && !name.empty()) {
            t->dead = true;
            ended_ = true;
        }
}

void Scheduler::stopAll(const Component& owner) {
    for (auto& t : tasks_)
        if (t->ownerRaw == &owner) {
            t->dead = true;
            ended_ = true;
        }
}

size_t Scheduler::running(const Component& owner, std::string_view name) const {
    size_t n = 0;
    for (auto& t : tasks_)
        if (t->ownerRaw == &owner && !t->dead && t->name == name) ++n;
    return n;
}

size_t Scheduler::count() const {
    size_t n = 0;
    for (auto& t : tasks_)
        if (!t->dead) ++n;
    return n;
}

// The current frame is stored as well, so even a delay of 0 runs in a later frame.
void Scheduler::invoke(const std::shared_ptr<Component>& owner, std::string handler, double delay) {
    invokes_.push_back({owner, owner.get(), std::move(handler), engine_.time.time + delay, engine_.time.frame});
}

// Unlike stop, an empty name here matches all of the owner's pending calls.
void Scheduler::cancelInvoke(const Component& owner, std::string_view handler) {
    for (auto& i : invokes_)
        if (i.ownerRaw == &owner && (handler.empty() || i.handler == handler)) {
            i.dead = true;
            ended_ = true;
        }
}

bool Scheduler::isInvoking(const Component& owner, std::string_view handler) const {
    for (auto& i : invokes_)
        if (!i.dead && i.ownerRaw == &owner && (handler.empty() || i.handler == handler)) return true;
    return false;
}

// Asked for 0.5 seconds at time 10, the task wakes in the first later frame whose time reaches
// 10.5. Lowering nextWake_ keeps tick from skipping that pass.
void Scheduler::suspendFor(SequenceTask& t, double s) {
    t.wait = SequenceTask::Wait::Seconds;
    t.wakeTime = engine_.time.time + s;
    t.waitFrame = engine_.time.frame;
    nextWake_ = std::min(nextWake_, t.wakeTime);
}

void Scheduler::suspendFrame(SequenceTask& t) {
    t.wait = SequenceTask::Wait::Frame;
    t.waitFrame = engine_.time.frame;
    needsPass_ = true;
}

void Scheduler::suspendUntil(SequenceTask& t, std::function<bool()> c) {
    t.wait = SequenceTask::Wait::Until;
    t.condition = std::move(c);
    t.waitFrame = engine_.time.frame;
    needsPass_ = true;
}

// Without a task in the promise no wait is recorded.
void WaitSeconds::await_suspend(Sequence::Handle h) {
    if (SequenceTask* t = h.promise().task) t->scheduler->suspendFor(*t, seconds);
}
void WaitNextFrame::await_suspend(Sequence::Handle h) {
    if (SequenceTask* t = h.promise().task) t->scheduler->suspendFrame(*t);
}
void WaitUntil::await_suspend(Sequence::Handle h) {
    if (SequenceTask* t = h.promise().task) t->scheduler->suspendUntil(*t, std::move(condition));
}

}  // namespace dw
