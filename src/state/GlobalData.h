/*
 * Gives the game one static place to read and change saved progress, currency and settings, plus
 * the state of the current run. Macro tables generate most accessors, so a table row fixes a
 * value's accessor names together with its key and default, or with its slot. Plain settings go
 * straight to the preference store, while level pointers and the bulb balance pass through a
 * slot-indexed load and store pair that keeps them in memory. Several progression calls take no
 * level or mode and work from shared state instead, so the game mode and level pointers must be
 * right before they run. Linked writes, such as a payment and what it buys, belong inside one
 * batch.
 */
#pragma once
#include <array>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/PreferenceStore.h"
#include "state/GameModes.h"
#include "state/SafeInt.h"

namespace lx {

// Plain preferences: property name, key, default. Getter Name(), setter SetName(value); plain
// writes are not flushed here (the callers named in the design flush).
#define LX_GLOBALDATA_INT_PREFS(X)                                                              \
    X(MainMenuTutorialCompleted, "main_menu_tutorial_completed", 0)                             \
    X(PlayerSessionCount, "player_session_count", 0)                                            \
    X(TutorialsCompleted, "tutorials_completed", 0)                                             \
    X(WordPetalsTutorialCompleted, "word_petals_tutorial_completed", 0)                         \
    X(RatingSubmitted, "rating_submitted", 0)                                                   \
    X(RatingBelowFour, "rating_below_four", 0)                                                  \
    X(DailyGiftCollected, "daily_gift_collected", 0)                                            \
    X(DailyRewardCount, "daily_reward_count", 0)                                                \
    X(UnlockAllChallenges, "unlock_all_challenges", 0)                                          \
    X(CheckUnlockAllChallenges, "check_unlock_all_challenges", 0)                               \
    X(LeaderboardTutorialCompleted, "leaderboard_tutorial_completed", 0)                        \
    X(notificationsOnOff, "notifications", 1)                                                   \
    X(SupportBenefitClaimed, "support_benefit_claimed", 0)                                      \
    X(ShareBenefitClaimed, "share_benefit_claimed", 0)                                          \
    X(TwitterBenefitClaimed, "twitter_benefit_claimed", 0)                                      \
    X(InstagramBenefitClaimed, "insta_benefit_claimed", 0)                                      \
    X(FacebookBenefitClaimed, "facebook_benefit_claimed", 0)                                    \
    X(SpinWheelLevelCounter, "spin_wheel_level_counter", 1)                                     \
    X(ChallengeOfferLevelCounter, "challenge_offer_level_counter", 0)                           \
    X(ChallengeSetToShow, "challenge_set_to_show", 0)                                           \
    X(CurrentChallengeSet, "current_challenge_set", -1)                                         \
    X(CurrentChallengeSetCurrentLevel, "current_challenge_set_current_level", 1)                \
    X(CurrentRewardedHardLevel, "current_hard_level", -1)                                       \
    X(RewardedHardLevelToShow, "hard_level_to_show", 1)                                         \
    X(AnimalChallengeUnlockPopupShown, "animal_challenge_unlock_popup_shown", 0)                \
    X(FruitsAndVeggiesChallengeUnlockPopupShown, "fruits_veggies_challenge_unlock_popup_shown", 0) \
    X(ShowFruitsAndVeggiesUnlockAnim, "show_fruits_veggies_unlock_anim", 0)                     \
    X(CarBrandsChallengeUnlockPopupShown, "car_brands_challenge_unlock_popup_shown", 0)         \
    X(ShowCarBrandsUnlockAnim, "show_car_brands_unlock_anim", 0)                                \
    X(GirlNamesChallengeUnlockPopupShown, "girl_names_challenge_unlock_popup_shown", 0)         \
    X(ShowGirlNamesUnlockAnim, "show_girl_names_unlock_anim", 0)                                \
    X(FlowerNamesChallengeUnlockPopupShown, "flower_names_challenge_unlock_popup_shown", 0)     \
    X(ShowFlowerNamesUnlockAnim, "show_flower_names_unlock_anim", 0)                            \
    X(BoyNamesChallengeUnlockPopupShown, "boy_names_challenge_unlock_popup_shown", 0)           \
    X(ShowBoyNamesUnlockAnim, "show_boy_names_unlock_anim", 0)                                  \
    X(MoviesChallengeUnlockPopupShown, "movies_challenge_unlock_popup_shown", 0)                \
    X(ShowMoviesUnlockAnim, "show_movies_unlock_anim", 0)                                       \
    X(RiddlesChallengeUnlockPopupShown, "riddles_challenge_unlock_popup_shown", 0)              \
    X(ShowRiddlesUnlockAnim, "show_riddles_unlock_anim", 0)                                     \
    X(DingbatsUnlockedPopupShown, "dingbats_unlocked_popup_shown", 0)                           \
    X(ShowDingbatsUnlockAnim, "show_dingbats_unlock_anim", 0)                                   \
    X(WordPetalsUnlockedPopupShown, "word_petals_unlocked_popup_shown", 0)                      \
    X(ShowWordPetalsUnlockAnim, "show_word_petals_unlock_anim", 0)                              \
    X(NonRewardedHardLevelsUnlockPopupShown, "non_rewarded_hard_levels_unlock_popup_shown", 0)  \
    X(ExtremeChallengeUnlockPopupShown, "extreme_challenge_unlock_popup_shown", 0)              \
    X(ShowExtremeChallengeUnlockAnim, "show_extreme_challenge_unlock_anim", 0)

// Rows have the same shape as in the integer table but expand to string accessors. The second
// column is part of the save format: changing a key makes the getter look at a different entry, so
// existing players would fall back to the default. The first column can be renamed without
// touching saves. With no stored entry, AvatarName() gives "avatar_6".
#define LX_GLOBALDATA_TEXT_PREFS(X)                          \
    X(DeviceID, "device_id", "")                             \
    X(AvatarName, "avatar_name", "avatar_6")                 \
    X(Username, "username", "")                              \
    X(RewardClaimDateTime, "reward_claim_datetime", "")      \
    X(DC_LastChallengeDay, "DC_LastChallengeDay", "")

// Protected level pointers: slot, text property, typed property.
#define LX_GLOBALDATA_POINTERS(X)                                                                  \
    X(LXHighest, PlayerLexorraLevel, LXLevels)                                                     \
    X(LXCurrent, PlayerCurrentLexorraLevel, CurrentLXLevels)                                       \
    X(DingbatsHighest, PlayerDingbatsLevel, DingbatLevels)                                         \
    X(DingbatsCurrent, PlayerCurrentDingbatsLevel, DingbatCurrentLevels)                           \
    X(WordPetalsHighest, PlayerWordPetalsLevel, WordPetalsLevels)                                  \
    X(WordPetalsCurrent, PlayerCurrentWordPetalsLevel, WordPetalsCurrentLevels)                    \
    X(HardHighest, PlayerNonRewardedHardLevel, HardLevels)                                         \
    X(HardCurrent, PlayerCurrentNonRewardedHardLevel, CurrentHardLevels)                           \
    X(ExtremeHighest, PlayerExtremeChallengeLevel, ExtremeLevel)                                   \
    X(ExtremeCurrent, PlayerCurrentExtremeChallengeLevel, ExtremeLevelCurrent)                     \
    X(AnimalHighest, PlayerAnimalChallengeLevel, AnimalHighestLevels)                              \
    X(AnimalCurrent, PlayerCurrentAnimalChallengeLevel, AnimalCurrentLevels)                       \
    X(FandVHighest, PlayerFruitsAndVeggiesChallengeLevel, FandVHighestLevels)                      \
    X(FandVCurrent, PlayerCurrentFruitsAndVeggiesChallengeLevel, FandVCurrentLevels)               \
    X(CarsHighest, PlayerCarBrandsChallengeLevel, CarsHighestLevels)                               \
    X(CarsCurrent, PlayerCurrentCarBrandsChallengeLevel, CarsCurrentLevels)                        \
    X(GirlsHighest, PlayerGirlNamesChallengeLevel, GirlLevels)                                     \
    X(GirlsCurrent, PlayerCurrentGirlNamesChallengeLevel, GirlCurrentLevels)                       \
    X(FlowersHighest, PlayerFlowerNamesChallengeLevel, FlowerLevels)                               \
    X(FlowersCurrent, PlayerCurrentFlowerNamesChallengeLevel, FlowerCurrentLevels)                 \
    X(BoysHighest, PlayerBoyNamesChallengeLevel, BoysNamesLevels)                                  \
    X(BoysCurrent, PlayerCurrentBoyNamesChallengeLevel, BoysNamesCurrentLevels)                    \
    X(MoviesHighest, PlayerMoviesChallengeLevel, MoviesLevels)                                     \
    X(MoviesCurrent, PlayerCurrentMoviesChallengeLevel, MoviesCurrentLevels)                       \
    X(RiddlesHighest, PlayerRiddlesChallengeLevel, RiddleLevels)                                   \
    X(RiddlesCurrent, PlayerCurrentRiddlesChallengeLevel, RiddleCurrentLevels)

// The one store of the player's progress, currency, settings and run flags. Static; the first
// use reads the developer switch. Persistent properties read and write the process-wide
// PreferenceStore on every access, except the protected values, which are loaded once and then
// served from memory. Progression rules live here too (GlobalDataRules.cpp).
class GlobalData {
public:
    // ---- Constants -------------------------------------------------------------------------
    static constexpr int NormalHintCost = 50;
    static constexpr int NormalAnswerRevealCost = 25;
    static constexpr int NormalSkipLevelCost = 100;
    // Callers can ask for the price through these three functions instead of naming the constants,
    // so a price could later depend on state without changing the call sites. At the present
    // values a hint costs as much as five level clears pay: 5 * 10 = 50.
    static int HintCost() { return NormalHintCost; }
    static int AnswerRevealCost() { return NormalAnswerRevealCost; }
    static int SkipLevelCost() { return NormalSkipLevelCost; }
    static constexpr int LevelClearReward = 10;
    static constexpr int ChallengeClearReward = 250;
    static constexpr int SupportBulbBenefit = 50;
    static constexpr int ShareBulbBenefit = 50;
    static constexpr int TwitterBulbBenefit = 50;
    static constexpr int InstagramBulbBenefit = 50;
    static constexpr int FacebookBulbBenefit = 50;
    static constexpr int LevelEndAdSeenBulbBenefit = 50;
    static constexpr int MainGameAdSeenBulbBenefit = 50;
    static constexpr int DailyChallengeFreeRewardBulbs = 50;
    static constexpr int DailyChallengeVideoRewardBulbs = 100;
    static constexpr int LeaderboardLimit = 20;
    static constexpr const char* LEXORRA_LEVEL_TYPE_STRING = "LX";
    static constexpr const char* LEXORRA_COUNTRY_LEVEL_TYPE = "CNT";
    static constexpr const char* LEXORRA_MOVIE_LEVEL_TYPE = "MOV";
    static constexpr const char* LEXORRA_BRAND_LEVEL_TYPE = "BRD";
    static constexpr int MaxNumberOfLexorraLevels = 271;
    static constexpr int CrossPromoDisplayLevel = 2;
    static constexpr int LeaderboardUnlockLevel = 14;
    // Must stay above the MaxNumberOf... constants that read it with at(). Static members are
    // initialised in the order they are defined here, so moving the map below them would have them
    // read a map that is not yet built. The keys 0 to 7 are the challenge set numbers used
    // throughout the class.
    static inline const std::map<int, int> ChallengeSetLevelsCount = {{0, 20}, {1, 20}, {2, 20}, {3, 20},
                                                                      {4, 20}, {5, 20}, {6, 20}, {7, 20}};
    // Set numbers do not follow unlock order. Sorted by these levels the sets come as 0 (level 0),
    // 3 (60), 1 (70), 5 (80), 2 (90), 4 (100), 6 (120) and 7 (160), so code must not assume that
    // set n + 1 opens after set n.
    static constexpr int AnimalChallengeUnlockLevel = 0;
    static constexpr int FruitsAndVeggiesChallengeUnlockLevel = 70;
    static constexpr int CarBrandsChallengeUnlockLevel = 90;
    static constexpr int GirlNamesChallengeUnlockLevel = 60;
    static constexpr int FlowerNamesChallengeUnlockLevel = 100;
    static constexpr int BoyNamesChallengeUnlockLevel = 80;
    static constexpr int MoviesChallengeUnlockLevel = 120;
    static constexpr int RiddlesChallengeUnlockLevel = 160;
    // at() throws std::out_of_range for a missing key, and an exception during static
    // initialisation ends the program before main runs. Removing a set from the map therefore
    // means removing its constant here too. These are filled at run time, unlike the constexpr
    // values around them, so they cannot serve as array sizes or case labels.
    static inline const int MaxNumberOfAnimalChallengeLevels = ChallengeSetLevelsCount.at(0);
    static inline const int MaxNumberOfFruitsAndVeggiesChallengeLevels = ChallengeSetLevelsCount.at(1);
    static inline const int MaxNumberOfCarBrandsChallengeLevels = ChallengeSetLevelsCount.at(2);
    static inline const int MaxNumberOfGirlNamesChallengeLevels = ChallengeSetLevelsCount.at(3);
    static inline const int MaxNumberOfFlowerNamesChallengeLevels = ChallengeSetLevelsCount.at(4);
    static inline const int MaxNumberOfBoyNamesChallengeLevels = ChallengeSetLevelsCount.at(5);
    static inline const int MaxNumberOfMoviesChallengeLevels = ChallengeSetLevelsCount.at(6);
    static inline const int MaxNumberOfRiddlesChallengeLevels = ChallengeSetLevelsCount.at(7);
    static constexpr int DingbatsUnlockLevel = 50;
    static constexpr int MaxNumberOfDingbatsLevels = 40;
    static constexpr int WordPetalsUnlockLevel = 20;
    static constexpr int MaxNumberOfWordPetalsLevels = 40;
    // Rewarded hard levels have no row in the pointer table. Their progress is kept per level
    // number through SetRewardedHardLevelCleared and IsRewardedHardLevelCleared, whereas the
    // non-rewarded ones advance through the HardHighest and HardCurrent slots. The two limits are
    // separate even though both are 20 now.
    static constexpr int MaxNumberOfRewardedHardLevels = 20;
    static constexpr int RewardedHardLevelClearReward = 75;
    static constexpr int RewardedHardLevelAdBenefit = 75;
    static constexpr int NonRewardedHardLevelsUnlockLevel = 0;
    static constexpr int MaxNumberOfNonRewardedHardLevels = 20;
    static constexpr int ExtremeChallengeMaxTime = 60;
    static constexpr int ExtremeChallengeThreeStarTime = 10;
    static constexpr int ExtremeChallengeTwoStarTime = 30;
    static constexpr int MaxNumberOfExtremeChallengeLevels = 20;
    static constexpr int MaxNumberOfDailyChallengeLevels = 30;
    // Depend on developer mode (config "developer.developerMode"), read at first use.
    static int ExtremeChallengeUnlockLevel();   // 300, developer 40
    // The unit is hours, so the developer value is about five minutes: 0.0833333 * 60 = 4.999998.
    // It is a function rather than a constant because the developer switch comes from
    // configuration at run time.
    static double DailyChallengeTotalHours();   // 24.0, developer 0.0833333
    // The answer is kept after the first read, so a configuration change in the middle of a run
    // has no effect until ResetRuntime() forgets it.
    static bool DeveloperMode();

