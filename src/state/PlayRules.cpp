/*
 * Computes the decisions of a word-puzzle round from plain values: how an answer is laid out and
 * checked, which letter a reveal places next, what a clear pays, and which texts belong to a mode.
 * The answer functions share one definition of a blank, so slots, colouring and reveals work from
 * the same notion of where words end. Star awards lean on the per-mode level counts, and the text
 * functions are all lookups that give an empty string for an unlisted mode. Nothing is remembered
 * between calls apart from constant tables built on first use, so the caller has to store results
 * such as the bar colour, the extreme stars or a logged milestone and pass them back in next time.
 */
#include "state/PlayRules.h"

#include <cctype>
#include <map>

#include "state/GlobalData.h"

namespace lx {

namespace {

using M = GameModes;

// Uses find rather than indexing, so an unlisted mode gives an empty string and leaves the table
// unchanged. The stored pointers must not be null, since a std::string is built from them.
std::string FromTable(const std::map<M, const char*>& table, GameModes mode) {
    auto it = table.find(mode);
    return it == table.end() ? std::string() : std::string(it->second);
}

// Only ' ' separates here; other white space stays inside a part. Starting with one empty part
// means an empty text gives {""}, and two spaces in a row give an empty part between them, so the
// part index always equals the number of spaces passed.
std::vector<std::string> SplitAtSpaces(const std::string& text) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == ' ') parts.emplace_back();
        else parts.back() += c;
    }
    return parts;
}

std::string WithoutBlanks(const std::string& text) {
    std::string out;
    for (char c : text)
        if (!PlayRules::IsBlank(c)) out += c;
    return out;
}

}  // namespace

