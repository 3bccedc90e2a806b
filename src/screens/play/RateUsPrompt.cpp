/*
 * Decides whether a level or the rating panel fills the middle of the play screen, and records the
 * player's answer. DecideRateUs asks PlayRules for a form number, where 0 means the level and
 * anything else goes to ShowRateUs. The star handler keeps the choice in the controller's
 * starRating, which the submit handler later turns into the stored flags. Those same flags are
 * inputs to the next DecideRateUs.
 */
#include "screens/play/RateUsPrompt.h"

#include "flows/PlayServices.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "screens/play/MainGameController.h"
#include "screens/play/PlayScreenSupport.h"
#include "state/GlobalData.h"
#include "state/PlayRules.h"
#include "ui/SoundManager.h"

namespace lx {

using namespace playscreen;

void RateUsPrompt::DecideRateUs() {
    int form = 0;
    // An answer already present or a pending level change skips the prompt, leaving form at 0. The
    // level-change flag is cleared here, so it suppresses one decision only.
    if (!_play.puzzleAnswer.empty() || GlobalData::ChangeToHigherLevel) {
        GlobalData::ChangeToHigherLevel = 0;
    } else {
        form = PlayRules::RateUsForm(GlobalData::GrandTotalOfLevelsPlayed(), GlobalData::RatingSubmitted() != 0,
                                     GlobalData::RatingBelowFour() != 0, PlayServices::RateUsCount(1),
                                     PlayServices::RateUsCount(2), PlayServices::RateUsCount(3));
    }
    if (form == 0) {
        _play.mainPanelBottom->SetActive(true);
        _play._rateusPanel->SetActive(false);
        _play._middlePanel->SetActive(true);
        _play._board.LoadPuzzleImage();
    } else {
        ShowRateUs(form);
    }
}

void RateUsPrompt::ShowRateUs(int form) {
    _play.mainPanelBottom->SetActive(true);
    // Zero stars clears what an earlier showing left: starRating becomes 0 and the stars turn
    // white.
    OnClick_RateusStarButton(0);
    _play._rateusPanel->SetActive(true);
    _play._middlePanel->SetActive(false);
    _play.isRateUs = true;
    if (form == 2) _play._levelText->SetText("RATE US");
    _play._board.LoadPuzzleImage();
    _play.SetDisableImageState(false);
}

void RateUsPrompt::OnClick_RateusStarButton(int k) {
    _play.starRating = k;
    _play.ratingSubmissionButton->SetInteractable(true);
    std::string white = _play.Value("_rateusStarWhite"), yellow = _play.Value("_rateusStarYellow");
    // Stars below k turn yellow: k = 3 colours indexes 0, 1 and 2 and leaves the rest white. Empty
    // slots are skipped.
    for (int i = 0; i < int(_play._rateusStars.size()); ++i)
        if (_play._rateusStars[size_t(i)]) _play._rateusStars[size_t(i)]->SetSprite(i < k ? yellow : white);
}

void RateUsPrompt::OnClick_RateusSubmitButton() {
    SoundManager::PlayClick();
    _play.StartInitLevel();
    _play._rateusPanel->SetActive(false);
    _play.mainPanelBottom->SetActive(true);
    _play._middlePanel->SetActive(true);
    GlobalData::SetRatingSubmitted(1);
    // Three stars or fewer sets the below-four flag and opens no review. Four or more clears it,
    // and the review dialog opens only if it was reported ready.
    if (_play.starRating <= 3) {
        GlobalData::SetRatingBelowFour(1);
    } else {
        GlobalData::SetRatingBelowFour(0);
        if (GlobalData::IsReviewReadyToLunch) PlayServices::ShowReviewDialog();
    }
    GlobalData::Prefs().Save();  // rated once: a kill must not ask again
}

}  // namespace lx
