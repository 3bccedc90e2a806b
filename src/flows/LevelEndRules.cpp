/*
 * Decides what a cleared level changes in the saved progress and what the level end then shows. A
 * ladder bundles the accessors of one mode's current and highest level with its maximum, so
 * RecordCompletion moves the pointers of different modes by the same rule; daily and rewarded hard
 * levels have no ladder. A completion can be marked pending in the preferences and settled later
 * by running the same bookkeeping under the saved mode. Unlock announcements come from an ordered
 * table: one is picked, worded and then marked by its row number. The current mode and the restart
 * flag are shared through GlobalData, so they must be right before a completion is recorded.
 */
#include "flows/LevelEndRules.h"

#include <array>

#include "content/IDataReaders.h"
#include "content/LexorraData.h"
#include "content/WordPetalsData.h"
#include "flows/ChallengeSetFlow.h"
#include "platform/Clock.h"
#include "services/LocalNotificationManager.h"
#include "state/GlobalData.h"
#include "state/PlayRules.h"

namespace lx {

namespace {

using M = GameModes;
using G = GlobalData;

// Builds the setter names by pasting Set in front of the getter names, so
// PlayerCurrentDingbatsLevel also needs a SetPlayerCurrentDingbatsLevel in GlobalData.
#define LX_LADDER(current, highest, maximum) \
    LevelEndRules::Ladder { &G::current, &G::Set##current, &G::highest, &G::Set##highest, maximum }

// Holds functions instead of values, so the flags and the unlock level are read afresh at each
// pick. The suffix continues the sentence after the number that AnnouncementText puts in front of
// it.
struct AnnouncementRow {
    M mode;
    int (*level)();
    int (*shown)();
    void (*setShown)(int);
    void (*setPendingAnimation)(int);
    const char* suffix;
};

// Wraps a compile-time unlock level as a function, so that it fits the same column as the Extreme
// Challenge level, which is asked for at run time.
template <int N> int Constant() { return N; }

// Tested in this order; the first reached, not yet shown and not the mode being played wins.
const std::array<AnnouncementRow, 10> kAnnouncements = {{
    {M::ExtremeChallenge, &G::ExtremeChallengeUnlockLevel, &G::ExtremeChallengeUnlockPopupShown,
     &G::SetExtremeChallengeUnlockPopupShown, &G::SetShowExtremeChallengeUnlockAnim,
     " levels and unlocked Extreme Challenge. \n You can play it from the Home screen."},
    {M::Dingbats, &Constant<G::DingbatsUnlockLevel>, &G::DingbatsUnlockedPopupShown, &G::SetDingbatsUnlockedPopupShown,
     &G::SetShowDingbatsUnlockAnim, " levels and unlocked Dinbats. \n You can play it from the Home screen."},
    {M::WordPetals, &Constant<G::WordPetalsUnlockLevel>, &G::WordPetalsUnlockedPopupShown,
     &G::SetWordPetalsUnlockedPopupShown, &G::SetShowWordPetalsUnlockAnim,
     " levels and unlocked Word Petals. \n You can play it from the Home screen."},
    {M::GirlNamesChallengeSet, &Constant<G::GirlNamesChallengeUnlockLevel>, &G::GirlNamesChallengeUnlockPopupShown,
     &G::SetGirlNamesChallengeUnlockPopupShown, &G::SetShowGirlNamesUnlockAnim,
     " levels and unlocked Girl Names Challenge. \n You can play it from the Home screen."},
    {M::FruitsAndVeggiesChallengeSet, &Constant<G::FruitsAndVeggiesChallengeUnlockLevel>,
     &G::FruitsAndVeggiesChallengeUnlockPopupShown, &G::SetFruitsAndVeggiesChallengeUnlockPopupShown,
     &G::SetShowFruitsAndVeggiesUnlockAnim,
     " levels and unlocked Fruit And Veggie Challenge. \n You can play it from the Home screen."},
    {M::BoyNamesChallengeSet, &Constant<G::BoyNamesChallengeUnlockLevel>, &G::BoyNamesChallengeUnlockPopupShown,
     &G::SetBoyNamesChallengeUnlockPopupShown, &G::SetShowBoyNamesUnlockAnim,
     " levels and unlocked Boy Names Challenge. \n You can play it from the Home screen."},
    {M::MoviesChallengeSet, &Constant<G::MoviesChallengeUnlockLevel>, &G::MoviesChallengeUnlockPopupShown,
     &G::SetMoviesChallengeUnlockPopupShown, &G::SetShowMoviesUnlockAnim,
     " levels and unlocked Movies Challenge. \n You can play it from the Home screen."},
    {M::RiddlesChallengeSet, &Constant<G::RiddlesChallengeUnlockLevel>, &G::RiddlesChallengeUnlockPopupShown,
     &G::SetRiddlesChallengeUnlockPopupShown, &G::SetShowRiddlesUnlockAnim,
     " levels and unlocked Riddles Challenge. \n You can play it from the Home screen."},
    {M::CarBrandsChallengeSet, &Constant<G::CarBrandsChallengeUnlockLevel>, &G::CarBrandsChallengeUnlockPopupShown,
     &G::SetCarBrandsChallengeUnlockPopupShown, &G::SetShowCarBrandsUnlockAnim,
     " levels and unlocked Car Brands Challenge. \n You can play it from the Home screen."},
    {M::FlowerNamesChallengeSet, &Constant<G::FlowerNamesChallengeUnlockLevel>,
     &G::FlowerNamesChallengeUnlockPopupShown, &G::SetFlowerNamesChallengeUnlockPopupShown,
     &G::SetShowFlowerNamesUnlockAnim,
     " levels and unlocked Flower Names Challenge. \n You can play it from the Home screen."},
}};

}  // namespace

int LevelEndRules::Parse(const std::string& text) { return G::ParseIntLenient(text); }

// The table is built on the first call and kept until exit, so callers may hold on to the pointer.
// They have to expect null for modes without a ladder.
const LevelEndRules::Ladder* LevelEndRules::LadderOf(GameModes mode) {
    static const std::array<Ladder, 13> ladders = {{
        LX_LADDER(PlayerCurrentLexorraLevel, PlayerLexorraLevel, G::MaxNumberOfLexorraLevels),
        LX_LADDER(PlayerCurrentDingbatsLevel, PlayerDingbatsLevel, G::MaxNumberOfDingbatsLevels),
        LX_LADDER(PlayerCurrentWordPetalsLevel, PlayerWordPetalsLevel, G::MaxNumberOfWordPetalsLevels),
        LX_LADDER(PlayerCurrentNonRewardedHardLevel, PlayerNonRewardedHardLevel, G::MaxNumberOfNonRewardedHardLevels),
        LX_LADDER(PlayerCurrentExtremeChallengeLevel, PlayerExtremeChallengeLevel, G::MaxNumberOfExtremeChallengeLevels),
        LX_LADDER(PlayerCurrentAnimalChallengeLevel, PlayerAnimalChallengeLevel, G::MaxNumberOfAnimalChallengeLevels),
        LX_LADDER(PlayerCurrentFruitsAndVeggiesChallengeLevel, PlayerFruitsAndVeggiesChallengeLevel,
                  G::MaxNumberOfFruitsAndVeggiesChallengeLevels),
        LX_LADDER(PlayerCurrentCarBrandsChallengeLevel, PlayerCarBrandsChallengeLevel, G::MaxNumberOfCarBrandsChallengeLevels),
        LX_LADDER(PlayerCurrentGirlNamesChallengeLevel, PlayerGirlNamesChallengeLevel, G::MaxNumberOfGirlNamesChallengeLevels),
        LX_LADDER(PlayerCurrentFlowerNamesChallengeLevel, PlayerFlowerNamesChallengeLevel,
                  G::MaxNumberOfFlowerNamesChallengeLevels),
        LX_LADDER(PlayerCurrentBoyNamesChallengeLevel, PlayerBoyNamesChallengeLevel, G::MaxNumberOfBoyNamesChallengeLevels),
        LX_LADDER(PlayerCurrentMoviesChallengeLevel, PlayerMoviesChallengeLevel, G::MaxNumberOfMoviesChallengeLevels),
        LX_LADDER(PlayerCurrentRiddlesChallengeLevel, PlayerRiddlesChallengeLevel, G::MaxNumberOfRiddlesChallengeLevels),
    }};
    // The indices follow the order of the array above: a ladder inserted in the middle shifts the
    // numbers after it, and a mode would then move another mode's pointers.
    switch (mode) {
        case M::Lexorra: return &ladders[0];
        case M::Dingbats: return &ladders[1];
        case M::WordPetals: return &ladders[2];
        case M::HardLevelsNonRewarded: return &ladders[3];
        case M::ExtremeChallenge: return &ladders[4];
        case M::AnimalChallengeSet: return &ladders[5];
        case M::FruitsAndVeggiesChallengeSet: return &ladders[6];
        case M::CarBrandsChallengeSet: return &ladders[7];
        case M::GirlNamesChallengeSet: return &ladders[8];
        case M::FlowerNamesChallengeSet: return &ladders[9];
        case M::BoyNamesChallengeSet: return &ladders[10];
        case M::MoviesChallengeSet: return &ladders[11];
        case M::RiddlesChallengeSet: return &ladders[12];
        case M::HardLevelsRewarded:
        case M::DailyChallengeSet: return nullptr;
    }
    // Reached only by a value outside the enum, such as a mode number cast from saved data.
    return nullptr;
}

// Works on plain numbers and stores nothing. With a maximum of 100, a first clear at 7 gives
// current 8 and highest 8; clearing level 3 again with highest 7 gives 4 and 7. A first clear of
// level 100 would make highest 101, so it stays at 100 and current gets no new value. A restarted
// level leaves highest as it was.
LevelEndRules::PointerMove LevelEndRules::AdvancePointers(int highest, int current, bool first, bool restarted,
                                                          int maximum) {
    int nextHighest = restarted ? highest : highest + (first ? 1 : 0);
    if (nextHighest > maximum) return {std::nullopt, maximum};
    return {current + 1, nextHighest};
}

// Whether this is a first clear is decided before a pointer moves, since the move changes the very
// values compared. The caller gets that answer back even for a mode without a ladder, where only
// the grand total can change.
bool LevelEndRules::RecordCompletion() {
    auto [highest, current] = G::PlayerCurrentAndHighestLevelsInCurrentGameMode();
    const bool first = highest == current;
    if (first) G::SetGrandTotalOfLevelsPlayed(G::GrandTotalOfLevelsPlayed() + 1);
    if (const Ladder* ladder = LadderOf(G::CurrentGameMode)) {
        // Kept from before the move: AdvanceOnCompletion compares it with the set's own pointer
        // and would turn down the next level's number.
        const int cleared = Parse(ladder->current());
        ChallengeSetFlow::AdvanceOnCompletion(G::CurrentGameMode, cleared);
        PointerMove move = AdvancePointers(Parse(ladder->highest()), cleared, first, G::levelRestarted,
                                           ladder->maximum);
        if (move.current) ladder->setCurrent(std::to_string(*move.current));  // capped by the store
        ladder->setHighest(std::to_string(move.highest));                    // only ever raised
    }
    return first;
}

namespace {
// The cleared level's mode, doubled, plus one when it was entered through Replay; absent: none.
constexpr const char* kPendingKey = "level_end_pending";
}  // namespace

void LevelEndRules::MarkCompletionPending() {
    // Packs both values into one number: mode 4 entered through Replay is stored as 9, and
    // settling reads back 9 / 2 = 4 and 9 % 2 = 1. The enum's numbers are thus part of the save
    // format, and reordering the modes would change what a stored mark means. No Save is called
    // here.
    G::Prefs().SetInt(kPendingKey, int(G::CurrentGameMode) * 2 + (G::levelRestarted ? 1 : 0));
}

void LevelEndRules::ClearCompletionPending() {
    if (G::Prefs().HasKey(kPendingKey)) G::Prefs().DeleteKey(kPendingKey);
}

// Returns true only when a completion was recorded. A mark that names no usable mode is dropped
// and gives false, just as a missing mark does.
bool LevelEndRules::SettlePendingCompletion() {
    if (!G::Prefs().HasKey(kPendingKey)) return false;
    const int pending = G::Prefs().GetInt(kPendingKey, 0);
    const M mode = M(pending / 2);
    // An empty name means that the number matches no mode. Rewarded hard levels are left out too,
    // as they have no pointers to move.
    const bool known = !EnumName(mode).empty() && mode != M::HardLevelsRewarded;
    G::Batch batch;
    if (known) {
        // RecordCompletion takes its mode and restart flag from the globals, so both are swapped
        // for the saved ones and put back afterwards. An early return in between would leave the
        // game in the wrong mode.
        const M resumed = G::CurrentGameMode;
        const bool restarted = G::levelRestarted;
        G::CurrentGameMode = mode;
        G::levelRestarted = (pending % 2) != 0;
        RecordCompletion();
        G::CurrentGameMode = resumed;
        G::levelRestarted = restarted;
    }
    // Removed even when the mode is unknown, and before the Save, so that the new progress is
    // saved together with the missing mark. A mark left behind would count the same level a second
    // time.
    ClearCompletionPending();
    G::Prefs().Save();
    return known;
}

// Acts on two modes only: the main mode has its pointers brought into line, and the daily mode has
// its level counted as finished. Other modes are left as they are.
void LevelEndRules::SettleOnLeaving() {
    if (G::CurrentGameMode == M::Lexorra) {
        const Ladder* ladder = LadderOf(M::Lexorra);
        int c = Parse(ladder->current());
        ladder->setCurrent(std::to_string(c));
        // Reads the pointer back instead of reusing the parsed number, so highest is given what
        // the store really kept.
        ladder->setHighest(ladder->current());
        // Past the last level both pointers are held at the maximum: 101 of 100 becomes 100.
        if (c > ladder->maximum) {
            ladder->setCurrent(std::to_string(ladder->maximum));
            ladder->setHighest(std::to_string(ladder->maximum));
        }
    } else if (G::CurrentGameMode == M::DailyChallengeSet) {
        G::Batch batch;
        FinishDailyLevel(true);
    }
}

// Daily play has no ladder, so the completed level and the time of completion record its progress
// instead. The time comes from the device's wall clock and is stored as text.
void LevelEndRules::FinishDailyLevel(bool scheduleReminder) {
    G::SetDailyChallengeLevelCompleted(G::PlayerCurrentDailyChallengeLevel());
    G::SetDC_LastChallengeDay(G::DateTimeToText(WallClock::Now()));
    if (scheduleReminder) LocalNotificationManager::SetDailyChallengeNotification();
}

int LevelEndRules::AnnouncementRows() { return int(kAnnouncements.size()); }
// A row of -1, which PickAnnouncement gives when nothing is due, becomes a huge index here and
// makes at() throw. The two functions below that take a row behave alike, so callers have to test
// for -1 first.
GameModes LevelEndRules::AnnouncementMode(int row) { return kAnnouncements.at(size_t(row)).mode; }

// Gives one row per call. When several levels have been passed at once, the next row comes up
// after MarkAnnounced has flagged the one before it. A row skipped because its mode is being
// played stays unmarked, so a later call from another mode can still return it.
int LevelEndRules::PickAnnouncement(int grandTotal, GameModes currentMode) {
    for (size_t i = 0; i < kAnnouncements.size(); ++i) {
        const AnnouncementRow& r = kAnnouncements[i];
        if (grandTotal >= r.level() && r.shown() == 0 && r.mode != currentMode) return int(i);
    }
    return -1;
}

// Names the unlock level, not the player's own total: with an unlock at 25 and 31 levels played,
// the text says 25.
std::string LevelEndRules::AnnouncementText(int row) {
    const AnnouncementRow& r = kAnnouncements.at(size_t(row));
    return "Congratulations! \n You have completed " + std::to_string(r.level()) + r.suffix;
}

void LevelEndRules::MarkAnnounced(int row) {
    const AnnouncementRow& r = kAnnouncements.at(size_t(row));
    // The first flag keeps PickAnnouncement from returning this row again; the second leaves a
    // request for the unlock animation.
    r.setShown(1);
    r.setPendingAnimation(1);
}

// Reads the pointer at the time of the call, so after RecordCompletion it normally names the next
// level and not the one just cleared. The daily mode is handled before the ladder lookup, which
// would give null for it.
std::optional<std::string> LevelEndRules::Title(GameModes mode) {
    if (mode == M::HardLevelsRewarded) return std::nullopt;
    if (mode == M::DailyChallengeSet) return PlayRules::TitlePrefix(mode) + std::to_string(G::PlayerCurrentDailyChallengeLevel());
    const Ladder* ladder = LadderOf(mode);
    if (!ladder) return std::nullopt;
    return PlayRules::TitlePrefix(mode) + ladder->current();
}

// The key is passed in because the mode's pointer may already have moved on. The first request in
// a mode may also read its table from the assets, as the readers load on first use.
std::optional<std::string> LevelEndRules::ClosingText(GameModes mode, int key) {
    std::string text;
    switch (mode) {
        case M::Lexorra: text = LexorraData::Instance().GetLexorraLevelEndText(key); break;
        case M::Dingbats: text = DingbatsData::Instance().GetDingbatsLevelEndText(key); break;
        case M::WordPetals: text = WordPetalsData::Instance().GetWordPetalsLevelEndText(key); break;
        case M::HardLevelsNonRewarded: text = NonRewardedHardLevelsData::Instance().GetNonRewardedHardLevelsEndText(key); break;
        case M::ExtremeChallenge: text = ExtremechallengeLevelsData::Instance().GetExtremechallengeLevelsEndText(key); break;
        case M::AnimalChallengeSet: text = AnimalChallengeData::Instance().GetAnimalLevelEndText(key); break;
        case M::FruitsAndVeggiesChallengeSet:
            text = FruitsAndVeggiesChallengeData::Instance().GetFruitsAndVeggiesLevelEndText(key);
            break;
        case M::CarBrandsChallengeSet: text = CarBrandsChallengeData::Instance().GetCarBrandsLevelEndText(key); break;
        case M::GirlNamesChallengeSet: text = GirlNamesChallengeData::Instance().GetGirlNamesLevelEndText(key); break;
        case M::FlowerNamesChallengeSet: text = FlowerNamesChallengeData::Instance().GetFlowerNamesLevelEndText(key); break;
        case M::BoyNamesChallengeSet: text = BoyNamesChallengeData::Instance().GetBoyNamesLevelEndText(key); break;
        case M::DailyChallengeSet: text = DailyChallengeData::Instance().GetDailyChallengeLevelEndText(key); break;
        case M::MoviesChallengeSet: text = MoviesChallengeData::Instance().GetMoviesLevelEndText(key); break;
        case M::RiddlesChallengeSet: text = RiddlesChallengeData::Instance().GetRiddlesEndText(key); break;
        // No value tells the caller that the mode has no closing text at all, which differs from a
        // text that is merely empty.
        case M::HardLevelsRewarded: return std::nullopt;
    }
    return PlayRules::ToUpper(text);
}

// Offers two of the three main games, leaving out the one being played. Other modes, the main one
// included, get the last pair.
std::pair<std::string, std::string> LevelEndRules::ContinueImages(GameModes mode) {
    if (mode == M::Dingbats) return {"Sprites/MainMenu/Lexorra_Button", "Sprites/MainMenu/WordPetals_Button"};
    if (mode == M::WordPetals) return {"Sprites/MainMenu/DingBats_Button", "Sprites/MainMenu/Lexorra_Button"};
    return {"Sprites/MainMenu/DingBats_Button", "Sprites/MainMenu/WordPetals_Button"};
}

// Each target lies a little beyond the matching threshold in ExtremeStarToLight (0.256 over 0.235,
// 0.518 over 0.415, 1.0 over 0.699), so a bar that fills up to it is sure to light its star. With
// no stars the bar stays where it was.
float LevelEndRules::ExtremeBarTarget(int stars, float previous) {
    if (stars == 1) return 0.256f;
    if (stars == 2) return 0.518f;
    if (stars >= 3) return 1.0f;
    return previous;
}

// Returns one star per call, the highest first: at 0.5 with none lit it gives 1, and once the
// caller has set that flag, the next call gives 0. The caller has to update the flags, or the same
// star comes back again. -1 means there is nothing new to light.
int LevelEndRules::ExtremeStarToLight(float f, const bool lit[3]) {
    if (f >= 0.699f && !lit[2]) return 2;
    if (f >= 0.415f && !lit[1]) return 1;
    if (f >= 0.235f && !lit[0]) return 0;
    return -1;
}

}  // namespace lx
