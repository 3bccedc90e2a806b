/*
 * Runs the level-end effects on nodes and flags that belong to the LevelEndController it holds by
 * reference. The routines are meant to overlap: the clap, the confetti and the bulb flight each
 * keep their own waits and meet through shared state on the screen. The star counters raise
 * _starCounterAnimationCompleted and the clap popup raises _clapDone; ClapSequence waits for them
 * before it lifts the fade panel and brings the buttons in. Tweens on a node are killed before new
 * ones start there, because two tweens on one property would fight over its value.
 */
#include "screens/levelend/LevelEndAnimations.h"

#include "flows/LevelEndRules.h"
#include "platform/CanvasGroup.h"
#include "platform/FrameAnimation.h"
#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/Sequence.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "platform/TweenShortcuts.h"
#include "screens/levelend/LevelEndController.h"
#include "screens/levelend/LevelEndSupport.h"
#include "state/GlobalData.h"
#include "ui/PlayScreen.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"
#include "ui/UIPopup.h"

namespace lx {

using namespace levelend;

// Hides the three counter panels first, so a panel left from an earlier level in another mode
// cannot stay beside the new one. With state false nothing is animated and
// _starCounterAnimationCompleted is left as it was; ClapSequence therefore has a separate path for
// the daily mode, which Show calls with false.
void LevelEndAnimations::EnableStarCounter(bool state) {
    _screen._normalLevelStarCounterPanelGO->SetActive(false);
    _screen._hardLevelStarCounterPanelGO->SetActive(false);
    _screen._extremeLevelStarCounterPanelGO->SetActive(false);
    if (Node* divider = _screen.LevelEndMiddlePanel->FindDeep("Divider")) divider->SetActive(state);
    if (!state) return;
    const M mode = G::CurrentGameMode;
    const std::string total = std::to_string(G::PlayerTotalNumberOfStars());
    if (mode == M::HardLevelsRewarded || mode == M::HardLevelsNonRewarded) {
        _screen._hardLevelStarCounterPanelGO->SetActive(true);
        _screen._hardTotalStarsText->SetText(total);
    } else if (mode == M::ExtremeChallenge) {
        _screen._extremeLevelStarCounterPanelGO->SetActive(true);
        _screen._extremeTotalStarsText->SetText(total);
    } else {
        _screen._normalLevelStarCounterPanelGO->SetActive(true);
        _screen._normalTotalStarsText->SetText(total);
    }
    PlayStarCountAnimation();
}

// Scale up and back; a single star also flashes its shine at the end.
void LevelEndAnimations::StarPulse(Node* star, float delay, bool shine, bool completes) {
    // A pulse still running from an earlier call would leave the star at some in-between size, so
    // it is killed and the scale reset before the new one starts.
    Tweens::Kill(star);
    star->localScale = _screen.initialStarScale;
    auto seq = Sequence::Create();
    seq->SetTarget(star, star->LifeToken());
    seq->Append(DOScale(star, _screen.finalStarScale, 0.5f));
    seq->Append(DOScale(star, _screen.initialStarScale, 0.5f));
    if (shine)
        if (Node* s = star->FindDeep("Shine"))
            if (auto* img = s->GetComponent<Image>()) {
                // The shine is switched on inside the sequence, not while it is being built, so it
                // stays as it was until the star has shrunk back after one second.
                seq->AppendCallback([s, img] {
                    s->SetActive(true);
                    img->SetAlpha(1);
                });
                seq->Append(DOFade(img, 0, 0.4f));
            }
    if (completes) seq->AppendCallback([this] { _screen._starCounterAnimationCompleted = true; });
    // Prepending shifts the finished sequence as a whole. With a delay of 1 the star grows from 1
    // to 1.5 s, shrinks until 2 s, and a shine fades from 2 to 2.4 s.
    if (delay > 0) seq->PrependInterval(delay);
}

// A pulse lasts one second, so delays of 0, 1 and 2 play the stars one after another. The last
// pulse, on the total, raises the completion flag: after about 3 s for hard levels and 2 s for
// normal ones. The extreme mode starts no pulse here; it sets up a bar that the controller's
// Update fills.
void LevelEndAnimations::PlayStarCountAnimation() {
    const M mode = G::CurrentGameMode;
    if (mode == M::HardLevelsRewarded || mode == M::HardLevelsNonRewarded) {
        StarPulse(_screen._hardOneStarEarnedImageTranform, 0, true, false);
        StarPulse(_screen._hardTwoStarsEarnedImageTranform, 1, true, false);
        StarPulse(_screen._hardTotalStarsEarnedImageTranform, 2, false, true);
    } else if (mode == M::ExtremeChallenge) {
        _screen._extremeLevelFillImage->SetFillAmount(0);
        _screen._starsEarnedInExtremeLevel = G::CurrentExtremeLevelStars();
        for (int i = 0; i < 3; ++i) {
            // Lit flags and sprites are reset together, since Update passes the flags to
            // R::ExtremeStarToLight to choose which star comes next.
            _screen._extremeLit[i] = false;
            _screen._extremeLevelStarEarnedImageTransforms[size_t(i)]->SetSprite(_screen.Value("_emptyStarSprite"));
        }
        _screen._fillAmountExtremeChallenge =
            R::ExtremeBarTarget(_screen._starsEarnedInExtremeLevel, _screen._fillAmountExtremeChallenge);
        _screen._playExtremeLevelStarCounterAnimation = true;
    } else {
        StarPulse(_screen._normalOneStarEarnedImageTransform, 0, true, false);
        StarPulse(_screen._normalTotalStarsEarnedImageTransform, 1, false, true);
    }
}

// Called from the controller's Update as the bar grows. The lit flag is set along with the sprite,
// so the next frame's choice already takes this star into account.
void LevelEndAnimations::LightExtremeStar(int i) {
    _screen._extremeLit[i] = true;
    Image* star = _screen._extremeLevelStarEarnedImageTransforms[size_t(i)];
    star->SetSprite(_screen.Value("_fullStarSprite"));
    StarPulse(star->GetNode(), 0, true, false);
}

// Holds the buttons back until both the clap popup has gone and the star count is over, whichever
// comes later. The completion action is replaced between Show and Clear, so the same popup starts
// the sound when it has come in and cleans up when it has gone out.
Routine LevelEndAnimations::ClapSequence() {
    _screen._clapDone = false;
    _screen.clapAnimationPanel->SetActive(true);
    _screen._clapPopup->onCompleteAction = [this] { SoundManager::Play(_screen.Value("_clapSound"), true); };
    _screen._clapPopup->Show();
    co_await Wait(2.5);
    // This must be set before Clear, which triggers it. The unlock announcement is checked here,
    // after the clap panel is hidden, so the two popups do not overlap.
    _screen._clapPopup->onCompleteAction = [this] {
        _screen.clapAnimationPanel->SetActive(false);
        StopClap();
        _screen.CheckGameModeUnlocked();
        _screen._clapDone = true;
    };
    _screen._clapPopup->Clear();
    co_await Until([this] { return _screen._clapDone; });
    // The daily mode plays no star animation, so nothing would raise the flag; waiting for it
    // would leave the fade panel up and the buttons invisible.
    if (G::CurrentGameMode == M::DailyChallengeSet)
        co_await Wait(0.5);
    else
        co_await Until([this] { return _screen._starCounterAnimationCompleted; });
    _screen.ShowHideFadePanel(false);
    FadeButtonsIn();
}

Routine LevelEndAnimations::CelebrationSequence() {
    Node* confetti = _screen.confettiAnimation->GetNode();
    confetti->SetActive(true);
    co_await Wait(1);
    // The confetti's end handler sets this alpha to 0, so it has to be restored for each new run.
    if (auto* img = confetti->GetComponent<Image>()) img->SetAlpha(1);
    Tweens::Kill(_screen._getBulbsFromAdButtonBGGlow);
    _screen._getBulbsFromAdButtonBGGlow->SetAlpha(1);
    DOFade(_screen._getBulbsFromAdButtonBGGlow, 0, 1)
        ->SetEase(Ease::Linear)
        ->SetDelay(0.5f)
        ->SetLoops(-1, LoopType::Yoyo);
    co_await Wait(1.5);
    PlayScreen* play = PlayScreen::Instance();
    if (play && play->addCoins) {
        Node* badge = _screen._levelEndBulbsEarned;
        Tweens::Kill(badge);
        auto seq = Sequence::Create();
        seq->SetTarget(badge, badge->LifeToken());
        seq->Append(DOScale(badge, 1.25f, 0.25f));
        seq->Append(DOScale(badge, 0.85f, 0.25f));
        seq->AppendCallback(
            [badge] { DOScale(badge, 1.f, 1.5f)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo); });
        // Marks the clear reward as shown. Init reads addCoins before it starts this routine, and
        // the reset comes 2.5 s in, so the choice of bulb flight is not affected.
        play->addCoins = false;
    }
}

