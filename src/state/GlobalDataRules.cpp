// GlobalData's progression rules: level pairs per mode, per-level registries, rotations and
// the daily countdown.
#include <cstdlib>

#include "platform/Log.h"
#include "state/GlobalData.h"

namespace lx {

namespace {
// Each text is the start of a preference key that gets a level number appended, so changing one
// leaves flags already stored under the old text unread.
struct ModePrefixes {
    const char* hint;
    const char* skip;  // nullptr: the mode keeps no skip registry
};

// Indexed by GameModes value 1-15.
const ModePrefixes kPrefixes[16] = {
    {nullptr, nullptr},
    {"hint_used_", "skip_used_"},
    {"dingbats_hint_used_", "dingbats_skip_used_"},
    {"wordpetals_hint_used_", "wordpetals_skip_used_"},
    {"hard_level_hint_used_", nullptr},
    {"non_rewarded_hard_level_hint_used_", "nonRewarded_skip_used_"},
    {"extreme_challenge_level_hint_used_", "extremeChallenge_skip_used_"},
    {"animal_challenge_level_hint_used_", "animal_names_skip_used_"},
    {"fruits_veggies_level_hint_used_", "fruits_veggies_skip_used_"},
    {"car_brands_level_hint_used_", "car_brands_skip_used_"},
    {"girl_names_level_hint_used_", "girl_names_skip_used_"},
    {"flower_names_level_hint_used_", "flower_names_skip_used_"},
    {"boy_names_level_hint_used_", "boy_names_skip_used_"},
    {"daily_challenge_level_hint_used_", nullptr},
    {"movies_level_hint_used_", "movies_skip_used_"},
    {"riddles_hint_used_", "riddles_skip_used_"},
};

// Entry 0 of the table is only a placeholder that lets a mode's value serve directly as its index.
// The range check keeps a value cast from elsewhere from reading outside the table: 15 gives the
// last entry, while 0 and 16 give nullptr.
const ModePrefixes* PrefixesOf(GameModes mode) {
    int v = int(mode);
    return v >= 1 && v <= 15 ? &kPrefixes[v] : nullptr;
}

// The rotation of challenge sets and rewarded hard levels (see the design notes).
int NextInRotation(const std::vector<int>& list, int stored) {
    // A single remaining entry is returned whatever is stored, even when it is lower: {2} with a
    // stored 6 gives 2.
    if (list.size() == 1) return list.front();
    int result = stored;
    for (int n : list) {
        if (n > stored) {
            result = n;
            break;
        }
    }
    if (result != stored) return result;
    return stored < int(list.size()) ? stored : 0;
}

// The presence of the key is the flag, since the daily getters test only HasKey. An existing entry
// is left untouched, so repeated calls cause no further writes.
void WriteFlagOnce(const std::string& key) {
    if (!GlobalData::Prefs().HasKey(key)) GlobalData::Prefs().SetString(key, "1");
}
}  // namespace

// An empty view means that the mode has no registry, and callers must test for it before building
// a key. The view points at a string literal, so it stays valid for the life of the program.
std::string_view GlobalData::HintUsedPrefix(GameModes mode) {
    auto* p = PrefixesOf(mode);
    return p && p->hint ? p->hint : std::string_view();
}
std::string_view GlobalData::SkipUsedPrefix(GameModes mode) {
    auto* p = PrefixesOf(mode);
    return p && p->skip ? p->skip : std::string_view();
}

// Most modes keep their level as text, which is parsed here; the last two cases supply a number
// directly. The switch has no default, so a mode value without a case falls through to 0.
int GlobalData::CurrentPointerOf(GameModes mode) {
    switch (mode) {
        case GameModes::Lexorra: return ParseIntLenient(PlayerCurrentLexorraLevel());
        case GameModes::Dingbats: return ParseIntLenient(PlayerCurrentDingbatsLevel());
        case GameModes::WordPetals: return ParseIntLenient(PlayerCurrentWordPetalsLevel());
        case GameModes::HardLevelsNonRewarded: return ParseIntLenient(PlayerCurrentNonRewardedHardLevel());
        case GameModes::ExtremeChallenge: return ParseIntLenient(PlayerCurrentExtremeChallengeLevel());
        case GameModes::AnimalChallengeSet: return ParseIntLenient(PlayerCurrentAnimalChallengeLevel());
        case GameModes::FruitsAndVeggiesChallengeSet: return ParseIntLenient(PlayerCurrentFruitsAndVeggiesChallengeLevel());
        case GameModes::CarBrandsChallengeSet: return ParseIntLenient(PlayerCurrentCarBrandsChallengeLevel());
        case GameModes::GirlNamesChallengeSet: return ParseIntLenient(PlayerCurrentGirlNamesChallengeLevel());
        case GameModes::FlowerNamesChallengeSet: return ParseIntLenient(PlayerCurrentFlowerNamesChallengeLevel());
        case GameModes::BoyNamesChallengeSet: return ParseIntLenient(PlayerCurrentBoyNamesChallengeLevel());
        case GameModes::MoviesChallengeSet: return ParseIntLenient(PlayerCurrentMoviesChallengeLevel());
        case GameModes::RiddlesChallengeSet: return ParseIntLenient(PlayerCurrentRiddlesChallengeLevel());
        case GameModes::HardLevelsRewarded: return CurrentRewardedHardLevel();
        case GameModes::DailyChallengeSet: return PlayerCurrentDailyChallengeLevel();
    }
    return 0;
}

// The hint registry takes its level number through this method, so the reader and the writer of a
// hint flag build the same key.
int GlobalData::LevelNumberForRegistry(GameModes mode) { return CurrentPointerOf(mode); }

// The first number is the highest level reached and the second the current one; callers unpacking
// the pair must keep that order.
std::pair<int, int> GlobalData::PlayerCurrentAndHighestLevelsInCurrentGameMode() {
    auto pair = [](const std::string& highest, const std::string& current) {
        return std::pair<int, int>(ParseIntLenient(highest), ParseIntLenient(current));
    };
    switch (CurrentGameMode) {
        case GameModes::Lexorra: return pair(PlayerLexorraLevel(), PlayerCurrentLexorraLevel());
        case GameModes::Dingbats: return pair(PlayerDingbatsLevel(), PlayerCurrentDingbatsLevel());
        case GameModes::WordPetals: return pair(PlayerWordPetalsLevel(), PlayerCurrentWordPetalsLevel());
        case GameModes::HardLevelsNonRewarded:
            return pair(PlayerNonRewardedHardLevel(), PlayerCurrentNonRewardedHardLevel());
        case GameModes::ExtremeChallenge: return pair(PlayerExtremeChallengeLevel(), PlayerCurrentExtremeChallengeLevel());
        case GameModes::AnimalChallengeSet: return pair(PlayerAnimalChallengeLevel(), PlayerCurrentAnimalChallengeLevel());
        case GameModes::FruitsAndVeggiesChallengeSet:
            return pair(PlayerFruitsAndVeggiesChallengeLevel(), PlayerCurrentFruitsAndVeggiesChallengeLevel());
        case GameModes::CarBrandsChallengeSet:
            return pair(PlayerCarBrandsChallengeLevel(), PlayerCurrentCarBrandsChallengeLevel());
        case GameModes::GirlNamesChallengeSet:
            return pair(PlayerGirlNamesChallengeLevel(), PlayerCurrentGirlNamesChallengeLevel());
        case GameModes::FlowerNamesChallengeSet:
            return pair(PlayerFlowerNamesChallengeLevel(), PlayerCurrentFlowerNamesChallengeLevel());
        case GameModes::BoyNamesChallengeSet: return pair(PlayerBoyNamesChallengeLevel(), PlayerCurrentBoyNamesChallengeLevel());
        case GameModes::MoviesChallengeSet: return pair(PlayerMoviesChallengeLevel(), PlayerCurrentMoviesChallengeLevel());
        case GameModes::RiddlesChallengeSet: return pair(PlayerRiddlesChallengeLevel(), PlayerCurrentRiddlesChallengeLevel());
        case GameModes::DailyChallengeSet: {
            // The daily mode has a single day pointer, which is read once and fills both places,
            // so the two numbers are always equal.
            int day = PlayerCurrentDailyChallengeLevel();
            return {day, day};
        }
        // Rewarded hard levels have no pair here and share the {0, 0} result with unknown mode
        // values.
        case GameModes::HardLevelsRewarded: break;
    }
    return {0, 0};
}

// A mode without a hint prefix reports false. Otherwise the key is the prefix followed by the
// current level: "dingbats_hint_used_" at level 12 looks for "dingbats_hint_used_12".
bool GlobalData::GetHintUsedForCurrentLevel() {
    auto prefix = HintUsedPrefix(CurrentGameMode);
    if (prefix.empty()) return false;
    return Prefs().HasKey(std::string(prefix) + std::to_string(LevelNumberForRegistry(CurrentGameMode)));
}

void GlobalData::SetHintUsedForCurrentLevel() {
    auto prefix = HintUsedPrefix(CurrentGameMode);
    if (prefix.empty()) return;
    Prefs().SetString(std::string(prefix) + std::to_string(LevelNumberForRegistry(CurrentGameMode)), "1");
}

// The flag is filed under the level that is current at the time of the call, so call this before
// the pointer moves on if the flag is meant for the level being left.
void GlobalData::SetSkipUsedForCurrentLevel() {
    auto prefix = SkipUsedPrefix(CurrentGameMode);
    if (prefix.empty()) return;
    Prefs().SetString(std::string(prefix) + std::to_string(CurrentPointerOf(CurrentGameMode)), "1");
}

// The level is passed in, which lets a caller ask about a level that is no longer current. The
// mode still comes from CurrentGameMode, so it must be the one in which the skip was recorded.
bool GlobalData::GetSkipUsedForCurrentLevel(int skipped_level) {
    auto prefix = SkipUsedPrefix(CurrentGameMode);
    return !prefix.empty() && Prefs().HasKey(std::string(prefix) + std::to_string(skipped_level));
}

void GlobalData::RemoveSkipUsedForCurrentLevel(int skipped_level) {
    auto prefix = SkipUsedPrefix(CurrentGameMode);
    if (prefix.empty()) return;
    std::string key = std::string(prefix) + std::to_string(skipped_level);
    if (Prefs().HasKey(key)) Prefs().DeleteKey(key);
}

void GlobalData::SetChallengeSetCleared(int challengeSet) {
    Prefs().SetInt("challenge_set_cleared_" + std::to_string(challengeSet), 1);
}
// A set that was never cleared has no entry and reads as 0.
int GlobalData::GetChallengeSetCleared(int challengeSet) {
    return Prefs().GetInt("challenge_set_cleared_" + std::to_string(challengeSet), 0);
}

// Rebuilds the list from the stored flags in ascending order, which NextInRotation depends on.
// With sets 2 and 5 cleared it becomes {0, 1, 3, 4, 6, 7}.
void GlobalData::UpdateRemainingChallengeSetsList() {
    RemainingChallengeSetsList.clear();
    for (int set = 0; set <= 7; ++set)
        if (GetChallengeSetCleared(set) != 1) RemainingChallengeSetsList.push_back(set);
}

// Works on the list as last built and does not refresh it, so after a set is cleared
// UpdateRemainingChallengeSetsList must run before this call. The result is only returned; storing
// it is left to the caller.
int GlobalData::GetNextChallengeSetToShow() { return NextInRotation(RemainingChallengeSetsList, ChallengeSetToShow()); }

void GlobalData::ClearChallengeSetLevelHints() {
    for (int n = 1; n <= 8; ++n) {
        std::string key = "challenge_set_hint_used_" + std::to_string(n);
        if (Prefs().HasKey(key)) Prefs().DeleteKey(key);
    }
    // One flush after the loop covers all the deletions.
    Prefs().Save();
}

void GlobalData::SetRewardedHardLevelCleared(int rewardedHardLevelNumber) {
    Prefs().SetInt("hard_level_cleared_" + std::to_string(rewardedHardLevelNumber), 1);
}
int GlobalData::IsRewardedHardLevelCleared(int rewardedHardLevelNumber) {
    return Prefs().GetInt("hard_level_cleared_" + std::to_string(rewardedHardLevelNumber), 0);
}

void GlobalData::UpdateRemainingRewardedHardLevelsList() {
    RemainingRewardedHardLevelsList.clear();
    // Level numbers start at 0, so the highest one considered is MaxNumberOfRewardedHardLevels -
    // 1. As with challenge sets, only a stored 1 takes a level off the list.
    for (int n = 0; n < MaxNumberOfRewardedHardLevels; ++n)
        if (IsRewardedHardLevelCleared(n) != 1) RemainingRewardedHardLevelsList.push_back(n);
}

// Needs a list rebuilt since the last level was cleared, because the stored flags are not
// consulted here.
int GlobalData::GetNextRewardedHardLevelToShow() {
    return NextInRotation(RemainingRewardedHardLevelsList, RewardedHardLevelToShow());
}

void GlobalData::ClearRewardedHardLevelHintUsed() {
    // This text repeats the fourth mode's hint prefix in kPrefixes; the two must change together,
    // or the flag written through the table would no longer be found here. The level is the
    // current one, so clear the flag before moving to another.
    std::string key = "hard_level_hint_used_" + std::to_string(CurrentRewardedHardLevel());
    if (Prefs().HasKey(key)) Prefs().DeleteKey(key);
    Prefs().Save();
}

void GlobalData::SetDailyChallengeLevelCompleted(int level) {
    WriteFlagOnce("daily_challenge_level_completed_" + std::to_string(level));
}
void GlobalData::SetDailyChallengeFreeRewardCompleted(int dayLevel) {
    WriteFlagOnce("daily_challenge_free_reward_completed_" + std::to_string(dayLevel));
}
void GlobalData::SetDailyChallengeVideoRewardCompleted(int dayLevel) {
    WriteFlagOnce("daily_challenge_video_reward_completed_" + std::to_string(dayLevel));
}
bool GlobalData::GetDailyChallengeLevelCompleted(int level) {
    return Prefs().HasKey("daily_challenge_level_completed_" + std::to_string(level));
}
bool GlobalData::GetDailyChallengeFreeRewardCompleted(int dayLevel) {
    return Prefs().HasKey("daily_challenge_free_reward_completed_" + std::to_string(dayLevel));
}
bool GlobalData::GetDailyChallengeVideoRewardCompleted(int dayLevel) {
    return Prefs().HasKey("daily_challenge_video_reward_completed_" + std::to_string(dayLevel));
}

std::string GlobalData::TimeToNextDailyChallenge() {
    // An absent or unreadable day counts from the earliest date-time (0001-01-01 00:00:00).
    static const DateTime earliest = DateTime::FromFields(1, 1, 1);
    DateTime last = ParseDateTime(DC_LastChallengeDay()).value_or(earliest);
    int64_t diff = last.AddHours(24).seconds - WallClock::Now().seconds;
    // Both times are whole seconds, so in the very second the day was finished the span is a full
    // day, which reads 0:0 and would fire the daily reminder at once; a moment later it is 23:59.
    if (diff == 24 * 3600) diff -= 1;
    // Components of the span as a time span has them: truncated toward zero, hours within a day.
    int64_t hours = (diff / 3600) % 24;
    // Only whole minutes count and neither number is padded: 18450 seconds left gives 5 hours and
    // 7 minutes, returned as "5:7". Once the time has passed, the remainders keep the minus sign,
    // so -5400 seconds gives "-1:-30".
    int64_t minutes = (diff / 60) % 60;
    return std::to_string(hours) + ":" + std::to_string(minutes);
}

// An absent or unreadable day gives 0 here, whereas TimeToNextDailyChallenge counts from the
// earliest date.
double GlobalData::SecondsToNextDailyChallengeDay() {
    auto last = ParseDateTime(DC_LastChallengeDay());
    if (!last) return 0;
    // The full length of the wait less the time elapsed since the stored day: with 24 total hours
    // and 3600 seconds gone, 86400 - 3600 leaves 82800. The result is not clamped, so it turns
    // negative once the wait is over.
    return DailyChallengeTotalHours() * 3600.0 - double(WallClock::Now().seconds - last->seconds);
}

// Only the key's presence counts, so each level number has its own marker, independent of the game
// mode.
bool GlobalData::LoggedReachLevelEvent(int currentLevel) {
    return Prefs().HasKey("c_reach_level_" + std::to_string(currentLevel));
}
void GlobalData::SetReachLevelEvent(int currentLevel) {
    Prefs().SetString("c_reach_level_" + std::to_string(currentLevel), "1");
}

}  // namespace lx
