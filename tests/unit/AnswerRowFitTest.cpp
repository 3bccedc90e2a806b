// The answer rows on the real play screen: for the longest answers of every level table, each
// slot row fits inside the screen with its margin, sits centred, and two rows (with the tick
// cue under the first) stay clear of each other, the picture card and the assist buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "StateTestSupport.h"
#include "platform/App.h"
#include "platform/EventSystem.h"
#include "platform/Layout.h"
#include "platform/Node.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "play/MainGameController.h"
#include "play/PlayRules.h"
#include "services/AnalyticsManager.h"
#include "shell/Game.h"
#include "shell/UIBaseBox.h"
#include "shell/UIManager.h"

namespace lx {
namespace {

using M = GameModes;
constexpr float kCanvasWidth = 1080, kMargin = 40;

// One level table: its game mode, its keys from firstKey to firstKey + count - 1, and the call
// that makes a key the level to play.
struct Table { M mode; int firstKey, count; std::function<void(int)> set; };

// Many tables keep a current and a highest level, both saved as text. Both are set to the same
// key, so the level under test is also the highest one reached.
void Both(void (*cur)(const std::string&), void (*high)(const std::string&), int key) {
    high(std::to_string(key));
    cur(std::to_string(key));
}

// The rewarded hard levels count from 0, and like the daily challenge they have one setter that
// takes the number itself. The test picks the first two entries by index, so their places must not
// change.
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
    // Only good for comparing rows, not a measure on the screen. "AB CD" gives 4 + 40/96, about
    // 4.42, so it is narrower than a word of five letters.
    float u = 0;
    for (char c : row) u += PlayRules::IsBlank(c) ? 40.f / 96.f : 1.f;
    return u;
}

// Starts inside out, so that the first point added sets all four edges. If nothing is added, the
// centre comes out as 0, which fails the check for 540 in the test.
struct Extent { float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f; };

Extent WorldExtent(const Node* n) {
    Rect r = n->LocalRect();
    Affine m = n->WorldMatrix();
    Extent e;
    // Two opposite corners are enough as long as nodes are moved, scaled or mirrored; a node
    // turned by an odd angle would need all four.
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
        // Slots that are switched off or waiting to be destroyed may still hang under the row
        // after a level change, and would make it look wider than it is. The rfind at position 0
        // tests for a name prefix.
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
    // Ticks are children of the slots, so the search goes two levels down. It goes by name alone
    // and never asks whether a tick is active.
    for (auto& c : row->Children())
        for (auto& t : c->Children())
            if (t->Name().rfind("SlotTick_", 0) == 0) bottom = std::min(bottom, WorldExtent(t.get()).bottom);
    return bottom;
}

// Builds the real UI from its layout and steps it with virtual frames, so the rows are measured
// where the game itself puts them.
class AnswerRowFitTest : public test::GlobalDataTest {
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
        RegisterGameComponents();
        // Events the game records during the test go into the temporary directory.
        AnalyticsManager::SetEventsFile(dir / "events.jsonl");
        // The saved flags are set before the UIManager is built, so the game starts as it would
        // for a player who has finished the tutorials.
        GlobalData::SetTutorialsCompleted(1);
        GlobalData::SetWordPetalsTutorialCompleted(1);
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
    // Runs 60 virtual frames for each second asked for, rounded to the nearest: 0.5 gives 30. No
    // real time is spent waiting.
    static void RunFor(double seconds) {
        for (int i = 0, n = int(seconds * 60 + 0.5); i < n; ++i) App::StepVirtualFrame();
    }
    // As a member it outlives TearDown, so the directory goes only after analytics has let go of
    // the file in it.
    test::TempDir dir;
};

TEST_F(AnswerRowFitTest, LongestAnswersOfEveryTableFitCentredAndClearOfTheirNeighbours) {
    struct Case { const Table* table; int key; };
    // Each case keeps a pointer into this vector, so it must not grow or be replaced once cases
    // are being collected.
    std::vector<Table> tables = Tables();
    std::vector<Case> cases;
    auto* game = MainGameController::Instance();
    ASSERT_NE(game, nullptr);
    for (const Table& t : tables) {
        // Per table: the longest answer and the answer with the widest row.
        GlobalData::CurrentGameMode = t.mode;
        int longest = -1, widest = -1;
        size_t longestLen = 0;
        float widestUnits = 0;
        for (int k = t.firstKey; k < t.firstKey + t.count; ++k) {
            t.set(k);
            // Asks the game for the answer of the level just set, so mode and key must both be in
            // place. No screen is shown yet, which keeps the scan of whole tables cheap.
            std::string a = game->GetPuzzlePhrase();
            auto rows = PlayRules::SplitRows(a);
            // The two measures can pick different levels: a long answer may be split into two rows
            // while a shorter one stays in a single, wider row.
            float u = std::max(Units(rows.first), Units(rows.second));
            if (a.size() > longestLen) longestLen = a.size(), longest = k;
            if (u > widestUnits) widestUnits = u, widest = k;
        }
        // Empty answers never beat a length of 0, so a table without text leaves longest at -1,
        // below any first key.
        ASSERT_GE(longest, t.firstKey) << "no answers in table of mode " << int(t.mode);
        cases.push_back({&t, longest});
        if (widest != longest) cases.push_back({&t, widest});
    }
    // Levels seen off-centre or off the screen before.
    for (int k : {83, 88, 155, 158, 223}) cases.push_back({&tables[0], k});
    cases.push_back({&tables[1], 9});

    for (const Case& c : cases) {
        GlobalData::CurrentGameMode = c.table->mode;
        c.table->set(c.key);
        game->ChangeLevelFromLevelsMenu();
        UIManager::Instance()->ShowUIPanel(GameScreen::MainGame);
        // Half a second of frames lets the new level build its rows and the old slots go before
        // anything is measured.
        RunFor(0.5);
        const std::string answer = game->puzzleAnswer;
        SCOPED_TRACE("mode " + std::to_string(int(c.table->mode)) + " level " + std::to_string(c.key) + " " + answer);
        ASSERT_FALSE(answer.empty());
        // The game takes one key press for each letter slot, so blanks in the answer must not
        // count.
        ASSERT_EQ(GlobalData::MaxNumberOfKeyboardClicksAllowed, PlayRules::LetterSlotCount(answer));

        const Extent card = WorldExtent(game->GetNode()->FindDeep("PuzzleCard"));
        const Extent assists = WorldExtent(game->GetNode()->FindDeep("HintButton"));
        bool two = game->AnswerRow(1)->ActiveSelf();
        // The second row must be active exactly when the split rule gives two rows, since the
        // number of rows measured below depends on it.
        EXPECT_EQ(two, PlayRules::SplitRows(answer).twoRows);
        std::vector<Extent> rows;
        std::vector<float> ticks;
        for (int r = 0; r < (two ? 2 : 1); ++r) {
            Extent e = SlotsExtent(game->AnswerRow(r));
            // With the margin of 40 a row has to stay between 40 and 1040 and be centred at 540.
            // The half unit allows for rounding.
            EXPECT_GE(e.left, kMargin - 0.5f) << "row " << r;
            EXPECT_LE(e.right, kCanvasWidth - kMargin + 0.5f) << "row " << r;
            EXPECT_NEAR((e.left + e.right) / 2, kCanvasWidth / 2, 0.5f) << "row " << r;
            rows.push_back(e);
            ticks.push_back(TickBottom(game->AnswerRow(r)));
        }
        // The y axis points up, so lying under the card means a top edge at least 12 below the
        // card's bottom edge.
        EXPECT_LE(rows.front().top, card.bottom - 12) << "first row under the picture card";
        if (two) {
            // The ticks hang below their slots, so it is their lower edge, not that of the slots,
            // that has to clear the second row.
            EXPECT_GE(ticks[0], rows[1].top) << "the first row's ticks reach the second row";
        }
        EXPECT_GE(ticks.back(), assists.top + 16) << "last row's ticks too close to the assists";
        // The slots need a gap of 32 and the ticks beneath them only 16, so both are checked
        // against the top of the hint button.
        EXPECT_GE(rows.back().bottom, assists.top + 32) << "last row too close to the assists";
    }
}

}  // namespace
}  // namespace lx
