/*
 * Checks the coroutine scheduler frame by frame: how long waits last, how routines nest, fail and
 * stop, and how they are tied to the node that owns them. Small coroutines write into traces,
 * counters or flags that live in the test, and the test drives them through the fixture's Frame,
 * which advances the clock and then ticks the runner. Start runs a routine up to its first
 * suspension, so effects can show before the first frame. Scene, clock, runner and log sink are
 * global and are reset around each test.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

using namespace lx;

namespace {
using Trace = std::vector<std::string>;

// Flips a flag when the frame that holds it is destroyed.
struct FrameGuard {
    // Belongs to the test, so the coroutine frame has to be destroyed before the test's local goes
    // out of scope.
    bool* destroyed;
    ~FrameGuard() { *destroyed = true; }
};

class RoutineTest : public ::testing::Test {
protected:
    // Also called by hand between the cases of a test to start again from a clean scene and clock.
    // It leaves `frame` and `errors` as they are.
    void SetUp() override {
        Scene::Reset();
        Time::Reset();
        RoutineRunner::Reset();
        Log::SetSink([this](Log::Level level, const std::string& line) {
            if (level == Log::Level::Error) errors.push_back(line);
        });
    }
    // The test's locals are gone by now, so a routine holding a FrameGuard must have ended
    // earlier. The sink is removed last and still catches errors logged during the resets.
    void TearDown() override {
        RoutineRunner::Reset();
        Scene::Reset();
        Time::Reset();
        Log::SetSink(nullptr);
    }
    // One frame as the app runs it: the clock moves, then routines run.
    void Frame(float dt = 1 / 60.f) {
        // Counted before the tick, so a routine resumed by the first call sees frame 1, while
        // whatever runs inside Start sees 0.
        ++frame;
        Time::Advance(dt);
        RoutineRunner::Tick();
    }
    // The node belongs to the scene; the returned pointer is valid until the node is destroyed or
    // the scene is reset.
    Node* Owner(const std::string& name = "Owner") { return Scene::Root().CreateChild(name); }
    int frame = 0;
    Trace errors;
};

// Takes pointers because the body outlives the call to it: each mark reads the frame number
// current at that moment, not the one at the start.
Routine Steps(const int* frame, Trace* trace) {
    auto at = [frame](const char* what) { return std::string(what) + "@" + std::to_string(*frame); };
    trace->push_back(at("start"));
    co_await Wait(0.4);
    trace->push_back(at("waited"));
    co_await NextFrame();
    trace->push_back(at("next"));
    co_await WaitRealtime(0.1);
    trace->push_back(at("realtime"));
}

Routine RealtimeThenMark(double seconds, bool* done) {
    co_await WaitRealtime(seconds);
    *done = true;
}

// The guard lives in the coroutine frame, so its flag is set both when the body finishes and when
// a suspended frame is destroyed. `destroyed` without `done` therefore means that the wait was cut
// short.
Routine WaitThenMark(double seconds, bool* done, bool* destroyed) {
    FrameGuard guard{destroyed};
    co_await Wait(seconds);
    *done = true;
}
}  // namespace

TEST_F(RoutineTest, WaitsCountScaledSecondsAndFramesFromWhereTheyBegan) {
    // At full speed 0.4 s is 24 frames, NextFrame adds one to make 25, and 0.1 s of real time adds
    // six to make 31. At half speed the first wait doubles to 48, and the other two steps still
    // add one and six: 49 and 55.
    struct Case { float scale; int waitedAt, nextAt, realtimeAt; } cases[] = {
        {1.0f, 24, 25, 31},   // 0.4 s = 24 frames of 1/60 s, exactly (no early or late frame)
        {0.5f, 48, 49, 55},   // half speed: twice the frames; the real-time wait is unaffected
    };
    for (const auto& c : cases) {
        // Clears the previous case's nodes, routines and time scale; `frame` needs its own reset.
        SetUp();
        frame = 0;
        Time::SetTimeScale(c.scale);
        Trace trace;
        Node* owner = Owner();
        auto handle = RoutineRunner::Start(owner, Steps(&frame, &trace));
        EXPECT_EQ(trace, Trace{"start@0"}) << "runs at once up to its first suspension";
        for (int i = 0; i < 80; ++i) Frame();
        EXPECT_EQ(trace, (Trace{"start@0", "waited@" + std::to_string(c.waitedAt), "next@" + std::to_string(c.nextAt),
                                "realtime@" + std::to_string(c.realtimeAt)}))
            << "time scale " << c.scale;
        EXPECT_FALSE(handle.IsRunning());
        EXPECT_EQ(RoutineRunner::RunningCount(), 0u);
    }
}

TEST_F(RoutineTest, PausedGameTimeHoldsScaledWaitsOnly) {
    Time::SetTimeScale(0);
    bool scaledDone = false, realDone = false, destroyed = false;
    RoutineRunner::Start(Owner(), WaitThenMark(0.1, &scaledDone, &destroyed));
    RoutineRunner::Start(nullptr, RealtimeThenMark(0.1, &realDone));
    // Twelve frames are 0.2 s of real time, twice what the real-time wait needs, while scaled time
    // has not moved.
    for (int i = 0; i < 12; ++i) Frame();
    EXPECT_TRUE(realDone);
    EXPECT_FALSE(scaledDone);
    RoutineRunner::Reset();  // its frame points at this test's locals
    EXPECT_TRUE(destroyed);
}

namespace {
Routine WaitUntilFlag(const bool* flag, Trace* trace) {
    co_await Until([flag] { return *flag; });
    trace->push_back("resumed");
}

Routine Inner(Trace* trace) {
    trace->push_back("inner start");
    co_await NextFrame();
    co_await NextFrame();
    trace->push_back("inner end");
}

// Awaiting Inner runs it at once up to its own first suspension, and its end resumes this body
// within the same tick, so nesting costs no extra frame.
Routine Outer(Trace* trace) {
    trace->push_back("outer start");
    co_await Inner(trace);
    trace->push_back("outer after inner");
    co_await Inner(trace);
    trace->push_back("outer end");
}

// Throws during the tick numbered afterFrames, counted from the start. With 0 it would throw in
// its first step, before any suspension.
Routine Throws(int afterFrames) {
    for (int i = 0; i < afterFrames; ++i) co_await NextFrame();
    throw std::runtime_error("bad step");
}

Routine CatchesNested(Trace* trace) {
    try {
        co_await Throws(1);
    } catch (const std::exception& e) {
        trace->push_back(std::string("caught ") + e.what());
    }
    // Placed after the handler because C++ doesn't allow co_await inside a catch block.
    co_await NextFrame();
    trace->push_back("carried on");
}

// Has no end of its own; it runs until it is stopped or its frame is destroyed, so the counter
// gives the number of ticks it lived through.
Routine CountFrames(int* frames) {
    for (;;) {
        co_await NextFrame();
        ++*frames;
    }
}
}  // namespace

TEST_F(RoutineTest, UntilResumesOnTheFirstTickTheConditionHolds) {
    bool flag = false;
    Trace trace;
    RoutineRunner::Start(Owner(), WaitUntilFlag(&flag, &trace));
    Frame();
    Frame();
    EXPECT_TRUE(trace.empty());
    flag = true;
    // The flag alone resumes nothing: the condition is looked at again during a tick, so the trace
    // fills here and not at the assignment.
    Frame();
    EXPECT_EQ(trace, Trace{"resumed"});

    Trace already;
    RoutineRunner::Start(Owner(), WaitUntilFlag(&flag, &already));
    EXPECT_EQ(already, Trace{"resumed"}) << "a condition that already holds does not suspend";
}

TEST_F(RoutineTest, NestedRoutineRunsToCompletionBeforeTheAwaitingOneResumes) {
    Trace trace;
    RoutineRunner::Start(Owner(), Outer(&trace));
    EXPECT_EQ(trace, (Trace{"outer start", "inner start"}));
    Frame();
    Frame();
    // All three new entries come from the second tick: Inner ends, Outer goes on, and the next
    // Inner starts.
    EXPECT_EQ(trace, (Trace{"outer start", "inner start", "inner end", "outer after inner", "inner start"}));
    Frame();
    Frame();
    EXPECT_EQ(trace.back(), "outer end");
    EXPECT_EQ(RoutineRunner::RunningCount(), 0u);
}

TEST_F(RoutineTest, ExceptionsEndOnlyTheRoutineTheyEscape) {
    Node* owner = Owner();
    int frames = 0;
    Trace trace;
    auto counter = RoutineRunner::Start(owner, CountFrames(&frames));
    auto failing = RoutineRunner::Start(owner, Throws(2));
    RoutineRunner::Start(owner, CatchesNested(&trace));
    // Tick 1 raises the nested exception, which is caught. Tick 2 lets the other one escape and
    // also prints "carried on". Only the escaped one is logged, and the counter sees all four
    // ticks.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_FALSE(failing.IsRunning());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("bad step"), std::string::npos);
    EXPECT_EQ(trace, (Trace{"caught bad step", "carried on"})) << "a nested routine's exception reaches its awaiter";
    EXPECT_TRUE(counter.IsRunning());
    EXPECT_EQ(frames, 4);
}

TEST_F(RoutineTest, StoppedRoutineIsDestroyedAndNeverResumed) {
    bool done = false, destroyed = false;
    auto handle = RoutineRunner::Start(Owner(), WaitThenMark(0.1, &done, &destroyed));
    Frame();
    EXPECT_TRUE(handle.IsRunning());
    RoutineRunner::Stop(handle);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(destroyed) << "its frame goes at once";
    // Twenty frames are about 0.33 s, well past the 0.1 s wait, so a routine still scheduled would
    // have set `done`.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FALSE(done);
    handle.Stop();  // stopping twice is harmless
}

namespace {
Routine StopsItself(RoutineHandle* self, Trace* trace, Node* owner, bool* childDone, bool* childDestroyed) {
    // The caller's handle is assigned only when Start returns, so the body must suspend once
    // before it can use `self`.
    co_await NextFrame();
    trace->push_back("stopping");
    self->Stop();
    // Starting from a stopping routine is fine; the new one runs on its own.
    RoutineRunner::Start(owner, WaitThenMark(0.05, childDone, childDestroyed));
    trace->push_back("after stop");  // runs to the next suspension, as a stopped step does
    // The requested stop takes effect at this suspension; the body is not resumed after it.
    co_await NextFrame();
    trace->push_back("never");
}
}  // namespace

TEST_F(RoutineTest, RoutineMayStopItselfAndStartOthers) {
    Node* owner = Owner();
    Trace trace;
    bool childDone = false, childDestroyed = false;
    // Declared before Start so that its address can be passed to the routine it will later refer
    // to.
    RoutineHandle self;
    self = RoutineRunner::Start(owner, StopsItself(&self, &trace, owner, &childDone, &childDestroyed));
    // The child starts in the first tick and needs 0.05 s, or three frames, so ten leave it enough
    // time to finish.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(trace, (Trace{"stopping", "after stop"}));
    EXPECT_FALSE(self.IsRunning());
    EXPECT_TRUE(childDone);
}

TEST_F(RoutineTest, OwnerDestroyedMidWaitEndsTheRoutineWithoutResuming) {
    // Deferred destroy through the scene, and a node deleted outright.
    for (bool deferred : {true, false}) {
        SCOPED_TRACE(deferred ? "Destroy()" : "deleted");
        bool done = false, destroyed = false;
        Node* owner = Owner();
        Node* child = owner->CreateChild("Child");
        // Owned by the child while the parent is what gets destroyed, so the end has to reach
        // routines further down the tree.
        auto handle = RoutineRunner::Start(child, WaitThenMark(0.2, &done, &destroyed));
        Frame();
        if (deferred) {
            // Destroy is the deferred way: the node goes when FlushDestroyed runs. The other
            // branch detaches the node and deletes it through the returned owning pointer.
            owner->Destroy();
            Scene::FlushDestroyed();
        } else {
            owner->DetachFromParent().reset();
        }
        EXPECT_TRUE(destroyed);
        EXPECT_FALSE(handle.IsRunning());
        for (int i = 0; i < 30; ++i) Frame();
        EXPECT_FALSE(done);
    }
}

TEST_F(RoutineTest, DeactivatingTheOwnerOrAnAncestorStopsItsRoutines) {
    Node* screen = Owner("Screen");
    Node* button = screen->CreateChild("Button");
    bool done = false, destroyed = false, otherDone = false, otherDestroyed = false;
    auto handle = RoutineRunner::Start(button, WaitThenMark(0.1, &done, &destroyed));
    auto other = RoutineRunner::Start(Owner("Other"), WaitThenMark(0.1, &otherDone, &otherDestroyed));
    // Hidden and shown again within one frame, as re-showing the current screen does.
    screen->SetActive(false);
    // Showing the screen again must not revive the routine: it was ended by the hiding, not
    // paused.
    screen->SetActive(true);
    EXPECT_FALSE(handle.IsRunning());
    EXPECT_TRUE(destroyed);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_FALSE(done);
    EXPECT_TRUE(otherDone) << "other owners' routines go on";

    button->SetActive(false);
    // `destroyed` is already true from the first routine, so the refusal is judged by the handle
    // and by the single logged error.
    auto refused = RoutineRunner::Start(button, WaitThenMark(0.1, &done, &destroyed));
    EXPECT_FALSE(refused.IsRunning()) << "an inactive owner cannot start routines";
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(RoutineTest, StopAllAndTheOwnerlessRoutine) {
    Node* owner = Owner();
    int a = 0, b = 0, global = 0;
    RoutineRunner::Start(owner, CountFrames(&a));
    RoutineRunner::Start(owner, CountFrames(&b));
    auto ownerless = RoutineRunner::Start(nullptr, CountFrames(&global));
    Frame();
    // Comes between two ticks: the owner's routines counted just the first, while the routine
    // without an owner counts both.
    RoutineRunner::StopAll(owner);
    Frame();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(global, 2);
    EXPECT_TRUE(ownerless.IsRunning());
}
