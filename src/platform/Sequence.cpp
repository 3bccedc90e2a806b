#include "platform/Sequence.h"

#include <algorithm>
#include <limits>

#include "platform/Log.h"

namespace lx {

SequencePtr Sequence::Create() {
    SequencePtr s(new Sequence());
    s->_ease = Ease::Linear;
    s->Register();
    return s;
}

bool Sequence::Add(double at, const TweenPtr& tween) {
    if (!tween || tween.get() == this || tween->_inSequence || tween->_started || !tween->_active) {
        LogError() << "Sequence: tween not added (null, started, killed or already nested)";
        return false;
    }
    if (_started) {
        LogError() << "Sequence: items cannot be added once it has started";
        return false;
    }
    tween->_inSequence = true;
    // A nested tween's delay places it later on the timeline; endless loops play once.
    double start = std::max(0.0, at) + tween->_delay;
    // The delay now lives in the start time, so it is cleared lest it count twice; it and the loop
    // count must be settled before FullDuration is read.
    tween->_delay = tween->_delayLeft = 0;
    if (tween->_loops < 0) tween->_loops = 1;
    Item item;
    item.start = start;
    item.end = start + tween->FullDuration();
    item.tween = tween;
    _items.push_back(std::move(item));
    // Leaves the delay out: after a tween with a 0.5 s delay is added at 2, it starts at 2.5 but a
    // joined one starts at 2.
    _lastItemStart = std::max(0.0, at);
    _duration = std::max(_duration, _items.back().end);
    return true;
}

SequencePtr Sequence::Append(const TweenPtr& tween) { Add(_duration, tween); return Self(); }
SequencePtr Sequence::Join(const TweenPtr& tween) { Add(_lastItemStart, tween); return Self(); }
SequencePtr Sequence::Insert(float time, const TweenPtr& tween) { Add(time, tween); return Self(); }

SequencePtr Sequence::AppendInterval(float seconds) {
    // Adds no item, so a following Join still lines up with the item before the gap.
    if (!_started && seconds > 0) _duration += seconds;
    return Self();
}

SequencePtr Sequence::PrependInterval(float seconds) {
    if (_started || seconds <= 0) return Self();
    for (auto& it : _items) { it.start += seconds; it.end += seconds; }
    _duration += seconds;
    _lastItemStart += seconds;
    return Self();
}

SequencePtr Sequence::AppendCallback(std::function<void()> fn) {
    return InsertCallback(float(_duration), std::move(fn));
}

SequencePtr Sequence::InsertCallback(float time, std::function<void()> fn) {
    if (_started || !fn) return Self();
    Item item;
    item.start = item.end = std::max(0.0f, time);
    item.callback = std::move(fn);
    _lastItemStart = item.start;
    _duration = std::max(_duration, item.start);
    _items.push_back(std::move(item));
    return Self();
}

void Sequence::Render(int loop, double pos) {
    const double d = _duration;
    const bool yoyo = _loopType == LoopType::Yoyo;
    // Odd yoyo loops run backwards: with d = 2, position 0.5 of loop 1 is timeline 1.5.
    auto timeline = [&](int k, double p) { return yoyo && k % 2 == 1 ? d - p : p; };
    int k = _shownLoop < 0 ? 0 : _shownLoop;
    double cur = _shownLoop < 0 ? -1 : _shownTime;  // -1: before the start, so items at 0 run
    // Finish every loop passed since the last frame, so no callback is skipped.
    while (k < loop) {
        double loopEnd = yoyo && k % 2 == 1 ? 0 : d;
        Sweep(cur, loopEnd, true);
        if (!_active) return;
        ++k;
        if (yoyo) {
            cur = loopEnd;  // turns round here; what sits at the turn does not run twice
        } else {
            Sweep(d, 0, false);  // rewind, so every nested tween restarts from its start
            if (!_active) return;
            cur = -1;
        }
    }
    double to = timeline(loop, pos);
    Sweep(cur, to, true);
    _shownLoop = loop;
    _shownTime = to;
}

void Sequence::Sweep(double from, double to, bool callbacks) {
    if (from == to) return;
    auto drive = [](Item& it, double local) {
        Tween& c = *it.tween;
        if (c.LifeExpired()) { c.KillSilently(); return; }
        if (!c.Startup()) return;
        c.Goto(std::clamp(local, 0.0, it.end - it.start));
    };
    if (to > from) {
        for (size_t i = 0; i < _items.size() && _active; ++i) {
            Item& it = _items[i];
            if (it.callback) {
                if (callbacks && it.start > from && it.start <= to) {
                    auto fn = it.callback;
                    fn();
                }
            } else if (it.tween->_active && it.start <= to && it.end > from) {
                drive(it, to - it.start);
            }
        }
    } else {
        // Backwards in reverse order, so the earliest tween of a value has the last word.
        for (size_t i = _items.size(); i-- > 0 && _active;) {
            Item& it = _items[i];
            if (it.callback) {
                if (callbacks && it.start >= to && it.start < from) {
                    auto fn = it.callback;
                    fn();
                }
            } else if (it.tween->_active && it.start < from && it.end >= to) {
                drive(it, to - it.start);
            }
        }
    }
}

void Sequence::KillNested() {
    for (auto& it : _items)
        if (it.tween) it.tween->KillSilently();
}

// Nested sequences are searched too, through the virtual call.
bool Sequence::ContainsTarget(void* target) const {
    if (!target) return false;
    if (_target == target) return true;
    for (auto& it : _items)
        if (it.tween && it.tween->_active && !it.tween->LifeExpired() && it.tween->ContainsTarget(target)) return true;
    return false;
}

}  // namespace lx

namespace lx {

bool Sequence::Hidden() const {
    if (_node) return Tween::Hidden();
    // A callback may be a timer that matters while nothing shows.
    bool any = false;
    for (auto& it : _items) {
        if (it.callback) return false;
        if (!it.tween->_active) continue;
        if (!it.tween->Hidden()) return false;
        any = true;
    }
    return any;
}

double Sequence::SecondsToNextChange() const {
    if (_shownLoop < 0 || _duration <= 0 || _onUpdate) return 0;
    const bool backwards = _loopType == LoopType::Yoyo && _shownLoop % 2 == 1;
    const double p = _shownTime;
    // The loop's end: a turn, a rewind to the first items, or the completion.
    double next = backwards ? p : _duration - p;
    for (auto& it : _items) {
        if (it.callback) {
            if (!backwards && it.start > p) next = std::min(next, it.start - p);
            if (backwards && it.start < p) next = std::min(next, p - it.start);
        } else if (it.tween->_active) {
            // A move shorter than a frame (a light's 0.01 s turn) is shown once, where it ends:
            // waking as it starts would show a sliver of it and draw a second frame for it.
            const bool blink = it.end - it.start < Tweens::kFirstStep;
            if (!backwards && it.end > p) {
                if (it.start <= p) return 0;
                next = std::min(next, (blink ? it.end : it.start) - p);
            }
            if (backwards && it.start < p) {
                if (it.end >= p) return 0;
                next = std::min(next, p - (blink ? it.start : it.end));
            }
        }
    }
    return std::max(0.0, next);
}

}  // namespace lx
