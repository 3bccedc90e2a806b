/*
 * Turns the values held in GlobalData into what the home screen shows, without touching a scene
 * node. One static table ties a mode to its button, stored-level getter, maximum and optional
 * unlock flag, and the progress texts and totals come from walking that table. The daily panel and
 * the leaderboard look are decided apart from it, from GlobalData's counters and flags. Stored
 * levels are read anew on each call, so a text is only as fresh as its last request.
 */
#include "screens/home/MainMenuRules.h"

#include "state/GlobalData.h"

namespace lx::MainMenuRules {

namespace {
using G = GlobalData;
using M = GameModes;
}  // namespace

const std::vector<ModeRow>& Rows() {
    // Built on the first call and constant from then on, so pointers into it stay valid while the
    // program runs. Entries are positional and must follow ModeRow's field order; a getter of the
    // wrong mode has the same type and would compile unnoticed.
    static const std::vector<ModeRow> rows = {
        {"play", "PlayLexorraButton", M::Lexorra, &G::PlayerLexorraLevel, G::MaxNumberOfLexorraLevels, nullptr,
         nullptr, "", -1},
        {"dingbats", "DingbatsButton", M::Dingbats, &G::PlayerCurrentDingbatsLevel, G::MaxNumberOfDingbatsLevels,
         &G::ShowDingbatsUnlockAnim, &G::SetShowDingbatsUnlockAnim, "Tap to unlock!", -1},
        {"wordPetals", "WordPetalsButton", M::WordPetals, &G::PlayerCurrentWordPetalsLevel,
         G::MaxNumberOfWordPetalsLevels, &G::ShowWordPetalsUnlockAnim, &G::SetShowWordPetalsUnlockAnim,
         "Tap to Unlock!", -1},
        {"hardLevels", "HardLevelNonRewardedButton", M::HardLevelsNonRewarded, &G::PlayerNonRewardedHardLevel,
         G::MaxNumberOfNonRewardedHardLevels, nullptr, nullptr, "", -1},
        {"extreme", "ExtremeLevelsButton", M::ExtremeChallenge, &G::PlayerCurrentExtremeChallengeLevel,
         G::MaxNumberOfExtremeChallengeLevels, &G::ShowExtremeChallengeUnlockAnim,
         &G::SetShowExtremeChallengeUnlockAnim, "Tap to unlock!", -1},
        {"animal", "ChallengeButton_Animal", M::AnimalChallengeSet, &G::PlayerAnimalChallengeLevel,
         G::MaxNumberOfAnimalChallengeLevels, nullptr, nullptr, "", 0},
        {"fruitsAndVeggies", "ChallengeButton_FruitsAndVeggies", M::FruitsAndVeggiesChallengeSet,
         &G::PlayerFruitsAndVeggiesChallengeLevel, G::MaxNumberOfFruitsAndVeggiesChallengeLevels,
         &G::ShowFruitsAndVeggiesUnlockAnim, &G::SetShowFruitsAndVeggiesUnlockAnim, "Tap to Unlock!", 1},
        {"carBrands", "ChallengeButton_CarBrands", M::CarBrandsChallengeSet, &G::PlayerCarBrandsChallengeLevel,
         G::MaxNumberOfCarBrandsChallengeLevels, &G::ShowCarBrandsUnlockAnim, &G::SetShowCarBrandsUnlockAnim,
         "Tap to Unlock!", 2},
        {"girlNames", "ChallengeButton_GirlNames", M::GirlNamesChallengeSet, &G::PlayerGirlNamesChallengeLevel,
         G::MaxNumberOfGirlNamesChallengeLevels, &G::ShowGirlNamesUnlockAnim, &G::SetShowGirlNamesUnlockAnim,
         "Tap to Unlock!", 3},
        {"flowerNames", "ChallengeButton_FlowerNames", M::FlowerNamesChallengeSet,
         &G::PlayerFlowerNamesChallengeLevel, G::MaxNumberOfFlowerNamesChallengeLevels, &G::ShowFlowerNamesUnlockAnim,
         &G::SetShowFlowerNamesUnlockAnim, "Tap to Unlock!", 4},
        {"boyNames", "ChallengeButton_BoyNames", M::BoyNamesChallengeSet, &G::PlayerBoyNamesChallengeLevel,
         G::MaxNumberOfBoyNamesChallengeLevels, &G::ShowBoyNamesUnlockAnim, &G::SetShowBoyNamesUnlockAnim,
         "Tap to Unlock!", 5},
        {"moviesNames", "ChallengeButton_MoviesNames", M::MoviesChallengeSet, &G::PlayerMoviesChallengeLevel,
         G::MaxNumberOfMoviesChallengeLevels, &G::ShowMoviesUnlockAnim, &G::SetShowMoviesUnlockAnim,
         "Tap to Unlock!", 6},
        {"riddles", "ChallengeButton_Riddles", M::RiddlesChallengeSet, &G::PlayerRiddlesChallengeLevel,
         G::MaxNumberOfRiddlesChallengeLevels, &G::ShowRiddlesUnlockAnim, &G::SetShowRiddlesUnlockAnim,
         "Tap to Unlock!", 7},
    };
    return rows;
}

// A mode without a row, such as one this table does not list, gives null, so callers have to test
// the result.
const ModeRow* RowOf(GameModes mode) {
    for (const ModeRow& row : Rows())
        if (row.mode == mode) return &row;
    return nullptr;
}

// With a maximum of 50, a stored 1 shows 0, a stored 49 shows 48 and a stored 50 shows 50: the
// final step jumps by two.
int ShownProgress(int storedLevel, int maximum) { return storedLevel == maximum ? storedLevel : storedLevel - 1; }

static int Shown(const ModeRow& row) { return ShownProgress(G::ParseIntLenient(row.level()), row.maximum); }

std::string ProgressText(const ModeRow& row) {
    return std::to_string(Shown(row)) + "/" + std::to_string(row.maximum);
}

int TotalLevels() {
    // The daily challenge and the rewarded hard levels have no row, so their maxima are added by
    // hand. A mode that gains a row must leave this line, or it would count twice.
    int total = G::MaxNumberOfDailyChallengeLevels + G::MaxNumberOfRewardedHardLevels;
    for (const ModeRow& row : Rows()) total += row.maximum;
    return total;
}

std::string TotalLevelsPlayedText(int grandTotal) {
    return std::to_string(grandTotal) + "/" + std::to_string(TotalLevels()) + " Completed";
}

std::string TotalMoreLevelsPlayedText() {
    int shown = 0;
    for (const ModeRow& row : Rows())
        if (row.mode != M::Lexorra) shown += Shown(row);
    return std::to_string(shown) + "/" + std::to_string(TotalLevels() - G::MaxNumberOfLexorraLevels);
}

DailyPanelState DailyChallengePanel() {
    const int day = G::PlayerCurrentDailyChallengeLevel();
    const bool completed = G::GetDailyChallengeLevelCompleted(day);
    std::string prefix;
    // This test has to come before the plain completed one, or a finished last day would show the
    // locked panel with its countdown to a following day. Once both rewards are taken the default
    // state, with no panel, is returned.
    if (day == G::MaxNumberOfDailyChallengeLevels && completed) {
        // The last day: its bonus stays on offer until both of its rewards are taken.
        if (G::GetDailyChallengeVideoRewardCompleted(day) && G::GetDailyChallengeFreeRewardCompleted(day)) return {};
        prefix = "GET BONUS DAY ";
    } else if (completed) {
        return {DailyPanel::Locked, ""};
    } else {
        prefix = "PLAY DAY ";
    }
    return {DailyPanel::Active, prefix + std::to_string(day)};
}

std::string DailyLockedText() {
    // The locked panel appears when the current day is completed, hence the + 1: after finishing
    // day 3 it announces day 4.
    return "Day " + std::to_string(G::PlayerCurrentDailyChallengeLevel() + 1) + " available in " +
           G::TimeToNextDailyChallenge();
}

// The order decides: opening every mode skips the spotlight altogether, and the spotlight needs
// both enough levels and an unfinished tutorial. Locked is what remains when the tutorial is
// undone and the total too low.
LeaderboardLook LeaderboardButtonLook() {
    if (G::UnlockAllChallenges()) return LeaderboardLook::Open;
    if (G::GrandTotalOfLevelsPlayed() >= G::LeaderboardUnlockLevel && !G::LeaderboardTutorialCompleted())
        return LeaderboardLook::Spotlight;
    if (G::LeaderboardTutorialCompleted()) return LeaderboardLook::Open;
    return LeaderboardLook::Locked;
}

// Goes by the total alone, not by the tutorial flag. A total equal to the unlock level already
// counts as unlocked, which matches the >= of the spotlight test.
bool LeaderboardLocked() {
    return !G::UnlockAllChallenges() && G::GrandTotalOfLevelsPlayed() < G::LeaderboardUnlockLevel;
}

std::string LeaderboardLockedHint(int levelsCompleted) {
    return "You must complete " + std::to_string(G::LeaderboardUnlockLevel) +
           " levels to unlock Leaderboard!\n<color=#802bb2> Levels completed: " + std::to_string(levelsCompleted) +
           "</color>";
}

}  // namespace lx::MainMenuRules
