// The play screen built from its shipped template under the real screen manager, driven by
// taps, keys and virtual frames. Covers the mode variants a fresh harness run cannot reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "GameSceneTestSupport.h"
#include "ads/AdManager.h"
#include "ads/AdNetworkController.h"
#include "app/Game.h"
#include "content/LexorraData.h"
#include "content/RiddlesData.h"
#include "content/WordPetalsData.h"
#include "platform/App.h"
#include "platform/Automation.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "screens/play/MainGameController.h"
#include "services/AnalyticsManager.h"
#include "state/PlayRules.h"
#include "state/PreferenceStoreExtensions.h"
#include "ui/GameManager.h"
#include "ui/GeneralPopupController.h"
#include "ui/ShowHintDialog.h"
#include "ui/UIBaseBox.h"
#include "ui/UIManager.h"

namespace lx {
namespace {

namespace fit {
using M = GameModes;
// Every slot row has to lie between 40 and 1040, with its centre at 540.
constexpr float kCanvasWidth = 1080, kMargin = 40;

// Keys run from firstKey to firstKey + count - 1. set stores a key as the mode's level but leaves
// the mode itself to the caller.
struct Table { M mode; int firstKey, count; std::function<void(int)> set; };

// Storing the same key as level reached and as current level makes it the player's newest level
// and not a replay of an earlier one.
void Both(void (*cur)(const std::string&), void (*high)(const std::string&), int key) {
    high(std::to_string(key));
    cur(std::to_string(key));
}

// The fit test takes entries 0 and 1 by position for its extra levels, so Lexorra and Dingbats
// must stay first and second. HardLevelsRewarded counts from 0, the others from 1, and it and the
// daily set have just a current level to store.
std::vector<Table> Tables() {
    using G = GlobalData;
    return {
        {M::Lexorra, 1, 271, [](int k) { Both(G::SetPlayerCurrentLexorraLevel, G::SetPlayerLexorraLevel, k); }},
        {M::Dingbats, 1, 40, [](int k) { Both(G::SetPlayerCurrentDingbatsLevel, G::SetPlayerDingbatsLevel, k); }},
        {M::WordPetals, 1, 40, [](int k) { Both(G::SetPlayerCurrentWordPetalsLevel, G::SetPlayerWordPetalsLevel, k); }},
        {M::HardLevelsRewarded, 0, 20, [](int k) { G::SetCurrentRewardedHardLevel(k); }},
        {M::HardLevelsNonRewarded, 1, 20,
         [](int k) { Both(G::SetPlayerCurrentNonRewardedHardLevel, G::SetPlayerNonRewardedHardLevel, k); }},
        {M::ExtremeChallenge, 1, 20,
         [](int k) { Both(G::SetPlayerCurrentExtremeChallengeLevel, G::SetPlayerExtremeChallengeLevel, k); }},
        {M::AnimalChallengeSet, 1, 20,
         [](int k) { Both(G::SetPlayerCurrentAnimalChallengeLevel, G::SetPlayerAnimalChallengeLevel, k); }},
        {M::FruitsAndVeggiesChallengeSet, 1, 20,
         [](int k) {
             Both(G::SetPlayerCurrentFruitsAndVeggiesChallengeLevel, G::SetPlayerFruitsAndVeggiesChallengeLevel, k);
         }},
        {M::CarBrandsChallengeSet, 1, 20,
         [](int k) { Both(G::SetPlayerCurrentCarBrandsChallengeLevel, G::SetPlayerCarBrandsChallengeLevel, k); }},
        {M::GirlNamesChallengeSet, 1, 20,
         [](int k) { Both(G::SetPlayerCurrentGirlNamesChallengeLevel, G::SetPlayerGirlNamesChallengeLevel, k); }},
        {M::FlowerNamesChallengeSet, 1, 20,
         [](int k) { Both(G::SetPlayerCurrentFlowerNamesChallengeLevel, G::SetPlayerFlowerNamesChallengeLevel, k); }},
        {M::BoyNamesChallengeSet, 1, 20,
         [](int k) { Both(G::SetPlayerCurrentBoyNamesChallengeLevel, G::SetPlayerBoyNamesChallengeLevel, k); }},
        {M::DailyChallengeSet, 1, 30, [](int k) { G::SetPlayerCurrentDailyChallengeLevel(k); }},
        {M::MoviesChallengeSet, 1, 20,
         [](int k) { Both(G::SetPlayerCurrentMoviesChallengeLevel, G::SetPlayerMoviesChallengeLevel, k); }},
        {M::RiddlesChallengeSet, 1, 20,
         [](int k) { Both(G::SetPlayerCurrentRiddlesChallengeLevel, G::SetPlayerRiddlesChallengeLevel, k); }},
    };
}

// Width of a row text in slot units: a letter is one slot, a blank a spacer of 40/96.
float Units(const std::string& row) {
    // For example "AB C" is three letters and one blank: 3 + 40/96, about 3.42 slots.
    float u = 0;
    for (char c : row) u += PlayRules::IsBlank(c) ? 40.f / 96.f : 1.f;
    return u;
}

// The box starts inside out, so the first point added sets all four edges. If nothing is added,
// left and right average to 0, which fails the check for a centre at 540.
struct Extent { float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f; };

Extent WorldExtent(const Node* n) {
    Rect r = n->LocalRect();
    Affine m = n->WorldMatrix();
    Extent e;
    // Two opposite corners are enough while nodes are not rotated, and the min and max put them in
    // order even if an axis is mirrored. Y grows upwards, so top is the larger value.
    for (Vec2 p : {Vec2{r.x, r.y}, Vec2{r.x + r.w, r.y + r.h}}) {
        Vec2 w = m.Apply(p);
        e.left = std::min(e.left, w.x), e.right = std::max(e.right, w.x);
        e.bottom = std::min(e.bottom, w.y), e.top = std::max(e.top, w.y);
    }
    return e;
}

// The letter slots of a row (spacers carry no picture and do not count).
Extent SlotsExtent(const Node* row) {
    Extent e;
    for (auto& c : row->Children()) {
        // Slots waiting to be destroyed may still hang in the tree after a level change and would
        // widen the row. The rfind from position 0 tests for a name that begins with Slot_.
        if (!c->ActiveSelf() || c->IsPendingDestroy() || c->Name().rfind("Slot_", 0) != 0) continue;
        Extent s = WorldExtent(c.get());
        e.left = std::min(e.left, s.left), e.right = std::max(e.right, s.right);
        e.bottom = std::min(e.bottom, s.bottom), e.top = std::max(e.top, s.top);
    }
    return e;
}

// Lowest edge of the tick cues under a row's slots (shown or not: they take their place).
float TickBottom(const Node* row) {
    float bottom = 1e9f;
    for (auto& c : row->Children())
        for (auto& t : c->Children())
            if (t->Name().rfind("SlotTick_", 0) == 0) bottom = std::min(bottom, WorldExtent(t.get()).bottom);
    return bottom;
}

}  // namespace fit

// Input goes in through named nodes and key events, and results are read from the controller,
// GlobalData and the event log. The static helpers work on the current MainGameController, so
// Start has to come before them.
class MainGameControllerTest : public test::GameScene {
protected:
    // Stored levels must be set before this call when a test wants a particular first puzzle,
    // because starting the screens already prepares one.
    MainGameController* Start() {
        StartScreens();
        return MainGameController::Instance();
    }
    // What a flow does to send the player to a level of another mode.
    void PlayMode(GameModes mode) {
        // The mode comes first because the level is prepared from it, and the screen is shown
        // last. The half second that follows counts as play time, which the timer test subtracts.
        GlobalData::CurrentGameMode = mode;
        MainGameController::Instance()->ChangeLevelFromLevelsMenu();
        UIManager::Instance()->ShowUIPanel(GameScreen::MainGame);
        RunFor(0.5);
    }
    static void Tap(const std::string& name) {
        Node* n = Automation::FindNode(name);
        ASSERT_NE(n, nullptr) << name;
        std::string why;
        // An ASSERT in a helper ends the helper and not the test, so after a failed tap the test
        // still runs on.
        ASSERT_TRUE(Automation::Tap(n, why)) << why;
        Frame();
    }
    static void Type(const std::string& letters) {
        // Key names are matched as written: letters must be upper case, and a blank has no letter
        // key, so callers remove blanks from an answer before typing it.
        for (char c : letters) Tap(std::string("Key_") + c);
    }
    static void Key(const KeyEvent& e) {
        EventSystem::KeyDown(e);
        Frame();
    }
    // The index counts letters across the whole answer without its blank: in SNOW ANGEL, 4 is the
    // A.
    static Color SlotColour(int i) { return MainGameController::Instance()->_instantiatedTextsAndUnderscores[size_t(i)]->color; }
    static bool Active(const std::string& name) {
        Node* n = MainGameController::Instance()->GetNode()->FindDeep(name);
        // A name that is not found also gives false.
        return n && n->ActiveInHierarchy();
    }
    // Names sent to the analytics service; `channel` picks another stream ("engine").
    std::vector<std::string> Events(const std::string& channel = "") const {
        // The log holds one JSON object per line. Entries without a channel count as the empty
        // one, which is the default here, and file order is kept so that tests can compare
        // positions.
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
};

TEST_F(MainGameControllerTest, CompletedWordsTakeTheCorrectColourAndBackspaceUndoesIt) {
    GlobalData::SetPlayerCurrentLexorraLevel("37");  // SNOW ANGEL
    GlobalData::SetPlayerLexorraLevel("37");
    auto* game = Start();
    ASSERT_EQ(game->puzzleAnswer, "SNOW ANGEL");
    Type("SNO");
    RunFor(0.3);
    EXPECT_EQ(SlotColour(0), game->normalAnswerColor);
    // W completes SNOW, so its four letters change colour together. X is wrong for the first
    // letter of ANGEL and keeps the normal colour.
    Type("WX");
    RunFor(0.3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SlotColour(i), game->correctAnswerColor) << i;
    EXPECT_EQ(SlotColour(4), game->normalAnswerColor);
    // Takes back the X. The finished word before it must keep its colour.
    game->OnClick_BackspaceButton();
    RunFor(0.3);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(SlotColour(i), game->correctAnswerColor) << i;
    // An emptied slot is shown by a fully transparent colour.
    EXPECT_EQ(SlotColour(4).a, 0.f);
    // Removing the W breaks the word, so the three letters left return to the normal colour.
    game->OnClick_BackspaceButton();
    RunFor(0.3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SlotColour(i), game->normalAnswerColor) << i;
    EXPECT_EQ(SlotColour(3).a, 0.f);
    EXPECT_EQ(game->currentAnswer, "SNO");
    // The count follows the letters on the board: five typed, two taken back.
    EXPECT_EQ(GlobalData::CurrentNumberOfKeyboardClicks, 3);
}

TEST_F(MainGameControllerTest, PhysicalKeyboardTypesAndDeletesLikeTheKeys) {
    auto* game = Start();  // RAINBOW
    // Either case is accepted; both letters arrive as upper case.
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
    // solveAt is in seconds of a 60 second timer. Solving at 8 s earns 6 stars, at 25 s 4 and at
    // 45 s 2, and the bar takes the first, second and third colour.
    struct Case { int level; double solveAt; int colour; int stars; };
    const std::vector<Case> cases = {{1, 8, 0, 6}, {2, 25, 1, 4}, {3, 45, 2, 2}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.level);
        GlobalData::SetPlayerCurrentExtremeChallengeLevel(std::to_string(c.level));
        GlobalData::SetPlayerExtremeChallengeLevel(std::to_string(c.level));
        int before = GlobalData::PlayerTotalNumberOfStars();
        PlayMode(GameModes::ExtremeChallenge);
        EXPECT_TRUE(Active("_extremeLevelStarProgressBarGO"));
        // PlayMode has already used 0.5 s, and 0.2 s is left for typing at one frame per letter.
        // For the first case 7.3 s are run here.
        RunFor(c.solveAt - 0.5 - 0.2);
        EXPECT_EQ(bar()->color, LayoutProps::ParseColor(colours[size_t(c.colour)], "colour"));
        // The bar empties evenly: at 25 s it stands at 1 - 25/60, about 0.58. The tolerance of
        // 0.02 is 1.2 s of the timer and so covers the 0.2 s held back for typing.
        EXPECT_NEAR(bar()->fillAmount, 1 - c.solveAt / 60, 0.02);
        std::string answer = game->puzzleAnswer;
        // Typing goes by letter keys, so the blanks are taken out.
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
    // Level 2 earned 4 stars in the loop above. Solving it at once is worth 6, and just the
    // difference of 2 is added to the total.
    EXPECT_EQ(GlobalData::PlayerTotalNumberOfStars() - before, 2);
    EXPECT_EQ(GlobalData::CurrentExtremeLevelStars(), 6);
}

TEST_F(MainGameControllerTest, WordPetalsLevelShowsTheFlowerAndItsTutorialClosesOnBack) {
    auto* game = Start();
    PlayMode(GameModes::WordPetals);
    EXPECT_EQ(game->GetNode()->FindDeep("_levelText")->GetComponent<Text>()->GetText(), "WORD PETALS 1");
    auto petals = WordPetalsData::Instance().GetPetalsText(1);
    // Stops here if level 1 has no petals, since the result is dereferenced below.
    ASSERT_TRUE(petals);
    // Words are stored in any case and shown in capitals. Checking the first and the last label
    // catches words put into the wrong places.
    EXPECT_EQ(game->GetNode()->FindDeep("_firstWordATextTMP")->GetComponent<Text>()->GetText(),
              PlayRules::ToUpper(petals->firstWordA));
    EXPECT_EQ(game->GetNode()->FindDeep("_thirdWordBTextTMP")->GetComponent<Text>()->GetText(),
              PlayRules::ToUpper(petals->thirdWordB));
    // While the tutorial is up the flower stays hidden; closing it swaps the two and records the
    // tutorial as done.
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
    EXPECT_EQ(UIManager::CurrentScreenName(), "DailyChallengeMenu");  // a daily puzzle's list is its calendar
    PlayMode(GameModes::RiddlesChallengeSet);
    // The button is back after the daily puzzle hid it, so its visibility is set again for each
    // mode.
    EXPECT_TRUE(Active("SkipLevel"));
    EXPECT_TRUE(Active("_riddlePuzzleTextTMP"));
    EXPECT_FALSE(Active("_puzzleImage"));
    EXPECT_EQ(game->GetNode()->FindDeep("_riddlePuzzleTextTMP")->GetComponent<Text>()->GetText(),
              RiddlesData::Instance().GetRiddlesRiddleLevelText(1));
}

TEST_F(MainGameControllerTest, CountryBrandAndMovieLevelsCarryATypeLabel) {
    auto* game = Start();
    struct Case { const char* level; bool labelled; };
    // The level without a label comes last, so the label left from the level before has to be
    // hidden again.
    for (auto c : {Case{"27", true}, Case{"32", true}, Case{"26", false}}) {
        SCOPED_TRACE(c.level);
        GlobalData::SetPlayerLexorraLevel(c.level);
        GlobalData::SetPlayerCurrentLexorraLevel(c.level);
        PlayMode(GameModes::Lexorra);
        EXPECT_EQ(Active("_levelTypeTextTMP"), c.labelled);
        if (c.labelled) {
            EXPECT_EQ(game->GetNode()->FindDeep("_levelTypeTextTMP")->GetComponent<Text>()->GetText(),
                      LexorraData::Instance().GetLexorraRiddleLevelText(std::stoi(c.level)));
            // The pill overlaps the card's translucent frame and must be drawn after it.
            std::vector<Node*> drawn;
            // The list holds active nodes in drawing order, so a higher position means drawn on
            // top.
            Scene::CollectActive(Scene::Root(), drawn);
            auto at = [&](const char* name) {
                return std::find(drawn.begin(), drawn.end(), game->GetNode()->FindDeep(name)) - drawn.begin();
            };
            EXPECT_GT(at("LevelTypeContainer"), at("PuzzleCard"));
            EXPECT_GT(at("LevelTypeContainer"), at("_puzzleImage"));
        }
    }
}

TEST_F(MainGameControllerTest, ReturningFromAnotherScreenRebuildsOnlyBeforeTyping) {
    GlobalData::SetPlayerCurrentLexorraLevel("12");
    GlobalData::SetPlayerLexorraLevel("12");
    auto* game = Start();
    EXPECT_EQ(Count("c_LevelStart_12"), 1);
    auto engine = Events("engine");
    // The start of a level is also sent to the engine stream, once.
    EXPECT_EQ(std::count(engine.begin(), engine.end(), "c_LevelStart_12"), 1);
    // A stand-in settings screen, so the play screen is hidden and shown back.
    Node* settings = UIManager::Instance()->GetNode()->CreateChild("SettingsMenu(Clone)");
    // The box must be in gameScreens for the manager to find it, and its node is made inactive so
    // that it opens like a real closed screen.
    UIManager::Instance()->gameScreens.push_back(settings->AddComponent<UIBaseBox>());
    settings->SetActive(false);
    game->OnClick_SettingsButton();
    UIBaseBox::CurrentBox()->Back();
    RunFor(1);
    // Nothing was typed, so coming back prepares the level again and reports a second start.
    EXPECT_EQ(Count("c_LevelStart_12"), 2);
    Type(game->puzzleAnswer.substr(0, 2));
    game->OnClick_SettingsButton();
    UIBaseBox::CurrentBox()->Back();
    RunFor(1);
    // With two letters on the board the level is left alone: no third start, and the letters are
    // still there.
    EXPECT_EQ(Count("c_LevelStart_12"), 2);
    EXPECT_EQ(game->currentAnswer, game->puzzleAnswer.substr(0, 2));
}

TEST_F(MainGameControllerTest, AttentionBouncesKeepStillUnderAPopupAndResumeAfterIt) {
    GlobalData::SetPlayerCurrentLexorraLevel("12");
    GlobalData::SetPlayerLexorraLevel("12");
    // Enough bulbs for the hint button to open its dialog, which is the popup this test needs.
    GlobalData::SetBulbCounter("500");
    auto* game = Start();
    Node* claim = game->GetNode()->FindDeep("RewardBulbsButton");
    Node* hint = game->GetNode()->FindDeep("HintButton");
    ASSERT_NE(claim, nullptr);
    ASSERT_NE(hint, nullptr);
    // Frames over `seconds` in which each button was off its resting scale.
    auto moved = [&](double seconds) {
        std::pair<int, int> n{0, 0};
        for (int i = 0, f = int(seconds * 60); i < f; ++i) {
            Frame();
            // The resting scale is exactly 1, so an exact comparison marks each frame of a bounce.
            n.first += claim->localScale.x != 1.f;
            n.second += hint->localScale.x != 1.f;
        }
        return n;
    };
    auto before = moved(6);  // the claim button bounces from 3 s, the others at 5 s
    EXPECT_GT(before.first, 0);
    EXPECT_GT(before.second, 0);
    game->OnClick_HintButton();
    ASSERT_TRUE(UIManager::Instance()->HasOpenPopup());
    RunFor(1.5);  // a bounce already under way ends
    // 25 seconds is well past the 3 s and 5 s after which the buttons began to bounce, so a timer
    // still running under the popup would show.
    auto covered = moved(25);
    EXPECT_EQ(covered.first, 0);
    EXPECT_EQ(covered.second, 0);
    EXPECT_FALSE(Tweens::IsTweening(claim));
    ShowHintDialog::Instance()->OnClick_Close();
    RunFor(1);
    ASSERT_FALSE(UIManager::Instance()->HasOpenPopup());
    // The claim is that both move again within 21 seconds, not at which moment.
    auto after = moved(21);
    EXPECT_GT(after.first, 0);
    EXPECT_GT(after.second, 0);
}

TEST_F(MainGameControllerTest, StoredLevelBeyondTheTableIsRepaired) {
    // Written straight to the store under its key, past the setters, to get a level beyond the 271
    // of the table.
    PreferenceStoreExtensions::SetToStore(SafeInt(300), GlobalData::newCurrentLXPlayerPrefKey);
    // Drops the values held in memory, so that the next read comes from the store.
    GlobalData::ResetRuntime();
    GlobalData::SetTutorialsCompleted(1);
    auto* game = Start();
    EXPECT_EQ(GlobalData::PlayerCurrentLexorraLevel(), "1");
    // The level reached is cut to the last one in the table, 271, while the current level starts
    // over at 1, whose answer is RAINBOW.
    EXPECT_EQ(GlobalData::PlayerLexorraLevel(), "271");
    EXPECT_EQ(game->puzzleAnswer, "RAINBOW");
}

TEST_F(MainGameControllerTest, AssistEventsAndMilestones) {
    GlobalData::SetPlayerCurrentLexorraLevel("12");
    GlobalData::SetPlayerLexorraLevel("12");
    // Ten played levels are enough for the first milestone, which is sent when Start prepares the
    // level.
    GlobalData::SetGrandTotalOfLevelsPlayed(10);
    auto* game = Start();
    test::LogCapture log;
    game->OnClick_HintButton();  // 0 bulbs: not granted, still reported
    game->OnClick_SkipLevel();
    RunFor(0.5);
    // Without enough bulbs the skip leads to the shop, and no confirmation popup is made.
    EXPECT_EQ(UIManager::CurrentScreenName(), "ShopMenu");  // the free-bulb route
    EXPECT_EQ(GeneralPopupController::Instance(), nullptr);
    auto e = Events();
    // Gives an event's position in the log, so a smaller number means it was sent earlier.
    auto at = [&](const std::string& n) { return std::find(e.begin(), e.end(), n) - e.begin(); };
    EXPECT_EQ(Count("c_reach_level_10"), 1);
    EXPECT_LT(at("c_hint"), at("c_hint_level12"));
    EXPECT_EQ(Count("c_hint_level12"), 1);
    // The press is reported even though the skip is not granted; the event naming the level is
    // sent only for a real skip.
    EXPECT_EQ(Count("c_skip"), 1);
    EXPECT_EQ(Count("c_skip_level12"), 0);
    EXPECT_EQ(GlobalData::BulbCounter(), "0");
    // Prepared again with ten levels played: the milestone is not sent twice.
    game->ChangeLevelFromLevelsMenu();
    UIManager::Instance()->ShowUIPanel(GameScreen::MainGame);
    RunFor(1);
    // The second start shows that the level really was prepared again, so the single milestone
    // below is not just a missing run.
    EXPECT_EQ(Count("c_LevelStart_12"), 2);
    EXPECT_EQ(Count("c_reach_level_10"), 1);
}

TEST_F(MainGameControllerTest, PlayTimeMilestonesCountTheTimeUpToThePreparedLevel) {
    GlobalData::SetPlayerCurrentLexorraLevel("51");
    GlobalData::SetPlayerLexorraLevel("51");
    GlobalData::SetGrandTotalOfLevelsPlayed(50);
    GlobalData::SetReachLevelEvent(20);
    auto* game = Start();
    EXPECT_EQ(Count("c_reach_level_50"), 0);  // not ten minutes of play yet
    // Loaded after the first start, so the token for milestone 50 is there when the milestone is
    // reached.
    Config::LoadFromJson({{"attribution", {{"tokens", {{"50", "tok050"}}}}}});
    // Play time is measured from here, so the 601 seconds below are one second more than the ten
    // minutes needed.
    GameManager::startingTime = WallClock::Now();
    WallClock::Advance(601);  // playing, then the next level is prepared
    game->ChangeLevelFromLevelsMenu();
    UIManager::Instance()->ShowUIPanel(GameScreen::MainGame);
    RunFor(1);
    EXPECT_EQ(Count("c_reach_level_50"), 1);
    // Exactly one entry on this stream, sent along with the milestone.
    EXPECT_EQ(Events("attribution"), std::vector<std::string>{"attribution"});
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
    // Closing the popup cancels the skip: the 300 bulbs stay, and of the events only the press is
    // sent.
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
    // A confirmed skip costs 100 bulbs: 300 becomes 200 here, and the second set's skip brings it
    // to 100.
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
    // There is no level after 20, so the current level does not move on.
    EXPECT_EQ(GlobalData::PlayerCurrentAnimalChallengeLevel(), "20");
    EXPECT_EQ(GlobalData::BulbCounter(), "100");
    EXPECT_TRUE(GlobalData::GetSkipUsedForCurrentLevel(20));
    EXPECT_EQ(Count("c_challenge_AnimalNames_skip_level_20"), 1);
    // Solving a skipped level later removes its mark.
    PlayMode(GameModes::AnimalChallengeSet);
    std::string answer = game->puzzleAnswer;
    std::erase(answer, ' ');
    Type(answer);
    // Time for the clearing to finish; the mark is checked after that.
    RunFor(2.5);
    EXPECT_FALSE(GlobalData::GetSkipUsedForCurrentLevel(20));
}

TEST_F(MainGameControllerTest, SkippedRewardedHardLevelMarksNoMainLevel) {
    auto* game = Start();
    GlobalData::SetPlayerLexorraLevel("12");
    GlobalData::SetPlayerCurrentLexorraLevel("9");
    // Rewarded level 7, current main level 9 and reached level 12 are all different, so the loop
    // at the end covers a mark stored under any of the three numbers.
    GlobalData::SetCurrentRewardedHardLevel(7);
    PlayMode(GameModes::HardLevelsRewarded);
    game->OnClick_SkipLevel();
    RunFor(0.5);
    GeneralPopupController::Instance()->OnClick_OKButton();
    RunFor(0.5);
    EXPECT_EQ(GlobalData::CurrentGameMode, GameModes::Lexorra);
    // -1 means that no rewarded level is active. After the skip the player is back in the main
    // mode.
    EXPECT_EQ(GlobalData::CurrentRewardedHardLevel(), -1);
    for (int level : {7, 9, 12}) EXPECT_FALSE(GlobalData::GetSkipUsedForCurrentLevel(level)) << level;
}

TEST_F(MainGameControllerTest, ClearedLevelHandsOverToDailyRewardsOnlyWhenAGiftIsDue) {
    auto* game = Start();
    // The ad service is global, so it is restarted here and reset again at the end to keep it from
    // reaching other tests.
    AdManager::Reset();
    AdManager::Init();
    RunFor(0.5);
    ASSERT_TRUE(AdManager::IsInitialized());
    // A precondition: a rewarded video has to be available before the two cases are compared.
    ASSERT_TRUE(AdNetworkController::Instance().IsRewardedVideoAvailable());
    // Stand-ins for the two screens later issues build.
    for (const char* name : {"LevelEnd(Clone)", "DailyRewards(Clone)"}) {
        Node* n = UIManager::Instance()->GetNode()->CreateChild(name);
        UIManager::Instance()->gameScreens.push_back(n->AddComponent<UIBaseBox>());
        n->SetActive(false);
    }
    // The gift is due 24 hours after the last claim, and the cases lie one hour on either side.
    struct Case { double hoursSinceClaim; const char* screen; };
    for (auto c : {Case{23, "LevelEnd"}, Case{25, "DailyRewards"}}) {
        SCOPED_TRACE(c.screen);
        // The claim time is counted back from the test's own clock, so the result does not depend
        // on the real date.
        GlobalData::SetRewardClaimDateTime(GlobalData::DateTimeToText(WallClock::Now().AddHours(-c.hoursSinceClaim)));
        PlayMode(GameModes::Lexorra);
        std::string answer = game->puzzleAnswer;
        Type(answer);
        // Long enough for the cleared level to hand over to the next screen.
        RunFor(2.5);
        EXPECT_EQ(UIManager::CurrentScreenName(), c.screen);
    }
    AdManager::Reset();
}

TEST_F(MainGameControllerTest, RateUsPanelReplacesThePuzzleAtTheRemoteCount) {
    // Has to be stored before Start, because the panel is chosen while the first level is
    // prepared.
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
    // Three stars is below four, so this flag is set along with the one for a submitted rating.
    EXPECT_EQ(GlobalData::RatingBelowFour(), 1);
    // The level held back by the panel is shown once the rating is sent.
    EXPECT_EQ(game->GetNode()->FindDeep("_levelText")->GetComponent<Text>()->GetText(), "LEVEL 1");
}

// For the longest answers of every level table, each slot row fits inside the screen with its
// margin, sits centred, and two rows (with the tick cue under the first) stay clear of each
// other, the picture card and the assist buttons.
TEST_F(MainGameControllerTest, LongestAnswersOfEveryTableFitCentredAndClearOfTheirNeighbours) {
    struct Case { const fit::Table* table; int key; };
    // The cases keep pointers into this vector, so it must not grow or be replaced while they are
    // in use.
    std::vector<fit::Table> tables = fit::Tables();
    std::vector<Case> cases;
    // Otherwise the first WordPetals level would open with its tutorial in place of the flower.
    GlobalData::SetWordPetalsTutorialCompleted(1);
    auto* game = Start();
    for (const fit::Table& t : tables) {
        // Per table: the longest answer and the answer with the widest row.
        GlobalData::CurrentGameMode = t.mode;
        int longest = -1, widest = -1;
        size_t longestLen = 0;
        float widestUnits = 0;
        for (int k = t.firstKey; k < t.firstKey + t.count; ++k) {
            t.set(k);
            // Reads the phrase for the stored mode and level without building the board, so a
            // whole table can be scanned without running a frame.
            std::string a = game->GetPuzzlePhrase();
            auto rows = PlayRules::SplitRows(a);
            // A long answer may be split into two short rows, so the widest row can belong to a
            // shorter answer. That is why length and width are tracked apart.
            float u = std::max(fit::Units(rows.first), fit::Units(rows.second));
            if (a.size() > longestLen) longestLen = a.size(), longest = k;
            if (u > widestUnits) widestUnits = u, widest = k;
        }
        // longest is still -1 if every answer in the table came back empty.
        ASSERT_GE(longest, t.firstKey) << "no answers in table of mode " << int(t.mode);
        cases.push_back({&t, longest});
        // The same level is not built twice when it is both the longest and the widest.
        if (widest != longest) cases.push_back({&t, widest});
    }
    // Levels seen off-centre or off the screen before.
    for (int k : {83, 88, 155, 158, 223}) cases.push_back({&tables[0], k});
    cases.push_back({&tables[1], 9});

    for (const Case& c : cases) {
        // The mode is set before the key, and both before the level is prepared from them.
        GlobalData::CurrentGameMode = c.table->mode;
        c.table->set(c.key);
        game->ChangeLevelFromLevelsMenu();
        UIManager::Instance()->ShowUIPanel(GameScreen::MainGame);
        RunFor(0.5);
        const std::string answer = game->puzzleAnswer;
        SCOPED_TRACE("mode " + std::to_string(int(c.table->mode)) + " level " + std::to_string(c.key) + " " + answer);
        ASSERT_FALSE(answer.empty());
        // Blanks take no input, so the number of letters allowed must equal the number of letter
        // slots.
        ASSERT_EQ(GlobalData::MaxNumberOfKeyboardClicksAllowed, PlayRules::LetterSlotCount(answer));

        const fit::Extent card = fit::WorldExtent(game->GetNode()->FindDeep("PuzzleCard"));
        const fit::Extent assists = fit::WorldExtent(game->GetNode()->FindDeep("HintButton"));
        bool two = game->AnswerRow(1)->ActiveSelf();
        EXPECT_EQ(two, PlayRules::SplitRows(answer).twoRows);
        std::vector<fit::Extent> rows;
        std::vector<float> ticks;
        for (int r = 0; r < (two ? 2 : 1); ++r) {
            fit::Extent e = fit::SlotsExtent(game->AnswerRow(r));
            EXPECT_GE(e.left, fit::kMargin - 0.5f) << "row " << r;
            EXPECT_LE(e.right, fit::kCanvasWidth - fit::kMargin + 0.5f) << "row " << r;
            // Half a unit of tolerance absorbs rounding in the layout.
            EXPECT_NEAR((e.left + e.right) / 2, fit::kCanvasWidth / 2, 0.5f) << "row " << r;
            rows.push_back(e);
            ticks.push_back(fit::TickBottom(game->AnswerRow(r)));
        }
        // Y grows upwards, so the row has to end at least 12 below the card's lower edge.
        EXPECT_LE(rows.front().top, card.bottom - 12) << "first row under the picture card";
        if (two) {
            // The ticks hang below the first row, so their lowest edge and not the slots' is
            // compared with the second row.
            EXPECT_GE(ticks[0], rows[1].top) << "the first row's ticks reach the second row";
        }
        // back() is the second row if there is one and otherwise the first. Its ticks need 16 of
        // room above the assist buttons and its slots 32.
        EXPECT_GE(ticks.back(), assists.top + 16) << "last row's ticks too close to the assists";
        EXPECT_GE(rows.back().bottom, assists.top + 32) << "last row too close to the assists";
    }
}

}  // namespace
}  // namespace lx
