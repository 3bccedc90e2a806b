#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/Ease.h"
#include "platform/Math.h"

namespace lx {

class Tween;
class Sequence;
class Node;
class Component;
using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<Sequence>;

enum class LoopType { Restart, Yoyo, Incremental };

// An animation of one value over time. Tweens play as soon as they are created; the manager
// (Tweens) keeps them alive until they complete or are killed, after which the handle stays
// safe to use but does nothing. Settings return the tween so they chain:
//   Tween::To(get, set, 1.f, 0.5f)->SetEase(Ease::OutBack)->SetDelay(0.2f)->OnComplete(done);
// The start value is read when the tween starts (after its delay).
class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    static TweenPtr To(std::function<float()> getter, std::function<void(float)> setter, float endValue, float duration);
    static TweenPtr To(std::function<Vec2()> getter, std::function<void(Vec2)> setter, Vec2 endValue, float duration);
    static TweenPtr To(std::function<Vec3()> getter, std::function<void(Vec3)> setter, Vec3 endValue, float duration);
    static TweenPtr To(std::function<Color()> getter, std::function<void(Color)> setter, Color endValue, float duration);

    // --- settings (before the tween starts, unless noted) ---
    TweenPtr SetEase(Ease ease, float overshootOrAmplitude = kDefaultOvershoot, float period = 0);
    TweenPtr SetDelay(float seconds);
    TweenPtr SetLoops(int loops, LoopType type = LoopType::Restart);  // -1 = endless
    TweenPtr SetUpdate(bool independentOfTimeScale);
    TweenPtr SetId(std::string id);
    // A tween whose life token expires is killed silently (no callbacks) before it touches
    // its target again. An empty token means "no life to watch".
    TweenPtr SetTarget(void* target, std::weak_ptr<void> life = {});
    // A node target (a component's node) also says when the tween is seen: an endless tween
    // whose node is inactive (itself or an ancestor) stands still and keeps no frame coming,
    // and goes on from where it stood once the node is shown. A finite one plays on, since its
    // callbacks may be what shows the node. The node's own life token is watched unless given.
    TweenPtr SetTarget(Node* node, std::weak_ptr<void> life = {});
    TweenPtr SetTarget(Component* component, std::weak_ptr<void> life = {});
    TweenPtr SetRelative(bool relative = true);  // end value = start value + given value
    // Plays from the given value to the current one; the target jumps to the given value now.
    TweenPtr From(bool relative = false);
    // An attention beat that a routine repeats (a button's pulse every few seconds) steps like
    // an endless loop (Tweens::SetDecorativeStep). Not for motion the player drives.
    TweenPtr SetDecorative(bool decorative = true);
    TweenPtr OnStart(std::function<void()> fn);
    TweenPtr OnUpdate(std::function<void()> fn);
    TweenPtr OnComplete(std::function<void()> fn);
    TweenPtr OnKill(std::function<void()> fn);

    // --- control ---
    void Kill(bool complete = false);  // complete: jump to the end (callbacks run) first
    void Complete();                   // jump to the end, run OnComplete, then kill
    void Pause() { _playing = false; }
    void Play() { _playing = true; }
    bool IsActive() const { return _active; }
    bool IsPlaying() const { return _active && _playing; }
    float Elapsed() const { return float(_elapsed); }  // seconds played since the delay, all loops
    float Duration() const { return float(_duration); }  // one loop
    float Delay() const { return float(_delay); }
    int Loops() const { return _loops; }
    const std::string& Id() const { return _id; }
    void* Target() const { return _target; }
    bool IsIndependentOfTimeScale() const { return _independent; }
    bool InSequence() const { return _inSequence; }

protected:
    Tween() = default;
    // Reads the start value (once), applying relative/from settings.
    virtual void ReadValues() {}
    // Shows the value at `pos` seconds into loop `loop` (pos in [0, Duration()]).
    virtual void Render(int loop, double pos) = 0;
    virtual void KillNested() {}
    virtual void OnFromSet() {}  // value tweens read and show the "from" value at once
    virtual bool ContainsTarget(void* target) const { return target && _target == target; }
    // Its node is inactive (a sequence without one: every nested tween's node is).
    virtual bool Hidden() const;
    // Seconds of its own time, once past the delay, until it next changes a value (0 = moving).
    virtual double SecondsToNextChange() const { return 0; }
    bool Dormant() const { return _loops < 0 && !_inSequence && Hidden(); }
    bool SteppedAsDecoration() const { return (_loops < 0 || _decorative) && !_inSequence; }

    bool LifeExpired() const { return _hasLife && _life.expired(); }
    void KillSilently();
    // Reads values and runs OnStart the first time; false when that killed the tween.
    bool Startup();
    // Moves to `elapsed` seconds after the delay (all loops): renders, runs OnUpdate and, at
    // the end, OnComplete (top-level tweens are then killed).
    void Goto(double elapsed, bool forceEnd = false);
    double FullDuration() const;  // infinity for endless loops
    void Register();              // hands the tween to the manager

