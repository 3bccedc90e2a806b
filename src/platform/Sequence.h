#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/Tween.h"

namespace lx {

// A timeline of tweens, intervals and callbacks; nested tweens are driven by it only.
// Its timing is linear (SetEase has no effect); Incremental loops play as Restart.
class Sequence : public Tween {
public:
    static SequencePtr Create();
    SequencePtr Append(const TweenPtr& tween);
    SequencePtr Join(const TweenPtr& tween);  // at the start of the last added item
    SequencePtr Insert(float time, const TweenPtr& tween);
    SequencePtr AppendInterval(float seconds);
    SequencePtr PrependInterval(float seconds);
    SequencePtr AppendCallback(std::function<void()> fn);
    SequencePtr InsertCallback(float time, std::function<void()> fn);

protected:
    Sequence() = default;
    void Render(int loop, double pos) override;
    void KillNested() override;
    bool ContainsTarget(void* target) const override;
    bool Hidden() const override;
    // In an interval (nothing nested moving, no callback due), the time to the next item or
    // the loop's end, so the frame loop sleeps through it.
    double SecondsToNextChange() const override;

private:
    struct Item {
        double start = 0, end = 0;
        TweenPtr tween;               // or
        std::function<void()> callback;
    };
    bool Add(double at, const TweenPtr& tween);
    void Sweep(double from, double to, bool callbacks);
    SequencePtr Self() { return std::static_pointer_cast<Sequence>(shared_from_this()); }
    std::vector<Item> _items;
    double _lastItemStart = 0;
    int _shownLoop = -1;        // -1: nothing shown yet
    double _shownTime = -1;     // timeline position last shown
};

}  // namespace lx