// Bobs the icons, then sends them to the counter. Init has already written the balance without the
// reward into the counter, and that text is the starting value here.
Routine LevelEndAnimations::LevelClearBulbFlight() {
    for (size_t i = 0; i < _screen._bulbsAndStarsPos.size(); ++i) {
        Node* icon = _screen._bulbsAndStarsPos[i];
        if (auto* img = icon->GetComponent<Image>()) img->SetAlpha(1);
        DOAnchorPosY(icon, _screen._bulbsAndStarsInitialPos[i].y + 5, 0.5f)
            ->SetEase(Ease::Linear)
            ->SetLoops(-1, LoopType::Yoyo);
        co_await Wait(0.05);
    }
    _screen._bulbsAndStarsAnimationPanel->SetActive(true);
    co_await Wait(1);
    const Vec2 target = _screen._bulbCounterImagePosTransform->WorldPosition();
    const int v = G::ParseIntLenient(_screen._bulbCounterText->GetText());
    _screen.PlayFx("_coinSound");
    // One delay for each of the six icons bound in Awake; more icons would need more entries.
    const float delays[6] = {0, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f};
    for (size_t i = 0; i < _screen._bulbsAndStarsPos.size(); ++i) {
        Node* icon = _screen._bulbsAndStarsPos[i];
        Vec2 home = _screen._bulbsAndStarsInitialPos[i];
        // Ends the endless bobbing, which would otherwise keep writing the icon's position during
        // the flight.
        Tweens::Kill(icon);
        const int k = int(i) + 1;
        Text* counter = _screen._bulbCounterText;
        DOMove(icon, target, 0.5f)->SetDelay(delays[i])->OnComplete([icon, home, k, v, counter] {
            if (auto* img = icon->GetComponent<Image>()) img->SetAlpha(0);
            icon->anchoredPosition = home;
            // Five arrivals share out the reward and the sixth icon adds nothing. Multiplying
            // before dividing keeps the sum exact: a reward of 7 gives v+1, v+2, v+4, v+5 and v+7.
            if (k <= 5) counter->SetText(std::to_string(v + k * G::LevelClearReward / 5));
        });
    }
}

