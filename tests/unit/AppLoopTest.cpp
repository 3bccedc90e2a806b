// The desktop frame loop: it sleeps until something is due instead of drawing frames, and
// timed waits still end on time.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <thread>

#include "platform/App.h"
#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/ThreadDispatcher.h"
#include "platform/Tween.h"

using namespace lx;

namespace {

Routine WaitThenQuit(double seconds, double* startedAt, double* resumedAt) {
    *startedAt = Time::TimeSinceStart();
    co_await Wait(seconds);
    *resumedAt = Time::TimeSinceStart();
    App::Instance().Quit(0);
}

Routine Watchdog() {
    co_await WaitRealtime(5);
    App::Instance().Quit(3);
}

}  // namespace

// A routine waiting 5 s of game time (0.5 s of real time at a time scale of 10) is the only
// thing going on: the loop draws the first frame, then sleeps until the wait is due.
TEST(AppLoop, AWaitingRoutineAloneDrawsNoFrameAndStillResumesOnTime) {
    AppOptions options;
    options.dataDir = (std::filesystem::temp_directory_path() / "lexorra-apploop").string();
    options.renderer = "software";
    App& app = App::Instance();
    std::string error;
    ASSERT_TRUE(app.Init(options, error)) << error;
    Node* box = Scene::Root().CreateChild("Box");
    box->AddComponent<Image>()->color = {0.2f, 0.6f, 0.3f, 1};
    Time::SetTimeScale(10);
    double startedAt = -1, resumedAt = -1;
    RoutineRunner::Start(box, WaitThenQuit(5, &startedAt, &resumedAt));
    RoutineRunner::Start(nullptr, Watchdog());
    int code = app.Run();
    Time::SetTimeScale(1);
    ASSERT_EQ(code, 0) << "the watchdog ended the run: the wait never resumed";
    EXPECT_GE(resumedAt - startedAt, 5.0 - 1e-4);
    EXPECT_LE(resumedAt - startedAt, 5.6) << "resumed late";
    EXPECT_EQ(app.FramesDrawn(), 1) << "only the first frame has anything to show";
    EXPECT_LE(app.FramesRun(), 5) << "a 60 Hz loop would have run ~30 frames";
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
