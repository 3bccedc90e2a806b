/*
 * Keeps the player's progress in the preference store, with level pointers and the bulb balance
 * held as guarded integers under encoded keys. LoadProtected fills a cache per slot from the new
 * key, the last good copy, the old key or a default, in that order of need, and StoreProtected
 * writes cache and store together. PointerValue and SetPointerText add the level rules on top of
 * these two. Since a filled cache entry hides the store, ResetRuntime has to run before values
 * changed behind the cache are seen. The rest covers plain preferences, lenient parsing of numbers
 * and dates, and a JSON dump of the state.
 */
#include "state/GlobalData.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>

#include "platform/Config.h"
#include "platform/Log.h"
#include "platform/MemoryPreferenceStore.h"
#include "state/PreferenceStoreExtensions.h"

namespace lx {

namespace {
using G = GlobalData;

// Selects the debug lines of a load. HardHighest has its own line for a value found under the new
// key and none for migration or creation; Silent writes none. Errors about unusable values are
// logged for all three.
enum class LoadLog { Normal, HardHighest, Silent };

// One row per slot. A row marked `highest` must be followed directly by its current-level row,
// because PointerValue reaches the partner as slot + 1.
struct SlotInfo {
    const char* newKey;
    const char* oldKey;
    int defaultValue;
    int maximum;   // 0 for the balance (no bound)
    bool highest;  // highest pointers only rise through the text setter
    LoadLog log;
};

// In the order of GlobalData::Slot.
const SlotInfo kSlots[] = {
    {G::newLXPlayerPrefKey, G::oldLXPlayerPrefKey, 1, G::MaxNumberOfLexorraLevels, true, LoadLog::Normal},
    {G::newCurrentLXPlayerPrefKey, G::oldCurrentLXPlayerPrefKey, 1, G::MaxNumberOfLexorraLevels, false, LoadLog::Normal},
    {G::newDingbatsPlayerPrefKey, G::oldDingbatsPlayerPrefKey, 1, G::MaxNumberOfDingbatsLevels, true, LoadLog::Normal},
    {G::newCurrentDingbatsPlayerPrefKey, G::oldCurrentDingbatsPlayerPrefKey, 1, G::MaxNumberOfDingbatsLevels, false, LoadLog::Normal},
    {G::newWordPetalsPlayerPrefKey, G::oldWordPetalsPlayerPrefKey, 1, G::MaxNumberOfWordPetalsLevels, true, LoadLog::Normal},
    {G::newCurrentWordPetalsPlayerPrefKey, G::oldCurrentWordPetalsPlayerPrefKey, 1, G::MaxNumberOfWordPetalsLevels, false, LoadLog::Normal},
    {G::newHardLevelPlayerPrefKey, G::oldHardLevelPlayerPrefKey, 1, G::MaxNumberOfNonRewardedHardLevels, true, LoadLog::HardHighest},
    {G::newCurrentHardLevelPlayerPrefKey, G::oldCurrentHardLevelPlayerPrefKey, 1, G::MaxNumberOfNonRewardedHardLevels, false, LoadLog::Normal},
    {G::newExtremePlayerPrefKey, G::oldExtremePlayerPrefKey, 1, G::MaxNumberOfExtremeChallengeLevels, true, LoadLog::Normal},
    {G::newCurrentExtremePlayerPrefKey, G::oldCurrentExtremePlayerPrefKey, 1, G::MaxNumberOfExtremeChallengeLevels, false, LoadLog::Normal},
    {G::newAnimalPlayerPrefKey, G::oldAnimalPlayerPrefKey, 1, 20, true, LoadLog::Silent},
    {G::newCurrentAnimalPlayerPrefKey, G::oldCurrentAnimalPlayerPrefKey, 1, 20, false, LoadLog::Normal},
    {G::newFandVPlayerPrefKey, G::oldFandVPlayerPrefKey, 1, 20, true, LoadLog::Normal},
    {G::newCurrentFandVPlayerPrefKey, G::oldCurrentFandVPlayerPrefKey, 1, 20, false, LoadLog::Normal},
    {G::newCarsPlayerPrefKey, G::oldCarsPlayerPrefKey, 1, 20, true, LoadLog::Normal},
    {G::newCurrentCarsPlayerPrefKey, G::oldCurrentCarsPlayerPrefKey, 1, 20, false, LoadLog::Normal},
    {G::newGirlsPlayerPrefKey, G::oldGirlsPlayerPrefKey, 1, 20, true, LoadLog::Normal},
    {G::newCurrentGirlsPlayerPrefKey, G::oldCurrentGirlsPlayerPrefKey, 1, 20, false, LoadLog::Normal},
    {G::newFlowersPlayerPrefKey, G::oldFlowersPlayerPrefKey, 1, 20, true, LoadLog::Normal},
    {G::newCurrentFlowersPlayerPrefKey, G::oldCurrentFlowersPlayerPrefKey, 1, 20, false, LoadLog::Normal},
    {G::newBoysPlayerPrefKey, G::oldBoysPlayerPrefKey, 1, 20, true, LoadLog::Normal},
    {G::newCurrentBoysPlayerPrefKey, G::oldCurrentBoysPlayerPrefKey, 1, 20, false, LoadLog::Normal},
    {G::newMoviesPlayerPrefKey, G::oldMoviesPlayerPrefKey, 1, 20, true, LoadLog::Normal},
    {G::newCurrentMoviesPlayerPrefKey, G::oldCurrentMoviesPlayerPrefKey, 1, 20, false, LoadLog::Normal},
    {G::newRiddlesPlayerPrefKey, G::oldRiddlesPlayerPrefKey, 1, 20, true, LoadLog::Normal},
    {G::newCurrentRiddlesPlayerPrefKey, G::oldCurrentRiddlesPlayerPrefKey, 1, 20, false, LoadLog::Normal},
    {G::newBulbPlayerPrefKey, G::oldBulbPlayerPrefKey, 0, 0, false, LoadLog::Normal},
};
// Catches a missing or surplus row, but not two swapped ones: the order still has to be kept by
// hand.
static_assert(std::size(kSlots) == size_t(GlobalData::Slot::Count));

// An empty entry means the slot has not been loaded since the start or the last ResetRuntime.
std::array<std::optional<SafeInt>, size_t(GlobalData::Slot::Count)> g_cache;
std::optional<bool> g_developerMode;

const SlotInfo& Info(GlobalData::Slot slot) { return kSlots[size_t(slot)]; }
}  // namespace

// Compares against the plain new key names; encoded names and the old keys do not match.
bool GlobalData::IsProtectedKey(const std::string& name) {
    for (const SlotInfo& info : kSlots)
        if (name == info.newKey) return true;
    return false;
}

// The setting is read once and kept, so a configuration change shows only after ResetRuntime.
bool GlobalData::DeveloperMode() {
    if (!g_developerMode) g_developerMode = Config::GetBool("developer.developerMode", false);
    return *g_developerMode;
}
int GlobalData::ExtremeChallengeUnlockLevel() { return DeveloperMode() ? 40 : 300; }
// The developer value is about five minutes: 0.0833333 * 60 = 5.
double GlobalData::DailyChallengeTotalHours() { return DeveloperMode() ? 0.0833333 : 24.0; }

namespace {
// Puts the backup entry alone into a memory store so that it passes through the same decoding and
// guard check as a live one. An entry that is absent, not text, undecodable or tampered gives
// none, and the caller then settles on a fixed value.
std::optional<SafeInt> BackupProtected(const PreferenceStore& store, const char* name) {
    const std::string key = PreferenceStoreExtensions::EncodedKey(name);
    auto value = store.BackupValue(key);
    if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    MemoryPreferenceStore one({{key, *value}});
    try {
        SafeInt v = PreferenceStoreExtensions::GetFromStore<SafeInt>(name, SafeInt(0), one);
        if (!v.IsTampered()) return v;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}
}  // namespace

// Every path that returns leaves the cache filled, so the store is consulted once per slot. The
// new key takes precedence: while it exists, even damaged, the old key is not looked at.
SafeInt GlobalData::LoadProtected(Slot slot) {
    auto& cache = g_cache[size_t(slot)];
    if (cache) return *cache;
    const SlotInfo& info = Info(slot);
    const bool bulbs = slot == Slot::Bulbs;
    PreferenceStore& store = Prefs();
    if (store.HasKey(PreferenceStoreExtensions::EncodedKey(info.newKey))) {
        std::string problem;
        try {
            // If decoding throws, the cache stays empty; if the guard fails, the cache holds the
            // tampered value. Both repair paths below overwrite it through StoreProtected before
            // returning.
            cache = PreferenceStoreExtensions::GetFromStore<SafeInt>(info.newKey, SafeInt(info.defaultValue), store);
            if (cache->IsTampered()) problem = "its guard does not match";
        } catch (const std::exception& e) {
            problem = e.what();
        }
        if (!problem.empty()) {
            // The last good copy's entry, when it decodes and its guard holds, is an older
            // honest value: better than the default, and nothing a tamperer could pick.
            if (auto older = BackupProtected(store, info.newKey)) {
                LogError() << "protected value " << info.newKey << " is unusable (" << problem
                           << "); the last good copy's " << older->Value() << " taken instead";
                // Writing the older value back replaces the damaged entry, so the next start loads
                // it normally.
                StoreProtected(slot, *older);
                return *cache;
            }
            // Settle on the value the game reads (0 bulbs, level 1) and write it back once, so
            // the damaged entry neither lingers nor logs again at every start.
            const int settled = bulbs ? 0 : 1;
            LogError() << "protected value " << info.newKey << " is unusable (" << problem << "); stored " << settled
                       << " instead";
            StoreProtected(slot, SafeInt(settled));
            return *cache;
        }
        if (info.log == LoadLog::Normal) LogDebug() << "V2 TYPE DATA LOADED(bulbs)";
        else if (info.log == LoadLog::HardHighest) LogDebug() << "hard level has key...";
        return *cache;
    }
    if (store.HasKey(info.oldKey)) {
        // Old entries are plain text. Text that is no number becomes 0, which PointerValue later
        // reads as level 1 or, for a highest, as its current level.
        int legacy = ParseIntLenient(store.GetString(info.oldKey, bulbs ? "0" : "1"));
        {
            Batch batch;  // the migrated value and the legacy key's removal land together
            StoreProtected(slot, SafeInt(legacy));
            store.DeleteKey(info.oldKey);
        }
        if (info.log == LoadLog::Normal) LogDebug() << "CONVERTING FROM OLD SAVE DATA(bulbs)";
        return *cache;
    }
    // A new balance is stored at once, whereas a new level pointer exists only in the cache until
    // something sets it.
    if (bulbs) StoreProtected(slot, SafeInt(0));
    else cache = SafeInt(info.defaultValue);
    if (info.log == LoadLog::Normal) LogDebug() << "NO SAVED DATA. CREATED NEW ONE(bulbs)";
    return *cache;
}

// Gives a level of at least 1 without repairing the stored value. A highest of 0 with a current of
// 12 reads as 12; if both are 0, the result is 1.
int GlobalData::PointerValue(Slot slot) {
    const size_t i = size_t(slot);
    const int v = LoadProtected(slot).Value();
    if (v >= 1) return v;
    // Slots come in (highest, current) pairs. A highest below 1 (damaged) reads as its current,
    // so clearing the current level still counts as a new one.
    if (kSlots[i].highest) return std::max(1, LoadProtected(Slot(i + 1)).Value());
    return 1;
}

// The cache is set first, and LoadProtected relies on that when it dereferences the entry straight
// after this call.
void GlobalData::StoreProtected(Slot slot, SafeInt value) {
    g_cache[size_t(slot)] = value;
    PreferenceStoreExtensions::SetToStore(value, Info(slot).newKey, Prefs());
    Prefs().Save();
}

// A highest only rises: with 12 stored, "9" is ignored and "13" is kept. With a maximum of 20, a
// stored 25 counts as corrupt, so even "3" replaces it. A current level may move either way but is
// capped, so "25" becomes 20.
void GlobalData::SetPointerText(Slot slot, const std::string& value) {
    const SlotInfo& info = Info(slot);
    int v = ParseIntLenient(value);
    if (info.highest) {
        int h = LoadProtected(slot).Value();
        // A stored value above the maximum is corrupt and is replaced even by a lower one.
        if (h < v || h > info.maximum) StoreProtected(slot, SafeInt(v));
        return;
    }
    StoreProtected(slot, SafeInt(std::min(v, info.maximum)));
}

// Equal or lower values are dropped, so a late or repeated report cannot reduce the total.
void GlobalData::SetGrandTotalOfLevelsPlayed(int value) {
    if (value > GrandTotalOfLevelsPlayed()) Prefs().SetInt("levels_grand_total", value);
}
void GlobalData::SetPlayerTotalNumberOfStars(int value) {
    if (value > PlayerTotalNumberOfStars()) Prefs().SetInt("player_total_number_of_stars", value);
}
// The preference is written before the callback runs, so a listener that reads it back gets the
// new value. The callback fires even when the value is unchanged.
void GlobalData::SetSoundOnOff(int value) {
    Prefs().SetInt("sounds", value);
    if (SoundLevelChanged) SoundLevelChanged(value);
}
void GlobalData::SetmusicOnOff(int value) {
    Prefs().SetInt("music", value);
    if (MusicLevelChanged) MusicLevelChanged(value);
}
void GlobalData::SetPlayerCurrentDailyChallengeLevel(int value) {
    Prefs().SetInt("player_current_daily_challenge_level", std::min(value, MaxNumberOfDailyChallengeLevels));
}

// The key follows the current extreme level at the moment of the call: level 7 gives
// "extreme_level_7_stars". Stars must therefore be written before the pointer moves on, or they
// land on the next level.
static std::string ExtremeStarsKey() {
    return "extreme_level_" + std::to_string(GlobalData::ParseIntLenient(GlobalData::PlayerCurrentExtremeChallengeLevel())) +
           "_stars";
}
int GlobalData::CurrentExtremeLevelStars() { return Prefs().GetInt(ExtremeStarsKey(), 0); }
void GlobalData::SetCurrentExtremeLevelStars(int value) { Prefs().SetInt(ExtremeStarsKey(), value); }

int GlobalData::NumberOfLevelsInCurrentChallengeSet(int challengeSet) {
    // Uses find because indexing with an unknown set number would insert an entry; an unknown set
    // counts as 0 levels.
    auto it = ChallengeSetLevelsCount.find(challengeSet);
    return it == ChallengeSetLevelsCount.end() ? 0 : it->second;
}

// The whole text must be one number, apart from blanks around it and a leading plus: " +12 " gives
// 12 and "-5" gives -5, while "12a", empty text and numbers beyond int give 0. Callers cannot tell
// such a 0 from a real one.
int GlobalData::ParseIntLenient(std::string_view text) {
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    // from_chars does not accept a plus sign, so it is removed here. The check after it refuses
    // "+-5", which would otherwise parse as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-') return 0;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comparing `end` with the end of the text is what rejects trailing characters, since
    // from_chars stops at the first non-digit and still reports success.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

std::string GlobalData::DateTimeToText(const DateTime& when) { return when.ToIso(); }

// Tries ISO first, then month/day/year with an optional time. Text that fits neither form, or has
// a field out of range, gives none.
std::optional<DateTime> GlobalData::ParseDateTime(const std::string& text) {
    if (auto iso = DateTime::ParseIso(text)) return iso;
    int mo, d, y, h = 0, mi = 0, s = 0, used = 0;
    char ampm[3] = {0, 0, 0};
    // %n stores the number of characters read but does not add to the returned count, so a date
    // with hours, minutes and seconds returns 6. A bare "3/14/2024" is caught by the second
    // pattern and means midnight.
    if (std::sscanf(text.c_str(), " %d/%d/%d %d:%d:%d %n", &mo, &d, &y, &h, &mi, &s, &used) >= 5 ||
        std::sscanf(text.c_str(), " %d/%d/%d%n", &mo, &d, &y, &used) == 3) {
        std::string rest = text.substr(size_t(used));
        // The scan set takes the A or P and the suppressed one skips the M, so a match returns 1.
        // The buffer has room for two characters and the terminator.
        if (std::sscanf(rest.c_str(), "%2[AaPp]%*[Mm]", ampm) == 1) {
            bool pm = ampm[0] == 'P' || ampm[0] == 'p';
            if (h < 1 || h > 12) return std::nullopt;
            // The remainder turns 12 into 0 before the afternoon's 12 is added: 12 AM gives 0, 12
            // PM gives 12 and 5 PM gives 17.
            h = h % 12 + (pm ? 12 : 0);
        }
        if (mo < 1 || mo > 12 || d < 1 || d > 31 || y < 1 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59)
            return std::nullopt;
        return DateTime::FromFields(y, mo, d, h, mi, s);
    }
    return std::nullopt;
}

nlohmann::json GlobalData::DumpAll() {
    nlohmann::json j = nlohmann::json::object();
// Stringizing the getter names makes them the JSON keys, so renaming a getter also renames its
// entry in the dump. The typed value is unwrapped to a plain number.
#define LX_DUMP_POINTER(slot, text, typed) \
    j[#text] = text();                    \
    j[#typed] = typed().Value();
    LX_GLOBALDATA_POINTERS(LX_DUMP_POINTER)
#undef LX_DUMP_POINTER
    j["BulbCounter"] = BulbCounter();
    j["BulbsNew"] = BulbsNew().Value();
// Only the name is used; key and default are there to fit the lists' three-argument form.
#define LX_DUMP_PREF(name, key, def) j[#name] = name();
    LX_GLOBALDATA_INT_PREFS(LX_DUMP_PREF)
    LX_GLOBALDATA_TEXT_PREFS(LX_DUMP_PREF)
#undef LX_DUMP_PREF
    // Tokens are secrets: a dump shows only whether one is held.
    j["AuthToken"] = AuthToken() ? nlohmann::json("<set>") : nlohmann::json(nullptr);
    j["RefeshToken"] = RefeshToken() ? nlohmann::json("<set>") : nlohmann::json(nullptr);
    j["GrandTotalOfLevelsPlayed"] = GrandTotalOfLevelsPlayed();
    j["PlayerTotalNumberOfStars"] = PlayerTotalNumberOfStars();
    j["SoundOnOff"] = SoundOnOff();
    j["musicOnOff"] = musicOnOff();
    j["PlayerCurrentDailyChallengeLevel"] = PlayerCurrentDailyChallengeLevel();
    j["CurrentExtremeLevelStars"] = CurrentExtremeLevelStars();
    j["HintCost"] = HintCost();
    j["AnswerRevealCost"] = AnswerRevealCost();
    j["SkipLevelCost"] = SkipLevelCost();
    j["ExtremeChallengeUnlockLevel"] = ExtremeChallengeUnlockLevel();
    j["DailyChallengeTotalHours"] = DailyChallengeTotalHours();
    j["TimeToNextDailyChallenge"] = TimeToNextDailyChallenge();

    // From here on come the values held in memory only, the same ones ResetRuntime clears. A new
    // runtime field belongs in both places.
    j["CurrentGameMode"] = std::string(EnumName(CurrentGameMode));
    j["MaxNumberOfKeyboardClicksAllowed"] = MaxNumberOfKeyboardClicksAllowed;
    j["CurrentNumberOfKeyboardClicks"] = CurrentNumberOfKeyboardClicks;
    j["IsReviewReadyToLunch"] = IsReviewReadyToLunch;
    j["levelRestarted"] = levelRestarted;
    j["levelEndShownForCurrentLevel"] = levelEndShownForCurrentLevel;
    j["currentLevelNumber"] = currentLevelNumber;
    j["ChangeToHigherLevel"] = ChangeToHigherLevel;
    j["ShowCommingSoonDirectly"] = ShowCommingSoonDirectly;
    j["BackendInitialized"] = BackendInitialized;
    j["ShowDailyChallenge"] = ShowDailyChallenge;
    j["RemainingChallengeSetsList"] = RemainingChallengeSetsList;
    j["RemainingRewardedHardLevelsList"] = RemainingRewardedHardLevelsList;
    return j;
}

// Puts the in-memory state back to its starting values and leaves the stored preferences and the
// sound and music callbacks alone.
void GlobalData::ResetRuntime() {
    CurrentGameMode = GameModes::Lexorra;
    MaxNumberOfKeyboardClicksAllowed = 0;
    CurrentNumberOfKeyboardClicks = 0;
    IsReviewReadyToLunch = false;
    levelRestarted = false;
    levelEndShownForCurrentLevel = false;
    currentLevelNumber = 0;
    ChangeToHigherLevel = 0;
    ShowCommingSoonDirectly = false;
    BackendInitialized = false;
    ShowDailyChallenge = false;
    RemainingChallengeSetsList.clear();
    RemainingRewardedHardLevelsList.clear();
    // Without this, LoadProtected would go on returning the values cached earlier, whatever the
    // store now holds.
    for (auto& c : g_cache) c.reset();
    g_developerMode.reset();
}

}  // namespace lx
