// The desktop frame loop: it sleeps until something is due instead of drawing frames, and
// timed waits still end on time.
#include <unistd.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "platform/App.h"
#include "platform/Automation.h"
#include "platform/Clock.h"
#include "platform/Component.h"
#include "platform/Image.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Sequence.h"
#include "platform/ThreadDispatcher.h"
#include "platform/Tween.h"
#include "platform/TweenShortcuts.h"

using namespace lx;

namespace {

struct Observed {
    double startedAt = -1, resumedAt = -1;
    int drawnBefore = 0, drawnAfter = 0, framesBefore = 0, framesAfter = 0;
};

Routine WaitThenQuit(double seconds, Observed* o) {
    App& app = App::Instance();
    // Past start-up (the first frames and the window's own exposure).
    co_await NextFrame();
    co_await NextFrame();
    o->drawnBefore = app.FramesDrawn();
    o->framesBefore = app.FramesRun();
    o->startedAt = Time::TimeSinceStart();
    co_await Wait(seconds);
    o->resumedAt = Time::TimeSinceStart();
    o->drawnAfter = app.FramesDrawn();
    o->framesAfter = app.FramesRun();
    app.Quit(0);
}

Routine Watchdog() {
    co_await WaitRealtime(5);
    App::Instance().Quit(3);
}

// A real (offscreen) window drawn by the software renderer, as a desktop run has.
testing::AssertionResult InitWindowed(App& app) {
    AppOptions options;
    // A folder per process: suites of several checkouts run on one machine at once.
    options.dataDir = (std::filesystem::temp_directory_path() / ("lexorra-apploop-" + std::to_string(getpid()))).string();
    options.renderer = "software";
    std::string error;
    if (!app.Init(options, error)) return testing::AssertionFailure() << error;
    return testing::AssertionSuccess();
}

}  // namespace

// A routine waiting 5 s of game time (0.5 s of real time at a time scale of 10) is the only
// thing going on: after start-up the loop draws nothing and sleeps until the wait is due.
TEST(AppLoop, AWaitingRoutineAloneDrawsNoFrameAndStillResumesOnTime) {
    App& app = App::Instance();
    ASSERT_TRUE(InitWindowed(app));
    Node* box = Scene::Root().CreateChild("Box");
    box->AddComponent<Image>()->color = {0.2f, 0.6f, 0.3f, 1};
    Time::SetTimeScale(10);
    Observed o;
    RoutineRunner::Start(box, WaitThenQuit(5, &o));
    RoutineRunner::Start(nullptr, Watchdog());
    int code = app.Run();
    Time::SetTimeScale(1);
    ASSERT_EQ(code, 0) << "the watchdog ended the run: the wait never resumed";
    EXPECT_GE(o.resumedAt - o.startedAt, 5.0 - 1e-4);
    EXPECT_LE(o.resumedAt - o.startedAt, 5.6) << "resumed late";
    EXPECT_GE(o.drawnBefore, 1) << "start-up shows the scene";
    EXPECT_EQ(o.drawnAfter, o.drawnBefore) << "nothing changed while the routine waited";
    EXPECT_LE(o.framesAfter - o.framesBefore, 3) << "a 60 Hz loop would have run ~30 frames";
}

