#pragma once
// The real game's screens from the shipped templates on an in-memory store, for a player past
// the first-level tutorial, with frames that run like the app's and events in a temp file.
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "app/Game.h"
#include "platform/App.h"
#include "platform/Clock.h"
#include "platform/EventSystem.h"
#include "platform/Layout.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "services/AnalyticsManager.h"
#include "ui/UIBaseBox.h"
#include "ui/UIManager.h"

namespace lx::test {

class GameScene : public GlobalDataTest {
protected:
    void SetUp() override {
        GlobalDataTest::SetUp();
        Scene::Reset();
        Scene::Root().StretchToParent();
        EventSystem::Reset();
        Time::Reset();
        Tweens::KillAll();
        RoutineRunner::Reset();
        UIBaseBox::ResetCurrentBox();
        Layout::SetDirectory("");
        WallClock::Set(DateTime::FromFields(2026, 12, 23, 10));
        RegisterGameComponents();
        AnalyticsManager::SetEventsFile(dir / "events.jsonl");
        GlobalData::SetTutorialsCompleted(1);
        GlobalData::SetPlayerSessionCount(1);
    }
    void TearDown() override {
        RoutineRunner::Reset();
        Tweens::KillAll();
        Scene::Reset();
        EventSystem::Reset();
        UIBaseBox::ResetCurrentBox();
        AnalyticsManager::SetEventsFile("");
        GlobalDataTest::TearDown();
    }
    // Builds the screen manager, which shows the play screen first.
    static void StartScreens() {
        Layout::Instantiate("UIManager", &Scene::Root())->StretchToParent();
        RunFor(1);
    }
    static void Frame() { App::StepVirtualFrame(); }
    static void RunFor(double seconds) {
        for (int i = 0, n = int(seconds * 60 + 0.5); i < n; ++i) Frame();
    }
    TempDir dir;
};

}  // namespace lx::test
