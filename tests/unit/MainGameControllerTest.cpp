// The play screen built from its shipped template under the real screen manager, driven by
// taps, keys and virtual frames. Covers the mode variants a fresh harness run cannot reach.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "StateTestSupport.h"
#include "platform/App.h"
#include "platform/Automation.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "ads/AdManager.h"
#include "ads/AdNetworkController.h"
#include "content/LexorraData.h"
#include "content/RiddlesData.h"
#include "content/WordPetalsData.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "play/MainGameController.h"
#include "play/PlayRules.h"
#include "services/AnalyticsManager.h"
#include "shell/Game.h"
#include "shell/GeneralPopupController.h"
#include "shell/UIBaseBox.h"
#include "shell/UIManager.h"
#include "state/PreferenceStoreExtensions.h"

namespace lx {
namespace {

class MainGameControllerTest : public test::GlobalDataTest {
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
    // Builds the screen manager, which shows the play screen for a player past the tutorial.
    MainGameController* Start() {
        Layout::Instantiate("UIManager", &Scene::Root())->StretchToParent();
        RunFor(1);
        return MainGameController::Instance();
    }
    // What a flow does to send the player to a level of another mode.
    void PlayMode(GameModes mode) {
        GlobalData::CurrentGameMode = mode;
        MainGameController::Instance()->ChangeLevelFromLevelsMenu();
        UIManager::Instance()->ShowUIPanel(GameScreen::MainGame);
        RunFor(0.5);
    }
    static void Frame() {
        App::StepVirtualFrame();
    }
    static void RunFor(double seconds) {
        for (int i = 0, n = int(seconds * 60 + 0.5); i < n; ++i) Frame();
    }
    static void Tap(const std::string& name) {
        Node* n = Automation::FindNode(name);
        ASSERT_NE(n, nullptr) << name;
        std::string why;
        ASSERT_TRUE(Automation::Tap(n, why)) << why;
        Frame();
    }
    static void Type(const std::string& letters) {
        for (char c : letters) Tap(std::string("Key_") + c);
    }
    static void Key(const KeyEvent& e) {
        EventSystem::KeyDown(e);
        Frame();
    }
    static Color SlotColour(int i) { return MainGameController::Instance()->_instantiatedTextsAndUnderscores[size_t(i)]->color; }
    static bool Active(const std::string& name) {
        Node* n = MainGameController::Instance()->GetNode()->FindDeep(name);
        return n && n->ActiveInHierarchy();
    }
    // Names sent to the analytics service; `channel` picks another stream ("engine").
    std::vector<std::string> Events(const std::string& channel = "") const {
        std::vector<std::string> out;
        std::ifstream in(dir / "events.jsonl");
        for (std::string line; std::getline(in, line);) {
            if (line.empty()) continue;
            auto j = nlohmann::json::parse(line);
            if (j.value("channel", "") == channel) out.push_back(j.value("name", ""));
        }
        return out;
    }
    long Count(const std::string& event) const {
        auto e = Events();
        return std::count(e.begin(), e.end(), event);
    }
    test::TempDir dir;
};

TEST_F(MainGameControllerTest, CompletedWordsTakeTheCorrectColourAndBackspaceUndoesIt) {
    GlobalData::SetPlayerCurrentLexorraLevel("35");  // SNOW ANGEL
    GlobalData::SetPlayerLexorraLevel("35");
    auto* game = Start();
    ASSERT_EQ(game->puzzleAnswer, "SNOW ANGEL");
    Type("SNO");
    RunFor(0.3);
    EXPECT_EQ(SlotColour(0), game->normalAnswerColor);
    Type("WX");
    RunFor(0.3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SlotColour(i), game->correctAnswerColor) << i;
    EXPECT_EQ(SlotColour(4), game->normalAnswerColor);
    game->OnClick_BackspaceButton();
    RunFor(0.3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SlotColour(i), game->correctAnswerColor) << i;
    EXPECT_EQ(SlotColour(4).a, 0.f);
    game->OnClick_BackspaceButton();
    RunFor(0.3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SlotColour(i), game->normalAnswerColor) << i;
    EXPECT_EQ(SlotColour(3).a, 0.f);
    EXPECT_EQ(game->currentAnswer, "SNO");
    EXPECT_EQ(GlobalData::CurrentNumberOfKeyboardClicks, 3);
}

TEST_F(MainGameControllerTest, PhysicalKeyboardTypesAndDeletesLikeTheKeys) {
    auto* game = Start();  // RAINBOW
    Key(KeyEvent::OfLetter('r'));
    Key(KeyEvent::OfLetter('A'));
    EXPECT_EQ(game->currentAnswer, "RA");
    RunFor(0.6);  // the backspace button fades in first
    Key(KeyEvent::Of(Key::Backspace));
    EXPECT_EQ(game->currentAnswer, "R");
    EXPECT_EQ(GlobalData::CurrentNumberOfKeyboardClicks, 1);
    // Keys do nothing while a popup is over the board.
    game->OnClick_SkipLevel();  // 0 bulbs would open the shop: give enough
    GlobalData::SetBulbCounter("200");
    game->OnClick_SkipLevel();
    RunFor(0.5);
    Key(KeyEvent::OfLetter('I'));
    EXPECT_EQ(game->currentAnswer, "R");
}

TEST_F(MainGameControllerTest, ExtremeTimerColoursAndStarAward) {
    auto* game = Start();
    auto colours = Layout::Values("MainGame").StringList("_extremeLevelProgressBarColors");
    auto bar = [&] { return game->GetNode()->FindDeep("_extremeLevelStarProgressBarFillImage")->GetComponent<Image>(); };
    struct Case { int level; double solveAt; int colour; int stars; };
    const std::vector<Case> cases = {{1, 8, 0, 6}, {2, 25, 1, 4}, {3, 45, 2, 2}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.level);
        GlobalData::SetPlayerCurrentExtremeChallengeLevel(std::to_string(c.level));
        GlobalData::SetPlayerExtremeChallengeLevel(std::to_string(c.level));
        int before = GlobalData::PlayerTotalNumberOfStars();
        PlayMode(GameModes::ExtremeChallenge);
        EXPECT_TRUE(Active("_extremeLevelStarProgressBarGO"));
        RunFor(c.solveAt - 0.5 - 0.2);
        EXPECT_EQ(bar()->color, LayoutProps::ParseColor(colours[size_t(c.colour)], "colour"));
        EXPECT_NEAR(bar()->fillAmount, 1 - c.solveAt / 60, 0.02);
        std::string answer = game->puzzleAnswer;
        std::erase(answer, ' ');
        Type(answer);
        RunFor(0.5);
        EXPECT_TRUE(game->IsLevelCleared());
        EXPECT_EQ(GlobalData::PlayerTotalNumberOfStars() - before, c.stars);
        EXPECT_EQ(GlobalData::CurrentExtremeLevelStars(), c.stars);
        RunFor(2);
    }
    // A replay that held 4 stars, solved within 10 seconds: +2, stored 6.
    GlobalData::SetPlayerExtremeChallengeLevel("5");
    GlobalData::SetPlayerCurrentExtremeChallengeLevel("2");
    int before = GlobalData::PlayerTotalNumberOfStars();
    PlayMode(GameModes::ExtremeChallenge);
    std::string answer = game->puzzleAnswer;
    std::erase(answer, ' ');
    Type(answer);
    RunFor(0.5);
    EXPECT_EQ(GlobalData::PlayerTotalNumberOfStars() - before, 2);
    EXPECT_EQ(GlobalData::CurrentExtremeLevelStars(), 6);
}

TEST_F(MainGameControllerTest, WordPetalsLevelShowsTheFlowerAndItsTutorialClosesOnBack) {
    auto* game = Start();
    PlayMode(GameModes::WordPetals);
    EXPECT_EQ(game->GetNode()->FindDeep("_levelText")->GetComponent<Text>()->GetText(), "WORD PETALS 1");
    auto petals = WordPetalsData::Instance().GetPetalsText(1);
    ASSERT_TRUE(petals);
    EXPECT_EQ(game->GetNode()->FindDeep("_firstWordATextTMP")->GetComponent<Text>()->GetText(),
              PlayRules::ToUpper(petals->firstWordA));
    EXPECT_EQ(game->GetNode()->FindDeep("_thirdWordBTextTMP")->GetComponent<Text>()->GetText(),
              PlayRules::ToUpper(petals->thirdWordB));
    EXPECT_TRUE(Active("_wordPetalTutorialLevelGO"));
    EXPECT_FALSE(Active("_wordPetalsPuzzleImage"));
    Key(KeyEvent::Of(Key::Back));
    EXPECT_FALSE(Active("_wordPetalTutorialLevelGO"));
    EXPECT_TRUE(Active("_wordPetalsPuzzleImage"));
    EXPECT_EQ(GlobalData::WordPetalsTutorialCompleted(), 1);
    EXPECT_EQ(UIManager::CurrentScreenName(), "MainGame");  // back closed the tutorial, not the screen
}

TEST_F(MainGameControllerTest, DailyChallengeHidesSkipAndRiddlesShowTheirText) {
    auto* game = Start();
    test::LogCapture log;
    PlayMode(GameModes::DailyChallengeSet);
    EXPECT_FALSE(Active("SkipLevel"));
    EXPECT_EQ(game->GetNode()->FindDeep("_levelText")->GetComponent<Text>()->GetText(), "DAILY CHALLENGE 1");
    game->OnClick_LevelsButton();
    EXPECT_TRUE(log.AnyErrorContaining("DailyChallengeMenu"));
    PlayMode(GameModes::RiddlesChallengeSet);
    EXPECT_TRUE(Active("SkipLevel"));
    EXPECT_TRUE(Active("_riddlePuzzleTextTMP"));
    EXPECT_FALSE(Active("_puzzleImage"));
    EXPECT_EQ(game->GetNode()->FindDeep("_riddlePuzzleTextTMP")->GetComponent<Text>()->GetText(),
              RiddlesData::Instance().GetRiddlesRiddleLevelText(1));
}

TEST_F(MainGameControllerTest, CountryBrandAndMovieLevelsCarryATypeLabel) {
    auto* game = Start();
    struct Case { const char* level; bool labelled; };
    for (auto c : {Case{"27", true}, Case{"32", true}, Case{"26", false}}) {
        SCOPED_TRACE(c.level);
        GlobalData::SetPlayerLexorraLevel(c.level);
        GlobalData::SetPlayerCurrentLexorraLevel(c.level);
        PlayMode(GameModes::Lexorra);
        EXPECT_EQ(Active("_levelTypeTextTMP"), c.labelled);
        if (c.labelled) {
            EXPECT_EQ(game->GetNode()->FindDeep("_levelTypeTextTMP")->GetComponent<Text>()->GetText(),
                      LexorraData::Instance().GetLexorraRiddleLevelText(std::stoi(c.level)));
        }
    }
}

TEST_F(MainGameControllerTest, ReturningFromAnotherScreenRebuildsOnlyBeforeTyping) {
    GlobalData::SetPlayerCurrentLexorraLevel("12");
    GlobalData::SetPlayerLexorraLevel("12");
    auto* game = Start();
    EXPECT_EQ(Count("c_LevelStart_12"), 1);
    auto engine = Events("engine");
    EXPECT_EQ(std::count(engine.begin(), engine.end(), "c_LevelStart_12"), 1);
    // A stand-in settings screen, so the play screen is hidden and shown back.
    Node* settings = UIManager::Instance()->GetNode()->CreateChild("SettingsMenu(Clone)");
    UIManager::Instance()->gameScreens.push_back(settings->AddComponent<UIBaseBox>());
    settings->SetActive(false);
    game->OnClick_SettingsButton();
    UIBaseBox::CurrentBox()->Back();
    RunFor(1);
    EXPECT_EQ(Count("c_LevelStart_12"), 2);
    Type(game->puzzleAnswer.substr(0, 2));
    game->OnClick_SettingsButton();
    UIBaseBox::CurrentBox()->Back();
    RunFor(1);
    EXPECT_EQ(Count("c_LevelStart_12"), 2);
    EXPECT_EQ(game->currentAnswer, game->puzzleAnswer.substr(0, 2));
}

TEST_F(MainGameControllerTest, StoredLevelBeyondTheTableIsRepaired) {
    PreferenceStoreExtensions::SetToStore(SafeInt(300), GlobalData::newCurrentLXPlayerPrefKey);
    GlobalData::ResetRuntime();
    GlobalData::SetTutorialsCompleted(1);
    auto* game = Start();
    EXPECT_EQ(GlobalData::PlayerCurrentLexorraLevel(), "1");
    EXPECT_EQ(GlobalData::PlayerLexorraLevel(), "271");
    EXPECT_EQ(game->puzzleAnswer, "RAINBOW");
}

TEST_F(MainGameControllerTest, AssistEventsAndMilestones) {
    GlobalData::SetPlayerCurrentLexorraLevel("12");
    GlobalData::SetPlayerLexorraLevel("12");
    GlobalData::SetGrandTotalOfLevelsPlayed(10);
    auto* game = Start();
    test::LogCapture log;
    game->OnClick_HintButton();  // 0 bulbs: not granted, still reported
    game->OnClick_SkipLevel();
    RunFor(0.5);
    EXPECT_EQ(UIManager::CurrentScreenName(), "ShopMenu");  // the free-bulb route
    EXPECT_EQ(GeneralPopupController::Instance(), nullptr);
    auto e = Events();
    auto at = [&](const std::string& n) { return std::find(e.begin(), e.end(), n) - e.begin(); };
    EXPECT_EQ(Count("c_reach_level_10"), 1);
    EXPECT_LT(at("c_hint"), at("c_hint_level12"));
    EXPECT_EQ(Count("c_hint_level12"), 1);
    EXPECT_EQ(Count("c_skip"), 1);
    EXPECT_EQ(Count("c_skip_level12"), 0);
    EXPECT_EQ(GlobalData::BulbCounter(), "0");
    // Prepared again with ten levels played: the milestone is not sent twice.
    game->ChangeLevelFromLevelsMenu();
    UIManager::Instance()->ShowUIPanel(GameScreen::MainGame);
    RunFor(1);
    EXPECT_EQ(Count("c_LevelStart_12"), 2);
    EXPECT_EQ(Count("c_reach_level_10"), 1);
}

TEST_F(MainGameControllerTest, SkipsOfChallengeLevels) {
    auto* game = Start();
    GlobalData::SetBulbCounter("300");
    // Riddles level 4: a cancelled skip reports only the press, a confirmed one the level too.
    GlobalData::SetPlayerRiddlesChallengeLevel("4");
    GlobalData::SetPlayerCurrentRiddlesChallengeLevel("4");
    PlayMode(GameModes::RiddlesChallengeSet);
    game->OnClick_SkipLevel();
    RunFor(0.5);
    GeneralPopupController::Instance()->OnClick_Close();
    RunFor(0.5);
    EXPECT_EQ(Count("c_skip"), 1);
    EXPECT_EQ(Count("c_riddles_skip_level_4"), 0);
    EXPECT_EQ(GlobalData::BulbCounter(), "300");
    game->OnClick_SkipLevel();
    RunFor(0.5);
    GeneralPopupController::Instance()->OnClick_OKButton();
    RunFor(0.5);
    EXPECT_EQ(Count("c_skip"), 2);
    EXPECT_EQ(Count("c_riddles_skip_level_4"), 1);
    EXPECT_EQ(GlobalData::BulbCounter(), "200");
    EXPECT_TRUE(GlobalData::GetSkipUsedForCurrentLevel(4));
    EXPECT_FALSE(GlobalData::ShowCommingSoonDirectly);
    // The last level of a set goes straight to the coming-soon state.
    GlobalData::SetPlayerAnimalChallengeLevel("20");
    GlobalData::SetPlayerCurrentAnimalChallengeLevel("20");
    PlayMode(GameModes::AnimalChallengeSet);
    game->OnClick_SkipLevel();
    RunFor(0.5);
    GeneralPopupController::Instance()->OnClick_OKButton();
    RunFor(0.5);
    EXPECT_TRUE(GlobalData::ShowCommingSoonDirectly);
    EXPECT_EQ(GlobalData::PlayerCurrentAnimalChallengeLevel(), "20");
    EXPECT_EQ(GlobalData::BulbCounter(), "100");
    EXPECT_TRUE(GlobalData::GetSkipUsedForCurrentLevel(20));
    EXPECT_EQ(Count("c_challenge_AnimalNames_skip_level_20"), 1);
    // Solving a skipped level later removes its mark.
    PlayMode(GameModes::AnimalChallengeSet);
    std::string answer = game->puzzleAnswer;
    std::erase(answer, ' ');
    Type(answer);
    RunFor(2.5);
    EXPECT_FALSE(GlobalData::GetSkipUsedForCurrentLevel(20));
}

TEST_F(MainGameControllerTest, ClearedLevelHandsOverToDailyRewardsOnlyWhenAGiftIsDue) {
    auto* game = Start();
    AdManager::Reset();
    AdManager::Init();
    RunFor(0.5);
    ASSERT_TRUE(AdManager::IsInitialized());
    ASSERT_TRUE(AdNetworkController::Instance().IsRewardedVideoAvailable());
    // Stand-ins for the two screens later issues build.
    for (const char* name : {"LevelEnd(Clone)", "DailyRewards(Clone)"}) {
        Node* n = UIManager::Instance()->GetNode()->CreateChild(name);
        UIManager::Instance()->gameScreens.push_back(n->AddComponent<UIBaseBox>());
        n->SetActive(false);
    }
    struct Case { double hoursSinceClaim; const char* screen; };
    for (auto c : {Case{23, "LevelEnd"}, Case{25, "DailyRewards"}}) {
        SCOPED_TRACE(c.screen);
        GlobalData::SetRewardClaimDateTime(GlobalData::DateTimeToText(WallClock::Now().AddHours(-c.hoursSinceClaim)));
        PlayMode(GameModes::Lexorra);
        std::string answer = game->puzzleAnswer;
        Type(answer);
        RunFor(2.5);
        EXPECT_EQ(UIManager::CurrentScreenName(), c.screen);
    }
    AdManager::Reset();
}

TEST_F(MainGameControllerTest, RateUsPanelReplacesThePuzzleAtTheRemoteCount) {
    GlobalData::SetGrandTotalOfLevelsPlayed(4);  // the built-in first count
    auto* game = Start();
    EXPECT_TRUE(Active("_rateusPanel"));
    EXPECT_FALSE(Active("_middlePanel"));
    EXPECT_EQ(game->GetNode()->FindDeep("_levelText")->GetComponent<Text>()->GetText(), "RATE US");
    Tap("RateusStar3");
    EXPECT_EQ(game->starRating, 3);
    Tap("RateusSubmitButton");
    RunFor(1);
    EXPECT_FALSE(Active("_rateusPanel"));
    EXPECT_TRUE(Active("_middlePanel"));
    EXPECT_EQ(GlobalData::RatingSubmitted(), 1);
    EXPECT_EQ(GlobalData::RatingBelowFour(), 1);
    EXPECT_EQ(game->GetNode()->FindDeep("_levelText")->GetComponent<Text>()->GetText(), "LEVEL 1");
}

}  // namespace
}  // namespace lx
