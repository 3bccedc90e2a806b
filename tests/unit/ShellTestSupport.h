#pragma once
// A headless main scene for the shell tests: in-memory store, the shell's component types,
// layouts from tests/fixtures/shell, and frames that run like the app's.
#include <gtest/gtest.h>

#include <memory>

#include "StateTestSupport.h"
#include "app/Game.h"
#include "platform/App.h"
#include "platform/ComponentRegistry.h"
#include "platform/EventSystem.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/Paths.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "services/AnalyticsManager.h"
#include "ui/UIBaseBox.h"
#include "ui/UIManager.h"

namespace lx::test {

// A bare full screen that counts its enables.
class TestScreen : public UIBaseBox {
public:
    int enables = 0;
    void OnEnable() override {
        UIBaseBox::OnEnable();
        ++enables;
    }
};

class ShellScene : public GlobalDataTest {
protected:
    void SetUp() override {
        GlobalDataTest::SetUp();
        Scene::Reset();
        RoutineRunner::Reset();
        Tweens::KillAll();
        EventSystem::Reset();
        Time::Reset();
        Scene::Root().StretchToParent();
        UIBaseBox::ResetCurrentBox();
        RegisterGameComponents();
        ComponentRegistry::Register("TestScreen", [](const nlohmann::json&) { return std::make_unique<TestScreen>(); });
        Layout::SetDirectory(std::string(LEXORRA_FIXTURES) + "/shell");
        WallClock::Set(DateTime::FromFields(2026, 12, 23, 10, 0, 0));
    }
    void TearDown() override {
        Scene::Reset();
        RoutineRunner::Reset();
        Tweens::KillAll();
        UIBaseBox::ResetCurrentBox();
        Layout::SetDirectory("");  // back to the shipped templates
        WallClock::Reset();
        GlobalDataTest::TearDown();
    }
    // One app frame of 1/60 s (keys pressed this frame are seen by Update).
    static void Frame() {
        App::StepVirtualFrame();
    }
    static void RunFor(float seconds) {
        for (int i = 0, n = int(seconds * 60.f + 0.5f); i < n; ++i) Frame();
    }
    // The manager from the fixture template, after its start-up (first Frame).
    UIManager* StartManager() {
        Node* node = Layout::Instantiate("UIManager", &Scene::Root());
        node->StretchToParent();
        Frame();
        return UIManager::Instance();
    }
    static TestScreen* ScreenOf(UIManager* m, GameScreen s) { return static_cast<TestScreen*>(m->GetScreen(s)); }
    static std::string Current() { return UIManager::CurrentScreenName(); }
};

// The shipped templates over a data folder of the test's own, analytics written into it.
class DataFolderScene : public ShellScene {
protected:
    void SetUp() override {
        ShellScene::SetUp();
        Layout::SetDirectory("");
        Paths::SetDataDir(dir.path);
        AnalyticsManager::SetEventsFile(dir / "events.jsonl");
    }
    void TearDown() override {
        AnalyticsManager::SetEventsFile("");
        ShellScene::TearDown();
    }
    TempDir dir;
};

}  // namespace lx::test