    double _duration = 0, _delay = 0, _delayLeft = 0, _elapsed = 0;
    double _unshown = 0;  // time played but not yet shown (decorative step)
    int _loops = 1;
    LoopType _loopType = LoopType::Restart;
    Ease _ease = Ease::OutQuad;
    float _overshoot = kDefaultOvershoot, _period = 0;
    bool _independent = false;
    bool _relative = false, _from = false;
    bool _valuesRead = false, _started = false, _completed = false;
    bool _active = true, _playing = true, _inSequence = false;
    bool _hasLife = false;
    bool _decorative = false;
    uint64_t _birth = 0;  // order in which the manager got it (Tweens::StartFrame)
    std::string _id;
    void* _target = nullptr;
    const Node* _node = nullptr;  // read only while the life token holds
    std::weak_ptr<void> _life;
    std::function<void()> _onStart, _onUpdate, _onComplete, _onKill;

private:
    friend class Tweens;
    friend class Sequence;
    bool Advance(double dt);  // manager step; false once inactive
};

// The tween manager: one tick per frame, kills by target or id, and the random source that
// shakes use (seedable, so headless runs repeat exactly).
class Tweens {
public:
    static void Tick(float scaledDt, float unscaledDt);
    // Kills by target or id look at tweens and sequences the manager plays, not at tweens
    // nested in a sequence (target the sequence instead).
    static void Kill(void* target, bool complete = false);
    static void KillById(const std::string& id, bool complete = false);
    static void KillAll(bool complete = false);
    static int PlayingCount();  // playing, including those still in their delay
    // Seconds of real time until some tween next changes a value: 0 while one moves, the
    // shortest delay or sequence interval left otherwise, infinity when none plays (the loop
    // sleeps that long). Endless tweens on hidden nodes do not count.
    static double SecondsUntilDue();
    static bool IsTweening(void* target);
    static void Seed(uint32_t seed);
    static float RandomRange(float lo, float hi);  // uniform, reproducible across platforms
    // Hands a tween built outside Tween::To (custom tween types) to the manager.
    static void Add(const TweenPtr& t) {
        t->_birth = ++_born;
        _tweens.push_back(t);
    }
    // The frame loop calls this as each frame starts. A tween made during the frame (by a tap,
    // an update or a routine) then moves at most one 60 Hz frame on its first tick: the time
    // the loop slept before the frame is not its time, and would otherwise jump a bounce started
    // after a 3 s sleep straight to its end.
    static void StartFrame() { _freshAfter = _born; }
    static constexpr float kFirstStep = 1.0f / 60.0f;
    // Endless loops (pulses, bobs, glows, spins) are decoration nobody drives: with a step set
    // they show a new value only that often (their time still runs exact), so a screen whose
    // only motion is such a loop draws that many frames a second. 0 = every frame (headless
    // runs and tests, so their frames stay as they were). Windowed runs use kDecorativeStep.
    // All of them show on one shared beat, so two loops cost the frames of one.
    static void SetDecorativeStep(double seconds) {
        _decorativeStep = seconds > 0 ? seconds : 0;
        _beatClock = 0;
        _beat = 0;
    }
    static constexpr double kDecorativeStep = 1.0 / 30.0;

private:
    friend class Tween;
    friend class Sequence;
    static void Compact();
    static bool Live(const TweenPtr& t);
    static inline std::vector<TweenPtr> _tweens;
    static inline bool _ticking = false;
    static inline uint64_t _born = 0;  // tweens handed to the manager so far
    static inline uint64_t _freshAfter = UINT64_MAX;  // those born later are this frame's
    static inline std::mt19937 _rng{20261223u};
    static inline double _decorativeStep = 0;
    static inline double _beatClock = 0;  // real time ticked, for the shared beat
    static inline int64_t _beat = 0;
    static inline bool _onBeat = false;   // this tick starts a new beat
};

namespace detail {
// A tween of one typed value through a getter and a setter.
template <class T>
class ValueTween : public Tween {
public:
    ValueTween(std::function<T()> getter, std::function<void(T)> setter, T end, float duration)
        : _getter(std::move(getter)), _setter(std::move(setter)), _end(end) {
        _duration = duration > 0 ? duration : 0;
    }
    // Adjusts start/end once they are known (rotation modes).
    std::function<void(T& start, T& end)> adjust;

protected:
    void ReadValues() override;
    void OnFromSet() override;
    void Render(int loop, double pos) override;
    // The value at eased progress e of one loop; keyframe tweens override it.
    virtual T ValueAt(float e) const { return Lerp(_start, _end, e); }
    std::function<T()> _getter;
    std::function<void(T)> _setter;
    T _start{}, _end{};
};

// Punches and shakes: offsets from the start value at fractions of the duration, ending at 0.
template <class T>
class KeyframeTween : public ValueTween<T> {
public:
    KeyframeTween(std::function<T()> getter, std::function<void(T)> setter, float duration,
                  std::vector<float> times, std::vector<T> offsets)
        : ValueTween<T>(std::move(getter), std::move(setter), T{}, duration),
          _times(std::move(times)), _offsets(std::move(offsets)) {}

protected:
    void ReadValues() override;
    T ValueAt(float e) const override;
    std::vector<float> _times;  // ascending, first 0, last 1
    std::vector<T> _offsets;    // same count, first and last zero
};
}  // namespace detail

}  // namespace lx
