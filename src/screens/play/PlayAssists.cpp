#include "screens/play/PlayAssists.h"

#include "ads/AdManager.h"
#include "flows/PlayServices.h"
#include "platform/Node.h"
#include "platform/Tween.h"
#include "platform/TweenShortcuts.h"
#include "screens/play/MainGameController.h"
#include "screens/play/PlayScreenSupport.h"
#include "state/GlobalData.h"
#include "state/PlayRules.h"
#include "ui/GeneralPopupController.h"
#include "ui/ShowHintDialog.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace lx {

using namespace playscreen;

void PlayAssists::OnClick_HintButton() {
    if (_play._levelCleared) return;  // a solved level only waits for its hand-over
    _play.SetDisableImageState(true);
    _play.SetHintButtonEvent();
    _play.PlayFx("_hintButtonSound");
    std::string hint = PlayRules::ToUpper(_play.GetPuzzleHint());
    auto openDialog = [&] {
        if (auto* ui = Ui()) ui->InstantiateUIObject(GameScreen::Hint, false);
        if (auto* dialog = ShowHintDialog::Instance()) dialog->Show(hint);
    };
    if (GlobalData::GetHintUsedForCurrentLevel()) {
        openDialog();
    } else {
        int b = GlobalData::ParseIntLenient(GlobalData::BulbCounter());
        if (b < GlobalData::HintCost()) {
            ShowPanel(GameScreen::ShopMenu);
        } else {
            openDialog();
            {
                GlobalData::Batch batch;  // paid and remembered together
                GlobalData::SetBulbCounter(std::to_string(b - GlobalData::HintCost()));
                GlobalData::SetHintUsedForCurrentLevel();
            }
            _play.RefreshBulbLabel();
        }
    }
    _play.SetDisableImageState(false);
}

void PlayAssists::OnClick_RevealeAnswer() {
    if (_play._levelCleared) return;
    PlayServices::Log("c_help");
    _play.SetDisableImageState(true);
    int b = GlobalData::ParseIntLenient(GlobalData::BulbCounter());
    if (b < GlobalData::AnswerRevealCost()) {
        _play.PlayFx("_hintButtonSound");
        ShowPanel(GameScreen::ShopMenu);
        _play.SetDisableImageState(false);
        return;
    }
    _play.SetRevealAnswerEvent();
    _play.PlayFx("_helpButtonSound");
    GlobalData::SetBulbCounter(std::to_string(b - GlobalData::AnswerRevealCost()));
    _play.RefreshBulbLabel();
    GlobalData::Prefs().Save();
    _play.StartAdjustAnswer();
}

void PlayAssists::OnClick_SkipLevel() {
    if (_play._levelCleared) return;
    _play.SetDisableImageState(true);
    PlayServices::Log("c_skip");
    SoundManager::PlayClick();
    int b = GlobalData::ParseIntLenient(GlobalData::BulbCounter());
    if (b < GlobalData::SkipLevelCost() && GlobalData::CurrentGameMode != M::HardLevelsRewarded) {
        ShowPanel(GameScreen::ShopMenu);
        _play.SetDisableImageState(false);
        return;
    }
    auto* ui = Ui();
    if (ui) ui->InstantiateUIObject(GameScreen::GeneralPopup, false);
    auto* popup = GeneralPopupController::Instance();
    if (!popup) {
        _play.SetDisableImageState(false);
        return;
    }
    popup->onOkButtonAction = [this, b] { ConfirmSkip(b); };
    popup->onCancelButtonAction = [this] { _play.SetDisableImageState(false); };
    popup->Show("DO YOU WANT TO SKIP THIS LEVEL?", "YES", true);
}

void PlayAssists::ConfirmSkip(int b) {
    const M mode = GlobalData::CurrentGameMode;
    if (mode == M::DailyChallengeSet) {
        _play.SetDisableImageState(false);
        return;
    }
    // The payment, the skip mark and the pointer move (here or by the level-end screen as it
    // opens) land in one write.
    GlobalData::Batch batch;
    _play.SetSkipLevelEvents();
    if (mode != M::HardLevelsRewarded) {
        GlobalData::SetBulbCounter(std::to_string(b - GlobalData::SkipLevelCost()));
        _play.RefreshBulbLabel();
    }
    auto finish = [&] {
        GlobalData::Prefs().Save();
        _play.SetDisableImageState(false);
    };
    if (mode != M::HardLevelsRewarded) {
        int count = PlayRules::LevelCount(mode);
        auto [highest, current] = GlobalData::PlayerCurrentAndHighestLevelsInCurrentGameMode();
        // An accepted challenge set's last level ends like the others: its Next leads to the
        // set's end screen, which the coming-soon panel would hide.
        if (current >= count && !PlayServices::PlayingAcceptedChallengeSet()) {
            _play.SetLevelsOfMode(mode, count, count);
            GlobalData::ShowCommingSoonDirectly = true;
            GlobalData::SetSkipUsedForCurrentLevel();
            ShowPanel(GameScreen::LevelEnd);
            finish();
            return;
        }
        if (mode == M::Lexorra && current % 10 == 5 && !GlobalData::RemainingRewardedHardLevelsList.empty() &&
            AdManager::IsInitialized()) {
            GlobalData::SetSkipUsedForCurrentLevel();
            _play.SetLevelsOfMode(mode, current + 1, current + 1);
            auto [h2, c2] = GlobalData::PlayerCurrentAndHighestLevelsInCurrentGameMode();
            if (c2 == h2) GlobalData::SetGrandTotalOfLevelsPlayed(GlobalData::GrandTotalOfLevelsPlayed() + 1);
            ShowPanel(GameScreen::HardLevelOfferMenu);
            GlobalData::Prefs().Save();
            _play.SetDisableImageState(false);
            return;
        }
    } else {
        GlobalData::SetRewardedHardLevelToShow(GlobalData::GetNextRewardedHardLevelToShow());
        GlobalData::CurrentGameMode = M::Lexorra;
        GlobalData::SetCurrentRewardedHardLevel(-1);
    }
    // The mark goes to the level skipped, before the level end moves the pointers on. A
    // rewarded hard level keeps no skip registry, and by now the mode is back to the main
    // one: marking would flag the player's unrelated main level as skipped.
    if (mode != M::HardLevelsRewarded) GlobalData::SetSkipUsedForCurrentLevel();
    ShowPanel(GameScreen::LevelEnd);
    PlayServices::InitLevelEnd(true);
    finish();
}
Routine PlayAssists::AttentionLoop(float first, float every, bool claim) {
    co_await Wait(first);
    for (;;) {
        // Under a popup (hint, video offer, skip question) the buttons keep still and pick up
        // their beat once it has gone.
        if (!UIManager::ScreenCovered()) {
            if (claim)
                ClaimButtonBounceAnimation();
            else
                ButtonBounceAnimation();
        }
        co_await Wait(every);
    }
}

void PlayAssists::ButtonBounceAnimation() {
    for (Node* n : {_play._hintButton, _play._revealButton, _play._skipButtonGO}) {
        Tweens::Kill(n, true);
        DOPunchScale(n, {0.1f, 0.1f}, 0.9f, 5, 1)->SetEase(Ease::OutQuint, 2.5f, 0.75f);
    }
}

void PlayAssists::ClaimButtonBounceAnimation() {
    Tweens::Kill(_play._claimButton, true);
    DOPunchScale(_play._claimButton, {0.25f, 0.25f}, 0.99f, 5, 1)->SetEase(Ease::OutQuint, 2.5f, 0.75f);
}

}  // namespace lx