    // ---- Key names of the protected values (new) and their legacy plain keys (old) -------------
    static bool IsProtectedKey(const std::string& name);  // one of the new names below
    // In the main mode the word "Current" sits in the key of the highest level, while the current
    // level uses the key without it. Swapping the two strings to match their wording would
    // exchange highest and current progress in existing saves.
    static constexpr const char* newLXPlayerPrefKey = "Player_Current_Level_New";  // main-mode highest
    static constexpr const char* oldLXPlayerPrefKey = "player_current_level";
    static constexpr const char* newCurrentLXPlayerPrefKey = "Player_Level_New";  // main-mode current
    static constexpr const char* oldCurrentLXPlayerPrefKey = "player_level";
    // From here on "Current" in a key does mean the current pointer, but its position varies:
    // "Player_Dingbats_Current_Level" against "Player_Current_Animal_Level". The legacy names are
    // just as irregular, since "player_current_car_brands_level" drops the "challenge" that its
    // highest key has. Copy keys from these constants and never build them from a pattern.
    static constexpr const char* newDingbatsPlayerPrefKey = "Player_Dingbats_Level";
    static constexpr const char* oldDingbatsPlayerPrefKey = "player_dingbats_level";
    static constexpr const char* newCurrentDingbatsPlayerPrefKey = "Player_Dingbats_Current_Level";
    static constexpr const char* oldCurrentDingbatsPlayerPrefKey = "player_current_dingbats_level";
    static constexpr const char* newWordPetalsPlayerPrefKey = "Player_Word_Petals_Level";
    static constexpr const char* oldWordPetalsPlayerPrefKey = "player_word_petals_level";
    static constexpr const char* newCurrentWordPetalsPlayerPrefKey = "Player_Word_Petals_Current_Level";
    static constexpr const char* oldCurrentWordPetalsPlayerPrefKey = "player_current_word_petals_level";
    static constexpr const char* newHardLevelPlayerPrefKey = "Player_Hard_Level";
    static constexpr const char* oldHardLevelPlayerPrefKey = "player_non_rewarded_hard_level";
    static constexpr const char* newCurrentHardLevelPlayerPrefKey = "Player_Current_Hard_Level";
    static constexpr const char* oldCurrentHardLevelPlayerPrefKey = "player_current_non_rewarded_hard_level";
    static constexpr const char* newExtremePlayerPrefKey = "Player_Extreme_Level_New";
    static constexpr const char* oldExtremePlayerPrefKey = "player_extreme_level";
    static constexpr const char* newCurrentExtremePlayerPrefKey = "Player_Extreme_Level_Current_New";
    static constexpr const char* oldCurrentExtremePlayerPrefKey = "player_current_extreme_level";
    static constexpr const char* newAnimalPlayerPrefKey = "Player_Animal_Level";
    static constexpr const char* oldAnimalPlayerPrefKey = "player_animal_challenge_level";
    static constexpr const char* newCurrentAnimalPlayerPrefKey = "Player_Current_Animal_Level";
    static constexpr const char* oldCurrentAnimalPlayerPrefKey = "player_current_animal_challenge_level";
    static constexpr const char* newFandVPlayerPrefKey = "Player_FandV_Level";
    static constexpr const char* oldFandVPlayerPrefKey = "player_fruits_veggies_level";
    static constexpr const char* newCurrentFandVPlayerPrefKey = "Player_Current_FandV_Level";
    static constexpr const char* oldCurrentFandVPlayerPrefKey = "player_current_fruits_veggies_level";
    static constexpr const char* newCarsPlayerPrefKey = "Player_Cars_Level";
    static constexpr const char* oldCarsPlayerPrefKey = "player_car_brands_challenge_level";
    static constexpr const char* newCurrentCarsPlayerPrefKey = "Player_Current_Cars_Level";
    static constexpr const char* oldCurrentCarsPlayerPrefKey = "player_current_car_brands_level";
    static constexpr const char* newGirlsPlayerPrefKey = "Player_Girls_Level";
    static constexpr const char* oldGirlsPlayerPrefKey = "player_girl_names_challenge_level";
    static constexpr const char* newCurrentGirlsPlayerPrefKey = "Player_Current_Girls_Level";
    static constexpr const char* oldCurrentGirlsPlayerPrefKey = "player_current_girl_names_level";
    static constexpr const char* newFlowersPlayerPrefKey = "Player_Flowers_Level";
    static constexpr const char* oldFlowersPlayerPrefKey = "player_flower_names_challenge_level";
    // The two flower pointers have separate new keys, so they can move independently once stored
    // there, even though they start from one legacy value.
    static constexpr const char* newCurrentFlowersPlayerPrefKey = "Player_Current_Flowers_Level";
    // Both flower pointers migrate from the same legacy key (a quirk of the save format).
    static constexpr const char* oldCurrentFlowersPlayerPrefKey = "player_flower_names_challenge_level";
    static constexpr const char* newBoysPlayerPrefKey = "Player_Boys_Level";
    static constexpr const char* oldBoysPlayerPrefKey = "player_boy_names_challenge_level";
    static constexpr const char* newCurrentBoysPlayerPrefKey = "Player_Boys_Current_Level";
    static constexpr const char* oldCurrentBoysPlayerPrefKey = "player_current_boy_names_level";
    static constexpr const char* newMoviesPlayerPrefKey = "Player_Movies_Level";
    static constexpr const char* oldMoviesPlayerPrefKey = "player_movies_challenge_level";
    static constexpr const char* newCurrentMoviesPlayerPrefKey = "Player_Movies_Current_Level";
    static constexpr const char* oldCurrentMoviesPlayerPrefKey = "player_current_movies_level";
    static constexpr const char* newRiddlesPlayerPrefKey = "Player_Riddle_Level";
    static constexpr const char* oldRiddlesPlayerPrefKey = "player_riddles_challenge_level";
    static constexpr const char* newCurrentRiddlesPlayerPrefKey = "Player_Riddle_Current_Level";
    static constexpr const char* oldCurrentRiddlesPlayerPrefKey = "player_current_riddles_level";
    // The bulb balance is the one protected value outside the level pointers. It has its own slot,
    // Slot::Bulbs, and its accessors are written by hand below.
    static constexpr const char* newBulbPlayerPrefKey = "Safe_Bulb_Counter";
    static constexpr const char* oldBulbPlayerPrefKey = "bulb_counter";

