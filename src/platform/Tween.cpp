/*
 * Moves values over time: a value tween reads its start through a getter and writes eased values
 * through a setter. Tweens::Tick() calls Advance(), which uses up the delay, runs Startup() and
 * passes the new elapsed time to Goto(); that picks the loop and position, calls Render() and
 * fires the update and completion callbacks. Callbacks may kill the tween or change the manager's
 * list, so _active is tested again after them and the list is copied before killing. Dead tweens
 * stay listed until Compact() runs outside a tick. Tweens inside a sequence are skipped by the
 * manager.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Node.h"

namespace lx {

namespace {
// Frame times are floats; sums of them fall a hair short of round figures, and a 0.5 s tween
// must still end on the 30th frame of 1/60 s.
constexpr double kEps = 1e-5;

// Value arithmetic for every tweenable type (Color has no + or scalar *).
template <class T> T Plus(T a, T b) { return a + b; }
template <class T> T Minus(T a, T b) { return a - b; }
template <class T> T Times(T a, float s) { return a * s; }
// Alpha is treated like the other channels and nothing is clamped: a difference may hold negative
// channels, which a later Plus needs intact.
template <> Color Plus(Color a, Color b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
template <> Color Minus(Color a, Color b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
template <> Color Times(Color a, float s) { return {a.r * s, a.g * s, a.b * s, a.a * s}; }

template <class T>
TweenPtr MakeValueTween(std::function<T()> getter, std::function<void(T)> setter, T end, float duration) {
    auto t = std::make_shared<detail::ValueTween<T>>(std::move(getter), std::move(setter), end, duration);
    TweenPtr p = t;
    Tweens::Add(p);
    return p;
}

void Call(const std::function<void()>& fn) {
    if (!fn) return;
    auto copy = fn;  // the callback may replace or clear itself
    copy();
}
}  // namespace

// ---------------------------------------------------------------- Tween

TweenPtr Tween::To(std::function<float()> g, std::function<void(float)> s, float end, float duration) {
    return MakeValueTween<float>(std::move(g), std::move(s), end, duration);
}
TweenPtr Tween::To(std::function<Vec2()> g, std::function<void(Vec2)> s, Vec2 end, float duration) {
    return MakeValueTween<Vec2>(std::move(g), std::move(s), end, duration);
}
TweenPtr Tween::To(std::function<Vec3()> g, std::function<void(Vec3)> s, Vec3 end, float duration) {
    return MakeValueTween<Vec3>(std::move(g), std::move(s), end, duration);
}
TweenPtr Tween::To(std::function<Color()> g, std::function<void(Color)> s, Color end, float duration) {
    return MakeValueTween<Color>(std::move(g), std::move(s), end, duration);
}

// shared_from_this() needs a shared_ptr that already owns the tween, so this cannot be called from
// a constructor.
void Tween::Register() { Tweens::Add(shared_from_this()); }

TweenPtr Tween::SetEase(Ease ease, float overshootOrAmplitude, float period) {
    _ease = ease;
    _overshoot = overshootOrAmplitude;
    _period = period;
    return shared_from_this();
}

TweenPtr Tween::SetDelay(float seconds) {
    // Ignored once started. Before that it restarts the whole delay, even if part of it has
    // already run down.
    if (!_started) _delay = _delayLeft = seconds > 0 ? seconds : 0;
    return shared_from_this();
}

TweenPtr Tween::SetLoops(int loops, LoopType type) {
    // Any negative count means endless and is stored as -1; zero becomes a single pass, so _loops
    // is never 0 here.
    _loops = loops < 0 ? -1 : (loops == 0 ? 1 : loops);
    _loopType = type;
    return shared_from_this();
}

TweenPtr Tween::SetUpdate(bool independentOfTimeScale) {
    _independent = independentOfTimeScale;
    return shared_from_this();
}

TweenPtr Tween::SetId(std::string id) {
    _id = std::move(id);
    return shared_from_this();
}

TweenPtr Tween::SetTarget(void* target, std::weak_ptr<void> life) {
    _target = target;
    // An empty weak_ptr shares ownership with nothing; an expired one did with something.
    std::weak_ptr<void> none;
    // Remembers whether a token was given at all, so that "no token" is not mistaken for "target
    // deleted".
    _hasLife = life.owner_before(none) || none.owner_before(life);
    _life = std::move(life);
    return shared_from_this();
}

TweenPtr Tween::SetTarget(Node* node, std::weak_ptr<void> life) {
    std::weak_ptr<void> none;
    bool given = life.owner_before(none) || none.owner_before(life);
    // A token from the caller wins; otherwise the node's own is used, so the tween notices when
    // the node goes.
    SetTarget(static_cast<void*>(node), given || !node ? std::move(life) : node->LifeToken());
    _node = node;
    return shared_from_this();
}

TweenPtr Tween::SetTarget(Component* component, std::weak_ptr<void> life) {
    Node* node = component ? component->GetNode() : nullptr;
    std::weak_ptr<void> none;
    bool given = life.owner_before(none) || none.owner_before(life);
    // The component is the target that Kill() matches, but the default lifetime is that of its
    // node.
    SetTarget(static_cast<void*>(component), given || !node ? std::move(life) : node->LifeToken());
    _node = node;
    return shared_from_this();
}

bool Tween::Hidden() const {
    // Without a life token the node may be gone: no opinion then.
    return _node && _hasLife && !_life.expired() && !_node->ActiveInHierarchy();
}

TweenPtr Tween::SetRelative(bool relative) {
    if (!_valuesRead) _relative = relative;
    return shared_from_this();
}

TweenPtr Tween::From(bool relative) {
    if (!_valuesRead && _active) {
        _from = true;
        _relative = relative;
        // Applies the starting value right away, so it shows even while a delay is still running.
        if (!LifeExpired()) OnFromSet();
    }
    return shared_from_this();
}

TweenPtr Tween::SetDecorative(bool decorative) {
    _decorative = decorative;
    return shared_from_this();
}

TweenPtr Tween::OnStart(std::function<void()> fn) { _onStart = std::move(fn); return shared_from_this(); }
TweenPtr Tween::OnUpdate(std::function<void()> fn) { _onUpdate = std::move(fn); return shared_from_this(); }
TweenPtr Tween::OnComplete(std::function<void()> fn) { _onComplete = std::move(fn); return shared_from_this(); }
TweenPtr Tween::OnKill(std::function<void()> fn) { _onKill = std::move(fn); return shared_from_this(); }

double Tween::FullDuration() const {
    // The delay is not part of this duration.
    if (_loops < 0) return std::numeric_limits<double>::infinity();
    return _duration * _loops;
}

bool Tween::Startup() {
    if (!_active) return false;
    if (_started) return true;
    // From() may have read the values already; reading again would take the value it has just set
    // for the original one.
    if (!_valuesRead) {
        _valuesRead = true;
        ReadValues();
    }
    // Set before the callback, so a callback that completes this tween does not start it a second
    // time.
    _started = true;
    Call(_onStart);
    return _active;
}

void Tween::Goto(double elapsed, bool forceEnd) {
    const double full = FullDuration();
    bool end = forceEnd || elapsed >= full - kEps;
    int loop = 0;
    double pos = 0;
    if (_duration <= 0) {
        // Nothing to play: show the end at once (an endless one ends after its single pass).
        end = true;
        loop = _loops > 0 ? _loops - 1 : 0;
        elapsed = 0;
    } else if (end) {
        // Endless loops completed by hand stop at the end of the loop they are in.
        loop = std::isinf(full) ? int(std::floor(elapsed / _duration)) : _loops - 1;
        // With a duration of 0.5 and 3 loops the end is loop 2, position 0.5, elapsed 1.5. An
        // endless tween completed at 1.2 also stops in loop 2, at 1.5.
        pos = _duration;
        elapsed = (loop + 1) * _duration;
    } else {
        // The tolerance moves a time just short of a boundary into the next loop, where the clamp
        // turns the slightly negative position into 0. With a duration of 0.5, elapsed 1.2 gives
        // loop 2, position 0.2.
        loop = std::max(0, int(std::floor((elapsed + kEps) / _duration)));
        pos = std::clamp(elapsed - loop * _duration, 0.0, _duration);
    }
    _elapsed = std::max(0.0, elapsed);
    if (!end) _completed = false;  // a sequence may play its nested tweens backwards
    Render(loop, pos);
    if (!_active) return;
    Call(_onUpdate);
    // _completed keeps OnComplete from firing again when the end is rendered repeatedly.
    if (!_active || !end || _completed) return;
    _completed = true;
    Call(_onComplete);
    // A nested tween stays active after its end so that its sequence can play it again.
    if (_active && !_inSequence) Kill();
}

bool Tween::Advance(double dt) {
    if (!_active) return false;
    if (LifeExpired()) { KillSilently(); return false; }
    // Tested before the delay, so a paused or dormant tween does not use up its delay either.
    if (!_playing || Dormant()) return true;
    if (_delayLeft > 0) {
        _delayLeft -= dt;
        if (_delayLeft > kEps) return true;
        // Time beyond the delay is played at once: 0.010 s left and a step of 0.016 s start the
        // tween 0.006 s in.
        dt = std::max(0.0, -_delayLeft);
        _delayLeft = 0;
    }
    if (!Startup()) return false;
    if (SteppedAsDecoration() && Tweens::_decorativeStep > 0) {
        // Between beats the time is only saved up; the next beat plays it in one step, so the
        // tween looks coarser but keeps its speed.
        _unshown += dt;
        if (!Tweens::_onBeat) return true;
        dt = _unshown;
        _unshown = 0;
    }
    Goto(_elapsed + dt);
    return _active;
}

void Tween::Kill(bool complete) {
    if (!_active) return;
    if (complete && !_inSequence) {
        Complete();
        if (!_active) return;
    }
    // Cleared before any callback runs, so a Kill() from inside OnKill returns at once.
    _active = false;
    KillNested();
    // Moved out first because the next line empties the members.
    auto onKill = std::move(_onKill);
    _onStart = _onUpdate = _onComplete = _onKill = nullptr;  // drop what the callbacks captured
    if (onKill) onKill();
}

// Used when the target's life has ended: callbacks are dropped unrun, as they may refer to what
// was deleted.
void Tween::KillSilently() {
    if (!_active) return;
    _active = false;
    KillNested();
    _onStart = _onUpdate = _onComplete = _onKill = nullptr;
}

void Tween::Complete() {
    if (!_active || _inSequence) return;
    if (LifeExpired()) { KillSilently(); return; }
    // Even a tween still in its delay reads its values and fires OnStart before it jumps to the
    // end.
    if (!Startup()) return;
    _delayLeft = 0;
    Goto(_elapsed, true);
    // Goto() returns without killing if the tween had already completed, so finish it here.
    if (_active) Kill();
}

// ---------------------------------------------------------------- value tweens

namespace detail {

template <class T>
void ValueTween<T>::ReadValues() {
    T current = _getter();
    if (_from) {
        // With a current value of 100 and 30 given, From plays 30 to 100, or 130 to 100 when
        // relative. Without From, relative plays 100 to 130.
        _start = _relative ? Plus(current, _end) : _end;
        _end = current;
    } else {
        _start = current;
        if (_relative) _end = Plus(current, _end);
    }
    // Runs last, so the hook sees and may alter the final pair of ends.
    if (adjust) adjust(_start, _end);
}

template <class T>
void ValueTween<T>::OnFromSet() {
    _valuesRead = true;
    ReadValues();
    _setter(ValueAt(0));
}

template <class T>
void ValueTween<T>::Render(int loop, double pos) {
    float t = _duration > 0 ? float(pos / _duration) : 1.f;
    // Time is mirrored before easing, so odd loops retrace the same curve backwards. A Yoyo of two
    // loops therefore ends on its start value.
    if (_loopType == LoopType::Yoyo && loop % 2 == 1) t = 1 - t;
    T v = ValueAt(EvaluateEase(_ease, t, _overshoot, _period));
    // Each finished loop shifts the value by the full distance: from 0 to 10, halfway through loop
    // 2 with linear easing, gives 5 + 20 = 25.
    if (_loopType == LoopType::Incremental && loop > 0) v = Plus(v, Times(Minus(_end, _start), float(loop)));
    _setter(v);
}

template <class T>
void KeyframeTween<T>::ReadValues() {
    // Keyframes are offsets from the value found at the start, so the end given and the From and
    // relative flags play no part.
    this->_start = this->_getter();
    this->_end = this->_start;
    if (this->adjust) this->adjust(this->_start, this->_end);
}

template <class T>
T KeyframeTween<T>::ValueAt(float e) const {
    if (_times.size() < 2) return this->_start;
    e = std::clamp(e, 0.f, 1.f);
    size_t i = 1;
    while (i + 1 < _times.size() && _times[i] < e) ++i;
    // With times 0, 0.25 and 1, e = 0.4 falls in the second span: 0.15 / 0.75 = 0.2 before
    // smoothing. A zero-length span jumps to its later key.
    float span = _times[i] - _times[i - 1];
    float local = span > 0 ? (e - _times[i - 1]) / span : 1.f;
    // Smooth turns at every keyframe, as a bouncing spring looks.
    local = EvaluateEase(Ease::InOutSine, local);
    return Plus(this->_start, Lerp(_offsets[i - 1], _offsets[i], local));
}

// The template bodies above are visible only here, so a further value type needs its own line to
// link elsewhere.
template class ValueTween<float>;
template class ValueTween<Vec2>;
template class ValueTween<Vec3>;
template class ValueTween<Color>;
template class KeyframeTween<float>;
template class KeyframeTween<Vec2>;

}  // namespace detail

// ---------------------------------------------------------------- manager

void Tweens::Tick(float scaledDt, float unscaledDt) {
    _ticking = true;
    if (_decorativeStep > 0) {
        // Beats follow unscaled time. With a step of 0.1, going from 0.29 to 0.31 moves from beat
        // 2 to 3 and sets _onBeat; several beats crossed in one frame count as one.
        _beatClock += unscaledDt;
        auto beat = int64_t(std::floor(_beatClock / _decorativeStep + kEps));
        _onBeat = beat != _beat;
        _beat = beat;
    }
    // Tweens created by callbacks during this tick start moving on the next one.
    const size_t count = _tweens.size();
    for (size_t i = 0; i < count && i < _tweens.size(); ++i) {
        TweenPtr t = _tweens[i];  // keeps it alive through its callbacks
        if (!t->_active || t->_inSequence) continue;
        float dt = t->_independent ? unscaledDt : scaledDt;
        // A tween born after the _freshAfter mark has its first step capped, so one long frame
        // cannot skip its opening.
        if (t->_birth > _freshAfter) {
            t->_birth = 0;  // once
            dt = std::min(dt, kFirstStep);
        }
        t->Advance(dt);
    }
    _ticking = false;
    Compact();
}

void Tweens::Compact() {
    // Erasing during a tick would shift the entries Tick() is indexing; it compacts when it
    // finishes.
    if (_ticking) return;
    std::erase_if(_tweens, [](const TweenPtr& t) { return !t->_active || t->_inSequence; });
}

// Not a pure test: a tween whose target has gone is killed here, silently, so even the counting
// queries may end tweens.
bool Tweens::Live(const TweenPtr& t) {
    if (!t->_active || t->_inSequence) return false;
    // A new object may sit where a deleted target was; its tweens must not count as the new one's.
    if (t->LifeExpired()) { t->KillSilently(); return false; }
    return true;
}

void Tweens::Kill(void* target, bool complete) {
    if (!target) return;
    // Live() is asked again for each copied entry, since an earlier callback may have killed it.
    auto list = _tweens;  // killing runs callbacks, which may add or kill tweens
    for (auto& t : list)
        if (Live(t) && t->_target == target) t->Kill(complete);
    Compact();
}

void Tweens::KillById(const std::string& id, bool complete) {
    auto list = _tweens;
    for (auto& t : list)
        if (Live(t) && t->_id == id) t->Kill(complete);
    Compact();
}

void Tweens::KillAll(bool complete) {
    auto list = _tweens;
    for (auto& t : list)
        if (Live(t)) t->Kill(complete);
    Compact();
    _freshAfter = UINT64_MAX;  // until the frame loop starts its next frame
}

int Tweens::PlayingCount() {
    int n = 0;
    for (auto& t : _tweens) n += Live(t) && t->_playing;
    return n;
}

double Tweens::SecondsUntilDue() {
    double due = std::numeric_limits<double>::infinity();
    for (auto& t : _tweens) {
        if (!Live(t) || !t->_playing || t->Dormant()) continue;
        // The remaining delay counts first; once it is over, the tween itself says when its value
        // next changes.
        double own = t->_delayLeft > kEps ? t->_delayLeft : t->SecondsToNextChange();
        // A stepped tween shows nothing before the next beat: step 0.1, beat 3 and clock 0.31 make
        // it wait at least 0.09 s.
        if (t->SteppedAsDecoration() && _decorativeStep > 0 && t->_started)
            own = std::max(own, double(_beat + 1) * _decorativeStep - _beatClock);
        if (own <= 0) return 0;
        double scale = t->_independent ? 1.0 : double(Time::TimeScale());
        // Converts to real seconds: 0.2 s at a time scale of 0.5 is due in 0.4 s. At scale 0 such
        // a wait never ends and is left out.
        if (scale > 0) due = std::min(due, own / scale);
    }
    return due;
}

bool Tweens::IsTweening(void* target) {
    if (!target) return false;
    for (auto& t : _tweens)
        if (Live(t) && t->ContainsTarget(target)) return true;
    return false;
}

void Tweens::Seed(uint32_t seed) { _rng.seed(seed); }

float Tweens::RandomRange(float lo, float hi) {
    // mt19937's output is fixed by the standard; the distributions are not, so map it here.
    float u = float(_rng() >> 8) * (1.0f / 16777216.0f);
    // The top 24 bits fit a float exactly, so u runs from 0 to just below 1.
    return lo + (hi - lo) * u;
}

}  // namespace lx
