#include "platform/Routine.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/Clock.h"
#include "platform/Component.h"
#include "platform/Log.h"
#include "platform/Node.h"

namespace lx {

namespace {
// Float frame times summed over many frames drift below the exact figure; a wait of 0.4 s must
// still end on the 24th frame of 1/60 s.
constexpr double kWaitEpsilon = 1e-5;

std::string Describe(const std::exception_ptr& ex) {
    try {
        std::rethrow_exception(ex);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}
}  // namespace

namespace detail {
struct RoutineEntry {
    Node* owner = nullptr;
    std::weak_ptr<void> life;
    std::vector<Routine::Handle> stack;  // outermost first; the back is the frame that waits
    double waited = 0;                   // time accumulated by the current timed wait
    bool finished = false;
    bool stepping = false;               // its frames are on the call stack right now
    bool stopRequested = false;

    void DestroyFrames() {
        // Innermost first: a parent's frame holds the awaiter of its child.
        while (!stack.empty()) {
            Routine::Handle h = stack.back();
            stack.pop_back();
            h.destroy();
        }
    }
    ~RoutineEntry() { DestroyFrames(); }
};

// Sits on an owner node so that deactivating (or deleting) it stops its routines at once, not
// at the next tick: a screen that is hidden and shown again in one frame must not keep its old
// routines beside the ones its enable reaction starts.
class RoutineOwnerWatch : public Component {
public:
    void OnDisable() override { RoutineRunner::StopAll(GetNode()); }
};
}  // namespace detail

using detail::RoutineEntry;

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (_h) _h.destroy();
        _h = o._h;
        o._h = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (_h) _h.destroy();
}

void Routine::await_resume() {
    if (!_parent) return;
    std::exception_ptr error = std::exchange(_parent.promise().childError, nullptr);
    if (error) std::rethrow_exception(error);
}

bool RoutineHandle::IsRunning() const {
    auto e = _entry.lock();
    return e && !e->finished && !e->stopRequested;
}

void RoutineHandle::Stop() { RoutineRunner::Stop(*this); }

RoutineHandle RoutineRunner::Start(Node* owner, Routine routine) {
    if (!routine.Valid()) return {};
    if (owner && !owner->ActiveInHierarchy()) {
        LogError() << "Routine not started: \"" << owner->Name() << "\" is inactive";
        return {};
    }
    auto e = std::make_shared<RoutineEntry>();
    e->owner = owner;
    if (owner) {
        e->life = owner->LifeToken();
        if (!owner->GetComponent<detail::RoutineOwnerWatch>()) owner->AddComponent<detail::RoutineOwnerWatch>();
    }
    e->stack.push_back(routine.Release());
    _entries.push_back(e);
    RoutineHandle handle{e};
    Step(*e);
    if (!_ticking) Compact();
    return handle;
}

void RoutineRunner::Finish(RoutineEntry& e) {
    e.finished = true;
    if (!e.stepping) e.DestroyFrames();
}

void RoutineRunner::Stop(const RoutineHandle& handle) {
    auto e = handle._entry.lock();
    if (!e || e->finished) return;
    e->stopRequested = true;
    Finish(*e);
    if (!_ticking) Compact();
}

void RoutineRunner::StopAll(Node* owner) {
    if (!owner) return;
    // Copy: destroying frames may run destructors that start or stop other routines.
    auto entries = _entries;
    for (auto& e : entries) {
        if (e->owner != owner || e->finished) continue;
        e->stopRequested = true;
        Finish(*e);
    }
    if (!_ticking) Compact();
}

void RoutineRunner::Step(RoutineEntry& e) {
    e.stepping = true;
    while (!e.stopRequested && !e.stack.empty()) {
        Routine::Handle h = e.stack.back();
        h.resume();
        if (h.done()) {
            std::exception_ptr error = h.promise().error;
            h.destroy();
            e.stack.pop_back();
            if (e.stack.empty()) {
                if (error) LogError() << "Routine ended by an exception: " << Describe(error);
                break;
            }
            // The awaiting frame resumes next; an exception from its child is rethrown there, so
            // its own try/catch can handle it.
            e.stack.back().promise().childError = error;
            continue;
        }
        auto& wait = h.promise().wait;
        if (wait.kind == Routine::WaitState::Kind::Child) {
            wait.kind = Routine::WaitState::Kind::None;
            e.stack.push_back(h.promise().child);
            h.promise().child = nullptr;
            continue;  // a nested routine runs at once up to its first suspension
        }
        e.waited = 0;
        break;
    }
    e.stepping = false;
    if (e.stack.empty() || e.stopRequested) {
        e.finished = true;
        e.DestroyFrames();
    }
}

void RoutineRunner::Tick() {
    const double scaled = Time::DeltaTime(), unscaled = Time::UnscaledDeltaTime();
    _ticking = true;
    // Routines started during this tick already ran to their first suspension; they wait for
    // the next tick.
    auto entries = _entries;
    for (auto& ep : entries) {
        RoutineEntry& e = *ep;
        if (e.finished || e.stack.empty()) continue;
        if (e.owner && (e.life.expired() || !e.owner->ActiveInHierarchy())) {
            e.stopRequested = true;
            Finish(e);
            continue;
        }
        auto& wait = e.stack.back().promise().wait;
        bool ready = false;
        switch (wait.kind) {
            case Routine::WaitState::Kind::None:
            case Routine::WaitState::Kind::Frame:
                ready = true;
                break;
            case Routine::WaitState::Kind::Scaled:
                e.waited += scaled;
                ready = e.waited >= wait.seconds - kWaitEpsilon;
                break;
            case Routine::WaitState::Kind::Unscaled:
                e.waited += unscaled;
                ready = e.waited >= wait.seconds - kWaitEpsilon;
                break;
            case Routine::WaitState::Kind::Until:
                try {
                    ready = !wait.until || wait.until();
                } catch (...) {
                    LogError() << "Routine ended by an exception in its wait condition: "
                               << Describe(std::current_exception());
                    e.stopRequested = true;
                    Finish(e);
                    continue;
                }
                break;
            case Routine::WaitState::Kind::Child:
                ready = true;  // not reached: Step pushes children at once
                break;
        }
        if (!ready || e.finished) continue;
        wait.kind = Routine::WaitState::Kind::None;
        wait.until = nullptr;
        Step(e);
    }
    _ticking = false;
    Compact();
}

void RoutineRunner::Compact() {
    std::erase_if(_entries, [](const std::shared_ptr<RoutineEntry>& e) { return e->finished; });
}

double RoutineRunner::SecondsUntilDue() {
    double due = std::numeric_limits<double>::infinity();
    for (auto& e : _entries) {
        if (e->finished || e->stack.empty()) continue;
        const auto& wait = e->stack.back().promise().wait;
        double left = std::max(0.0, wait.seconds - kWaitEpsilon - e->waited);
        switch (wait.kind) {
            case Routine::WaitState::Kind::Scaled:
                if (Time::TimeScale() > 0) due = std::min(due, left / Time::TimeScale());
                break;
            case Routine::WaitState::Kind::Unscaled: due = std::min(due, left); break;
            default: return 0;
        }
    }
    return due;
}

size_t RoutineRunner::RunningCount() {
    size_t n = 0;
    for (auto& e : _entries) n += !e->finished;
    return n;
}

void RoutineRunner::Reset() {
    auto entries = std::move(_entries);
    _entries.clear();
    for (auto& e : entries) {
        e->stopRequested = true;
        Finish(*e);
    }
}

Routine AfterRealtime(double seconds, std::function<void()> fn) {
    co_await WaitRealtime(seconds);
    fn();
}

}  // namespace lx