    // ---- Run-time fields (memory only, reset on every start) -----------------------------------
    static inline GameModes CurrentGameMode = GameModes::Lexorra;
    // Anything added to this group also belongs in ResetRuntime() and DumpAll(), whose contracts
    // cover the run-time fields. A field left out of the reset would carry its value from one
    // simulated start into the next.
    static inline int MaxNumberOfKeyboardClicksAllowed = 0;
    static inline int CurrentNumberOfKeyboardClicks = 0;
    static inline bool IsReviewReadyToLunch = false;
    static inline bool levelRestarted = false;
    static inline bool levelEndShownForCurrentLevel = false;
    static inline int currentLevelNumber = 0;
    static inline int ChangeToHigherLevel = 0;
    static inline bool ShowCommingSoonDirectly = false;
    static inline bool BackendInitialized = false;
    static inline bool ShowDailyChallenge = false;
    // Both lists begin empty in a new process and hold nothing that is saved. The
    // UpdateRemaining... helpers rebuild them from the stored cleared marks, so an empty list
    // before those helpers run does not mean that everything is cleared.
    static inline std::vector<int> RemainingChallengeSetsList;
    static inline std::vector<int> RemainingRewardedHardLevelsList;

    // The sound manager listens here for SoundOnOff / musicOnOff changes (SetSoundLevel /
    // SetMusicLevel); state code cannot call the shell directly.
    static inline std::function<void(int)> SoundLevelChanged;
    // Both hooks are empty until a listener assigns them, and calling an empty std::function
    // throws std::bad_function_call. Code that calls one has to test it first, for instance when
    // state code runs without a sound manager.
    static inline std::function<void(int)> MusicLevelChanged;

