/*
 * Runs the rewarded video from the button press to the updated bulb counter. The button asks for
 * an ad, the reward callback then either starts the flying-bulb routine or just refreshes the
 * label, and the routine counts the label up as icons land. The balance is only read here, never
 * written; the animation changes nothing but the label.
 */
#include "screens/play/PlayRewardFlights.h"

#include <cmath>
#include <memory>

#include "ads/AdManager.h"
#include "flows/PlayServices.h"
#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "platform/TweenShortcuts.h"
#include "screens/play/MainGameController.h"
#include "screens/play/PlayScreenSupport.h"
#include "state/GlobalData.h"
#include "ui/SoundManager.h"

namespace lx {

using namespace playscreen;

void PlayRewardFlights::OnClick_RewardBulbsButton() {
    SoundManager::PlayClick();
    PlayServices::Log("c_rewarded_GameScreen_Level" + std::to_string(_play.GetLevelKey()));
    if (AdManager::IsInitialized()) ShowRewardedAd(true);
}

void PlayRewardFlights::ShowRewardedAd(bool showBulbAnimation) {
    AdManager::ShowRewarded(GlobalData::MainGameAdSeenBulbBenefit);
    // The callback may fire after the screen is gone, so it checks this token before touching
    // _play.
    std::weak_ptr<void> life = _play.GetNode()->LifeToken();
    AdManager::RewardAdUpdate.Subscribe([this, life, showBulbAnimation] {
        if (life.expired()) return;
        // The flight runs only while the screen is visible; otherwise the label is refreshed at
        // once with the sound.
        if (showBulbAnimation && _play.GetNode()->ActiveInHierarchy()) {
            RoutineRunner::Start(_play.GetNode(), AdButtonBulbCollectionAnimation());
        } else {
            _play.PlayFx("_addCoinsSound");
            _play.RefreshBulbLabel();
        }
    });
}

// Winds the label back by the reward and lets each landing icon add 5, which relies on the balance
// already including the reward. With a balance of 120 and a reward of 20, the label starts at 100
// and four icons bring it to 120.
Routine PlayRewardFlights::AdButtonBulbCollectionAnimation() {
    const int amount = GlobalData::MainGameAdSeenBulbBenefit;
    const Vec2 target = _play._bulbCounterText->GetNode()->WorldPosition();
    Vec2 start = _play.GetNode()->WorldPosition();
    int shown = GlobalData::ParseIntLenient(GlobalData::BulbCounter()) - amount;
    _play._bulbCounterText->SetText(std::to_string(shown));
    // The count is shared with the landing callbacks, so it stays valid for them even if the
    // routine ends first.
    auto shownPtr = std::make_shared<int>(shown);
    for (int i = 0; i < amount / 5; ++i) {
        Node* icon = _play.GetNode()->CreateChild("BulbIcon");
        auto* img = icon->AddComponent<Image>();
        if (auto* t = _play._bulbIconTemplate->GetComponent<Image>()) {
            img->sprite = t->sprite;
            img->color = t->color;
        }
        // Flying icons must not catch touches meant for the buttons beneath them.
        img->raycastTarget = false;
        icon->sizeDelta = _play._bulbIconTemplate->sizeDelta;
        icon->localScale = {1, 1};
        // A random point inside a circle of radius 150; the offsets add up from icon to icon.
        float angle = Tweens::RandomRange(0, 6.2831853f), radius = 150 * std::sqrt(Tweens::RandomRange(0, 1));
        start = start + Vec2{std::cos(angle) * radius, std::sin(angle) * radius};
        icon->SetWorldPosition(start);
        _play.PlayFx("_addCoinsSound");
        Text* label = _play._bulbCounterText;
        DOMove(icon, target, 1.0f)->SetEase(Ease::InCubic)->OnComplete([icon, label, shownPtr] {
            *shownPtr += 5;
            label->SetText(std::to_string(*shownPtr));
            icon->Destroy();
        });
        co_await Wait(0.05);
    }
    // Longer than the one-second flight, so the last icon has time to land before the check.
    co_await Wait(1.5);
    // Corrects what steps of 5 cannot reach: a reward of 23 sends four icons and leaves the label
    // 3 short. It also covers a balance that changed during the flight.
    if (_play._bulbCounterText->GetText() != GlobalData::BulbCounter()) _play.RefreshBulbLabel();
}

void PlayRewardFlights::OnClick_GetMoreBulbsFromAdButton() {
    SoundManager::PlayClick();
    PlayServices::Log("c_rewarded_shop");
    ShowPanel(GameScreen::ShopMenu);
}

}  // namespace lx
