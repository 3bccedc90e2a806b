/*
 * Plays the hint dialog and the watch-a-video popup by hand: the tests instantiate a template
 * under the scene root, reach its controller through Instance(), press something and step frames.
 * Closing is checked in two stages, the dialog's inactive state right after the press and the
 * removal of the instance after half a second of frames. The fixture resets scene, clock and
 * tweens before a test because they are static state shared by the whole process.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/App.h"
#include "platform/Clock.h"
#include "platform/EventSystem.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "ui/ShowHintDialog.h"
#include "ui/WatchAdPopupController.h"

using namespace lx;

namespace {

// The hint dialog and the watch-a-video popup built from their shipped templates.
class AssistPopupsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        Scene::Reset();
        Scene::Root().StretchToParent();
        Time::Reset();
        Tweens::KillAll();
        Layout::SetDirectory("");
        ShowHintDialog::Register();
        WatchAdPopupController::Register();
    }
    void TearDown() override {
        Tweens::KillAll();
        Scene::Reset();
        EventSystem::Reset();
    }
    // Rounds to the nearest frame at 60 a second: 0.5 s gives int(30.5) = 30 steps. Nothing
    // sleeps, so long waits cost little real time.
    static void RunFor(double seconds) {
        int frames = int(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) Frame();
    }
    static void Frame() {
        App::StepVirtualFrame();
    }
    // The frame after the key lets handlers that act during a frame finish before the caller
    // checks the result.
    static void PressBack() {
        EventSystem::KeyDown(KeyEvent::Of(Key::Escape));
        Frame();
    }
};

TEST_F(AssistPopupsTest, HintDialogShowsItsTextAndClosesOnceWhicheverWay) {
    for (const char* way : {"close", "twice", "back"}) {
        SCOPED_TRACE(way);
        Layout::Instantiate("Hint", &Scene::Root());
        ShowHintDialog* dialog = ShowHintDialog::Instance();
        ASSERT_NE(dialog, nullptr);
        dialog->Show("IT FALLS FROM THE SKY");
        EXPECT_TRUE(dialog->IsActive());
        EXPECT_EQ(dialog->hintOrAnswerText->GetText(), "IT FALLS FROM THE SKY");
        RunFor(0.5);
        if (std::string(way) == "back") {
            PressBack();
        } else {
            dialog->OnClick_Close();
            // The second click lands while the dialog is closed but its node may still exist, so
            // closing has to tolerate being called again.
            if (std::string(way) == "twice") dialog->OnClick_Close();
        }
        EXPECT_FALSE(dialog->IsActive());
        RunFor(0.5);
        EXPECT_EQ(ShowHintDialog::Instance(), nullptr);
        EXPECT_EQ(Scene::Root().Find("Hint(Clone)"), nullptr);
    }
}

TEST_F(AssistPopupsTest, ASecondHintDialogReplacesTheFirst) {
    Node* first = Layout::Instantiate("Hint", &Scene::Root());
    Layout::Instantiate("Hint", &Scene::Root());
    ShowHintDialog* second = ShowHintDialog::Instance();
    EXPECT_NE(second->GetNode(), first);
    // Instance() already has to name the second dialog before this frame; the frame leaves room
    // for the first node's removal before the children are counted.
    Frame();
    EXPECT_EQ(Scene::Root().ChildCount(), 1u);
    EXPECT_EQ(ShowHintDialog::Instance(), second);
}

TEST_F(AssistPopupsTest, WatchAdPopupRunsOneActionOnceAndDropsTheOther) {
    struct Case { const char* how; int watch, cancel; };
    // The numbers are the expected calls of each action. Both watch cases press the button twice
    // and still expect 1, and a close after watching must not add a cancel.
    for (Case c : {Case{"watch", 1, 0}, Case{"close", 0, 1}, Case{"back", 0, 1}, Case{"watch-then-close", 1, 0}}) {
        SCOPED_TRACE(c.how);
        int watched = 0, cancelled = 0;
        Layout::Instantiate("WatchAdPopup", &Scene::Root());
        WatchAdPopupController* popup = WatchAdPopupController::Instance();
        ASSERT_NE(popup, nullptr);
        popup->onWatchAdAction = [&] { ++watched; };
        popup->onCancelAdAction = [&] { ++cancelled; };
        popup->Show();
        RunFor(0.5);
        std::string how = c.how;
        if (how == "back") {
            PressBack();
        } else if (how == "close") {
            popup->OnClick_Close();
        } else {
            popup->OnClick_WatchAdButton();
            popup->OnClick_WatchAdButton();
            if (how == "watch-then-close") popup->CloseButtonPressed();
        }
        RunFor(0.5);
        EXPECT_EQ(watched, c.watch);
        EXPECT_EQ(cancelled, c.cancel);
        EXPECT_EQ(WatchAdPopupController::Instance(), nullptr);
    }
}

TEST_F(AssistPopupsTest, WatchAdPopupNamesTheVideoReward) {
    // Show() is not called here, so the amount has to be in place as soon as the template is
    // instantiated.
    Node* root = Layout::Instantiate("WatchAdPopup", &Scene::Root());
    EXPECT_EQ(Bind<Text>(root, "_rewardAmountText")->GetText(), "x50");
}

}  // namespace
