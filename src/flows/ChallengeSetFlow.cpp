/*
 * Keeps an accepted themed set in step with the mode that plays it. A fixed table pairs sets and
 * modes in both directions. LevelEndRules calls AdvanceOnCompletion for a cleared level, and
 * ContinueAcceptedSet later reads the moved pointer to play on or to open the end screen. Progress
 * lives in GlobalData; nothing is kept here.
 */
#include "flows/ChallengeSetFlow.h"

#include <algorithm>

#include "flows/LevelEndRules.h"
#include "flows/RewardFlows.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "state/GlobalData.h"
#include "ui/UIManager.h"

namespace lx {

namespace {
using M = GameModes;
using G = GlobalData;
// OfferableSet also uses this as its modulus, so the set values have to run from 0 to 7 without
// gaps.
constexpr int kSets = 8;

struct SetMode {
    ChallengeSets set;
    M mode;
};
constexpr SetMode kSetModes[kSets] = {
    {ChallengeSets::Animal, M::AnimalChallengeSet},
    {ChallengeSets::FruitsAndVeggies, M::FruitsAndVeggiesChallengeSet},
    {ChallengeSets::CarBrands, M::CarBrandsChallengeSet},
    {ChallengeSets::GirlNames, M::GirlNamesChallengeSet},
    {ChallengeSets::FlowerNames, M::FlowerNamesChallengeSet},
    {ChallengeSets::BoyNames, M::BoyNamesChallengeSet},
    {ChallengeSets::MoviesNames, M::MoviesChallengeSet},
    {ChallengeSets::Riddles, M::RiddlesChallengeSet},
};

int LevelCount(int set) { return G::NumberOfLevelsInCurrentChallengeSet(set); }
}  // namespace

GameModes ChallengeSetFlow::ModeOfSet(int challengeSet) {
    for (const SetMode& s : kSetModes)
        if (int(s.set) == challengeSet) return s.mode;
    return M::Lexorra;
}

int ChallengeSetFlow::SetOfMode(GameModes mode) {
    for (const SetMode& s : kSetModes)
        if (s.mode == mode) return int(s.set);
    return -1;
}

bool ChallengeSetFlow::PlayingAcceptedSet() {
    const int set = G::CurrentChallengeSet();
    if (set == -1 || SetOfMode(G::CurrentGameMode) != set) return false;
    const LevelEndRules::Ladder* ladder = LevelEndRules::LadderOf(G::CurrentGameMode);
    // Being in the right mode is not enough: with the set on level 4, replaying level 2 gives
    // false.
    return ladder && LevelEndRules::Parse(ladder->current()) == G::CurrentChallengeSetCurrentLevel();
}

bool ChallengeSetFlow::AcceptedSetFinished() {
    const int set = G::CurrentChallengeSet();
    // A set with a count of 0 is not taken as finished, though its pointer of 1 is above 0.
    return set != -1 && LevelCount(set) > 0 && G::CurrentChallengeSetCurrentLevel() > LevelCount(set);
}

void ChallengeSetFlow::AdvanceOnCompletion(GameModes mode, int clearedLevel) {
    const int set = G::CurrentChallengeSet();
    if (set == -1 || SetOfMode(mode) != set) return;
    const int pointer = G::CurrentChallengeSetCurrentLevel();
    // Levels picked from the levels list, or replays of earlier ones, do not move the set.
    if (clearedLevel != pointer || pointer > LevelCount(set)) return;
    // With 20 levels, clearing the last one leaves the pointer at 21, which AcceptedSetFinished
    // reads as done; the test above stops it there.
    G::SetCurrentChallengeSetCurrentLevel(pointer + 1);
    LogInfo() << "ChallengeSet: " << EnumName(ChallengeSets(set)) << " level " << clearedLevel << " of "
              << LevelCount(set) << " done";
}

int ChallengeSetFlow::OfferableSet() {
    const int first = G::ChallengeSetToShow();
    for (int i = 0; i < kSets; ++i) {
        // A negative start counts as 0 and the walk wraps round: from 6, with 6 and 7 cleared, it
        // tries 0 next.
        const int set = ((first < 0 ? 0 : first) + i) % kSets;
        if (G::GetChallengeSetCleared(set) != 1) return set;
    }
    return -1;
}

bool ChallengeSetFlow::OfferDue(int everyLevels) {
    if (G::ChallengeOfferLevelCounter() < everyLevels) return false;
    return G::CurrentChallengeSet() != -1 || OfferableSet() != -1;
}

int ChallengeSetFlow::OfferEveryLevels() {
    if (!Layout::Exists("ChallengeOfferMenu")) return 10;
    // An interval of 0 would make an offer due right after the previous one, so 1 is the least.
    return std::max(1, Layout::Values("ChallengeOfferMenu").Int("offerEveryLevels", 10));
}

void ChallengeSetFlow::EnterAcceptedSet() {
    const int set = G::CurrentChallengeSet();
    if (set == -1) return;
    const M mode = ModeOfSet(set);
    const LevelEndRules::Ladder* ladder = LevelEndRules::LadderOf(mode);
    if (!ladder) return;
    // A finished set's pointer, such as 21 of 20, is held to the last level. The count has to be
    // at least 1 for the clamp.
    const int level = std::clamp(G::CurrentChallengeSetCurrentLevel(), 1, LevelCount(set));
    G::CurrentGameMode = mode;
    G::Batch batch;
    ladder->setCurrent(std::to_string(level));
    // Raised only, so a player who had already reached level 12 in this mode keeps it when the set
    // starts at 1.
    if (LevelEndRules::Parse(ladder->highest()) < level) ladder->setHighest(std::to_string(level));
    G::Prefs().Save();
}

bool ChallengeSetFlow::ContinueAcceptedSet() {
    if (G::CurrentChallengeSet() == -1) return false;
    // Tested first, because EnterAcceptedSet would clamp a finished set to its last level and play
    // that again.
    if (AcceptedSetFinished()) return ShowEndScreen();
    EnterAcceptedSet();
    RewardFlows::PlayCurrentLevel();
    return true;
}

bool ChallengeSetFlow::ShowEndScreen() {
    UIManager* ui = UIManager::Instance();
    // The end screen can destroy itself once hidden, so it is built here before it is shown.
    if (!ui || !ui->InstantiateUIObject(GameScreen::ChallengeEndMenu, true)) {
        LogError() << "ChallengeSet: the end screen could not be built";
        return false;
    }
    ui->ShowUIPanel(GameScreen::ChallengeEndMenu);
    return true;
}

}  // namespace lx
