#pragma once
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Coroutine.h"

namespace lx {

class Node;
class RoutineRunner;

// A step sequence written as a coroutine:
//   Routine Blink(Node* n) { co_await Wait(0.4); n->SetActive(false); co_await NextFrame(); ... }
// A Routine does nothing until RoutineRunner::Start hands it to an owner; awaiting another
// Routine runs that one to completion first.
class Routine {
public:
    // What the innermost frame waits for; the runner reads it once per tick.
    struct WaitState {
        enum class Kind { None, Frame, Scaled, Unscaled, Until, Child };
        Kind kind = Kind::None;
        double seconds = 0;
        std::function<bool()> until;
    };
    struct promise_type {
        WaitState wait;
        co::coroutine_handle<promise_type> child;  // set while awaiting a nested routine
        std::exception_ptr error;       // escaped this frame
        std::exception_ptr childError;  // escaped the nested routine; rethrown on resume
        Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : _h(o._h) { o._h = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();
    bool Valid() const { return bool(_h); }
    Handle Release() { Handle h = _h; _h = nullptr; return h; }

    // co_await on a Routine: the runner pushes it and drives it before the awaiting frame resumes.
    bool await_ready() const noexcept { return !_h; }
    void await_suspend(Handle parent) {
        _parent = parent;
        parent.promise().wait.kind = WaitState::Kind::Child;
        parent.promise().child = Release();
    }
    void await_resume();  // rethrows what escaped the nested routine

private:
    explicit Routine(Handle h) : _h(h) {}
    Handle _h = nullptr;
    Handle _parent = nullptr;  // the awaiting frame, while this object is its awaiter
};

// Resumes on the first tick where the scaled game time since the wait began reaches `seconds`.
struct Wait {
    double seconds;
    explicit Wait(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait.kind = Routine::WaitState::Kind::Scaled;
        h.promise().wait.seconds = seconds;
    }
    void await_resume() const noexcept {}
};

// As Wait, in unscaled real time (keeps running while the game time is paused).
struct WaitRealtime {
    double seconds;
    explicit WaitRealtime(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait.kind = Routine::WaitState::Kind::Unscaled;
        h.promise().wait.seconds = seconds;
    }
    void await_resume() const noexcept {}
};

// Resumes on the next tick.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const { h.promise().wait.kind = Routine::WaitState::Kind::Frame; }
    void await_resume() const noexcept {}
};

// Resumes on the first tick where the condition holds; does not suspend when it already holds.
struct Until {
    std::function<bool()> condition;
    explicit Until(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const { return !condition || condition(); }
    void await_suspend(Routine::Handle h) {
        h.promise().wait.kind = Routine::WaitState::Kind::Until;
        h.promise().wait.until = std::move(condition);
    }
    void await_resume() const noexcept {}
};

namespace detail { struct RoutineEntry; }

// Refers to a started routine; stays safe to query after it ended.
class RoutineHandle {
public:
    RoutineHandle() = default;
    bool IsRunning() const;
    void Stop();
private:
    friend class RoutineRunner;
    explicit RoutineHandle(std::weak_ptr<detail::RoutineEntry> e) : _entry(std::move(e)) {}
    std::weak_ptr<detail::RoutineEntry> _entry;
};

// Owns every running routine. A routine ends when it returns, when it is stopped, when its
// owner is deleted or becomes inactive in the hierarchy; its frame is then destroyed and never
// resumed. A null owner makes a routine that only ends by itself or by Stop.
class RoutineRunner {
public:
    // Runs the routine at once up to its first suspension. An owner that is inactive in the
    // hierarchy cannot start routines (logged; the handle is not running).
    static RoutineHandle Start(Node* owner, Routine routine);
    static void Stop(const RoutineHandle& handle);
    static void StopAll(Node* owner);
    // Once per frame, after component updates (reads Time::DeltaTime / UnscaledDeltaTime).
    static void Tick();
    static size_t RunningCount();
    // Seconds of real time until some routine can resume: 0 for one waiting a frame or polling
    // a condition, the shortest timed wait left otherwise (scaled waits at the current time
    // scale), infinity when none can resume by time alone.
    static double SecondsUntilDue();
    static void Reset();  // stops everything (tests, shutdown)

private:
    friend class RoutineHandle;
    static void Step(detail::RoutineEntry& e);
    static void Finish(detail::RoutineEntry& e);
    static void Compact();
    static inline std::vector<std::shared_ptr<detail::RoutineEntry>> _entries;
    static inline bool _ticking = false;
};

// Runs `fn` once after `seconds` of real time (unscaled), for timers that must not follow the
// game's time scale (ad loads and retries).
Routine AfterRealtime(double seconds, std::function<void()> fn);

}  // namespace lx