    // ---- Protected values: level pointers and bulbs -------------------------------------------
    enum class Slot {
// Takes the first column of a pointer row and drops the other two, so the enum and the accessors
// come from the same table and cannot drift apart.
#define LX_SLOT_ENUM(slot, text, typed) slot,
        // The 26 rows become the values 0 to 25 in table order: LXHighest is 0, LXCurrent is 1,
        // DingbatsHighest is 2. Highest slots are thus even and current slots odd, and a new mode
        // should add its pair in that order to keep this so.
        LX_GLOBALDATA_POINTERS(LX_SLOT_ENUM)
#undef LX_SLOT_ENUM
        Bulbs,
        // Must remain last, because its value is the number of protected slots: 26 pointers plus
        // Bulbs at 26 gives 27.
        Count
    };

// One row yields four accessors over a single slot; LXHighest, for example, gives
// PlayerLexorraLevel(), SetPlayerLexorraLevel(), LXLevels() and SetLXLevels(). Reads pass through
// PointerValue and its lower bound, but the typed setter hands its number to StoreProtected as it
// is. A read can therefore differ from the last write: after SetDingbatCurrentLevels(SafeInt(0)),
// DingbatCurrentLevels() gives 1.
#define LX_DECLARE_POINTER(slot, text, typed)                                                  \
    static std::string text() { return PointerText(Slot::slot); }                              \
    static void Set##text(const std::string& value) { SetPointerText(Slot::slot, value); }     \
    static SafeInt typed() { return SafeInt(PointerValue(Slot::slot)); }                       \
    static void Set##typed(SafeInt value) { StoreProtected(Slot::slot, value); }
    // The text and typed accessors of a row are two views of the same slot, so a write through one
    // shows up in the other. The bodies may call the private helpers declared further down because
    // member function bodies are compiled with the whole class in view.
    LX_GLOBALDATA_POINTERS(LX_DECLARE_POINTER)
#undef LX_DECLARE_POINTER

