#pragma once
#include "platform/Math.h"
#include "platform/Sequence.h"
#include "platform/Tween.h"

namespace lx {

class Node;
class Image;
class Text;
class CanvasGroup;

// Fast and FastBeyond360 turn from the start angle to the given one as given (several turns
// when asked); ShortestWay takes the shorter way round to the same final orientation.
enum class RotateMode { Fast, FastBeyond360, ShortestWay };

// Node tweens: target = the node, life = its token. Component tweens: target = the component,
// life = its node's token. All mark the scene dirty. A null node or component gives a tween
// that is already dead (logged), so chained settings stay safe.
TweenPtr DOAnchorPos(Node* node, Vec2 end, float duration);
TweenPtr DOAnchorPosX(Node* node, float x, float duration);
TweenPtr DOAnchorPosY(Node* node, float y, float duration);
TweenPtr DOMove(Node* node, Vec2 worldEnd, float duration);  // world (canvas) position
TweenPtr DOLocalMove(Node* node, Vec2 localEnd, float duration);  // pivot position in the parent
TweenPtr DOScale(Node* node, Vec2 end, float duration);
TweenPtr DOScale(Node* node, float end, float duration);
TweenPtr DORotate(Node* node, float endDegrees, float duration, RotateMode mode = RotateMode::Fast);
TweenPtr DOPivot(Node* node, Vec2 end, float duration);
TweenPtr DOPivotX(Node* node, float x, float duration);
TweenPtr DOPivotY(Node* node, float y, float duration);
TweenPtr DOSizeDelta(Node* node, Vec2 end, float duration);

TweenPtr DOFade(Image* image, float alpha, float duration);
TweenPtr DOColor(Image* image, Color end, float duration);
TweenPtr DOFillAmount(Image* image, float end, float duration);
TweenPtr DOFade(Text* text, float alpha, float duration);
TweenPtr DOColor(Text* text, Color end, float duration);
TweenPtr DOFade(CanvasGroup* group, float alpha, float duration);

// A springy push by `punch` that settles back at the start value. vibrato = oscillations per
// second; elasticity (0..1) = how far it swings past the start the other way.
TweenPtr DOPunchAnchorPos(Node* node, Vec2 punch, float duration, int vibrato = 10, float elasticity = 1);
TweenPtr DOPunchScale(Node* node, Vec2 punch, float duration, int vibrato = 10, float elasticity = 1);
TweenPtr DOPunchRotation(Node* node, float punch, float duration, int vibrato = 10, float elasticity = 1);

// A random jitter of up to `strength` that ends at the start value. randomness (0..180) = how
// far each new direction may stray from the opposite of the last; fadeOut shrinks it to 0.
// The directions come from Tweens' seedable random source.
TweenPtr DOShakeAnchorPos(Node* node, float duration, Vec2 strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
TweenPtr DOShakeAnchorPos(Node* node, float duration, float strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
TweenPtr DOShakeScale(Node* node, float duration, Vec2 strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
TweenPtr DOShakeScale(Node* node, float duration, float strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);
TweenPtr DOShakeRotation(Node* node, float duration, float strength, int vibrato = 10, float randomness = 90, bool fadeOut = true);

}  // namespace lx
