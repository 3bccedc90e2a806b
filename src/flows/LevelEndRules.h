#pragma once
#include <optional>
#include <string>
#include <utility>

#include "state/GameModes.h"

namespace lx {

// The progression rules the level-end screen applies, free of any scene: pointer moves when a
// level is completed and when the player leaves the level flow, the mode announcements, the
// title and closing text, the continue-button art and the extreme star bar.
class LevelEndRules {
public:
    // A laddered mode's two pointers; null for the rewarded hard levels and the daily challenge.
    struct Ladder {
        std::string (*current)();
        void (*setCurrent)(const std::string&);
        std::string (*highest)();
        void (*setHighest)(const std::string&);
        int maximum;
    };
    static const Ladder* LadderOf(GameModes mode);

    // What a completion stores: the new current level (none = leave it) and the new highest.
    struct PointerMove {
        std::optional<int> current;
        int highest = 0;
        bool operator==(const PointerMove&) const = default;
    };
    static PointerMove AdvancePointers(int highest, int current, bool first, bool restarted, int maximum);

    // The completion bookkeeping for CurrentGameMode (the guard is the caller's): counts a first
    // completion in GrandTotalOfLevelsPlayed and moves the mode's pointers. True on a first one.
    static bool RecordCompletion();
    // A cleared level is paid at once but counted only when the level end opens. The play screen
    // records the cleared level in the same write as its reward; the level end clears the record
    // in the write that counts it; a start-up that finds one counts that level without the screen,
    // so quitting in between neither reopens the level nor pays it twice.
    static void MarkCompletionPending();
    static void ClearCompletionPending();
    static bool SettlePendingCompletion();  // true when one was settled
    // Settles the pointers before the player leaves the level flow (main mode: the highest
    // catches up with the current level; daily challenge: the day is recorded as done).
    static void SettleOnLeaving();
    // Daily challenge: today's level done, the day stamped, the reminder scheduled.
    static void FinishDailyLevel(bool scheduleReminder);

    // Announcements, in table order. Returns the row to announce now, or -1.
    static int PickAnnouncement(int grandTotal, GameModes currentMode);
    static std::string AnnouncementText(int row);
    static void MarkAnnounced(int row);  // popup-shown flag, then the pending home animation
    static int AnnouncementRows();
    static GameModes AnnouncementMode(int row);

    // Title ("LEVEL 7"); none for a mode that keeps the old title.
    static std::optional<std::string> Title(GameModes mode);
    // The closing text of the level just cleared in upper case; none for a mode without a table.
    static std::optional<std::string> ClosingText(GameModes mode, int levelKey);
    // Sprites of the first and second continue buttons.
    static std::pair<std::string, std::string> ContinueImages(GameModes mode);

    // Extreme challenge bar: where it fills to for the stars earned (other counts keep `previous`),
    // and which star (0..2) lights at fill f given the ones already lit (-1: none).
    static float ExtremeBarTarget(int stars, float previous);
    static int ExtremeStarToLight(float fill, const bool lit[3]);

    // Lenient decimal, "" and junk are 0.
    static int Parse(const std::string& text);
};

}  // namespace lx