// Expects the balance to include amount already, so the counter first steps back by it and then
// climbs as bulbs land.
Routine LevelEndAnimations::VideoBulbFlight(int amount) {
    Vec2 source = _screen._getBulbsFromAdButtonTransform->WorldPosition();
    // The running count is shared by the landing callbacks, which can outlive this loop's local
    // variables.
    auto shown = std::make_shared<int>(Balance() - amount);
    _screen._bulbCounterText->SetText(std::to_string(*shown));
    const Vec2 target = _screen._bulbCounterText->GetNode()->WorldPosition();
    _screen.PlayFx("_coinSound");
    // The clear reward flies as single bulbs, other amounts in fives: 25 makes five bulbs worth 5
    // each. Such an amount should divide by 5 for the counter to end on the balance.
    const int step = amount == G::LevelClearReward ? 1 : 5;
    const int count = amount / step;
    Image* look = _screen._flyingBulbTemplate->GetComponent<Image>();
    for (int i = 0; i < count; ++i) {
        Node* bulb = _screen._getBulbsFromAdButtonTransform->CreateChild("FlyingBulb");
        auto* img = bulb->AddComponent<Image>();
        if (look) {
            img->sprite = look->sprite;
            img->color = look->color;
        }
        img->raycastTarget = false;
        bulb->sizeDelta = _screen._flyingBulbTemplate->sizeDelta;
        bulb->localScale = {1, 1};
        // The x of a random point in the unit sphere, scaled; each bulb moves the source on.
        float x, y, z;
        do {
            x = Tweens::RandomRange(-1, 1), y = Tweens::RandomRange(-1, 1), z = Tweens::RandomRange(-1, 1);
        } while (x * x + y * y + z * z > 1);
        source.x += x * 100;
        bulb->SetWorldPosition(source);
        Text* counter = _screen._bulbCounterText;
        DOMove(bulb, target, 1.0f)->SetEase(Ease::InCubic)->OnComplete([bulb, counter, shown, step] {
            *shown += step;
            counter->SetText(std::to_string(*shown));
            bulb->Destroy();
        });
        co_await Wait(0.05);
    }
    co_await Wait(1.5);
}

