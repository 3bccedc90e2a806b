/*
 * Checks the tween engine by stepping it at a fixed 1/60 s and comparing values, callback frames
 * and the time until the next needed frame with numbers worked out by hand. Tests build tweens or
 * sequences over local floats or scene nodes, call Frames, which advances the clock and then ticks
 * the engine, and read the results. Tweens register themselves when created and live in static
 * state beside the scene and the clock, so the fixture kills and resets them around a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/CanvasGroup.h"
#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/Scene.h"
#include "platform/Sequence.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "platform/TweenShortcuts.h"

using namespace lx;

namespace {
using Trace = std::vector<std::string>;

class TweenTest : public ::testing::Test {
protected:
    // Table-driven tests also call this by hand to start a row afresh. It leaves `frame` alone, so
    // marks would keep counting across such a restart.
    void SetUp() override {
        Tweens::KillAll();
        Scene::Reset();
        Time::Reset();
    }
    void TearDown() override {
        // The step is static and SetUp does not touch it, so a test that sets it would slow the
        // endless tweens of the next one.
        Tweens::SetDecorativeStep(0);
        Tweens::KillAll();
        Scene::Reset();
        Time::Reset();
    }
    // Frames of 1/60 s as the app loop runs them.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // Counted before the tick, so a callback run by the first tick is marked @1 and one
            // due at 0.5 s is marked @30. The clock must advance before the tick too, as the
            // deltas are read from it.
            ++frame;
            Time::Advance(1 / 60.f);
            Tweens::Tick(Time::DeltaTime(), Time::UnscaledDeltaTime());
        }
    }
    // The tween keeps the bare pointer, so `v` has to outlive its last tick. A tween still running
    // when the variable goes out of scope must be killed before the next Frames, which SetUp and
    // TearDown do.
    TweenPtr FloatTween(float* v, float end, float duration) {
        return Tween::To([v] { return *v; }, [v](float x) { *v = x; }, end, duration);
    }
    // `frame` is read through `this` when the callback runs, not when the mark is made, so the
    // entry names the frame it fired on. `trace` is held by pointer and must outlive the tween.
    std::function<void()> Mark(Trace* trace, std::string what) {
        return [this, trace, what] { trace->push_back(what + "@" + std::to_string(frame)); };
    }
    int frame = 0;
};
}  // namespace

TEST_F(TweenTest, ReachesEndValuesOfEveryTypeOnTheLastFrame) {
    float f = 0;
    Vec2 v2{0, 0};
    Vec3 v3{0, 0, 0};
    Color c{0, 0, 0, 0};
    int completed = 0;
    FloatTween(&f, 10, 0.5f)->SetEase(Ease::Linear)->OnComplete([&] { ++completed; });
    Tween::To([&] { return v2; }, [&](Vec2 x) { v2 = x; }, Vec2{4, -8}, 0.5f);
    Tween::To([&] { return v3; }, [&](Vec3 x) { v3 = x; }, Vec3{1, 2, 3}, 0.5f);
    auto ct = Tween::To([&] { return c; }, [&](Color x) { c = x; }, Color{1, 0.5f, 0.25f, 1}, 0.5f);
    // Tweens count as playing from their creation, before the first tick.
    EXPECT_EQ(Tweens::PlayingCount(), 4);
    Frames(15);
    EXPECT_NEAR(f, 5, 1e-3) << "linear at half time";
    // OutQuad at half time gives 1 - 0.5 * 0.5 = 0.75 of the way.
    EXPECT_NEAR(v2.x, 4 * 0.75f, 1e-3) << "default ease is OutQuad";
    // Frame 29 of 30: the linear float stands near 9.67 and nothing may have finished early
    // through rounding.
    Frames(14);
    EXPECT_LT(f, 10);
    EXPECT_TRUE(ct->IsActive());
    Frames(1);
    // Compared exactly: the last frame has to land on the end value itself, not on a sum of
    // rounded steps.
    EXPECT_EQ(f, 10);
    EXPECT_EQ(v2, (Vec2{4, -8}));
    EXPECT_EQ(v3, (Vec3{1, 2, 3}));
    EXPECT_EQ(c, (Color{1, 0.5f, 0.25f, 1}));
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(ct->IsActive());
    EXPECT_EQ(Tweens::PlayingCount(), 0);
    // Ticks past the end show that OnComplete does not fire again.
    Frames(10);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, DelayedTweenReadsItsStartValueWhenTheDelayEnds) {
    float v = 0;
    Trace trace;
    auto t = FloatTween(&v, 10, 0.5f)->SetDelay(0.5f)->SetEase(Ease::Linear)->OnStart(Mark(&trace, "start"))
                 ->OnComplete(Mark(&trace, "complete"));
    Frames(10);
    v = 4;  // something else moves the value while the tween waits
    Frames(20);
    EXPECT_EQ(trace, Trace{"start@30"});
    EXPECT_NEAR(v, 4, 1e-4);
    EXPECT_EQ(Tweens::PlayingCount(), 1) << "a waiting tween still needs frames";
    // Half of the tween's own 30 frames, counted from the end of the delay: 4 + (10 - 4) * 0.5 =
    // 7. Had the start been read at creation, this would be 5.
    Frames(15);
    EXPECT_NEAR(v, 7, 1e-3) << "from 4, not 0";
    Frames(15);
    EXPECT_EQ(trace, (Trace{"start@30", "complete@60"}));
    EXPECT_EQ(v, 10);
}

TEST_F(TweenTest, LoopsRestartYoyoIncrementalAndEndless) {
    // One loop is 30 frames from 0 to 10, linear. Incremental at 75 frames has two loops done, 20,
    // and half of the third, 5. The endless rows check for drift: 615 frames are 20 loops and a
    // half, 645 are 21 loops and a half, the last half running backward.
    struct Case { LoopType type; int loops; int frames; float expected; const char* what; } cases[] = {
        {LoopType::Restart, 2, 45, 5, "second loop, half way"},
        {LoopType::Restart, 2, 60, 10, "ends at the end value"},
        {LoopType::Yoyo, 2, 45, 5, "on the way back"},
        {LoopType::Yoyo, 2, 40, 10 * (1 - 10 / 30.f), "backward plays the curve reversed"},
        {LoopType::Yoyo, 2, 60, 0, "an even yo-yo ends where it began"},
        {LoopType::Yoyo, 3, 90, 10, "an odd one at the end"},
        {LoopType::Incremental, 3, 75, 25, "each loop adds the change"},
        {LoopType::Incremental, 3, 90, 30, "three times the change"},
        {LoopType::Restart, -1, 600 + 15, 5, "endless, ten seconds on"},
        {LoopType::Yoyo, -1, 600 + 45, 5, "endless yo-yo"},
    };
    for (const auto& c : cases) {
        // Kills the previous row's tween, which for endless rows still points at that row's `v`.
        SetUp();
        float v = 0;
        bool completed = false;
        auto t = FloatTween(&v, 10, 0.5f)->SetEase(Ease::Linear)->SetLoops(c.loops, c.type)->OnComplete([&] { completed = true; });
        Frames(c.frames);
        EXPECT_NEAR(v, c.expected, 1e-3) << c.what;
        // Endless rows have loops -1 and so may never report completion; the others finish on the
        // exact frame where their last loop ends, 30 * loops.
        bool finished = c.loops > 0 && c.frames >= 30 * c.loops;
        EXPECT_EQ(completed, finished) << c.what;
        EXPECT_EQ(t->IsActive(), !finished) << c.what;
    }
}

TEST_F(TweenTest, RelativeAndFrom) {
    float a = 3, b = 3, c = 3;
    // Relative adds the given value to the start: 3 + 2 = 5.
    FloatTween(&a, 2, 0.5f)->SetRelative();
    // From swaps the ends: it jumps to 8 and runs back to the 3 it found.
    FloatTween(&b, 8, 0.5f)->From();
    EXPECT_EQ(b, 8) << "a from tween shows its from value at once";
    // From(true) takes the value as an offset, so it starts at 3 + 1 = 4 and also returns to 3.
    FloatTween(&c, 1, 0.5f)->From(true);
    EXPECT_EQ(c, 4);
    Frames(30);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 3);
}

// The times beside the calls already include the final PrependInterval, which moves every earlier
// item by 0.1 s. Join starts with the last appended tween, Insert at an absolute time, and Append
// at the current end, where a tween's own delay adds to its length: 0.1 + 0.5 after 0.85 gives
// 1.45.
TEST_F(TweenTest, SequencePlacesItemsAndRunsCallbacksInTimeOrder) {
    float a = 0, b = 0, c = 0;
    Trace trace;
    auto seq = Sequence::Create();
    seq->Append(FloatTween(&a, 1, 0.5f)->SetEase(Ease::Linear)->OnComplete(Mark(&trace, "a done")))  // 0.1 .. 0.6
        ->Join(FloatTween(&b, 1, 0.25f)->SetEase(Ease::Linear)->OnStart(Mark(&trace, "b start")))    // 0.1 .. 0.35
        ->AppendInterval(0.25f)                                                                      // .. 0.85
        ->AppendCallback(Mark(&trace, "appended"))                                                   // 0.85
        ->Append(FloatTween(&c, 1, 0.5f)->SetEase(Ease::Linear)->SetDelay(0.1f))                     // 0.95 .. 1.45
        ->InsertCallback(0.2f, Mark(&trace, "inserted"))                                             // 0.3 after prepend
        ->Insert(0, FloatTween(&b, 5, 0.1f)->SetEase(Ease::Linear))                                  // 0.1 .. 0.2 after prepend
        ->PrependInterval(0.1f);
    seq->OnStart(Mark(&trace, "seq start"))->OnComplete(Mark(&trace, "seq done"));
    EXPECT_NEAR(seq->Duration(), 1.45f, 1e-5);
    EXPECT_EQ(Tweens::PlayingCount(), 1) << "nested tweens are driven by the sequence only";
    Frames(6);  // 0.1 s
    EXPECT_NEAR(a, 0, 1e-4);
    // Frame 21: `a` is 0.25 s into its 0.5 s. The inserted tween let go of `b` at 0.2 s, so the
    // joined one, ending now, has the last word with 1 rather than 5.
    Frames(15);  // 0.35 s
    EXPECT_NEAR(a, 0.5f, 1e-3);
    EXPECT_NEAR(b, 1, 1e-3) << "the joined tween ran after the inserted one of the same value";
    Frames(66);  // 1.45 s
    // Time in seconds times 60 gives the frame: 0.1 is 6, 0.3 is 18, 0.6 is 36, 0.85 is 51 and
    // 1.45 is 87. The order follows the timeline and not the order of the calls, as "inserted" was
    // added after "appended".
    EXPECT_EQ(trace, (Trace{"seq start@1", "b start@6", "inserted@18", "a done@36", "appended@51", "seq done@87"}));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 1);
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, SequenceLoopsRewindOrTurnRound) {
    // One loop is 30 frames. Ten frames into the way back the timeline stands at 0.5 - 0.167 =
    // 0.333 s, still above the callback at 0.25; twenty frames in it is at 0.167 and has passed
    // it.
    struct Case { LoopType type; int frames; float expectedX; int calls; } cases[] = {
        {LoopType::Restart, 30 + 15, 0.5f, 2},  // the callback at 0.25 s runs on every loop
        {LoopType::Restart, 60, 1, 2},
        {LoopType::Yoyo, 30 + 10, 1 - 10 / 30.f, 1},  // backwards: x goes back, the callback not yet
        {LoopType::Yoyo, 30 + 20, 1 - 20 / 30.f, 2},  // passed again on the way back
        {LoopType::Yoyo, 60, 0, 2},
    };
    for (const auto& c : cases) {
        SetUp();
        float x = 0, alpha = 1;
        int calls = 0;
        auto seq = Sequence::Create();
        seq->Append(FloatTween(&x, 1, 0.5f)->SetEase(Ease::Linear))
            ->Insert(0.3f, FloatTween(&alpha, 0, 0.2f)->SetEase(Ease::Linear))
            ->InsertCallback(0.25f, [&] { ++calls; });
        seq->SetLoops(2, c.type);
        Frames(c.frames);
        EXPECT_NEAR(x, c.expectedX, 1e-3) << c.frames;
        EXPECT_EQ(calls, c.calls) << c.frames;
        // The second loop is at 0.25 s here, before the fade's start at 0.3, so only a rewind can
        // have brought alpha back from the 0 it reached in the first loop.
        if (c.type == LoopType::Restart && c.frames == 45) {
            EXPECT_EQ(alpha, 1) << "a restart rewinds later items too";
        }
    }
}

TEST_F(TweenTest, KillByTargetOrIdWithAndWithoutCompleting) {
    float a = 0, b = 0, c = 0;
    // Only the addresses matter: a target is a key to find tweens by, and these two ints are never
    // read.
    int targetA = 0, targetB = 0;
    Trace trace;
    FloatTween(&a, 10, 1)->SetTarget(&targetA)->OnComplete(Mark(&trace, "a complete"))->OnKill(Mark(&trace, "a kill"));
    FloatTween(&b, 10, 1)->SetTarget(&targetB)->OnComplete(Mark(&trace, "b complete"))->OnKill(Mark(&trace, "b kill"));
    FloatTween(&c, 10, 1)->SetId("pulse")->SetDelay(1)->OnComplete(Mark(&trace, "c complete"));
    Frames(30);
    EXPECT_TRUE(Tweens::IsTweening(&targetA));
    // A plain kill runs OnKill alone and leaves the value where it was.
    Tweens::Kill(&targetA);
    float aAtKill = a;
    // With completion the value jumps to the end, then OnComplete runs, then OnKill. It happens
    // inside the call, which is why the trace shows frame 30 without another tick.
    Tweens::Kill(&targetB, true);
    Tweens::KillById("pulse", true);
    EXPECT_EQ(trace, (Trace{"a kill@30", "b complete@30", "b kill@30", "c complete@30"}));
    EXPECT_EQ(b, 10);
    EXPECT_EQ(c, 10) << "completing a waiting tween reads its start and jumps to the end";
    Frames(30);
    EXPECT_EQ(a, aAtKill);
    EXPECT_FALSE(Tweens::IsTweening(&targetA));
    EXPECT_EQ(Tweens::PlayingCount(), 0);
}

TEST_F(TweenTest, CompletingASequenceRunsItsRemainingCallbacks) {
    float x = 0;
    Trace trace;
    auto seq = Sequence::Create();
    // The target is set on the sequence, not on the tween inside it, so killing by &x reaches the
    // whole timeline.
    seq->Append(FloatTween(&x, 1, 1))->AppendCallback(Mark(&trace, "end callback"))->SetTarget(&x);
    Frames(10);
    // The callback sits at 1 s, but completing at frame 10 plays what is left of the timeline at
    // once, callbacks included.
    Tweens::Kill(&x, true);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(trace, Trace{"end callback@10"});
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, IndependentTweensIgnoreTheTimeScale) {
    float scaled = 0, unscaled = 0;
    FloatTween(&scaled, 1, 0.5f)->SetEase(Ease::Linear);
    FloatTween(&unscaled, 1, 0.5f)->SetEase(Ease::Linear)->SetUpdate(true);
    Time::SetTimeScale(0);
    // At scale 0 the scaled delta is 0, so only the tween with SetUpdate(true) moves through its
    // 30 frames.
    Frames(30);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(unscaled, 1);
    Time::SetTimeScale(2);
    Frames(8);
    // Eight frames at double speed are 16/60 s, and 16/30 of the tween's 0.5 s.
    EXPECT_NEAR(scaled, 16 / 30.f, 1e-3);
}

TEST_F(TweenTest, RotationModes) {
    // ShortestWay brings the change into half a turn and adds it to the start without wrapping the
    // result: 350 to 10 is -340, taken as +20, so it ends at 370. For -1990, five full turns leave
    // -190, which becomes +170, with 85 half way.
    struct Case { float start, end; RotateMode mode; float mid, final; const char* what; } cases[] = {
        {350, 10, RotateMode::ShortestWay, 360, 370, "through 360, not back round"},
        {10, 350, RotateMode::ShortestWay, 0, -10, "and the other way"},
        {350, 10, RotateMode::Fast, 180, 10, "plain: as given"},
        {0, -1980, RotateMode::FastBeyond360, -990, -1980, "several turns"},
        {0, -1990, RotateMode::ShortestWay, 85, 170, "several turns collapse to the shorter way"},
    };
    for (const auto& c : cases) {
        SetUp();
        Node* n = Scene::Root().CreateChild("Wheel");
        n->rotation = c.start;
        DORotate(n, c.end, 1, c.mode)->SetEase(Ease::Linear);
        Frames(30);
        EXPECT_NEAR(n->rotation, c.mid, 1e-2) << c.what;
        Frames(30);
        EXPECT_NEAR(n->rotation, c.final, 1e-3) << c.what;
    }
}

TEST_F(TweenTest, PunchesAndShakesEndAtTheirStartValue) {
    Node* n = Scene::Root().CreateChild("Button");
    n->anchoredPosition = {40, 60};
    n->localScale = {1, 1};
    n->rotation = 5;
    // The three effects share a node but write different fields, scale, position and rotation, so
    // they can run together. The scale punch is the longest, 0.9 s or 54 frames, which sets the
    // length of the loop below.
    DOPunchScale(n, {0.1f, 0.1f}, 0.9f, 5, 1)->SetEase(Ease::OutQuint, 2.5f, 0.75f);
    DOShakeAnchorPos(n, 0.5f, Vec2{0, 30});
    DOPunchRotation(n, 20, 0.5f);
    // The extremes begin at the resting values. minX and maxX still being exactly 40 afterwards
    // means x did not move on a single frame.
    float maxScale = 1, minScale = 1, maxDy = 0, minX = 40, maxX = 40;
    for (int i = 0; i < 54; ++i) {
        Frames(1);
        maxScale = std::max(maxScale, n->localScale.x);
        minScale = std::min(minScale, n->localScale.x);
        maxDy = std::max(maxDy, std::fabs(n->anchoredPosition.y - 60));
        minX = std::min(minX, n->anchoredPosition.x);
        maxX = std::max(maxX, n->anchoredPosition.x);
    }
    EXPECT_GT(maxScale, 1.05f) << "it punched";
    EXPECT_LT(minScale, 0.99f) << "elasticity 1 swings past the start";
    EXPECT_GT(maxDy, 5);
    EXPECT_LE(maxDy, 30.001f);
    EXPECT_EQ(minX, 40) << "no horizontal strength, no horizontal shake";
    EXPECT_EQ(maxX, 40);
    // Exact on purpose: an effect takes the current value as its rest position, so a small
    // remainder would build up each time the same node is punched or shaken again.
    EXPECT_EQ(n->localScale, (Vec2{1, 1}));
    EXPECT_EQ(n->anchoredPosition, (Vec2{40, 60}));
    EXPECT_EQ(n->rotation, 5);
}

TEST_F(TweenTest, ShakesRepeatForTheSameSeed) {
    auto run = [this](uint32_t seed) {
        SetUp();
        // Seeding comes before the shake is made, so its random numbers come from the known seed.
        // SetUp alone does not promise that, since the generator is shared.
        Tweens::Seed(seed);
        Node* n = Scene::Root().CreateChild("Tile");
        DOShakeAnchorPos(n, 0.5f, 30.f, 10, 90);
        std::vector<Vec2> path;
        // Thirty frames cover the whole 0.5 s, so the comparison takes in the full path and not
        // just its common end.
        for (int i = 0; i < 30; ++i) { Frames(1); path.push_back(n->anchoredPosition); }
        return path;
    };
    auto first = run(7);
    EXPECT_EQ(first, run(7));
    EXPECT_NE(first, run(8));
}

TEST_F(TweenTest, TweenOnADestroyedNodeStopsSilently) {
    Node* n = Scene::Root().CreateChild("Gone");
    Node* kept = Scene::Root().CreateChild("Kept");
    bool called = false;
    auto t = DOAnchorPos(n, {100, 0}, 1)->OnComplete([&] { called = true; })->OnKill([&] { called = true; });
    auto seq = Sequence::Create();
    // The destroyed node owns the first half of the sequence, 0 to 0.5 s, and the kept node the
    // second, 0.5 to 1 s.
    seq->Append(DOScale(n, 2.f, 0.5f))->Append(DOScale(kept, 2.f, 0.5f));
    Frames(10);
    // Destroyed in mid-tween and flushed at once. From here `n` is only an address to look up and
    // must not be dereferenced.
    n->Destroy();
    Scene::FlushDestroyed();
    // Before any tick: a node made at the same address must not inherit the dead one's tweens.
    EXPECT_FALSE(Tweens::IsTweening(n));
    EXPECT_EQ(Tweens::PlayingCount(), 1) << "only the sequence is left";
    // 70 frames in total, past the sequence's full second, so the kept node's half has time to
    // finish.
    Frames(60);  // under the sanitizer build, touching the node would be caught here
    // Neither OnComplete nor OnKill may run for a destroyed target, because such callbacks often
    // use the node that is gone.
    EXPECT_FALSE(called);
    EXPECT_FALSE(t->IsActive());
    EXPECT_EQ(kept->localScale, (Vec2{2, 2})) << "the sequence goes on with what is left";
    EXPECT_EQ(Tweens::PlayingCount(), 0);
    t->Kill(true);  // a dead handle stays safe
    t->SetDelay(1)->SetEase(Ease::InBack);
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweensWhileTicking) {
    float a = 0, b = 0, c = 0;
    TweenPtr tb = FloatTween(&b, 1, 1);
    TweenPtr tc;
    // Runs inside the tick of frame 15. It kills another tween, then everything, its own tween
    // included, and adds a new one, so the engine's list changes while it is being walked.
    FloatTween(&a, 1, 0.25f)->OnComplete([&] {
        tb->Kill();
        Tweens::KillAll();
        tc = FloatTween(&c, 1, 0.5f)->SetEase(Ease::Linear);
    });
    Frames(15);
    EXPECT_FALSE(tb->IsActive());
    ASSERT_TRUE(tc);
    EXPECT_TRUE(tc->IsActive()) << "created after KillAll ran";
    // Had the new tween been ticked in the same pass it would show 1/30 here and end a frame
    // early.
    EXPECT_EQ(c, 0) << "a tween made during a tick starts on the next";
    Frames(30);
    EXPECT_EQ(c, 1);
}

TEST_F(TweenTest, ShortcutsDriveNodesAndComponentsAndMarkTheSceneDirty) {
    Node* parent = Scene::Root().CreateChild("Parent");
    parent->anchoredPosition = {100, 0};
    Node* n = parent->CreateChild("N");
    Image* image = n->AddComponent<Image>();
    Text* text = n->AddComponent<Text>();
    CanvasGroup* group = n->AddComponent<CanvasGroup>();
    // The X and Y tweens write the same anchoredPosition. Each must change its own axis only, or
    // the later one would undo the other and {30, -20} could not be reached.
    DOAnchorPosX(n, 30, 0.5f);
    DOAnchorPosY(n, -20, 0.5f);
    DOScale(n, 0.5f, 0.5f);
    DOPivotY(n, 0, 0.5f);
    DOSizeDelta(n, {300, 120}, 0.5f);
    DOFade(image, 0.25f, 0.5f);
    DOFillAmount(image, 1.5f, 0.5f)->From();  // values past the range are clamped
    DOColor(text, Color{1, 0, 0, 1}, 0.5f);
    DOFade(group, 0, 0.5f);
    // From applies at once, so the clamp of 1.5 to 1 shows before the first tick.
    EXPECT_EQ(image->fillAmount, 1);
    Frames(29);
    // Drops the flag raised by the first 29 frames, so that the check below proves the last frame
    // marked the scene by itself.
    Node::ConsumeSceneDirty();
    Frames(1);
    EXPECT_TRUE(Node::ConsumeSceneDirty());
    EXPECT_EQ(n->anchoredPosition, (Vec2{30, -20}));
    EXPECT_EQ(n->localScale, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(n->pivot, (Vec2{0.5f, 0}));
    EXPECT_EQ(n->sizeDelta, (Vec2{300, 120}));
    EXPECT_EQ(image->color.a, 0.25f);
    EXPECT_EQ(image->fillAmount, 1);
    EXPECT_EQ(text->color, (Color{1, 0, 0, 1}));
    EXPECT_EQ(group->alpha, 0);
    EXPECT_FALSE(Tweens::IsTweening(n));

    DOLocalMove(parent, {50, 70}, 0.5f);
    Frames(30);
    EXPECT_NEAR(parent->LocalPosition().x, 50, 1e-3);
    EXPECT_NEAR(parent->LocalPosition().y, 70, 1e-3);
    // The goal is in world coordinates while the node hangs under a moved parent, so the tween has
    // to convert it rather than write it straight into the node's own position.
    DOMove(n, {500, 400}, 0.5f);
    Frames(30);
    EXPECT_NEAR(n->WorldPosition().x, 500, 1e-2);
    EXPECT_NEAR(n->WorldPosition().y, 400, 1e-2);
    // The result is a non-null handle, so callers can chain setters without testing the node
    // first.
    EXPECT_TRUE(DOScale(nullptr, 1.f, 1)->SetLoops(-1)) << "a null node gives a dead, chainable tween";
}

TEST_F(TweenTest, NestedSequencePlaysOnItsParentsTimeline) {
    float x = 0, y = 0;
    Trace trace;
    auto inner = Sequence::Create();
    inner->AppendCallback(Mark(&trace, "inner start"))->Append(FloatTween(&y, 1, 0.25f)->SetEase(Ease::Linear))
        ->AppendCallback(Mark(&trace, "inner end"));
    auto outer = Sequence::Create();
    // The outer timeline is 0.5 s: `x` until 0.25, then the inner sequence. Its start callback
    // falls on frame 15 and its end callback on frame 30, exactly at the turn.
    outer->Append(FloatTween(&x, 1, 0.25f)->SetEase(Ease::Linear))->Append(inner)->SetLoops(2, LoopType::Yoyo);
    // Frame 23 is 8 frames into the 15 of `y`.
    Frames(15 + 8);
    EXPECT_NEAR(y, 8 / 15.f, 1e-3);
    // Frame 45 is 15 frames past the turn, back at 0.25 s: `y` has been undone, `x` is about to
    // be, and "inner start" is passed for the second time.
    Frames(7 + 15);  // the turn, then half way back
    EXPECT_NEAR(y, 0, 1e-3);
    EXPECT_NEAR(x, 1, 1e-3);
    Frames(15);
    EXPECT_NEAR(x, 0, 1e-3);
    EXPECT_EQ(trace, (Trace{"inner start@15", "inner end@30", "inner start@45"}))
        << "backwards, a callback runs when passed again, not at the turn";
    EXPECT_FALSE(outer->IsActive());
}

// An endless tween whose node (or an ancestor) is inactive stands still and asks for no frame;
// shown again, it goes on from where it stood. A finite one plays on: its callbacks may be what
// shows the node.
TEST_F(TweenTest, EndlessTweensOnHiddenNodesStandStillAndKeepNoFrameComing) {
    Node* panel = Scene::Root().CreateChild("Panel");
    Node* box = panel->CreateChild("Box");
    Node* other = Scene::Root().CreateChild("Other");
    auto spin = DORotate(box, 360.f, 4.f, RotateMode::FastBeyond360)->SetEase(Ease::Linear)->SetLoops(-1);
    Frames(30);
    const float shown = box->rotation;
    EXPECT_GT(shown, 0.f);
    // 0 means a frame is wanted right away.
    EXPECT_EQ(Tweens::SecondsUntilDue(), 0);

    panel->SetActive(false);  // an ancestor
    bool finished = false;
    // 0.25 s is 15 frames, so it is over well within the 30 run below.
    DOScale(other, 2.f, 0.25f)->OnComplete([&] { finished = true; });
    other->SetActive(false);
    Frames(30);
    EXPECT_EQ(box->rotation, shown) << "the hidden endless tween moved";
    EXPECT_TRUE(finished) << "a finite tween on a hidden node still ends";
    // Infinity means nothing is due, so the app loop may sleep until something else wakes it.
    EXPECT_TRUE(std::isinf(Tweens::SecondsUntilDue())) << "only a hidden endless tween is left";
    EXPECT_TRUE(Tweens::IsTweening(box)) << "it is kept, not killed";

    // A sequence with no target of its own is hidden when all that it drives is.
    auto bob = Sequence::Create();
    bob->Append(DOPivotY(box, 0.45f, 0.35f))->Append(DOPivotY(box, 0.5f, 0.35f))->AppendInterval(1.5f)->SetLoops(-1, LoopType::Yoyo);
    Frames(5);
    EXPECT_EQ(box->pivot.y, 0.5f);
    EXPECT_TRUE(std::isinf(Tweens::SecondsUntilDue()));
    // ... but not when it holds a callback, which may be a timer the game counts on.
    int beats = 0;
    auto timer = Sequence::Create();
    timer->Append(DOScale(box, 1.5f, 0.5f))->AppendCallback([&] { ++beats; })->SetLoops(-1);
    // The callback is due every 30 frames: 40 frames reach it once, the next would be at 60.
    Frames(40);
    EXPECT_EQ(beats, 1);
    // Killed so that it no longer scales the box or asks for frames, which leaves the checks below
    // to the other two tweens.
    timer->Kill();

    panel->SetActive(true);
    Frames(1);
    // One frame at 90 degrees a second is 1.5 degrees. The 75 hidden frames are not caught up,
    // which would have added 112.5 more.
    EXPECT_NEAR(box->rotation, shown + 360.f / 4.f / 60.f, 1e-3f) << "goes on from where it stood";
    EXPECT_LT(box->pivot.y, 0.5f) << "the sequence plays again";
    EXPECT_EQ(Tweens::SecondsUntilDue(), 0);
}

// A sequence resting in an interval names the time of its next change instead of asking for
// every frame, going forwards and, in a yoyo's odd loops, backwards.
TEST_F(TweenTest, ASequenceInAnIntervalIsADeadlineNotAFrame) {
    Node* light = Scene::Root().CreateChild("Light");
    bool called = false;
    auto swing = Sequence::Create();
    // Forward timeline: rest to 0.25, turn to 0.30, rest to 0.55, with the callback at 0.45. The
    // turn lasts three frames, so it is due at its start, unlike the shorter move in the next
    // test.
    swing->AppendInterval(0.25f)
        ->Append(DORotate(light, 30.f, 0.05f))
        ->AppendInterval(0.25f)
        ->InsertCallback(0.45f, [&] { called = true; })
        ->SetLoops(-1, LoopType::Yoyo);
    EXPECT_EQ(Tweens::SecondsUntilDue(), 0) << "not started yet";
    Frames(6);  // 0.1 s
    EXPECT_NEAR(Tweens::SecondsUntilDue(), 0.15, 1e-3) << "the rotation starts at 0.25 s";
    Time::SetTimeScale(0.5f);
    // The 0.15 s left on the timeline take twice as long on the clock when time runs at half
    // speed.
    EXPECT_NEAR(Tweens::SecondsUntilDue(), 0.3, 1e-3) << "in real time at half speed";
    Time::SetTimeScale(1);
    Frames(10);  // 0.267 s: turning
    EXPECT_EQ(Tweens::SecondsUntilDue(), 0);
    Frames(3);  // 0.317 s: done turning
    EXPECT_EQ(light->rotation, 30.f);
    EXPECT_NEAR(Tweens::SecondsUntilDue(), 0.45 - 19 / 60.0, 1e-3) << "the callback comes first";
    Frames(10);  // 0.483 s
    EXPECT_TRUE(called);
    EXPECT_NEAR(Tweens::SecondsUntilDue(), 0.55 - 29 / 60.0, 1e-3) << "then the turn of the yoyo";
    Frames(6);  // 0.583 s: 0.033 s into the way back, at timeline 0.517
    called = false;
    EXPECT_NEAR(Tweens::SecondsUntilDue(), 0.517 - 0.45, 2e-3) << "backwards, the callback again";
    Frames(5);  // timeline 0.433
    EXPECT_TRUE(called);
    EXPECT_NEAR(Tweens::SecondsUntilDue(), 0.433 - 0.3, 2e-3) << "then the rotation's end";
    // Slept through in one step, as the loop does after such a sleep: nothing is skipped.
    Time::Advance(0.14f);
    Tweens::Tick(Time::DeltaTime(), Time::UnscaledDeltaTime());
    // The step took the timeline from 0.433 back to 0.293, inside the turn between 0.30 and 0.25,
    // so frames are wanted again.
    EXPECT_EQ(Tweens::SecondsUntilDue(), 0);
    // Four more frames bring it to about 0.227, below the turn's start, with that much rest left
    // before the yoyo turns at 0.
    Frames(4);
    EXPECT_EQ(light->rotation, 0.f) << "turned back";
    EXPECT_GT(Tweens::SecondsUntilDue(), 0.2);

    // An OnUpdate on the sequence wants every frame.
    swing->OnUpdate([] {});
    EXPECT_EQ(Tweens::SecondsUntilDue(), 0);
}

// A turn shorter than a frame (the spin wheel's light: 0.01 s) is due where it ends, both ways,
// so the loop wakes once for it and shows it whole instead of a sliver and then the rest.
TEST_F(TweenTest, AMoveShorterThanAFrameIsDueWhereItEnds) {
    Node* light = Scene::Root().CreateChild("Light");
    auto swing = Sequence::Create();
    // Forward timeline: rest to 0.25, turn to 0.26, rest to 0.51.
    swing->AppendInterval(0.25f)->Append(DORotate(light, -11.5f, 0.01f))->AppendInterval(0.25f)->SetLoops(-1, LoopType::Yoyo);
    Frames(6);  // 0.1 s
    EXPECT_NEAR(Tweens::SecondsUntilDue(), 0.26 - 0.1, 1e-3) << "the turn's end, not its start";
    auto sleep = [](double s) {
        Time::Advance(float(s));
        Tweens::Tick(Time::DeltaTime(), Time::UnscaledDeltaTime());
    };
    // The extra millisecond carries the step just past the deadline, so float rounding cannot
    // leave it a hair short. The clock is now at 0.261 s.
    sleep(Tweens::SecondsUntilDue() + 0.001);
    EXPECT_EQ(light->rotation, -11.5f) << "one wake shows the whole turn";
    EXPECT_NEAR(Tweens::SecondsUntilDue(), 0.51 - 0.261, 2e-3) << "then the hold";
    sleep(Tweens::SecondsUntilDue() + 0.001);  // the yoyo turns at 0.51 s
    // At 0.511 s the yoyo has turned and stands at 0.509 on the timeline. Going backward the move
    // ends at 0.25, so 0.259 s remain.
    EXPECT_NEAR(Tweens::SecondsUntilDue(), 0.26 - 0.25 + 0.25 - 0.001, 3e-3) << "backwards, the turn's start";
    sleep(Tweens::SecondsUntilDue() + 0.001);
    EXPECT_EQ(light->rotation, 0.f) << "turned back in one wake";
}

// With a decorative step (windowed runs), an endless loop shows a new value every other 60 Hz
// frame, on a beat all such loops share, and asks the loop for no frame in between; its time
// runs exact, and a finite tween (a tap's answer) still moves every frame.
TEST_F(TweenTest, EndlessLoopsShowNewValuesAtTheDecorativeStep) {
    // 1/30 s is two frames, so new values appear on even frames counted from the start of the
    // test: the glow shows 2/60 on frame 2 and 4/60 on frame 4.
    Tweens::SetDecorativeStep(1.0 / 30.0);
    Node* glow = Scene::Root().CreateChild("Glow");
    Node* button = Scene::Root().CreateChild("Button");
    DOScale(glow, 2.f, 1.f)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo);
    Frames(1);  // starts
    Frames(1);
    const float a = glow->localScale.x;
    EXPECT_NEAR(a, 1.f + 2 / 60.f, 1e-4f);
    EXPECT_NEAR(Tweens::SecondsUntilDue(), 1 / 30.0, 1e-4) << "nothing new to show for a step";
    Frames(1);
    EXPECT_EQ(glow->localScale.x, a) << "shown only every other frame";
    // Frame 3 lies half way between two beats, so one more frame is left to wait.
    EXPECT_NEAR(Tweens::SecondsUntilDue(), 1 / 60.0, 1e-4);
    Frames(1);
    EXPECT_NEAR(glow->localScale.x, 1.f + 4 / 60.f, 1e-4f) << "the time in between was not lost";

    DOScale(button, 1.2f, 0.5f)->SetEase(Ease::Linear);
    Frames(1);
    const float b = button->localScale.x;
    EXPECT_GT(b, 1.f);
    EXPECT_EQ(Tweens::SecondsUntilDue(), 0) << "a finite tween needs every frame";
    Frames(1);
    EXPECT_GT(button->localScale.x, b);

    // A finite beat marked decorative steps the same way and still ends on its value.
    Node* badge = Scene::Root().CreateChild("Badge");
    bool ended = false;
    auto beat = Sequence::Create();
    beat->Append(DOScale(badge, 0.8f, 0.4f))->Append(DOScale(badge, 1.f, 0.5f))->SetDecorative()->OnComplete([&] { ended = true; });
    // Frames 7 and 8: the badge starts on an odd frame but is first compared on frame 8, a beat.
    Frames(1);
    Frames(1);
    const float c = badge->localScale.x, g = glow->localScale.x;
    EXPECT_LT(c, 1.f);
    EXPECT_NE(g, a) << "both show on the same beat";
    Frames(1);
    EXPECT_EQ(badge->localScale.x, c);
    EXPECT_EQ(glow->localScale.x, g) << "one beat for all, not two out of phase";
    // Now at frame 59. The badge has run 53 of its 54 frames (0.4 + 0.5 s) but last showed on
    // frame 58, 52 frames in.
    Frames(50);  // 53 frames: 0.867 s shown
    EXPECT_FALSE(ended);
    Frames(1);
    EXPECT_TRUE(ended);
    EXPECT_EQ(badge->localScale.x, 1.f);
    // Frame 180: the glow has gone up, down and up again, one second each way, which puts it at 2.
    Frames(120);
    EXPECT_NEAR(glow->localScale.x, 2.f, 1e-3f) << "3 s in: at the far end again";
}
