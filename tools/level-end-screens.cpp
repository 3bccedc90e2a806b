// level-end-screens OUTDIR [SCALE]: renders the real level-end screen after a cleared level in
// several modes (normal, hard, extreme with two stars, daily), the coming-soon panel and the
// mode announcement to PNGs, at SCALE × the 1080×1920 design size (default 0.5).
#include <cstdlib>
#include <functional>
#include <string>

#include "platform/App.h"
#include "screens/levelend/LevelEndController.h"
#include "screens/play/MainGameController.h"
#include "state/GlobalData.h"
#include "ui/UIManager.h"
#include "OffscreenShots.h"

using namespace lx;

namespace {

// A level of `mode` cleared for the first time, as the play screen leaves it: pointers not yet
// moved, the reward and the stars paid; then the level end opens with its animations.
void Clear(GameModes mode, const std::function<void()>& setLevel, int stars, double seconds) {
    GlobalData::CurrentGameMode = mode;
    GlobalData::levelEndShownForCurrentLevel = false;  // as showing the play screen does
    setLevel();
    GlobalData::SetBulbCounter(std::to_string(GlobalData::ParseIntLenient(GlobalData::BulbCounter()) + 10));
    GlobalData::SetPlayerTotalNumberOfStars(GlobalData::PlayerTotalNumberOfStars() + stars);
    MainGameController::Instance()->addCoins = mode != GameModes::DailyChallengeSet;
    UIManager::Instance()->ShowUIPanel(GameScreen::LevelEnd);
    LevelEndController::Instance()->Init(true);
    App::RunVirtualSeconds(seconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: level-end-screens OUTDIR [SCALE]\n");
        return 2;
    }
    tools::OffscreenShots shots;
    if (!shots.Start("level-end-screens", argv[1], argc > 2 ? float(std::atof(argv[2])) : 0.5f)) return 1;
    GlobalData::SetTutorialsCompleted(1);
    GlobalData::SetPlayerSessionCount(1);
    GlobalData::SetBulbCounter("130");
    GlobalData::SetPlayerTotalNumberOfStars(22);
    GlobalData::SetGrandTotalOfLevelsPlayed(11);
    shots.BuildScreens();

    auto shot = [&](const std::string& name) { shots.Shot(name); };
    using M = GameModes;
    Clear(M::Lexorra, [] { GlobalData::SetPlayerLexorraLevel("12"); GlobalData::SetPlayerCurrentLexorraLevel("12"); }, 2, 1.3);
    shot("normal-opening");
    App::RunVirtualSeconds(4);
    shot("normal");
    Clear(M::ExtremeChallenge, [] {
        GlobalData::SetPlayerExtremeChallengeLevel("5");
        GlobalData::SetPlayerCurrentExtremeChallengeLevel("5");
        GlobalData::SetCurrentExtremeLevelStars(2);
    }, 2, 5);
    shot("extreme-two-stars");
    Clear(M::HardLevelsNonRewarded, [] {
        GlobalData::SetPlayerNonRewardedHardLevel("3");
        GlobalData::SetPlayerCurrentNonRewardedHardLevel("3");
    }, 4, 5);
    shot("hard");
    Clear(M::DailyChallengeSet, [] { GlobalData::SetPlayerCurrentDailyChallengeLevel(4); }, 0, 5);
    shot("daily");
    GlobalData::SetGrandTotalOfLevelsPlayed(19);
    Clear(M::Lexorra, [] { GlobalData::SetPlayerLexorraLevel("20"); GlobalData::SetPlayerCurrentLexorraLevel("20"); }, 2, 5);
    shot("announcement");
    Clear(M::Dingbats, [] { GlobalData::SetPlayerDingbatsLevel("40"); GlobalData::SetPlayerCurrentDingbatsLevel("40"); }, 0, 5);
    LevelEndController::Instance()->OnClick_UnlockedPopupCloseButton();
    LevelEndController::Instance()->OnClick_PlayNextLevelButton();
    App::RunVirtualSeconds(1);
    shot("coming-soon");

    return shots.Finish();
}
