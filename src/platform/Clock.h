#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace lx {

// A local (naive) date-time with one-second resolution, stored as seconds since
// 1970-01-01 00:00:00 in local time. Arithmetic is exact; no time zone is involved.
struct DateTime {
    int64_t seconds = 0;
    static DateTime FromFields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    int Year() const; int Month() const; int Day() const;
    int Hour() const; int Minute() const; int Second() const;
    int DayOfWeek() const;  // 0 = Sunday
    DateTime Date() const { return {seconds - (((seconds % 86400) + 86400) % 86400)}; }
    DateTime AddSeconds(double s) const { return {seconds + int64_t(s)}; }
    DateTime AddHours(double h) const { return AddSeconds(h * 3600.0); }
    DateTime AddDays(double d) const { return AddSeconds(d * 86400.0); }
    double HoursSince(const DateTime& earlier) const { return double(seconds - earlier.seconds) / 3600.0; }
    auto operator<=>(const DateTime&) const = default;
    // "2026-12-23T10:00:00" (also accepts a space for the 'T' and a missing seconds part).
    std::string ToIso() const;
    static std::optional<DateTime> ParseIso(const std::string& text);
};

// Game time, as the frame loop advances it. In headless runs the loop feeds virtual frame
// times, so every timed behaviour is deterministic.
class Time {
public:
    static float DeltaTime() { return _delta; }             // scaled
    static float UnscaledDeltaTime() { return _unscaledDelta; }
    static double TimeSinceStart() { return _time; }        // scaled
    static double UnscaledTime() { return _unscaledTime; }
    static float TimeScale() { return _scale; }
    static void SetTimeScale(float s) { _scale = s < 0 ? 0 : s; }
    static int64_t FrameCount() { return _frames; }
    // Called once per frame by the loop (and by tests).
    static void Advance(float unscaledDt);
    static void Reset();
private:
    static inline float _delta = 0, _unscaledDelta = 0, _scale = 1;
    static inline double _time = 0, _unscaledTime = 0;
    static inline int64_t _frames = 0;
};

// The wall clock the game reads as "now". Automation sets and moves it; in virtual time it
// advances with the frame clock.
class WallClock {
public:
    static DateTime Now();
    static void Set(const DateTime& now);   // from now on Now() starts at this value
    static void Advance(double seconds);    // "clock +HOURS"
    static void UseVirtualTime(bool on);    // headless: follow Time::UnscaledTime, not the system
    static void Reset();
    static DateTime SystemNow();
private:
    static inline bool _virtual = false, _set = false;
    static inline DateTime _base{};
    static inline double _baseUnscaled = 0, _offset = 0;
    static inline int64_t _baseSystem = 0;
};

}  // namespace lx
