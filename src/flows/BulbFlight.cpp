/*
 * Winds a label back by the amount and sends icons to it, each arrival adding 5 to a shared count.
 * Once the icons have had time to land, the label is set to the stored balance. The balance is
 * only read here, so a flight cut short loses nothing but the animation.
 */
#include "flows/BulbFlight.h"

#include <cmath>
#include <memory>
#include <string>

#include "platform/Ease.h"
#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "platform/TweenShortcuts.h"
#include "state/GlobalData.h"

namespace lx {

Vec2 BulbFlight::InsideCircle(float radius) {
    // The square root spreads the points evenly over the area: a draw of 0.25 lands at half the
    // radius, and that inner circle holds a quarter of the area.
    float angle = Tweens::RandomRange(0, 6.2831853f), r = radius * std::sqrt(Tweens::RandomRange(0, 1));
    return {std::cos(angle) * r, std::sin(angle) * r};
}

Routine BulbFlight::Run(BulbFlight spec) {
    if (!spec.parent || !spec.counter) co_return;
    const Vec2 target = spec.counter->GetNode()->WorldPosition();
    // Shared with the landing callbacks, which may run after this coroutine has ended.
    auto shown = std::make_shared<int>(GlobalData::ParseIntLenient(GlobalData::BulbCounter()) - spec.amount);
    spec.counter->SetText(std::to_string(*shown));
    Vec2 at = spec.start;
    std::weak_ptr<void> counterLife = spec.counter->GetNode()->LifeToken();
    for (int i = 0; i < spec.amount / 5; ++i) {
        Node* icon = spec.parent->CreateChild("FlyingBulb");
        auto* img = icon->AddComponent<Image>();
        if (spec.iconTemplate) {
            if (auto* t = spec.iconTemplate->GetComponent<Image>()) {
                img->sprite = t->sprite;
                img->color = t->color;
            }
            icon->sizeDelta = spec.iconTemplate->sizeDelta;
        }
        img->raycastTarget = false;
        icon->localScale = {1, 1};
        if (spec.scatter) at = at + spec.scatter();
        icon->SetWorldPosition(at);
        if (spec.onSpawn) spec.onSpawn();
        Text* label = spec.counter;
        DOMove(icon, target, float(spec.flight))->SetEase(Ease::InCubic)->OnComplete([icon, label, shown, counterLife] {
            *shown += 5;
            if (!counterLife.expired()) label->SetText(std::to_string(*shown));
            icon->Destroy();
        });
        co_await Wait(spec.interval);
    }
    co_await Wait(spec.settle);
    // Corrects what the steps of 5 leave over: an amount of 7 sends one icon and ends 2 short.
    if (!counterLife.expired() && spec.counter->GetText() != GlobalData::BulbCounter())
        spec.counter->SetText(GlobalData::BulbCounter());
}

}  // namespace lx
