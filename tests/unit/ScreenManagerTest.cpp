// The screen manager and its bases, on fixture screens: navigation and back chains, the flags
// ShowUIPanel clears, the first-screen choice, the daily-challenge decision, play-time
// accounting, on-demand instances and the sliding popups.
#include "ShellTestSupport.h"

#include "platform/Button.h"
#include "platform/Text.h"
#include "ui/GameManager.h"
#include "ui/GeneralPopupController.h"
#include "ui/LoadingScreenController.h"
#include "ui/UIPopup.h"

namespace lx::test {
namespace {

// StartManager picks the first screen from the stored player state, so each test sets that state
// before calling it. Flags set afterwards would come too late for that choice.
class ScreenManagerTest : public ShellScene {
protected:
    // A returning player who finished both tutorials, so the manager starts on the home screen.
    void ReturningPlayer(int sessions = 1) {
        // Both flags are needed: with the first one alone the manager opens MainGame, as for a new
        // player. The session count defaults to 1 because from a second session the daily
        // challenge can open over home, and most tests expect to begin on MainMenu.
        GlobalData::SetTutorialsCompleted(1);
        GlobalData::SetMainMenuTutorialCompleted(1);
        GlobalData::SetPlayerSessionCount(sessions);
    }
};

TEST_F(ScreenManagerTest, RegistersStartScreensInactiveAndSkipsMissingTemplates) {
    GlobalData::SetTutorialsCompleted(1);  // not both: a new player's path
    UIManager* m = StartManager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->gameScreens.size(), 5u);  // LevelsMenu has no template
    EXPECT_EQ(m->GetScreenIndex(GameScreen::LevelsMenu), -1);
    EXPECT_EQ(m->GetScreenIndex(GameScreen::MainMenu), 1);
    EXPECT_EQ(Current(), "MainGame");  // a new player starts in the first level
    // Exactly one registered screen may be active, and it has to be the current one. Comparing
    // each box with CurrentBox catches both a screen left visible and a current screen left
    // hidden.
    for (UIBaseBox* box : m->gameScreens)
        EXPECT_EQ(box->GetNode()->ActiveSelf(), box == UIBaseBox::CurrentBox()) << box->GetNode()->Name();
    // Each screen's creation step ran before it was first shown.
    EXPECT_EQ(ScreenOf(m, GameScreen::SettingsMenu)->enables, 1);
}

TEST_F(ScreenManagerTest, UnregisteredScreenIsLoggedAndCurrentStays) {
    ReturningPlayer();
    UIManager* m = StartManager();
    LogCapture log;
    m->ShowUIPanel(GameScreen::LevelsMenu);
    EXPECT_TRUE(log.AnyErrorContaining("LevelsMenu"));
    EXPECT_EQ(Current(), "MainMenu");
}

TEST_F(ScreenManagerTest, BackWalksThePreviousChain) {
    ReturningPlayer();
    UIManager* m = StartManager();
    UIBaseBox* home = m->GetScreen(GameScreen::MainMenu);
    EXPECT_EQ(home->GetPreviousUIBaseBox(), nullptr);  // home was the first screen shown
    m->ShowUIPanel(GameScreen::SettingsMenu);
    EXPECT_FALSE(home->GetNode()->ActiveSelf());
    home->Back();  // acts on the current screen, whichever screen it is called on
    EXPECT_EQ(Current(), "MainMenu");
    EXPECT_TRUE(home->GetNode()->ActiveSelf());
    // That home still has no previous screen shows that going back did not record settings as the
    // screen before home. Otherwise this call would bounce forward to settings again.
    home->Back();  // home has no previous screen: nothing happens
    EXPECT_EQ(Current(), "MainMenu");

    // Home shown again from the play screen: back from settings, then back again, reaches play.
    m->ShowUIPanel(GameScreen::MainGame);
    m->ShowUIPanel(GameScreen::MainMenu);
    m->ShowUIPanel(GameScreen::SettingsMenu);
    // The links form a chain held by the screens themselves: settings points to home, and home,
    // shown after play, points to play. The first Back follows the settings link, the second the
    // home link.
    home->Back();
    home->Back();
    EXPECT_EQ(Current(), "MainGame");
}

TEST_F(ScreenManagerTest, ShowingTheCurrentScreenAgainReEnablesItAndBackReShowsIt) {
    ReturningPlayer();
    UIManager* m = StartManager();
    auto* home = ScreenOf(m, GameScreen::MainMenu);
    int enables = home->enables;
    // Showing a screen makes the current one its previous, even when both are the same. Home then
    // links to itself, so Back shows it once more and enables goes from n to n + 1 to n + 2.
    m->ShowUIPanel(GameScreen::MainMenu);
    EXPECT_EQ(home->enables, enables + 1);
    EXPECT_EQ(home->GetPreviousUIBaseBox(), home);
    home->Back();
    EXPECT_EQ(home->enables, enables + 2);
    EXPECT_EQ(Current(), "MainMenu");
}

TEST_F(ScreenManagerTest, LinkToADestroyedScreenCountsAsNone) {
    ReturningPlayer();
    UIManager* m = StartManager();
    Node* endNode = m->InstantiateUIObject(GameScreen::HardLevelsEndMenu, true);
    ASSERT_NE(endNode, nullptr);
    EXPECT_FALSE(endNode->ActiveSelf());
    m->ShowUIPanel(GameScreen::HardLevelsEndMenu);
    m->ShowUIPanel(GameScreen::SettingsMenu);
    UIBaseBox* settings = m->GetScreen(GameScreen::SettingsMenu);
    UIBaseBox* end = m->GetScreen(GameScreen::HardLevelsEndMenu);
    // Unregistering drops the index and the removed screen's own back link. The link from settings
    // to it is a separate matter, checked further down once the node is destroyed. The pointer end
    // is read before Destroy and not after it.
    m->RemoveScreenFromGameScreens(end);
    EXPECT_EQ(m->GetScreenIndex(GameScreen::HardLevelsEndMenu), -1);
    EXPECT_EQ(end->GetPreviousUIBaseBox(), nullptr);
    endNode->Destroy();
    Frame();
    EXPECT_EQ(settings->GetPreviousUIBaseBox(), nullptr);
    // With its link counted as none, settings has nowhere to go back to and stays current, just as
    // home does when it was the first screen shown.
    settings->Back();
    EXPECT_EQ(Current(), "SettingsMenu");
}

TEST_F(ScreenManagerTest, ShowUIPanelClearsTheLevelEndFlagsExceptForOverlayScreens) {
    ReturningPlayer();
    UIManager* m = StartManager();
    struct Case { GameScreen screen; bool levelEndShownAfter; bool restartedAfter; };
    const Case cases[] = {
        {GameScreen::SettingsMenu, true, true},
        {GameScreen::LevelEnd, true, true},
        {GameScreen::MainGame, false, true},
        {GameScreen::MainMenu, false, false},
    };
    for (const Case& c : cases) {
        // Both flags are global and a showing may clear them, so they are raised again for each
        // case. Settings and LevelEnd keep both, MainGame clears the shown flag but keeps the
        // restart flag, and MainMenu clears both.
        GlobalData::levelEndShownForCurrentLevel = true;
        GlobalData::levelRestarted = true;
        m->ShowUIPanel(c.screen);
        EXPECT_EQ(GlobalData::levelEndShownForCurrentLevel, c.levelEndShownAfter) << GameScreenName(c.screen);
        EXPECT_EQ(GlobalData::levelRestarted, c.restartedAfter) << GameScreenName(c.screen);
    }
}

TEST_F(ScreenManagerTest, ReturningPlayerGetsTheDailyChallengeOnTopOfHome) {
    ReturningPlayer(2);
    UIManager* m = StartManager();  // no stored challenge day: due at once
    EXPECT_EQ(Current(), "DailyChallengeMenu");
    // Home is shown first and the challenge after it, so the back link leads from the challenge to
    // home.
    EXPECT_EQ(m->GetScreen(GameScreen::DailyChallengeMenu)->GetPreviousUIBaseBox(), m->GetScreen(GameScreen::MainMenu));
}

TEST_F(ScreenManagerTest, FirstSessionOfAReturningPlayerDoesNotAskForTheDailyChallenge) {
    ReturningPlayer(1);
    StartManager();
    EXPECT_EQ(Current(), "MainMenu");
    // An empty day is proof here because the decision writes the current time when no day is
    // stored, as the first case of DailyChallengeDecision shows.
    EXPECT_EQ(GlobalData::DC_LastChallengeDay(), "");  // ShowDailyChallenge was not called
}

TEST_F(ScreenManagerTest, DailyChallengeDecision) {
    // ShowDailyChallenge takes no time argument, so this has to equal the wall clock the fixture
    // sets. If the two differ, the stored-day comparison at the end of the loop fails.
    const DateTime now = DateTime::FromFields(2026, 12, 23, 10, 0, 0);
    struct Case {
        const char* what;
        std::string storedDay;
        int level;
        bool completed;
        bool expected;
        int levelAfter;
        bool dayResetToNow;
    };
    const std::string before239 = GlobalData::DateTimeToText(now.AddHours(-23.9));
    const std::string before24 = GlobalData::DateTimeToText(now.AddHours(-24));
    // The rules in numbers: exactly 24 h already counts as a new day. Level 4 done then moves to
    // 5, while level 4 not done stays at 4 with the day restarted. Under 24 h the answer depends
    // on completion alone and the stored day is kept. Level 30 is the last, so once done it is not
    // offered again. An unreadable day is due at once and leaves the level alone, even when it is
    // completed.
    const Case cases[] = {
        {"no stored day", "", 1, false, true, 1, true},
        {"unreadable day", "yesterday-ish", 3, true, true, 3, true},
        {"last level done", before24, 30, true, false, 30, false},
        {"23.9 h, not done", before239, 4, false, true, 4, false},
        {"23.9 h, done", before239, 4, true, false, 4, false},
        {"24 h, done: next level", before24, 4, true, true, 5, true},
        {"24 h, not done: fresh day", before24, 4, false, true, 4, true},
        {"24 h, level 29 done", before24, 29, true, true, 30, true},
    };
    UIManager manager;
    for (const Case& c : cases) {
        // Each case needs a fresh state. Two cases mark level 4 as completed just before "24 h,
        // not done", which would otherwise read that mark and advance to level 5.
        SetUp();
        GlobalData::SetDC_LastChallengeDay(c.storedDay);
        GlobalData::SetPlayerCurrentDailyChallengeLevel(c.level);
        if (c.completed) GlobalData::SetDailyChallengeLevelCompleted(c.level);
        EXPECT_EQ(manager.ShowDailyChallenge(), c.expected) << c.what;
        // The decision is both returned and left in a global flag, and the two must agree.
        EXPECT_EQ(GlobalData::ShowDailyChallenge, c.expected) << c.what;
        EXPECT_EQ(GlobalData::PlayerCurrentDailyChallengeLevel(), c.levelAfter) << c.what;
        EXPECT_EQ(GlobalData::DC_LastChallengeDay() == GlobalData::DateTimeToText(now), c.dayResetToNow) << c.what;
    }
}

TEST_F(ScreenManagerTest, PlayTimeCountsOnlyTheSecondsSinceThePreviousShowing) {
    ReturningPlayer();
    UIManager* m = StartManager();
    GlobalData::Prefs().SetInt("TotalTimeSpent", 100);
    // The first showing of MainGame is measured from this moment. The 42.7 s that follow count as
    // 42 whole seconds, so 100 becomes 142; rounding would give 143.
    GameManager::startingTime = WallClock::Now();
    WallClock::Advance(42.7);
    m->ShowUIPanel(GameScreen::MainGame);
    EXPECT_EQ(GlobalData::Prefs().GetInt("TotalTimeSpent", 0), 142);
    WallClock::Advance(8);
    // Each counted showing restarts the measurement. Only the 8 new seconds are added, giving 150;
    // measuring from the first start again would add about 50.
    m->ShowUIPanel(GameScreen::MainGame);
    EXPECT_EQ(GlobalData::Prefs().GetInt("TotalTimeSpent", 0), 150);
    EXPECT_EQ(GameManager::totalTimeSpent, 150);
    m->ShowUIPanel(GameScreen::MainMenu);  // other screens do not count
    EXPECT_EQ(GlobalData::Prefs().GetInt("TotalTimeSpent", 0), 150);
}

TEST_F(ScreenManagerTest, OnDemandTemplates) {
    ReturningPlayer();
    UIManager* m = StartManager();
    EXPECT_EQ(m->InstantiateUIObject(GameScreen::LevelsMenu, false), nullptr);  // not an on-demand template
    EXPECT_EQ(m->InstantiateUIObject(GameScreen::Tutorials, false), nullptr);   // listed, no file yet
    // Passing false opens a popup: it comes back active and leaves the current screen alone.
    // Passing true, as the end-menu test does, gives an inactive screen that ShowUIPanel then has
    // to show.
    Node* popup = m->InstantiateUIObject(GameScreen::GeneralPopup, false);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->Name(), "GeneralPopup(Clone)");
    EXPECT_TRUE(popup->ActiveSelf());
    EXPECT_EQ(popup->SiblingIndex(), int(m->GetNode()->ChildCount()) - 1);  // drawn on top
    EXPECT_EQ(popup->Size().x, 1080);
    // A popup leaves the screen beneath visible and current.
    EXPECT_EQ(Current(), "MainMenu");
    EXPECT_TRUE(m->GetScreen(GameScreen::MainMenu)->GetNode()->ActiveSelf());
    // The list uses the screen name, without the "(Clone)" suffix that the node itself carries.
    EXPECT_EQ(m->OpenPopups(), std::vector<std::string>{"GeneralPopup"});
}

