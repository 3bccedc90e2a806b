// play-screens OUTDIR: renders the real play screen in each mode, the hint dialog, the skip
// confirmation and the Word Petals tutorial to PNGs, for review without playing to each mode.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "app/Game.h"
#include "platform/App.h"
#include "platform/Config.h"
#include "platform/EventSystem.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/Renderer.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/SceneRenderer.h"
#include "platform/Tween.h"
#include "screens/play/MainGameButton.h"
#include "screens/play/MainGameController.h"
#include "ui/GeneralPopupController.h"
#include "ui/ShowHintDialog.h"
#include "ui/UIManager.h"
#include "OffscreenShots.h"
#include "state/GlobalData.h"

using namespace lx;

namespace {

void RunFor(double seconds) { App::RunVirtualSeconds(seconds); }

// ChangeLevelFromLevelsMenu takes no arguments, so the level and the mode have to be in GlobalData
// before it runs. The run at the end gives the screen virtual time to settle before a shot.
void Play(GameModes mode, const std::function<void()>& setLevel, double seconds = 1) {
    setLevel();
    GlobalData::CurrentGameMode = mode;
    MainGameController::Instance()->ChangeLevelFromLevelsMenu();
    UIManager::Instance()->ShowUIPanel(GameScreen::MainGame);
    RunFor(seconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: play-screens OUTDIR\n");
        return 2;
    }
    tools::OffscreenShots shots;
    // No scale is passed, so Start's default of 0.5 applies: the 1080×1920 design is drawn at
    // 540×960.
    if (!shots.Start("play-screens", argv[1])) return 1;
    // Seeded after Start, which installs a fresh preference store and resets the runtime state,
    // and before BuildScreens, which already runs the screens for a second.
    GlobalData::SetTutorialsCompleted(1);
    GlobalData::SetWordPetalsTutorialCompleted(1);
    GlobalData::SetPlayerSessionCount(1);
    GlobalData::SetBulbCounter("240");
    shots.BuildScreens();

    auto shot = [&](const std::string& name) { shots.Shot(name); };
    using M = GameModes;
    Play(M::Lexorra, [] { GlobalData::SetPlayerLexorraLevel("93"); GlobalData::SetPlayerCurrentLexorraLevel("93"); });
    shot("main-two-rows");
    Play(M::Lexorra, [] { GlobalData::SetPlayerLexorraLevel("27"); GlobalData::SetPlayerCurrentLexorraLevel("27"); });
    shot("main-category");
    Play(M::Dingbats, [] { GlobalData::SetPlayerDingbatsLevel("9"); GlobalData::SetPlayerCurrentDingbatsLevel("9"); });
    shot("dingbats");
    Play(M::WordPetals, [] { GlobalData::SetPlayerWordPetalsLevel("2"); GlobalData::SetPlayerCurrentWordPetalsLevel("2"); });
    shot("word-petals");
    Play(M::ExtremeChallenge, [] {
        GlobalData::SetPlayerExtremeChallengeLevel("8");
        GlobalData::SetPlayerCurrentExtremeChallengeLevel("8");
    }, 25);
    shot("extreme-after-25s");
    Play(M::RiddlesChallengeSet, [] {
        GlobalData::SetPlayerRiddlesChallengeLevel("3");
        GlobalData::SetPlayerCurrentRiddlesChallengeLevel("3");
    });
    shot("riddles");
    Play(M::DailyChallengeSet, [] { GlobalData::SetPlayerCurrentDailyChallengeLevel(5); });
    shot("daily-challenge");
    Play(M::HardLevelsNonRewarded, [] {
        GlobalData::SetPlayerNonRewardedHardLevel("2");
        GlobalData::SetPlayerCurrentNonRewardedHardLevel("2");
    });
    shot("hard-level");
    // The hard level from the last Play is still up, so the hint dialog opens over it.
    auto* game = MainGameController::Instance();
    game->OnClick_HintButton();
    RunFor(1);
    shot("hint-dialog");
    // All shots share one scene, so the dialog is closed and given a second to go before the next
    // level is shown.
    if (auto* dialog = ShowHintDialog::Instance()) dialog->OnClick_Close();
    RunFor(1);
    Play(M::Lexorra, [] { GlobalData::SetPlayerLexorraLevel("35"); GlobalData::SetPlayerCurrentLexorraLevel("35"); });
    // The indices count the letter keys from zero in QWERTY order: the top row is 0-9, the middle
    // 10-18, the bottom 19-25. So S is 11, N is 24, O is 8 and W is 1. The word belongs to level
    // 35; another level needs other keys.
    for (int k : {11, 24, 8, 1})  // S N O W: a right first word, ticked
        game->mainGameButtonsList[size_t(k)]->Press();
    RunFor(0.6);
    shot("main-typing");
    game->OnClick_SkipLevel();
    RunFor(1);
    shot("skip-popup");
    if (auto* popup = GeneralPopupController::Instance()) popup->OnClick_Close();
    RunFor(1);
    // Undoes the flag set at the start, before Play opens the level. It stays 0 from here on, so
    // ordinary Word Petals shots belong above this point.
    GlobalData::SetWordPetalsTutorialCompleted(0);
    Play(M::WordPetals, [] { GlobalData::SetPlayerWordPetalsLevel("1"); GlobalData::SetPlayerCurrentWordPetalsLevel("1"); }, 1.2);
    shot("word-petals-tutorial");

    // A shot that could not be written does not stop the later ones; it only turns the exit code
    // into 1.
    return shots.Finish();
}
