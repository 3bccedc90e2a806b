// The level-end screen from its shipped template under the real screen manager, on virtual
// frames: the timings of its counters that a harness script can only sample.
#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "app/Game.h"
#include "platform/App.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/Layout.h"
#include "platform/Node.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "screens/levelend/LevelEndController.h"
#include "screens/play/MainGameController.h"
#include "services/AnalyticsManager.h"
#include "ui/UIBaseBox.h"
#include "ui/UIManager.h"

namespace lx {
namespace {

using M = GameModes;

class LevelEndControllerTest : public test::GlobalDataTest {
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
        Layout::Instantiate("UIManager", &Scene::Root())->StretchToParent();
        RunFor(1);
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
    static void RunFor(double seconds) {
        for (int i = 0, n = int(seconds * 60 + 0.5); i < n; ++i) App::StepVirtualFrame();
    }
    static Node* Find(const std::string& name) {
        return UIManager::Instance()->GetScreen(GameScreen::LevelEnd)->GetNode()->FindDeep(name);
    }
    static std::string Shown(const std::string& name) { return Find(name)->GetComponent<Text>()->GetText(); }
    // What the play screen does once a first completion is paid.
    static LevelEndController* ClearedFirstTime(M mode) {
        GlobalData::CurrentGameMode = mode;
        MainGameController::Instance()->addCoins = mode != M::DailyChallengeSet;
        UIManager::Instance()->ShowUIPanel(GameScreen::LevelEnd);
        LevelEndController::Instance()->Init(true);
        return LevelEndController::Instance();
    }
    test::TempDir dir;
};

TEST_F(LevelEndControllerTest, ExtremeBarWithTwoStarsLightsTwoAndStops) {
    GlobalData::SetPlayerExtremeChallengeLevel("5");
    GlobalData::SetPlayerCurrentExtremeChallengeLevel("5");
    GlobalData::SetCurrentExtremeLevelStars(2);
    auto* screen = ClearedFirstTime(M::ExtremeChallenge);
    auto sprite = [&](int i) { return Find("_extremeLevelStar" + std::to_string(i))->GetComponent<Image>()->spritePath; };
    const std::string empty = "Sprites/LevelEndStarCounter/emptstar", full = "Sprites/LevelEndStarCounter/fullstar";
    RunFor(0.85);  // 0.25 per second: the first star lights at 0.235, after 0.94 s
    EXPECT_EQ(sprite(1), empty);
    RunFor(0.2);
    EXPECT_EQ(sprite(1), full);
    EXPECT_EQ(sprite(2), empty);
    // The fill moves in Update, so it must keep the idle loop awake until it stops.
    Scene::TakeUpdateRequest();
    App::StepVirtualFrame();
    EXPECT_EQ(Scene::TakeUpdateRequest(), 0.0);
    RunFor(0.7);  // the second at 0.415, after 1.66 s
    EXPECT_EQ(sprite(2), full);
    EXPECT_FALSE(screen->StarCounterAnimationCompleted());
    RunFor(0.5);  // 0.518 is reached after 2.07 s
    EXPECT_NEAR(screen->ExtremeFill(), 0.518f, 0.005f);
    EXPECT_TRUE(screen->StarCounterAnimationCompleted());
    RunFor(2);
    EXPECT_NEAR(screen->ExtremeFill(), 0.518f, 0.005f);
    EXPECT_EQ(sprite(3), empty);
    Scene::TakeUpdateRequest();
    App::StepVirtualFrame();
    EXPECT_GT(Scene::TakeUpdateRequest(), 0.0);  // stopped: the loop may sleep again
}

// The claim label is a tilted picture on the right of the video button: it turns about its own
// middle, so at rest it sits across the button's middle instead of riding up over its top edge.
TEST_F(LevelEndControllerTest, ClaimLabelSitsAcrossTheMiddleOfItsButton) {
    ClearedFirstTime(M::Lexorra);
    RunFor(0.3);  // shown, before the attention loop first turns it
    Node* button = Find("GetBulbsFromAdButton");
    Node* label = Find("_getBulbsButtonTextImage");
    const Vec2 buttonMiddle = button->WorldMatrix().Apply(button->LocalRect().Center());
    const Vec2 labelMiddle = label->WorldMatrix().Apply(label->LocalRect().Center());
    const float scale = button->WorldMatrix().Apply({0, 1}).y - button->WorldMatrix().Apply({0, 0}).y;
    EXPECT_NEAR((labelMiddle.y - buttonMiddle.y) / scale, 4, 2) << "the label's middle is off the button's";
    EXPECT_TRUE(button->ContainsWorldPoint(labelMiddle));
}

TEST_F(LevelEndControllerTest, ClearRewardFlightCountsUpToTheBalance) {
    GlobalData::SetPlayerLexorraLevel("12");
    GlobalData::SetPlayerCurrentLexorraLevel("12");
    GlobalData::SetBulbCounter("140");  // 130 before the clear reward
    ClearedFirstTime(M::Lexorra);
    EXPECT_EQ(Shown("_bulbCounterText"), "130");
    EXPECT_EQ(Shown("_rewardedBulbText"), "YOU WON +10");
    RunFor(1.3);  // six icons set out 0.05 s apart, then wait 1 s before flying
    EXPECT_EQ(Shown("_bulbCounterText"), "130");
    RunFor(0.5);  // the first icons arrive, 2 bulbs each
    const int midway = GlobalData::ParseIntLenient(Shown("_bulbCounterText"));
    EXPECT_GT(midway, 130);
    EXPECT_LT(midway, 140);
    RunFor(0.5);
    EXPECT_EQ(Shown("_bulbCounterText"), "140");
    EXPECT_EQ(GlobalData::BulbCounter(), "140");
    EXPECT_EQ(GlobalData::PlayerCurrentLexorraLevel(), "13");
}

TEST_F(LevelEndControllerTest, DailyChallengeHasNoStarsNorReplayAndOpensAfterTheClap) {
    GlobalData::SetPlayerCurrentDailyChallengeLevel(4);
    auto* screen = ClearedFirstTime(M::DailyChallengeSet);
    EXPECT_FALSE(Find("_normalLevelStarCounterPanelGO")->ActiveSelf());
    EXPECT_FALSE(Find("_extremeLevelStarCounterPanelGO")->ActiveSelf());
    EXPECT_FALSE(Find("ReplayLevelButton")->ActiveSelf());
    EXPECT_EQ(GlobalData::Prefs().GetInt("First_Daily_Challenge_Played", 0), 1);
    EXPECT_EQ(Shown("_levelNumber"), "DAILY CHALLENGE 4");
    RunFor(3.2);  // clap in, 2.5 s, clap out
    EXPECT_TRUE(Find("_fadePanel")->ActiveSelf());
    RunFor(0.6);  // then 0.5 s more
    EXPECT_FALSE(Find("_fadePanel")->ActiveSelf());
    EXPECT_FALSE(screen->StarCounterAnimationCompleted());

    // The next level end in another mode shows the replay button again.
    GlobalData::levelEndShownForCurrentLevel = false;
    ClearedFirstTime(M::Lexorra);
    EXPECT_TRUE(Find("ReplayLevelButton")->ActiveSelf());
}

// A screen that is not there (yet) is logged and skipped: Next still opens the next level, and a
// button that leads only there leaves the level end as it is.
TEST_F(LevelEndControllerTest, MissingScreensFallThroughToTheNextStep) {
    UIManager* ui = UIManager::Instance();
    for (GameScreen s : {GameScreen::SpinWheelMenu, GameScreen::HardLevelOfferMenu, GameScreen::SettingsMenu})
        if (UIBaseBox* box = ui->GetScreen(s)) ui->RemoveScreenFromGameScreens(box);
    GlobalData::SetPlayerLexorraLevel("15");
    GlobalData::SetPlayerCurrentLexorraLevel("15");
    GlobalData::SetLeaderboardTutorialCompleted(1);
    GlobalData::SetSpinWheelLevelCounter(4);  // the wheel is due, and so is the hard-level offer
    auto* screen = ClearedFirstTime(M::Lexorra);
    RunFor(5);
    screen->OnClick_SettingsButton();
    EXPECT_EQ(UIManager::CurrentScreenName(), "LevelEnd");
    EXPECT_TRUE(GlobalData::levelEndShownForCurrentLevel);
    screen->OnClick_PlayNextLevelButton();
    RunFor(0.5);
    EXPECT_EQ(UIManager::CurrentScreenName(), "MainGame");
    EXPECT_EQ(GlobalData::SpinWheelLevelCounter(), 5);
    EXPECT_EQ(GlobalData::PlayerCurrentLexorraLevel(), "16");
}

}  // namespace
}  // namespace lx