// A plain TEST rather than a fixture test, so that no manager exists. Left would otherwise be one
// screen width away, at -1080.
TEST(SlideTargets, AreTheManagersSizeOrZero) {
    EXPECT_EQ(UIPopup::GetSlideTargetPosition(SlideDirection::Left), Vec2(0, 0));  // no manager
}

TEST_F(ScreenManagerTest, SlideTargetsAndASlideInThatRunsItsActionOnce) {
    ReturningPlayer();
    UIManager* m = StartManager();
    // A target lies one full manager size from the centre, 1080 across or 1920 up or down, which
    // puts a popup of that size just out of view. Positive y is up.
    const std::pair<SlideDirection, Vec2> targets[] = {
        {SlideDirection::Left, {-1080, 0}}, {SlideDirection::Right, {1080, 0}}, {SlideDirection::Top, {0, 1920}},
        {SlideDirection::Bottom, {0, -1920}}, {SlideDirection::None, {0, 0}}};
    for (auto& [dir, pos] : targets) EXPECT_EQ(UIPopup::GetSlideTargetPosition(dir), pos) << int(dir);

    Node* node = m->InstantiateUIObject(GameScreen::GeneralPopup, false);
    auto* popup = node->GetComponent<GeneralPopupController>();
    EXPECT_EQ(node->anchoredPosition, Vec2(0, 1920));  // enabled: at the show-side start (Top)
    int runs = 0;
    popup->onCompleteAction = [&] { ++runs; };
    popup->Show("Hello", "OK", true);
    EXPECT_TRUE(popup->IsActive());
    RunFor(popup->slideDuration / 2);
    EXPECT_NE(node->anchoredPosition.y, 1920.f);  // under way (the ease may overshoot the centre)
    EXPECT_NE(node->anchoredPosition.y, 0.f);
    EXPECT_EQ(runs, 0);
    // Together with the half above this makes one and a half durations, well past the end of the
    // slide. The position must then be exactly the centre, with no remainder from the ease.
    RunFor(popup->slideDuration);
    EXPECT_EQ(node->anchoredPosition, Vec2(0, 0));
    EXPECT_EQ(runs, 1);
    RunFor(0.5f);
    EXPECT_EQ(runs, 1);
}