    // Decimal text of the balance; the setter parses leniently and stores through BulbsNew.
    static std::string BulbCounter() { return std::to_string(BulbsNew().Value()); }
    // Text that does not parse as a whole becomes 0 and replaces the balance: "250" stores 250,
    // but "12x" and "99999999999" both store 0. Pass plain decimal text, or use SetBulbsNew when
    // the number is already at hand.
    static void SetBulbCounter(const std::string& value) { SetBulbsNew(SafeInt(ParseIntLenient(value))); }
    // Calls LoadProtected directly instead of PointerValue, whose lower bound of 1 would turn an
    // empty balance into one bulb.
    static SafeInt BulbsNew() { return LoadProtected(Slot::Bulbs); }
    // Sets the whole balance and does not add to it. To pay out a level clear, read first and
    // store the sum: with 120 bulbs and LevelClearReward at 10, the value to pass is 130.
    static void SetBulbsNew(SafeInt value) { StoreProtected(Slot::Bulbs, value); }

    // ---- Plain preferences ----------------------------------------------------------------------
#define LX_DECLARE_INT_PREF(name, key, def)                                   \
    static int name() { return Prefs().GetInt(key, def); }                    \
    static void Set##name(int value) { Prefs().SetInt(key, value); }
    // The default lives in the getter and is not written to the store, so changing a default also
    // changes what players without a stored entry see. A fresh save reads CurrentChallengeSet() as
    // -1 and SpinWheelLevelCounter() as 1. The setter name is pasted together unchanged, which is
    // why one of them is SetnotificationsOnOff with a small n.
    LX_GLOBALDATA_INT_PREFS(LX_DECLARE_INT_PREF)
#undef LX_DECLARE_INT_PREF
#define LX_DECLARE_TEXT_PREF(name, key, def)                                  \
    static std::string name() { return Prefs().GetString(key, def); }         \
    static void Set##name(const std::string& value) { Prefs().SetString(key, value); }
    LX_GLOBALDATA_TEXT_PREFS(LX_DECLARE_TEXT_PREF)
#undef LX_DECLARE_TEXT_PREF

