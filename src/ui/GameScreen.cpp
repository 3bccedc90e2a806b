/*
 * Maps screens to their template names and back through one table, and adds or removes the suffix
 * that marks an instance.
 */
#include "ui/GameScreen.h"

#include <array>
#include <utility>

namespace lx {

namespace {
// A new GameScreen member needs a row here and a larger array size; without a row its name comes
// back empty and the reverse lookup fails.
constexpr std::array<std::pair<GameScreen, std::string_view>, 20> kNames{{
    {GameScreen::MainGame, "MainGame"},
    {GameScreen::Hint, "Hint"},
    {GameScreen::MainMenu, "MainMenu"},
    {GameScreen::SettingsMenu, "SettingsMenu"},
    {GameScreen::LevelsMenu, "LevelsMenu"},
    {GameScreen::LevelEnd, "LevelEnd"},
    {GameScreen::Tutorials, "Tutorials"},
    {GameScreen::DailyRewards, "DailyRewards"},
    {GameScreen::WatchAdPopup, "WatchAdPopup"},
    {GameScreen::GeneralPopup, "GeneralPopup"},
    {GameScreen::SpinWheelMenu, "SpinWheelMenu"},
    {GameScreen::OtherGamesMenu, "OtherGamesMenu"},
    {GameScreen::ShopMenu, "ShopMenu"},
    {GameScreen::ChallengeOfferMenu, "ChallengeOfferMenu"},
    {GameScreen::ChallengeEndMenu, "ChallengeEndMenu"},
    {GameScreen::HardLevelOfferMenu, "HardLevelOfferMenu"},
    {GameScreen::HardLevelsEndMenu, "HardLevelsEndMenu"},
    {GameScreen::LeaderboardMenu, "LeaderboardMenu"},
    {GameScreen::LoadingScreen, "LoadingScreen"},
    {GameScreen::DailyChallengeMenu, "DailyChallengeMenu"},
}};
constexpr std::string_view kClone = "(Clone)";
}  // namespace

std::string_view GameScreenName(GameScreen screen) {
    for (auto& [s, n] : kNames)
        if (s == screen) return n;
    return {};
}

// A value without a row gives just "(Clone)".
std::string GameScreenInstanceName(GameScreen screen) { return std::string(GameScreenName(screen)) + std::string(kClone); }

std::optional<GameScreen> GameScreenFromName(std::string_view member) {
    for (auto& [s, n] : kNames)
        if (n == member) return s;
    return std::nullopt;
}

std::string StripCloneSuffix(std::string_view name) {
    // The length test comes first because a shorter name would make the subtraction wrap and
    // substr throw. One suffix is removed: "Hint(Clone)(Clone)" becomes "Hint(Clone)".
    if (name.size() >= kClone.size() && name.substr(name.size() - kClone.size()) == kClone)
        name.remove_suffix(kClone.size());
    return std::string(name);
}

}  // namespace lx