// Counts how often the OK and cancel actions run. The counters belong to the test, so they can
// still be read after the popup has destroyed itself, and popups opened in the same test share
// them.
class GeneralPopupTest : public ScreenManagerTest {
protected:
    GeneralPopupController* Open(const std::string& text = "DO YOU WANT TO SKIP THIS LEVEL?") {
        UIManager::Instance()->InstantiateUIObject(GameScreen::GeneralPopup, false);
        auto* p = GeneralPopupController::Instance();
        p->onOkButtonAction = [this] { ++oks; };
        p->onCancelButtonAction = [this] { ++cancels; };
        p->Show(text, "YES", true);
        // Gives the slide-in time to run, so tests press buttons on a popup that has arrived.
        RunFor(0.5f);
        return p;
    }
    // Searches the whole scene by node name. A failed ASSERT leaves this helper but not the
    // calling test, which carries on with its own checks.
    static void Press(const char* button) {
        Node* n = Scene::Root().FindDeep(button);
        ASSERT_NE(n, nullptr) << button;
        std::string why;
        ASSERT_TRUE(EventSystem::TapNode(n, &why)) << why;
    }
    int oks = 0, cancels = 0;
};

TEST_F(GeneralPopupTest, ShowsTextAndLabelAndCanHideTheOkButton) {
    ReturningPlayer();
    StartManager();
    auto* p = Open();
    EXPECT_EQ(Scene::Root().FindDeep("_generalPopupText")->GetComponent<Text>()->GetText(), "DO YOU WANT TO SKIP THIS LEVEL?");
    EXPECT_EQ(Scene::Root().FindDeep("_okButtonText")->GetComponent<Text>()->GetText(), "YES");
    // Show can be called again on an open popup: it replaces the texts, and false as the last
    // argument switches the OK button's node off.
    p->Show("Please check your internet connection and try again later!", "OK", false);
    EXPECT_FALSE(Scene::Root().FindDeep("_okButtonGO")->ActiveSelf());
}