// The cast matters: std::isspace is undefined for negative values, which a plain char can hold for
// bytes above 127.
bool PlayRules::IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Takes its argument by value and changes that copy, so the caller's string stays as it was. It
// converts byte by byte and never changes the length.
std::string PlayRules::ToUpper(std::string text) {
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The keyboard string holds capitals only, so the caller has to upper-case the answer first. "TOE"
// gives {4, 8, 2}. Blanks, digits and lower-case letters are skipped, so the result can be shorter
// than the answer and its positions need not match the answer's; a repeated letter repeats its
// index.
std::vector<int> PlayRules::CorrectLettersButtonIndex(const std::string& answer) {
    std::vector<int> out;
    for (char c : answer) {
        auto pos = KeyboardLetters.find(c);
        if (pos != std::string_view::npos) out.push_back(int(pos));
    }
    return out;
}

// Prefers the latest blank it can split at, so the first row is as full as possible. The blank at
// the split belongs to neither row. With 16, "A BLESSING IN DISGUISE" has 22 characters and its
// last usable blank at index 13, giving "A BLESSING IN" and "DISGUISE". The second row's length is
// not checked against the limit.
PlayRules::Rows PlayRules::SplitRows(const std::string& answer, int maxLettersPerRow) {
    Rows rows;
    bool severalWords = false;
    for (char c : answer) severalWords |= IsBlank(c);
    // The length counts blanks too. A single word stays in one row however long it is, because
    // there is nowhere to cut it.
    if (!severalWords || int(answer.size()) <= maxLettersPerRow) {
        rows.first = answer;
        return rows;
    }
    size_t at = size_t(maxLettersPerRow) + 1;
    if (answer.size() > at && IsBlank(answer[at])) {
        rows.first = answer.substr(0, at);
        rows.second = answer.substr(at + 1);
        rows.twoRows = true;
        return rows;
    }
    // Walks backwards so that the first hit is the longest first row. It stops at 1 because a
    // split at index 0 would leave that row empty.
    for (int p = maxLettersPerRow; p >= 1; --p) {
        if (size_t(p) < answer.size() && IsBlank(answer[size_t(p)])) {
            rows.first = answer.substr(0, size_t(p));
            rows.second = answer.substr(size_t(p) + 1);
            rows.twoRows = true;
            return rows;
        }
    }
    // No blank early enough to split at: keep one (long) row rather than lose letters.
    rows.first = answer;
    return rows;
}

// Counts the same blank-free text that PlanReveal aims at, so a plan's `keep` runs from 0 to this
// count.
int PlayRules::LetterSlotCount(const std::string& answer) { return int(WithoutBlanks(answer).size()); }

// Typed letters carry no word breaks, so the walk puts them back before comparing word by word.
// For the answer "ICE CREAM", typed "ICECROW" becomes "ICE CROW": "ICE" matches, "CROW" does not,
// and correctSlots is 3. The comparison is case-sensitive, so both texts need the same case.
PlayRules::Colouring PlayRules::ColourWords(const std::string& puzzleAnswer, const std::string& typed) {
    std::string t = typed;
    for (size_t i = 0; i < t.size(); ++i) {
        if (i >= puzzleAnswer.size()) break;
        if (t[i] == puzzleAnswer[i]) continue;
        // A difference at a letter is a typing mistake. The walk stops there, since later
        // positions can no longer be lined up, and the rest of the typed text stays in one piece.
        if (!IsBlank(puzzleAnswer[i])) break;
        // The insertion moves the typed letter to i + 1, where the next round compares it with the
        // answer's next character. The loop reads t.size() afresh each time, so it covers the
        // grown text.
        t.insert(t.begin() + long(i), ' ');
    }
    Colouring out;
    out.words = SplitAtSpaces(t);
    auto answerWords = SplitAtSpaces(puzzleAnswer);
    // Stops at the shorter list, as the player may have reached only the first words. Inserted
    // blanks are not counted, so the sum is in letter slots: "ICE CREAM" fully typed gives 3 + 5 =
    // 8.
    for (size_t i = 0; i < out.words.size() && i < answerWords.size(); ++i)
        if (out.words[i] == answerWords[i]) out.correctSlots += int(out.words[i].size());
    if (out.correctSlots == 0) out.words.clear();
    return out;
}

// Finds how far the typed letters agree with the answer and plans from there. For "Ice cream" the
// target is "ICECREAM": typed "ICX" gives keep 2 with a wait and a press of 'E'; typed "ICE" gives
// keep 3 and a press of 'C' with no wait. `currentAnswer` is compared as it stands, so it must
// already be upper-case and free of blanks.
PlayRules::RevealPlan PlayRules::PlanReveal(const std::string& puzzleAnswer, const std::string& currentAnswer) {
    const std::string target = WithoutBlanks(ToUpper(puzzleAnswer));
    RevealPlan plan;
    // An answer with no letters returns the default plan, which does nothing, and makes target[0]
    // below valid to read.
    if (target.empty()) return plan;
    const std::string& cur = currentAnswer;
    // A wrong first letter leaves nothing worth keeping, so `keep` stays 0 and the press places
    // letter 0. This is the only path that sets clearAll; the search below can therefore only find
    // a mismatch at 1 or later.
    if (!cur.empty() && cur[0] != target[0]) {
        plan.clearAll = plan.wait = plan.press = true;
        return plan;
    }
    int mismatch = -1;
    // Letters beyond the end of the target count as a mismatch, so surplus typing is taken back as
    // well.
    for (size_t i = 0; i < cur.size(); ++i)
        if (i >= target.size() || cur[i] != target[i]) { mismatch = int(i); break; }
    if (mismatch >= 0) {
        plan.keep = mismatch;
        plan.wait = true;
    } else {
        plan.keep = int(cur.size());
    }
    // False once every target letter is in place, so `keep` is a valid target index whenever
    // `press` is true.
    plan.press = plan.keep < int(target.size());
    return plan;
}

int PlayRules::LevelCount(GameModes mode) {
    switch (mode) {
        case M::Lexorra: return GlobalData::MaxNumberOfLexorraLevels;
        case M::Dingbats: return GlobalData::MaxNumberOfDingbatsLevels;
        case M::WordPetals: return GlobalData::MaxNumberOfWordPetalsLevels;
        case M::HardLevelsNonRewarded: return GlobalData::MaxNumberOfNonRewardedHardLevels;
        case M::ExtremeChallenge: return GlobalData::MaxNumberOfExtremeChallengeLevels;
        case M::AnimalChallengeSet: return GlobalData::MaxNumberOfAnimalChallengeLevels;
        case M::FruitsAndVeggiesChallengeSet: return GlobalData::MaxNumberOfFruitsAndVeggiesChallengeLevels;
        case M::CarBrandsChallengeSet: return GlobalData::MaxNumberOfCarBrandsChallengeLevels;
        case M::GirlNamesChallengeSet: return GlobalData::MaxNumberOfGirlNamesChallengeLevels;
        case M::FlowerNamesChallengeSet: return GlobalData::MaxNumberOfFlowerNamesChallengeLevels;
        case M::BoyNamesChallengeSet: return GlobalData::MaxNumberOfBoyNamesChallengeLevels;
        case M::MoviesChallengeSet: return GlobalData::MaxNumberOfMoviesChallengeLevels;
        case M::RiddlesChallengeSet: return GlobalData::MaxNumberOfRiddlesChallengeLevels;
        // A newly added mode lands here without any warning and gets 0, which StarsForClear then
        // uses as its level count.
        default: return 0;
    }
}

// StarsForClear pays the modes listed here through its default branch, so adding a mode also gives
// it the two-star award.
bool PlayRules::IsThemedChallengeSet(GameModes mode) {
    switch (mode) {
        case M::AnimalChallengeSet: case M::FruitsAndVeggiesChallengeSet: case M::CarBrandsChallengeSet:
        case M::GirlNamesChallengeSet: case M::FlowerNamesChallengeSet: case M::BoyNamesChallengeSet:
        case M::MoviesChallengeSet:
            return true;
        default: return false;
    }
}

int PlayRules::StarsForClear(GameModes mode, int highest, int current) {
    // Replaying an earlier level (highest 12, current 5) is not newest, and neither is a clear at
    // the mode's level count.
    bool newest = highest == current && highest != LevelCount(mode);
    switch (mode) {
        // Pays on every clear, whatever `highest` and `current` are.
        case M::HardLevelsRewarded: return 4;
        case M::HardLevelsNonRewarded: return newest ? 4 : 0;
        case M::Lexorra: case M::Dingbats: case M::WordPetals: case M::RiddlesChallengeSet:
            return newest ? 2 : 0;
        // The && binds before the ?:, so both conditions must hold for 2. Extreme and daily
        // challenges end up here and get 0.
        default: return IsThemedChallengeSet(mode) && newest ? 2 : 0;
    }
}

PlayRules::ExtremeAward PlayRules::ExtremeStars(bool newest, int previous, float e) {
    const float three = GlobalData::ExtremeChallengeThreeStarTime, two = GlobalData::ExtremeChallengeTwoStarTime;
    if (newest) {
        // The bounds are inclusive and tested from the fastest down, so a time equal to `three`
        // earns 6. On a first clear the whole award is both added and stored.
        int s = e <= three ? 6 : (e <= two ? 4 : 2);
        return {s, s};
    }
    // A replay pays only the difference up to 6: a level holding 4 adds 2 and stores 6. A level
    // already at 6 falls through and adds nothing.
    if (e <= three && previous >= 1 && previous <= 4) return {6 - previous, 6};
    if (e <= two && e > three && previous == 1) return {3, 4};
    return {0, previous};
}

std::string PlayRules::TitlePrefix(GameModes mode) {
    static const std::map<M, const char*> t = {
        {M::Lexorra, "LEVEL "}, {M::Dingbats, "DINGBATS "}, {M::WordPetals, "WORD PETALS "},
        {M::HardLevelsRewarded, "HARD LEVEL "}, {M::HardLevelsNonRewarded, "HARD LEVEL "},
        {M::ExtremeChallenge, "EXTREME LEVEL "}, {M::AnimalChallengeSet, "ANIMAL NAMES "},
        {M::FruitsAndVeggiesChallengeSet, "FRUITS AND VEGGIES "}, {M::CarBrandsChallengeSet, "CAR BRANDS "},
        {M::GirlNamesChallengeSet, "GIRL NAMES "}, {M::FlowerNamesChallengeSet, "FLOWER NAMES "},
        {M::BoyNamesChallengeSet, "BOY NAMES "}, {M::DailyChallengeSet, "DAILY CHALLENGE "},
        {M::MoviesChallengeSet, "Movies "}, {M::RiddlesChallengeSet, "Riddles "}};
    return FromTable(t, mode);
}

std::string PlayRules::PictureFolder(GameModes mode) {
    static const std::map<M, const char*> t = {
        {M::Lexorra, "Sprites/PuzzleImages/"}, {M::Dingbats, "Sprites/DingbatsPuzzleImages/"},
        {M::HardLevelsRewarded, "Sprites/HardLevelsImages/"},
        {M::HardLevelsNonRewarded, "Sprites/NonRewardedHardLevelImages/"},
        {M::ExtremeChallenge, "Sprites/ExtremeChallengeLevelImages/"},
        {M::AnimalChallengeSet, "Sprites/ChallengePuzzleImages/Animal/"},
        {M::FruitsAndVeggiesChallengeSet, "Sprites/ChallengePuzzleImages/FruitsAndVeggies/"},
        {M::CarBrandsChallengeSet, "Sprites/ChallengePuzzleImages/CarBrands/"},
        {M::GirlNamesChallengeSet, "Sprites/ChallengePuzzleImages/GirlNames/"},
        {M::FlowerNamesChallengeSet, "Sprites/ChallengePuzzleImages/FlowerNames/"},
        {M::BoyNamesChallengeSet, "Sprites/ChallengePuzzleImages/BoyNames/"},
        {M::DailyChallengeSet, "Sprites/DailyChallengeLevelImages/"},
        {M::MoviesChallengeSet, "Sprites/ChallengePuzzleImages/Movies/"}};
    return FromTable(t, mode);
}

// Several modes share one value, for example both name sets and Movies, so changing a text for one
// mode means changing only its own entry.
std::string PlayRules::MusicField(GameModes mode) {
    static const std::map<M, const char*> t = {
        {M::Lexorra, "_mainPageAndLexorraBGMusic"}, {M::DailyChallengeSet, "_mainPageAndLexorraBGMusic"},
        {M::RiddlesChallengeSet, "_mainPageAndLexorraBGMusic"}, {M::Dingbats, "_dingbatsBGMusic"},
        {M::WordPetals, "_flowersAndWordPetalsBGMusic"}, {M::FlowerNamesChallengeSet, "_flowersAndWordPetalsBGMusic"},
        {M::HardLevelsRewarded, "_hardChallengeBGMusic"}, {M::HardLevelsNonRewarded, "_hardChallengeBGMusic"},
        {M::ExtremeChallenge, "_extremeChallengeBGMusic"},
        {M::AnimalChallengeSet, "_animalsFruitAndVeggiesBGMusic"},
        {M::FruitsAndVeggiesChallengeSet, "_animalsFruitAndVeggiesBGMusic"},
        {M::CarBrandsChallengeSet, "_carBrandBGMusic"}, {M::GirlNamesChallengeSet, "_girlAndBoyNameBGMusic"},
        {M::BoyNamesChallengeSet, "_girlAndBoyNameBGMusic"}, {M::MoviesChallengeSet, "_girlAndBoyNameBGMusic"}};
    return FromTable(t, mode);
}

std::string PlayRules::LevelStartPrefix(GameModes mode) {
    static const std::map<M, const char*> t = {
        {M::Lexorra, "c_LevelStart_"}, {M::Dingbats, "c_DingbatsLevelStart_"},
        {M::WordPetals, "c_WordPetalsLevelStart_"}, {M::HardLevelsRewarded, "c_HardLevelStart_"},
        {M::HardLevelsNonRewarded, "c_NonRewardedHardLevelStart_"},
        {M::ExtremeChallenge, "c_ExtremeChallengeLevelStart_"},
        {M::AnimalChallengeSet, "c_Animal_Challenge_LevelStart_"},
        {M::FruitsAndVeggiesChallengeSet, "c_FruitsAndVeggies_LevelStart_"},
        {M::CarBrandsChallengeSet, "c_CarBrands_Challenge_LevelStart_"},
        {M::GirlNamesChallengeSet, "c_GirlNames_Challenge_LevelStart_"},
        {M::FlowerNamesChallengeSet, "c_FlowerNames_Challenge_LevelStart_"},
        {M::BoyNamesChallengeSet, "c_BoyNames_Challenge_LevelStart_"},
        {M::DailyChallengeSet, "c_DailyChallengeLevelStart_"},
        {M::MoviesChallengeSet, "c_Movies_Challenge_LevelStart_"}, {M::RiddlesChallengeSet, "c_Riddles_LevelStart_"}};
    return FromTable(t, mode);
}

// Some prefixes end in an underscore and others do not, so whatever is appended has to fit the
// entry as it stands.
std::string PlayRules::HintEventPrefix(GameModes mode) {
    static const std::map<M, const char*> t = {
        {M::Lexorra, "c_hint_level"}, {M::Dingbats, "c_dingbat_hint_level"},
        {M::WordPetals, "c_word_petals_hint_level"}, {M::HardLevelsRewarded, "c_hard_levels_hint_level"},
        {M::HardLevelsNonRewarded, "c_non_rewarded_hard_level_hint_"},
        {M::ExtremeChallenge, "c_extreme_challenge_level_hint_"},
        {M::AnimalChallengeSet, "c_challenge_AnimalNames_hint_level"},
        {M::FruitsAndVeggiesChallengeSet, "c_challenge_FruitsAndVeggies_hint_level"},
        {M::CarBrandsChallengeSet, "c_challenge_CarBrands_hint_level"},
        {M::GirlNamesChallengeSet, "c_challenge_GirlNames_hint_level"},
        {M::FlowerNamesChallengeSet, "c_challenge_FlowerNames_hint_level"},
        {M::BoyNamesChallengeSet, "c_challenge_BoyNames_hint_level"},
        {M::DailyChallengeSet, "c_daily_challenge_hint_level"},
        {M::MoviesChallengeSet, "c_challenge_movies_hint_level"}, {M::RiddlesChallengeSet, "c_Riddles_hint_level"}};
    return FromTable(t, mode);
}

std::string PlayRules::RevealEventPrefix(GameModes mode) {
    static const std::map<M, const char*> t = {
        {M::Lexorra, "c_help_level"}, {M::Dingbats, "c_dinbats_help_level"},
        {M::WordPetals, "c_word_petals_help_level"}, {M::HardLevelsRewarded, "c_hardLevel_help_level"},
        {M::HardLevelsNonRewarded, "c_nonRewarded_hardLevel_help_"},
        {M::ExtremeChallenge, "c_extreme_challenge_help_level_"},
        {M::AnimalChallengeSet, "c_challenge_AnimalNames_help_level"},
        {M::FruitsAndVeggiesChallengeSet, "c_challenge_FruitsAndVeggies_help_level"},
        {M::CarBrandsChallengeSet, "c_challenge_CarBrands_help_level"},
        {M::GirlNamesChallengeSet, "c_challenge_GirlNames_help_level"},
        {M::FlowerNamesChallengeSet, "c_challenge_FlowerNames_help_level"},
        {M::BoyNamesChallengeSet, "c_challenge_BoyNames_help_level"},
        {M::DailyChallengeSet, "c_daily_challenge_help_level"},
        {M::MoviesChallengeSet, "c_challenge_movies_help_level"}, {M::RiddlesChallengeSet, "c_riddles_help_level"}};
    return FromTable(t, mode);
}

// The daily challenge has no entry, so its result is empty and a caller can tell that there is no
// name to use.
std::string PlayRules::SkipEventPrefix(GameModes mode) {
    static const std::map<M, const char*> t = {
        {M::Lexorra, "c_skip_level"}, {M::Dingbats, "c_dingbats_skip_level_"},
        {M::WordPetals, "c_word_petals_skip_level_"}, {M::HardLevelsRewarded, "c_hardLevel_skip_level"},
        {M::HardLevelsNonRewarded, "c_nonRewardedHardLevel_skip_level"},
        {M::ExtremeChallenge, "c_extremeLevel_skip_level"},
        {M::AnimalChallengeSet, "c_challenge_AnimalNames_skip_level_"},
        {M::FruitsAndVeggiesChallengeSet, "c_challenge_FruitsAndVeggies_skip_level_"},
        {M::CarBrandsChallengeSet, "c_challenge_CarBrands_skip_level_"},
        {M::GirlNamesChallengeSet, "c_challenge_GirlNames_skip_level_"},
        {M::FlowerNamesChallengeSet, "c_challenge_FlowerNames_skip_level_"},
        {M::BoyNamesChallengeSet, "c_challenge_BoyNames_skip_level_"},
        {M::MoviesChallengeSet, "c_challenge_movies_skip_level_"}, {M::RiddlesChallengeSet, "c_riddles_skip_level_"}};
    return FromTable(t, mode);
}

// Matches n exactly: 51 reports nothing even if 50 was never logged. From 50 on the milestones
// form a chain, as each also needs the one before it logged. For n = 100 with 50 logged, 1199
// seconds gives none and 1200 gives 100.
std::optional<int> PlayRules::MilestoneToLog(int n, const std::function<bool(int)>& logged, int secondsPlayed) {
    // The two earliest milestones depend only on not being logged yet; play time and earlier
    // milestones are not looked at.
    if (n == 10 || n == 20) {
        if (!logged(n)) return n;
        return std::nullopt;
    }
    // milestone -> (previous milestone, play-time reference in seconds)
    static const std::map<int, std::pair<int, int>> later = {
        {50, {20, 600}}, {100, {50, 1200}}, {150, {100, 1800}}, {200, {150, 2400}}, {300, {200, 3000}},
        {500, {300, 3600}}};
    auto it = later.find(n);
    if (it == later.end()) return std::nullopt;
    auto [previous, reference] = it->second;
    // At least the reference play time: a player who got there that fast is not real play.
    if (!logged(n) && logged(previous) && secondsPlayed >= reference) return n;
    return std::nullopt;
}

// The first form is for players who have not rated, the second only for those who rated below
// four. An unrated player at `second` or `third` therefore gets 0, unless that number equals
// `first`.
int PlayRules::RateUsForm(int n, bool submitted, bool belowFour, int first, int second, int third) {
    if (n == first && !submitted) return 1;
    if (submitted && belowFour && (n == second || n == third)) return 2;
    return 0;
}

bool PlayRules::DailyRewardDue(const std::string& claim, const DateTime& now) {
    auto when = GlobalData::ParseDateTime(claim);
    if (!when) return true;
    // Measures elapsed hours, not calendar days: a claim late in the evening is not due again the
    // next morning. Exactly 24 hours counts as due.
    return now.HoursSince(*when) >= 24.0;
}

// Moves at most one step per call and never back. With colour 0 and 20 left, the first call gives
// 1 and the next, fed that result, gives 2. The bounds are strict, so exactly 50 keeps colour 0; a
// new round has to start from 0 again.
int PlayRules::NextBarColour(int colour, float timeLeft) {
    if (timeLeft < 50 && colour == 0) return 1;
    if (timeLeft < 30 && colour == 1) return 2;
    return colour;
}

}  // namespace lx
