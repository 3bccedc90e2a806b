/*
 * Drives the two-page tutorial popup in virtual time and checks when a tap on its background turns
 * the page, restarts the second page's reveal or closes the popup. SetUp clears the static engine
 * state and builds the popup from its layout; the tests then alternate RunFor, which steps whole
 * 60 Hz frames, with TapBackground, and read the controller's public members. The scene, tweens
 * and routines outlive a test, so leftovers would reach the next one without the resets.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/App.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Clock.h"
#include "platform/EventSystem.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "screens/tutorial/TutorialsMenuController.h"

using namespace lx;

namespace {

class TutorialsMenuControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        Scene::Reset();
        EventSystem::Reset();
        Scene::Root().StretchToParent();
        Time::Reset();
        Tweens::KillAll();
        RoutineRunner::Reset();
        Layout::SetDirectory("");
        TutorialsMenuController::Register();
        root = Layout::Instantiate("Tutorials", &Scene::Root());
        tutorial = TutorialsMenuController::Instance();
        // Stops here when the layout made no controller; the next line would dereference null.
        ASSERT_NE(tutorial, nullptr);
        tutorial->Show();
    }
    void TearDown() override {
        Tweens::KillAll();
        RoutineRunner::Reset();
        Scene::Reset();
        EventSystem::Reset();
    }
    static void RunFor(double seconds) {
        // Adding 0.5 rounds to the nearest frame: 1 / 60.0 gives 1 and 1.9 gives 114, where plain
        // truncation could lose a frame.
        int frames = int(seconds * 60 + 0.5);
        for (int i = 0; i < frames; ++i) {
            App::StepVirtualFrame();
        }
    }
    // A tap on the dimmed area near the top, away from every card and button.
    static void TapBackground() {
        EventSystem::PointerDown({540, 1850});
        EventSystem::PointerUp({540, 1850});
        RunFor(1 / 60.0);
    }
    bool OnPage(int n) const {
        return (n == 1 ? tutorial->tutorialPartOne : tutorial->tutorialPartTwo)->ActiveSelf();
    }
    Node* root = nullptr;
    TutorialsMenuController* tutorial = nullptr;
};

TEST_F(TutorialsMenuControllerTest, PageOneCanBeLeftOnlyAfterItsButtonHasFadedIn) {
    RunFor(1.9);
    TapBackground();
    EXPECT_TRUE(OnPage(1)) << "no button is usable during the first two seconds";
    EXPECT_FALSE(tutorial->continueButtonPartOne->Interactable());
    // 114 frames, one inside the tap and 12 more make 127, about 2.12 s.
    RunFor(0.2);
    EXPECT_TRUE(tutorial->continueButtonPartOne->Interactable());
    EXPECT_FLOAT_EQ(root->FindDeep("continueButtonPartOne")->GetComponent<CanvasGroup>()->alpha, 1.f);
    TapBackground();
    EXPECT_TRUE(OnPage(2));
}

TEST_F(TutorialsMenuControllerTest, PageTwoBobsTheArrowAndATapInItsFirstSecondsStartsItsRevealAgain) {
    RunFor(2.1);
    // Read before page two opens, because the bob moves the arrow away from here.
    Vec2 home = tutorial->upArrowImage->anchoredPosition;
    TapBackground();
    RunFor(0.75);
    EXPECT_NEAR(tutorial->upArrowImage->anchoredPosition.y, home.y + 15, 0.6f);
    EXPECT_NEAR(tutorial->upArrowImage->anchoredPosition.x, home.x, 0.01f);
    RunFor(1.0);  // 1.75 s into page two: page one's button is still on
    TapBackground();
    EXPECT_TRUE(OnPage(2));
    float highest = -1e9f;
    for (int i = 0; i < 144; ++i) {  // 2.4 s
        RunFor(1 / 60.0);
        highest = std::max(highest, tutorial->upArrowImage->anchoredPosition.y);
    }
    EXPECT_LE(highest, home.y + 15.01f) << "the bob restarts from home, not from where it was";
    // 145 frames, about 2.42 s, since the second tap; without a restart page two would be over
    // four seconds old and its button on.
    EXPECT_FALSE(tutorial->continueButtonPartTwo->Interactable()) << "the reveal started over";
    RunFor(0.2);
    EXPECT_TRUE(tutorial->continueButtonPartTwo->Interactable());
    EXPECT_FALSE(tutorial->continueButtonPartOne->Interactable());
}

TEST_F(TutorialsMenuControllerTest, LeavingPageTwoSlidesOutAndDestroysThePopup) {
    RunFor(2.1);
    TapBackground();
    RunFor(2.6);
    TapBackground();
    TapBackground();  // a second tap while it slides out changes nothing
    RunFor(1);
    // The popup is destroyed by now, so root and tutorial dangle: ask the scene and Instance()
    // instead.
    EXPECT_EQ(Scene::Root().Find("Tutorials(Clone)"), nullptr);
    EXPECT_EQ(TutorialsMenuController::Instance(), nullptr);
}

}  // namespace