TEST_F(GeneralPopupTest, TwoQuickOkPressesRunTheOkActionOnceThenThePopupGoes) {
    ReturningPlayer();
    StartManager();
    Open();
    Press("OKButton");
    Frame();
    // One frame later the popup is still there, and Press asserts that the tap gets through. The
    // single count therefore comes from the popup ignoring a second press, not from a missing
    // button.
    Press("OKButton");
    RunFor(0.6f);
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(GeneralPopupController::Instance(), nullptr);
    EXPECT_TRUE(UIManager::Instance()->OpenPopups().empty());
}

TEST_F(GeneralPopupTest, CloseAndTheBackKeyRunTheCancelActionOnce) {
    ReturningPlayer();
    StartManager();
    Open();
    // Three requests to close follow, two Escape keys and the Close button, and together they may
    // run the cancel action once. Each key gets its own frame so that the two arrive as separate
    // presses.
    Input::Record(KeyEvent::Of(Key::Escape));
    Frame();
    Input::Record(KeyEvent::Of(Key::Escape));
    Frame();
    Press("Close");
    RunFor(0.6f);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(oks, 0);
    EXPECT_EQ(GeneralPopupController::Instance(), nullptr);
}

TEST_F(GeneralPopupTest, ANewInstanceReplacesTheOlderOne) {
    ReturningPlayer();
    StartManager();
    auto* first = Open("first");
    // Taken now because opening the second popup removes the first. From then on both old pointers
    // are merely compared, not followed.
    Node* firstNode = first->GetNode();
    auto* second = Open("second");
    EXPECT_NE(first, second);
    EXPECT_EQ(GeneralPopupController::Instance(), second);
    EXPECT_TRUE(firstNode != second->GetNode());
    EXPECT_EQ(UIManager::Instance()->OpenPopups().size(), 1u);
}