    // Tokens default to none (absent key).
    static std::optional<std::string> AuthToken() { return Prefs().GetStringOrNone("auth_token"); }
    // The getter can report that no token exists, but this setter takes a plain string and so
    // cannot bring that absent state back.
    static void SetAuthToken(const std::string& value) { Prefs().SetString("auth_token", value); }
    static std::optional<std::string> RefeshToken() { return Prefs().GetStringOrNone("refresh_token"); }
    static void SetRefeshToken(const std::string& value) { Prefs().SetString("refresh_token", value); }

    // Only rise: a lower or equal value is ignored.
    static int GrandTotalOfLevelsPlayed() { return Prefs().GetInt("levels_grand_total", 0); }
    // With 40 stored, passing 38 or 40 changes nothing and 41 is kept. A late or repeated report
    // of an old total is therefore harmless, but this setter cannot be used to reset the count.
    static void SetGrandTotalOfLevelsPlayed(int value);
    static int PlayerTotalNumberOfStars() { return Prefs().GetInt("player_total_number_of_stars", 0); }
    static void SetPlayerTotalNumberOfStars(int value);
    // Also tell the sound manager.
    static int SoundOnOff() { return Prefs().GetInt("sounds", 1); }
    // Change the setting through here and not by writing "sounds" to the store, or the sound
    // manager would keep playing at the old level until something else told it.
    static void SetSoundOnOff(int value);
    static int musicOnOff() { return Prefs().GetInt("music", 1); }
    static void SetmusicOnOff(int value);
    // Capped at MaxNumberOfDailyChallengeLevels.
    static int PlayerCurrentDailyChallengeLevel() { return Prefs().GetInt("player_current_daily_challenge_level", 1); }
    // The limit is 30, so a caller that simply adds one after day 30 passes 31 and the stored
    // level stays at 30.
    static void SetPlayerCurrentDailyChallengeLevel(int value);
    // Keyed by the extreme mode's current level at the moment of the call.
    static int CurrentExtremeLevelStars();
    // Call this before moving the extreme mode's current pointer. With the pointer at 4 the stars
    // go to level 4; after it has advanced to 5 the same call would write to level 5.
    static void SetCurrentExtremeLevelStars(int value);

