#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lx {

// Every screen and popup. A template is named exactly like its member; an instance made from
// it is "<Member>(Clone)". Value 19 is unused.
enum class GameScreen : int32_t {
    MainGame = 0,
    Hint = 1,
    MainMenu = 2,
    SettingsMenu = 3,
    LevelsMenu = 4,
    LevelEnd = 5,
    Tutorials = 6,
    DailyRewards = 7,
    WatchAdPopup = 8,
    GeneralPopup = 9,
    SpinWheelMenu = 10,
    OtherGamesMenu = 11,
    ShopMenu = 12,
    ChallengeOfferMenu = 13,
    ChallengeEndMenu = 14,
    HardLevelOfferMenu = 15,
    HardLevelsEndMenu = 16,
    LeaderboardMenu = 17,
    LoadingScreen = 18,
    DailyChallengeMenu = 20,
};

enum class SlideDirection : int32_t { None = 0, Left = 1, Right = 2, Top = 3, Bottom = 4 };

// The member's name ("LevelEnd"); "" for a value that names no screen.
std::string_view GameScreenName(GameScreen screen);
// "LevelEnd(Clone)".
std::string GameScreenInstanceName(GameScreen screen);
std::optional<GameScreen> GameScreenFromName(std::string_view member);
// "LevelEnd(Clone)" -> "LevelEnd"; other names unchanged.
std::string StripCloneSuffix(std::string_view instanceName);

}  // namespace lx