TEST_F(GeneralPopupTest, TheBackKeyBelongsToTheTopmostPopup) {
    ReturningPlayer();
    UIManager* m = StartManager();
    EXPECT_FALSE(m->HasOpenPopup());
    Open();
    // Created after the general popup, so it lies above it and becomes the topmost one, which
    // decides who receives Escape.
    m->InstantiateUIObject(GameScreen::LoadingScreen, false);
    auto* loading = LoadingScreenController::Instance();
    loading->Show();
    Input::Record(KeyEvent::Of(Key::Escape));
    Frame();
    EXPECT_EQ(cancels, 0);  // the spinner on top keeps the key
    EXPECT_EQ(m->TopmostPopup(), loading);
    loading->Clear();
    RunFor(0.5f);
    EXPECT_EQ(LoadingScreenController::Instance(), nullptr);  // slid out and destroyed itself
    Input::Record(KeyEvent::Of(Key::Escape));
    Frame();
    EXPECT_EQ(cancels, 1);
}

TEST_F(ScreenManagerTest, LoadingSpinnerTurnsClockwiseWhileShown) {
    ReturningPlayer();
    UIManager* m = StartManager();
    Node* node = m->InstantiateUIObject(GameScreen::LoadingScreen, false);
    Node* spinner = node->FindDeep("_loadingImageTranform");
    LoadingScreenController::Instance()->Show();
    RunFor(0.75f);
    // Half a turn in 0.75 s means a full turn takes 1.5 s, or 240 degrees a second. The tolerance
    // of 8 degrees is about 0.03 s of turning, which leaves room for frame steps. Clockwise is
    // negative.
    EXPECT_NEAR(spinner->rotation, -180.f, 8.f);
    RunFor(1.5f);  // endless: keeps turning
    EXPECT_TRUE(Tweens::IsTweening(spinner));
    // A second instance replaces the first.
    m->InstantiateUIObject(GameScreen::LoadingScreen, false);
    Frame();
    EXPECT_EQ(m->OpenPopups(), std::vector<std::string>{"LoadingScreen"});
}

}  // namespace
}  // namespace lx::test

#include "platform/FrameAnimation.h"
#include "platform/Image.h"
#include "ui/AnimationAlertObserver.h"