    // The set comes from the argument and not from CurrentChallengeSet(). That preference reads -1
    // until a set has been stored, and -1 is not a key of ChallengeSetLevelsCount.
    static int NumberOfLevelsInCurrentChallengeSet(int challengeSet);

    // ---- Progression rules ----------------------------------------------------------------------
    // (highest, current) of CurrentGameMode; (0, 0) for rewarded hard levels and unknown modes.
    static std::pair<int, int> PlayerCurrentAndHighestLevelsInCurrentGameMode();
    // Takes no arguments, so the level it asks about comes from shared state. Set CurrentGameMode
    // and the mode's level pointer before calling, otherwise the answer belongs to a different
    // level.
    static bool GetHintUsedForCurrentLevel();
    // Belongs in the same Batch as the payment. With 120 bulbs and a hint at 50, the balance of 70
    // and this mark should be saved together; otherwise a crash in between could charge the player
    // for a hint that is not recorded.
    static void SetHintUsedForCurrentLevel();
    // Call this while the skipped level is still the current one, since it takes no level number.
    // The getter and the remover below do take one, so they can refer to the skipped level after
    // the pointer has moved on.
    static void SetSkipUsedForCurrentLevel();
    static bool GetSkipUsedForCurrentLevel(int skipped_level);
    static void RemoveSkipUsedForCurrentLevel(int skipped_level);
    static void SetChallengeSetCleared(int challengeSet);  // a write-only property in the design
    static int GetChallengeSetCleared(int challengeSet);
    static int GetNextChallengeSetToShow();
    static void ClearChallengeSetLevelHints();
    // Start-up helper: the sets 0-7 not cleared, in enumeration order.
    static void UpdateRemainingChallengeSetsList();
    static void SetRewardedHardLevelCleared(int rewardedHardLevelNumber);
    static int IsRewardedHardLevelCleared(int rewardedHardLevelNumber);
    // Counterpart of UpdateRemainingChallengeSetsList for the rewarded hard levels. It is needed
    // in each new process because RemainingRewardedHardLevelsList is not saved.
    static void UpdateRemainingRewardedHardLevelsList();
    static int GetNextRewardedHardLevelToShow();
    static void ClearRewardedHardLevelHintUsed();
    // Level completion, the free reward and the video reward are separate marks, so setting one
    // says nothing about the other two. Write a reward's mark in the same Batch as its bulbs, so
    // that a crash cannot leave the reward paid but still open to claim.
    static void SetDailyChallengeLevelCompleted(int level);
    static void SetDailyChallengeFreeRewardCompleted(int dayLevel);
    static void SetDailyChallengeVideoRewardCompleted(int dayLevel);
    static bool GetDailyChallengeLevelCompleted(int level);
    static bool GetDailyChallengeFreeRewardCompleted(int dayLevel);
    static bool GetDailyChallengeVideoRewardCompleted(int dayLevel);
    // "H:M" until 24 h after DC_LastChallengeDay, both without leading zeros.
    static std::string TimeToNextDailyChallenge();
    // Seconds until the next day's puzzle opens (the start-up rule's DailyChallengeTotalHours after
    // DC_LastChallengeDay); 0 or less once it is due, 0 without a readable day.
    static double SecondsToNextDailyChallengeDay();
    static bool LoggedReachLevelEvent(int currentLevel);
    static void SetReachLevelEvent(int currentLevel);
    // The registry prefixes of a mode; empty when the mode keeps no such registry.
    static std::string_view HintUsedPrefix(GameModes mode);
    // Test for an empty result before building a key. Without that test, modes that keep no
    // registry would all build keys from the level number alone and share entries. The view does
    // not own its characters, so the text behind it has to outlive the call.
    static std::string_view SkipUsedPrefix(GameModes mode);