// The real loop with what screens leave playing: an endless spin on a hidden panel keeps no
// frame coming, and a light that swings after a rest of 0.3 s costs the frames of its swings,
// not 60 a second, while it still swings on time.
TEST(AppLoop, HiddenTweensAndSequenceIntervalsLetTheLoopSleep) {
    App& app = App::Instance();
    ASSERT_TRUE(InitWindowed(app));
    Node* panel = Scene::Root().CreateChild("Panel");
    Node* gift = panel->CreateChild("Gift");
    gift->AddComponent<Image>()->color = {0.9f, 0.4f, 0.3f, 1};
    gift->sizeDelta = {200, 200};
    panel->SetActive(false);
    DORotate(gift, -360.f, 12.f, RotateMode::FastBeyond360)->SetEase(Ease::Linear)->SetLoops(-1);
    Node* light = Scene::Root().CreateChild("Light");
    light->AddComponent<Image>()->color = {1, 1, 0.6f, 1};
    light->sizeDelta = {100, 300};
    int swings = 0;  // turns that reached either end
    float last = 0;
    auto turn = Tween::To([&] { return light->rotation; },
                          [&](float v) {
                              light->rotation = v;
                              Node::MarkSceneDirty();
                              if ((v == 20.f || v == 0.f) && v != last) ++swings;
                              last = v;
                          },
                          20.f, 0.05f);
    auto swing = Sequence::Create();
    swing->AppendInterval(0.3f)->Append(turn->SetTarget(light))->AppendInterval(0.3f);
    swing->SetLoops(-1, LoopType::Yoyo)->SetTarget(light);
    swing->Pause();

    int hiddenFrames = -1, swingFrames = -1;
    auto watch = [&]() -> Routine {
        co_await NextFrame();
        co_await NextFrame();
        int before = app.FramesRun();
        co_await WaitRealtime(0.6);
        hiddenFrames = app.FramesRun() - before;
        swing->Play();
        before = app.FramesRun();
        co_await WaitRealtime(2.0);
        swingFrames = app.FramesRun() - before;
        app.Quit(0);
    };
    RoutineRunner::Start(nullptr, watch());
    RoutineRunner::Start(nullptr, Watchdog());
    int code = app.Run();
    ASSERT_EQ(code, 0) << "the watchdog ended the run";
    EXPECT_LE(hiddenFrames, 3) << "a 60 Hz loop would have run ~36 frames";
    EXPECT_GE(swings, 3) << "turns at 0.35, 1.0 and 1.65 s";
    EXPECT_LE(swingFrames, 60) << "a 60 Hz loop would have run ~120 frames";
}

TEST(AppLoop, DueTimesFollowWaitsDelaysAndTheTimeScale) {
    RoutineRunner::Reset();
    Tweens::KillAll();
    Time::SetTimeScale(1);
    EXPECT_TRUE(std::isinf(App::SecondsUntilDue())) << "nothing waits";

    auto wait = [](double s) -> Routine { co_await Wait(s); };
    auto real = [](double s) -> Routine { co_await WaitRealtime(s); };
    RoutineRunner::Start(nullptr, wait(2));
    EXPECT_NEAR(App::SecondsUntilDue(), 2, 1e-3);
    Time::SetTimeScale(0.5f);
    EXPECT_NEAR(App::SecondsUntilDue(), 4, 1e-3) << "scaled waits run slower at half speed";
    RoutineRunner::Start(nullptr, real(3));
    EXPECT_NEAR(App::SecondsUntilDue(), 3, 1e-3) << "a real-time wait ignores the scale";
    Time::SetTimeScale(0);
    EXPECT_NEAR(App::SecondsUntilDue(), 3, 1e-3) << "paused game time never ends a scaled wait";
    Time::SetTimeScale(1);

    float value = 0;
    auto t = Tween::To([&] { return value; }, [&](float v) { value = v; }, 1.f, 1.f)->SetDelay(0.75f);
    EXPECT_NEAR(App::SecondsUntilDue(), 0.75, 1e-3) << "a tween in its delay is a deadline, not a frame";
    Tweens::Tick(0.8f, 0.8f);
    EXPECT_EQ(App::SecondsUntilDue(), 0) << "a moving tween needs every frame";
    t->Kill();

    Scene::RequestUpdateIn(0.25);
    EXPECT_NEAR(App::SecondsUntilDue(), 0.25, 1e-3) << "a component's request";
    EXPECT_NEAR(App::SecondsUntilDue(), 2, 1e-3) << "requests last one frame";

    auto frame = []() -> Routine { co_await NextFrame(); };
    RoutineRunner::Start(nullptr, frame());
    EXPECT_EQ(App::SecondsUntilDue(), 0);
    RoutineRunner::Reset();
}

// A result posted from a worker thread wakes a loop asleep on SDL_WaitEventTimeout.
TEST(AppLoop, APostedResultWakesTheLoop) {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    bool ran = false;
    std::thread worker([&] { ThreadDispatcher::Post([&] { ran = true; }); });
    int woke = SDL_WaitEventTimeout(nullptr, 5000);
    worker.join();
    EXPECT_EQ(woke, 1);
    EXPECT_EQ(App::SecondsUntilDue(), 0) << "a pending result is due at once";
    ThreadDispatcher::Drain();
    EXPECT_TRUE(ran);
    SDL_Quit();
}

