/*
 * Checks a set of free-standing helpers: range mapping, angle wrapping, vector and colour edits,
 * canvas coordinates, one-time listeners, delayed calls and swapping of nodes. Most are pure
 * functions checked against tables or single values. The last test needs live state, so it resets
 * the scene and the clock, steps time and routines together, and clears all three again for the
 * tests that follow.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/ExtensionMethods.h"
#include "platform/Node.h"
#include "platform/Routine.h"
#include "platform/Scene.h"

using namespace lx;
using X = ExtensionMethods;

TEST(ExtensionMethods, MapFamily) {
    // The inverse columns run the output range backwards: 2 of 0..10 onto 0..100 gives 20, inverse
    // 80. At 15 the plain versions run on to 150 and -50, while the clamped ones stop at 100 and
    // 0.
    struct { float v, a0, a1, b0, b1, map, inverse, clamped, clampedInverse; } cases[] = {
        {5, 0, 10, 0, 100, 50, 50, 50, 50},
        {2, 0, 10, 0, 100, 20, 80, 20, 80},
        {15, 0, 10, 0, 100, 150, -50, 100, 0},
        {-5, 0, 10, 0, 100, -50, 150, 0, 100},
        {0.25f, 0, 1, 1, 3, 1.5f, 2.5f, 1.5f, 2.5f},
        {7, 10, 0, 0, 1, 0.3f, 0.7f, 0.3f, 0.7f},  // a falling source range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_NEAR(X::Map(c.v, c.a0, c.a1, c.b0, c.b1), c.map, 1e-4);
        EXPECT_NEAR(X::MapInverse(c.v, c.a0, c.a1, c.b0, c.b1), c.inverse, 1e-4);
        EXPECT_NEAR(X::MapClamped(c.v, c.a0, c.a1, c.b0, c.b1), c.clamped, 1e-4);
        EXPECT_NEAR(X::MapClampedInverse(c.v, c.a0, c.a1, c.b0, c.b1), c.clampedInverse, 1e-4);
    }
}

TEST(ExtensionMethods, AngleClamps) {
    // Both ends of a range are kept where they are reached directly: 360 stays 360 and -180 stays
    // -180. The last row is 280 and -80; floats near 1e9 lie 64 apart, so taking off 360 step by
    // step would lose the answer.
    struct { float angle, to0360, to180; } cases[] = {
        {0, 0, 0},       {360, 360, 0},     {-360, 0, 0},      {370, 10, 10},    {-10, 350, -10},
        {180, 180, 180}, {-180, 180, -180}, {190, 190, -170},  {-190, 170, 170}, {725, 5, 5},
        {-725, 355, -5}, {1e9f, std::fmod(1e9f, 360.f), std::fmod(1e9f, 360.f) - 360},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(X::ClampAngle0360(c.angle), c.to0360, 1e-3) << c.angle;
        EXPECT_NEAR(X::ClampAngle_180(c.angle), c.to180, 1e-3) << c.angle;
    }
}

TEST(ExtensionMethods, VectorsColoursAndCanvasPoints) {
    Vec2 r = X::Rotate({1, 0}, 90);
    EXPECT_NEAR(r.x, 0, 1e-6);
    EXPECT_NEAR(r.y, 1, 1e-6) << "counter-clockwise";
    Vec2 d = X::DegreeToVector2(60);
    EXPECT_NEAR(d.x, 0.5f, 1e-6);
    EXPECT_NEAR(d.y, std::sqrt(3.f) / 2, 1e-6);
    EXPECT_NEAR(X::RadianToVector2(3.14159265f).x, -1, 1e-6);

    // An empty argument leaves its component as it was, and so does one left off the end.
    EXPECT_EQ(X::Set(Color{0.1f, 0.2f, 0.3f, 0.4f}, {}, {}, {}, 1.f), (Color{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_EQ(X::Set(Vec2{1, 2}, {}, 5.f), (Vec2{1, 5}));
    EXPECT_EQ(X::Set(Vec3{1, 2, 3}, 0.f), (Vec3{0, 2, 3}));
    EXPECT_EQ(X::SetNoDepth(Vec3{1, 2, 3}, {}, 7.f), (Vec3{1, 7, 0}));

    CanvasInfo canvas{{1080, 1920}, {540, 960}, {2, 4}};
    // The flag skips the scaling. Without it, 640 - 540 = 100 is divided by 2 to give 50, and the
    // y offset of 100 gives 50 as well, where the y scale of 4 would give 25.
    EXPECT_EQ(X::ScreenToCanvasPoint(canvas, {100, 200}, true), (Vec2{100 - 540, 200 - 960}));
    EXPECT_EQ(X::ScreenToCanvasPoint(canvas, {640, 1060}, false), (Vec2{50, 50})) << "both axes use the x scale";
}

TEST(ExtensionMethods, AddListenerOnceRunsOnTheFirstFiringOnly) {
    Event<int> changed;
    int once = 0, always = 0, last = 0;
    changed.AddListener([&](int) { ++always; });
    X::AddListenerOnce(changed, [&](int v) { ++once; last = v; });
    changed.Invoke(3);
    changed.Invoke(4);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(last, 3);
    EXPECT_EQ(always, 2);
    EXPECT_EQ(changed.ListenerCount(), 2u) << "the remover itself stays subscribed";

    Event<> clicked;
    int a = 0, b = 0;
    // Two one-time listeners on one event: taking the first off during the firing must not skip
    // the second.
    X::AddListenerOnce(clicked, [&] { ++a; });
    X::AddListenerOnce(clicked, [&] { ++b; });
    clicked.Invoke();
    clicked.Invoke();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 1);
}

TEST(ExtensionMethods, WaitAndDoAndReplaceWith) {
    Scene::Reset();
    Time::Reset();
    Node* popup = Scene::Root().CreateChild("Popup");
    Node* panel = Scene::Root().CreateChild("Panel");
    panel->SetActive(false);
    int ran = 0, cancelled = 0;
    X::WaitAndDo(popup, 0.5f, [&] { ++ran; });
    // Owned by the parent, which stays active. It hides the popup at 0.1 s, before the popup's own
    // call falls due at 0.5 s.
    X::WaitAndDo(panel->Parent(), 0.1f, [&] { X::ReplaceWith(popup, panel); });
    Node* doomed = Scene::Root().CreateChild("Doomed");
    X::WaitAndDo(doomed, 0.2f, [&] { ++cancelled; });
    doomed->SetActive(false);
    // One second in all, past the longest delay, so a count of 0 means cancelled and not merely
    // late.
    for (int i = 0; i < 60; ++i) {
        Time::Advance(1 / 60.f);
        RoutineRunner::Tick();
    }
    EXPECT_FALSE(popup->ActiveSelf());
    EXPECT_TRUE(panel->ActiveSelf());
    EXPECT_EQ(ran, 0) << "its owner was deactivated first";
    EXPECT_EQ(cancelled, 0);
    // With nothing to hide, only the second node is switched on.
    X::ReplaceWith(nullptr, popup);
    EXPECT_TRUE(popup->ActiveSelf());
    RoutineRunner::Reset();
    Scene::Reset();
    Time::Reset();
}