    // ---- Helpers ----------------------------------------------------------------------------------
    // Whole-text decimal integer with optional sign and surrounding blanks; anything else,
    // including overflow, is 0.
    static int ParseIntLenient(std::string_view text);
    // The one text form of stored date-times: "2026-12-23T10:00:00" (local, to the second).
    static std::string DateTimeToText(const DateTime& when);
    // Also reads the month/day/year form older saves hold ("12/23/2026 10:00:00 AM").
    static std::optional<DateTime> ParseDateTime(const std::string& text);

    // Every persistent property and run-time field by name, with the value the game reads.
    // Reading a protected value the first time loads (and, for legacy saves, migrates) it,
    // exactly as the game's own first read would.
    static nlohmann::json DumpAll();

    // A fresh process as far as GlobalData is concerned: run-time fields to their initial values,
    // protected caches emptied, developer mode read again on next use. The store is untouched.
    static void ResetRuntime();

    // Writing through this directly skips the rules in the setters above: the rising totals, the
    // daily level cap and the sound hooks. For a protected key it would also leave the copy in
    // memory unchanged, so the getters would go on returning the old value.
    static PreferenceStore& Prefs() { return PreferenceStore::Instance(); }

    // Wrap a payment and its effect (or a reward and its bookkeeping) in one of these: every
    // write inside reaches the disk in one save when the outermost batch ends, so a crash
    // keeps both or neither. Nests freely.
    //     { GlobalData::Batch batch; SetBulbCounter(...); SetHintUsedForCurrentLevel(); }
    class Batch : public PreferenceBatch {
    public:
        // The batch lasts as long as the object, so give it a name. An unnamed GlobalData::Batch()
        // is destroyed at the end of its own statement, and the writes after it would fall outside
        // the batch.
        Batch() : PreferenceBatch(Prefs()) {}
    };

private:
    // Formats the adjusted value and not the stored one, so the text and typed getters agree. A
    // highest slot holding 0 whose current level is 7 gives "7".
    static std::string PointerText(Slot slot) { return std::to_string(PointerValue(slot)); }
    // What the game reads for a level pointer: never below 1; a highest below 1 reads as its current.
    static int PointerValue(Slot slot);
    static void SetPointerText(Slot slot, const std::string& value);
    // The first call for a slot reads the store and may move a legacy value to its new key; later
    // calls are answered from memory.
    static SafeInt LoadProtected(Slot slot);
    // Shared end point of the typed pointer setters and the bulb setter. Since reads come from
    // memory after the first load, a store has to refresh that copy as well as the saved entry, or
    // getters would return the previous number.
    static void StoreProtected(Slot slot, SafeInt value);
    static int LevelNumberForRegistry(GameModes mode);
    // Takes the mode as a parameter, so it can be asked about a mode other than CurrentGameMode.
    static int CurrentPointerOf(GameModes mode);
};

}  // namespace lx