// Never returns on its own; the controller keeps the handle and stops it in OnDisable. A covered
// screen skips a beat, but the loop goes on.
Routine LevelEndAnimations::ClaimAttentionLoop() {
    co_await Wait(0.75);
    for (;;) {
        if (!UIManager::ScreenCovered()) GetBulbsFromAdButtonScaleAnimation();  // as the play screen's
        co_await Wait(2.5);
    }
}

void LevelEndAnimations::GetBulbsFromAdButtonScaleAnimation() {
    Node* button = _screen._getBulbsFromAdButtonTransform;
    Node* icon = _screen._getBulbsFromAdButtonVideoImage;
    Node* label = _screen._getBulbsButtonTextImage;
    Tweens::Kill(button);
    Tweens::Kill(icon);
    Tweens::Kill(label);
    // A beat repeated every 2.5 s: drawn at the decorative step (30 fps), its timings as they are.
    auto scale = Sequence::Create();
    scale->SetTarget(button, button->LifeToken())->SetDecorative();
    scale->Append(DOScale(button, 0.8f, 0.4f));
    scale->AppendCallback([icon] {
        auto pivot = Sequence::Create();
        // The icon's sequence has its own target, so killing the button's tweens does not stop it;
        // the icon must be killed separately, as above and in OnDisable.
        pivot->SetTarget(icon, icon->LifeToken())->SetDecorative();
        for (float y : {0.15f, 0.65f, 0.5f}) pivot->Append(DOPivotY(icon, y, 0.15f));
    });
    scale->Append(DOScale(button, 1.05f, 0.4f));
    scale->Append(DOScale(button, 1.f, 0.1f));
    auto turn = Sequence::Create();
    turn->SetTarget(label, label->LifeToken())->SetDecorative();
    for (float deg : {-5.58f, -15.58f, -5.58f, -10.58f}) turn->Append(DORotate(label, deg, 0.25f));
}

void LevelEndAnimations::SetButtonsAlpha(float alpha) {
    for (CanvasGroup* g : _screen._buttonGroups) {
        // A fade still running would overwrite the alpha set here on its next step.
        Tweens::Kill(g);
        g->SetAlpha(alpha);
    }
}

void LevelEndAnimations::FadeButtonsIn() {
    for (CanvasGroup* g : _screen._buttonGroups) {
        Tweens::Kill(g);
        DOFade(g, 1, 0.5f);
    }
}

void LevelEndAnimations::StopClap() {
    if (SoundManager* sm = SoundManager::Instance()) sm->StopSound(_screen.Value("_clapSound"));
}

}  // namespace lx