namespace lx::test {
namespace {

TEST_F(ScreenManagerTest, AnimationObserverReportsTheEndOfItsClipOnce) {
    Node* node = Scene::Root().CreateChild("Chest");
    // The node stays inactive until the image, the animation and the observer are all attached, so
    // they start together when it is switched on.
    node->SetActive(false);
    node->AddComponent<Image>();
    auto* anim = node->AddComponent<FrameAnimation>();
    // Two pictures of 0.1 s each end at 0.2 s. The checks sit on either side of that: still
    // running at 0.1 s, finished at 0.3 s.
    anim->AddClip({"open", {"Sprites/UI/Key", "Sprites/UI/Card"}, {0.1f}, false, {}});
    auto* observer = node->AddComponent<AnimationAlertObserver>();
    node->SetActive(true);
    EXPECT_EQ(AnimationAlertObserver::Instance(), observer);
    EXPECT_FALSE(observer->AnimationFinnishedRunning());
    int done = 0;
    observer->onAnimationCompleteAction = [&] { ++done; };
    anim->Play("open");
    RunFor(0.1f);
    EXPECT_FALSE(observer->AnimationFinnishedRunning());
    RunFor(0.2f);
    EXPECT_TRUE(observer->AnimationFinnishedRunning());
    EXPECT_EQ(done, 1);
    anim->Play("open");
    RunFor(0.3f);
    EXPECT_EQ(done, 1);  // the action was cleared
    // A second observer does not take over.
    Node* other = Scene::Root().CreateChild("Other");
    // Unlike the popups, where the newest instance replaces the older one, the first observer
    // keeps its place.
    other->AddComponent<AnimationAlertObserver>();
    EXPECT_EQ(AnimationAlertObserver::Instance(), observer);
    node->SetActive(false);
    EXPECT_TRUE(observer->AnimationFinnishedRunning());
}

TEST_F(ScreenManagerTest, FadePanelDefaultsToTheScreensOwnImage) {
    ReturningPlayer();
    UIManager* m = StartManager();
    UIBaseBox* home = m->GetScreen(GameScreen::MainMenu);
    // Guards the next comparison, which would also pass if both pointers were null.
    ASSERT_NE(home->fadePanel, nullptr);
    EXPECT_EQ(home->fadePanel, home->GetNode()->GetComponent<Image>());
    UIBaseBox* settings = m->GetScreen(GameScreen::SettingsMenu);  // enabled once at creation
    EXPECT_EQ(settings->fadePanel, settings->GetNode()->GetComponent<Image>());
}

}  // namespace
}  // namespace lx::test

#include "platform/LayoutError.h"

namespace lx::test {
namespace {

TEST_F(ScreenManagerTest, PopupSlideSettingsFromTheLayout) {
    // The properties are taken by value, so adding the type leaves the caller's object alone. An
    // empty {} arrives as a null json and turns into an object at the first key written.
    auto make = [](nlohmann::json props) {
        props["type"] = "GeneralPopupController";
        return ComponentRegistry::Create("GeneralPopupController", props);
    };
    auto defaults = make({});
    auto* d = static_cast<UIPopup*>(defaults.get());
    // These are the class defaults. The popup in the slide test starts at the top instead, so its
    // template sets its own direction.
    EXPECT_EQ(d->showDirection, SlideDirection::Left);
    EXPECT_EQ(d->hideDirection, SlideDirection::Right);
    EXPECT_EQ(d->moveEase, Ease::Linear);
    auto set = make({{"slideDuration", 0.5}, {"showDirection", "Bottom"}, {"hideDirection", "None"}, {"moveEase", "OutBack"}});
    auto* s = static_cast<UIPopup*>(set.get());
    EXPECT_FLOAT_EQ(s->slideDuration, 0.5f);
    EXPECT_EQ(s->showDirection, SlideDirection::Bottom);
    EXPECT_EQ(s->hideDirection, SlideDirection::None);
    EXPECT_EQ(s->moveEase, Ease::OutBack);
    // An unknown direction, an unknown ease and a misspelled key must all throw. If the misspelled
    // key were ignored, the popup would quietly keep its default duration.
    for (const nlohmann::json& bad : {nlohmann::json{{"showDirection", "Up"}}, nlohmann::json{{"moveEase", "Bouncy"}},
                                      nlohmann::json{{"slideDurration", 1}}})
        EXPECT_THROW(make(bad), LayoutError) << bad.dump();
}

}  // namespace
}  // namespace lx::test
