#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Clock.h"
#include "state/GameModes.h"

namespace lx {

// The play screen's rules that need no scene: answer rows, the word-colouring walk, the reveal
// plan, star awards, per-mode names and the play events' names. MainGameController drives the
// board with them; keeping them here lets the unit tests state the cases as tables.
class PlayRules {
public:
    static constexpr std::string_view KeyboardLetters = "QWERTYUIOPASDFGHJKLZXCVBNM";
    static constexpr int MaxLettersPerRow = 16;

    // A blank is a space or any other white-space character.
    static bool IsBlank(char c);
    static std::string ToUpper(std::string text);

    // For each character of the answer found on the keyboard, its key index.
    static std::vector<int> CorrectLettersButtonIndex(const std::string& answer);

    // The answer split into the two slot rows; `second` is empty for one row.
    struct Rows {
        std::string first, second;
        bool twoRows = false;
    };
    static Rows SplitRows(const std::string& answer, int maxLettersPerRow = MaxLettersPerRow);
    static int LetterSlotCount(const std::string& answer);  // characters that are not blanks

    // The colouring walk: the typed letters cut into words along the answer's blanks, and how
    // many leading slots belong to words typed completely and correctly (0 clears the words).
    struct Colouring {
        std::vector<std::string> words;
        int correctSlots = 0;
    };
    static Colouring ColourWords(const std::string& puzzleAnswer, const std::string& typed);

    // What the reveal assist does to the typed letters: keep the first `keep` of them, take the
    // rest back (all of them with `clearAll`, which also hides refresh/backspace), wait 0.5 s when
    // `wait`, then press the key of answer letter `keep`. `press` false: nothing to place.
    struct RevealPlan {
        int keep = 0;
        bool clearAll = false;
        bool wait = false;
        bool press = false;
    };
    static RevealPlan PlanReveal(const std::string& puzzleAnswer, const std::string& currentAnswer);

    // Level counts of the laddered modes (0 for the rewarded hard levels, the daily challenge
    // and unknown modes).
    static int LevelCount(GameModes mode);
    static bool IsThemedChallengeSet(GameModes mode);  // the seven picture sets (not Riddles)

    // Stars added on a clear (not the extreme challenge): the newest level, highest = current
    // and highest != the mode's level count.
    static int StarsForClear(GameModes mode, int highest, int current);
    // Extreme challenge: stars added and the level's stars afterwards; `secondsUsed` = 60 - left.
    struct ExtremeAward {
        int add = 0;
        int stars = 0;  // the value to store; equals `previous` when nothing changes
    };
    static ExtremeAward ExtremeStars(bool newest, int previous, float secondsUsed);

    // Per-mode texts; empty for a mode outside the tables.
    static std::string TitlePrefix(GameModes mode);
    static std::string PictureFolder(GameModes mode);  // "" for Word Petals and Riddles
    static std::string MusicField(GameModes mode);     // name of the layout value
    static std::string LevelStartPrefix(GameModes mode);
    static std::string HintEventPrefix(GameModes mode);
    static std::string RevealEventPrefix(GameModes mode);
    static std::string SkipEventPrefix(GameModes mode);

    // The milestone to report when a level is prepared with n levels played, or none.
    // `logged(m)` tells whether milestone m was logged; `secondsPlayed` = totalTimeSpent.
    static std::optional<int> MilestoneToLog(int n, const std::function<bool(int)>& logged, int secondsPlayed);
    static bool MilestoneTracksAttribution(int milestone) { return milestone != 10; }

    // Which rate-us form is due: 0 none, 1 first, 2 second.
    static int RateUsForm(int levelsPlayed, bool ratingSubmitted, bool ratingBelowFour, int first, int second,
                          int third);

    // Whether the daily-rewards calendar comes before the level end: 24 h since the claim
    // (a missing or unreadable claim counts as long ago).
    static bool DailyRewardDue(const std::string& rewardClaimDateTime, const DateTime& now);

    // Bar colour index after one timer frame (0 plenty, 1 middle, 2 little time).
    static int NextBarColour(int colour, float timeLeft);
};

}  // namespace lx
