/*
 * Draws one cell of the levels list and turns a tap on it into a change of level. When the cell
 * becomes active, Init compares its number with the highest level of the listed mode and picks the
 * look; cells up to that level also get a tap listener. A tap stores the number as the mode's
 * current level, then hands over to LevelsMenuController, which saves and opens the board. The
 * mode comes from LevelsMenuController::ListedMode(), so a rewarded hard level is treated as the
 * main mode throughout. Awake has to bind the nodes before Init can draw.
 */
#include "screens/levels/LevelsMenuButtonController.h"

#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Image.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "screens/levels/LevelsMenuController.h"
#include "state/GlobalData.h"
#include "ui/SoundManager.h"

namespace lx {

namespace {

using M = GameModes;
constexpr const char* kPassed = "Sprites/LevelMenuImages/levels_passed";
constexpr const char* kSkipped = "Sprites/LevelMenuImages/skippedlevel";
constexpr const char* kCurrent = "Sprites/LevelMenuImages/levels_current";
constexpr const char* kLocked = "Sprites/LevelMenuImages/levels_locked";


}  // namespace

void LevelsMenuButtonController::Register() {
    ComponentRegistry::Register("LevelsMenuButtonController", [](const nlohmann::json& json) {
        LayoutProps props(json);
        // Marked by hand because it is not read here, and RejectUnknown below looks for keys that
        // nobody asked for.
        props.MarkUsed("type");
        auto c = std::make_unique<LevelsMenuButtonController>();
        c->_level_count = props.Int("_level_count", c->_level_count);
        props.RejectUnknown();
        return c;
    });
}

// A cell without its first child, or whose first child lacks the Image or the Button, stops here
// with a LayoutError, so Init can use both without further checks.
void LevelsMenuButtonController::Awake() {
    Node* root = GetNode();
    if (root->ChildCount() == 0) throw LayoutError("LevelsMenuButton: the cell needs its button as first child");
    Node* button = root->Child(0);
    _backgroundImage = button->GetComponent<Image>();
    _button = button->GetComponent<Button>();
    if (!_backgroundImage || !_button) throw LayoutError("LevelsMenuButton: the first child needs an Image and a Button");
    _levelText = Bind<Text>(button, "_levelText");
    _checkMarkImage = Bind<Node>(button, "_checkMarkImage");
}

// The pair holds the highest level first and the current one second. Daily challenges leave
// playerLevel as it was, which is 0 on a fresh cell, so level 1 and up would draw as locked.
void LevelsMenuButtonController::SetPlayerLevelForCurrentButton() {
    switch (LevelsMenuController::ListedMode()) {
        case M::DailyChallengeSet: return;  // no ladder (its levels button opens its own screen)
        case M::Lexorra: playerLevel = GlobalData::ParseIntLenient(GlobalData::PlayerLexorraLevel()); return;
        default: playerLevel = GlobalData::PlayerCurrentAndHighestLevelsInCurrentGameMode().first; return;
    }
}

bool LevelsMenuButtonController::IsSkipped() const {
    const M mode = LevelsMenuController::ListedMode();
    // GetSkipUsedForCurrentLevel takes no mode, so it serves only when the listed mode is the one
    // being played. Otherwise the key is built from the mode's prefix and the number: prefix "p_"
    // and level 12 give "p_12". An empty prefix counts as not skipped.
    if (mode == GlobalData::CurrentGameMode) return GlobalData::GetSkipUsedForCurrentLevel(_level_count);
    std::string_view prefix = GlobalData::SkipUsedPrefix(mode);
    return !prefix.empty() && GlobalData::Prefs().HasKey(std::string(prefix) + std::to_string(_level_count));
}

void LevelsMenuButtonController::Init() {
    if (!_button) return;
    // Init runs again at every activation; without this the listeners would pile up and one tap
    // would open the level several times.
    _button->onClick.RemoveAllListeners();
    _levelText->SetText(std::to_string(_level_count));
    SetPlayerLevelForCurrentButton();
    auto bindTap = [this] { _button->onClick.AddListener([this] { OnClick_LevelMenuButtonClicked(); }); };
    // With playerLevel 7, cell 3 is passed or skipped, cell 7 is current and cell 8 is locked.
    if (_level_count < playerLevel) {
        _levelText->GetNode()->SetActive(true);
        if (IsSkipped()) {
            _state = State::Skipped;
            _levelText->SetAlpha(0.2f);
            _checkMarkImage->SetActive(false);
            _backgroundImage->SetSprite(kSkipped);
        } else {
            _state = State::Passed;
            _levelText->SetAlpha(1);
            _checkMarkImage->SetActive(true);
            _backgroundImage->SetSprite(kPassed);
        }
        bindTap();
    } else if (_level_count == playerLevel) {
        _state = State::Current;
        _levelText->GetNode()->SetActive(true);
        _levelText->SetAlpha(1);
        _checkMarkImage->SetActive(false);
        _backgroundImage->SetSprite(kCurrent);
        bindTap();
    } else {
        // No tap listener is bound here, and the old ones are already gone, so a locked cell does
        // not react.
        _state = State::Locked;
        _levelText->GetNode()->SetActive(false);
        _checkMarkImage->SetActive(false);
        _backgroundImage->SetSprite(kLocked);
    }
}

void LevelsMenuButtonController::OnClick_LevelMenuButtonClicked() {
    SoundManager::PlayClick();
    GlobalData::levelRestarted = false;
    // The pointer must be stored before the menu's handler runs, because that handler saves the
    // preferences and shows the board.
    SetPlayerCurrentLevelToSelectedLevel();
    if (auto* menu = LevelsMenuController::Instance()) menu->LevelsMenuLevelButtonClicked();
}

void LevelsMenuButtonController::SetPlayerCurrentLevelToSelectedLevel() {
    // The label carries the number as text, as Init wrote it, which is the form the setters take.
    const std::string level = _levelText->GetText();
    switch (LevelsMenuController::ListedMode()) {
        case M::Lexorra: GlobalData::SetPlayerCurrentLexorraLevel(level); break;
        case M::Dingbats: GlobalData::SetPlayerCurrentDingbatsLevel(level); break;
        case M::WordPetals: GlobalData::SetPlayerCurrentWordPetalsLevel(level); break;
        case M::HardLevelsNonRewarded: GlobalData::SetPlayerCurrentNonRewardedHardLevel(level); break;
        case M::ExtremeChallenge: GlobalData::SetPlayerCurrentExtremeChallengeLevel(level); break;
        case M::AnimalChallengeSet: GlobalData::SetPlayerCurrentAnimalChallengeLevel(level); break;
        case M::FruitsAndVeggiesChallengeSet: GlobalData::SetPlayerCurrentFruitsAndVeggiesChallengeLevel(level); break;
        case M::CarBrandsChallengeSet: GlobalData::SetPlayerCurrentCarBrandsChallengeLevel(level); break;
        case M::GirlNamesChallengeSet: GlobalData::SetPlayerCurrentGirlNamesChallengeLevel(level); break;
        case M::FlowerNamesChallengeSet: GlobalData::SetPlayerCurrentFlowerNamesChallengeLevel(level); break;
        case M::BoyNamesChallengeSet: GlobalData::SetPlayerCurrentBoyNamesChallengeLevel(level); break;
        case M::MoviesChallengeSet: GlobalData::SetPlayerCurrentMoviesChallengeLevel(level); break;
        case M::RiddlesChallengeSet: GlobalData::SetPlayerCurrentRiddlesChallengeLevel(level); break;
        // ListedMode() turns HardLevelsRewarded into Lexorra, and daily challenges have no ladder,
        // so neither stores a pointer here.
        case M::HardLevelsRewarded:
        case M::DailyChallengeSet: break;
    }
}

}  // namespace lx