// After a long sleep the next frame's step is the time slept; an animation that the frame
// itself starts (a routine's next beat, a tap's feedback) must still play from its start.
TEST(AppLoop, ATweenStartedAfterASleepPlaysFromItsStart) {
    RoutineRunner::Reset();
    Tweens::KillAll();
    float value = 0;
    TweenPtr tween;
    auto beat = [&]() -> Routine {
        co_await Wait(3);
        tween = Tween::To([&] { return value; }, [&](float v) { value = v; }, 1.f, 1.f)->SetEase(Ease::Linear);
    };
    RoutineRunner::Start(nullptr, beat());
    Tween::To([] { return 0.f; }, [](float) {}, 1.f, 10.f);  // an older tween moves by the whole step
    App::StepVirtualFrame(3.0f);  // the frame after a 3 s sleep
    ASSERT_TRUE(tween);
    EXPECT_GT(value, 0.f);
    EXPECT_LE(value, 1.f / 60.f + 1e-4f) << "the slept time went to a tween that did not exist then";
    App::RunVirtualSeconds(0.5);
    EXPECT_NEAR(value, 0.5f + 1.f / 60.f, 0.02f);
    App::RunVirtualSeconds(0.6);
    EXPECT_FLOAT_EQ(value, 1.f);
    Tweens::KillAll();
    RoutineRunner::Reset();
}

// A windowed run sleeps between frames, so a script's wait counts seconds, not frames, and is a
// deadline for the loop like a routine's.
TEST(AppLoop, AWindowedScriptWaitsRealSeconds) {
    Time::Reset();
    Automation script;
    std::string error;
    ASSERT_TRUE(script.LoadText("wait 2\nwait 0.5\n", error)) << error;
    script.UseRealTime(true);
    EXPECT_EQ(script.SecondsUntilDue(), 0) << "the first command is due at once";
    ASSERT_TRUE(script.Step());
    EXPECT_NEAR(script.SecondsUntilDue(), 2, 1e-6);
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(script.Step()) << "200 frames are no 2 s";
    Time::Advance(1.5f);
    ASSERT_TRUE(script.Step());
    EXPECT_NEAR(script.SecondsUntilDue(), 0.5, 1e-6);
    Time::Advance(0.5f);
    ASSERT_TRUE(script.Step()) << "the second wait starts";
    EXPECT_NEAR(script.SecondsUntilDue(), 0.5, 1e-6);
    Time::Advance(0.6f);
    EXPECT_FALSE(script.Step()) << "over";
    EXPECT_TRUE(std::isinf(script.SecondsUntilDue()));
    Time::Reset();
}

namespace {
struct StartProbe : Component {
    double* startedAt = nullptr;
    void Start() override { *startedAt = Time::TimeSinceStart(); }
};
}  // namespace

// A drawn frame asks for no follow-up when nothing is due (in the browser each frame is an
// animation frame), but a node shown during a frame still starts its components at once.
TEST(AppLoop, ADrawnFrameIsFollowedOnlyByWhatIsDue) {
    App& app = App::Instance();
    ASSERT_TRUE(InitWindowed(app));
    Node* box = Scene::Root().CreateChild("Box");
    box->AddComponent<Image>()->color = {0.2f, 0.6f, 0.3f, 1};
    box->sizeDelta = {200, 200};
    Node* late = Scene::Root().CreateChild("Late");
    late->SetActive(false);
    double shownAt = -1, startedAt = -1;
    late->AddComponent<StartProbe>()->startedAt = &startedAt;
    int frames = -1, drawn = -1;
    auto watch = [&]() -> Routine {
        co_await NextFrame();
        co_await NextFrame();
        co_await Wait(0.3);
        int before = app.FramesRun(), drawnBefore = app.FramesDrawn();
        box->GetComponent<Image>()->color = {0.9f, 0.2f, 0.2f, 1};
        co_await Wait(0.5);
        frames = app.FramesRun() - before;
        drawn = app.FramesDrawn() - drawnBefore;
        shownAt = Time::TimeSinceStart();
        late->SetActive(true);
        co_await Wait(3);
        app.Quit(0);
    };
    RoutineRunner::Start(nullptr, watch());
    RoutineRunner::Start(nullptr, Watchdog());
    ASSERT_EQ(app.Run(), 0) << "the watchdog ended the run";
    EXPECT_EQ(drawn, 1) << "the colour change";
    EXPECT_LE(frames, 2) << "the change's frame and the wait's end, no frame after the drawn one";
    ASSERT_GE(startedAt, 0) << "the shown node never started";
    EXPECT_LT(startedAt - shownAt, 0.1) << "it waited for the heartbeat";
}
