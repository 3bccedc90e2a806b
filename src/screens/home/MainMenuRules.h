#pragma once
#include <string>
#include <vector>

#include "state/GameModes.h"

namespace lx {

// The home screen's rules that need no scene: the mode rows with their progress and
// pending-unlock flags, the totals line, the daily-challenge panel and the leaderboard button.
namespace MainMenuRules {

// One mode button of the home screen, in the screen's table order.
struct ModeRow {
    const char* key;           // prefix of the row's node names ("dingbats")
    const char* button;        // the button node, named after its handler ("DingbatsButton")
    GameModes mode;            // set on tap
    std::string (*level)();    // the stored level the progress is read from
    int maximum;
    int (*pending)();          // pending-unlock flag; null for rows without one
    void (*setPending)(int);
    const char* pendingText;   // shown while the flag is set
    int challengeSet;          // the ChallengeSets value, -1 for the other rows
};

const std::vector<ModeRow>& Rows();
const ModeRow* RowOf(GameModes mode);

// Completed levels of a stored level L: L itself at the maximum, else L - 1.
int ShownProgress(int storedLevel, int maximum);
// "shown/maximum" of a row from its stored value (unparsable text counts as 0).
std::string ProgressText(const ModeRow& row);
// Every level the game has: the rows' maxima, the daily challenge and the rewarded hard levels.
int TotalLevels();
// "<grand total>/<all levels> Completed".
std::string TotalLevelsPlayedText(int grandTotal);
// Completed levels of every row but the main mode, over all levels but the main mode's.
std::string TotalMoreLevelsPlayedText();

enum class DailyPanel { None, Active, Locked };
struct DailyPanelState {
    DailyPanel panel = DailyPanel::None;
    std::string text;  // the active button's label; empty for the locked panel (its text ticks)
};
// Which daily-challenge panel shows, from the current day and its completion and rewards.
DailyPanelState DailyChallengePanel();
// "Day <L+1> available in <time left>".
std::string DailyLockedText();

enum class LeaderboardLook { Open, Spotlight, Locked };
LeaderboardLook LeaderboardButtonLook();
// The leaderboard stays shut to a player below the unlock level (unless every mode is open).
bool LeaderboardLocked();
std::string LeaderboardLockedHint(int levelsCompleted);

}  // namespace MainMenuRules
}  // namespace lx
