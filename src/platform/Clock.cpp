/*
 * Converts between calendar fields and a count of local seconds, and keeps two clocks. Time moves
 * only when the frame loop advances it; WallClock adds the time elapsed since a set base, measured
 * by the system or by unscaled frame time, plus an offset.
 */
#include "platform/Clock.h"

#include <cstdio>
#include <ctime>

namespace lx {

namespace {
// Howard Hinnant's civil-date algorithms.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end. 1970-01-01 becomes year
    // 1969 with era 4, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}
// The inverse of DaysFromCivil: day 0 gives doe 135080, yoe 369, doy 306 and mp 10, which is
// January 1, and the last line lifts the year back to 1970.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t yy = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(yy + (m <= 2));
}
// Plain division rounds toward zero, which would put second -1 on day 0; this gives day -1,
// 1969-12-31.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
}  // namespace

DateTime DateTime::FromFields(int year, int month, int day, int hour, int minute, int second) {
    return {DaysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second};
}
int DateTime::Year() const { int y, m, d; CivilFromDays(FloorDiv(seconds, 86400), y, m, d); return y; }
int DateTime::Month() const { int y, m, d; CivilFromDays(FloorDiv(seconds, 86400), y, m, d); return m; }
int DateTime::Day() const { int y, m, d; CivilFromDays(FloorDiv(seconds, 86400), y, m, d); return d; }
int DateTime::Hour() const { return int(((seconds % 86400) + 86400) % 86400 / 3600); }
int DateTime::Minute() const { return int(((seconds % 3600) + 3600) % 3600 / 60); }
int DateTime::Second() const { return int(((seconds % 60) + 60) % 60); }
// Day 0 was a Thursday, hence the 4; the second modulo keeps days before 1970 within 0..6.
int DateTime::DayOfWeek() const { return int(((FloorDiv(seconds, 86400) + 4) % 7 + 7) % 7); }

std::string DateTime::ToIso() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", Year(), Month(), Day(), Hour(), Minute(), Second());
    return buf;
}

std::optional<DateTime> DateTime::ParseIso(const std::string& text) {
    int y, mo, d, h = 0, mi = 0, s = 0;
    char sep = 0;
    int n = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &y, &mo, &d, &sep, &h, &mi, &s);
    // Three matches are a bare date, six lack the seconds and seven are complete; four or five
    // mean a broken-off time.
    if (n != 3 && n < 6) return std::nullopt;
    if (n >= 4 && sep != 'T' && sep != ' ') return std::nullopt;
    // Second 60 is let through and rolls over: 10:00:60 becomes 10:01:00.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 60)
        return std::nullopt;
    return FromFields(y, mo, d, h, mi, s);
}

void Time::Advance(float unscaledDt) {
    _unscaledDelta = unscaledDt;
    // At scale 0 the scaled clock stands still while the unscaled one runs on.
    _delta = unscaledDt * _scale;
    _unscaledTime += unscaledDt;
    _time += _delta;
    ++_frames;
}

void Time::Reset() {
    _delta = _unscaledDelta = 0;
    _scale = 1;
    _time = _unscaledTime = 0;
    _frames = 0;
}

DateTime WallClock::SystemNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return DateTime::FromFields(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

DateTime WallClock::Now() {
    if (_virtual) {
        DateTime base = _set ? _base : DateTime::FromFields(2026, 1, 1);
        // AddSeconds drops the fraction: 90.7 seconds after a base of 10:00:00 reads 10:01:30.
        return base.AddSeconds(Time::UnscaledTime() - _baseUnscaled + _offset);
    }
    if (_set) return _base.AddSeconds(double(std::time(nullptr) - _baseSystem) + _offset);
    return SystemNow().AddSeconds(_offset);
}

void WallClock::Set(const DateTime& now) {
    _set = true;
    _base = now;
    _baseUnscaled = Time::UnscaledTime();
    _baseSystem = std::time(nullptr);
    // Earlier shifts are cleared, otherwise Now() would not start at the given value.
    _offset = 0;
}

void WallClock::Advance(double seconds) { _offset += seconds; }
void WallClock::UseVirtualTime(bool on) {
    // Virtual time needs a base: the system time is taken unless one was set before, which is
    // kept.
    if (on && !_set) Set(SystemNow());
    _virtual = on;
}
void WallClock::Reset() { _virtual = _set = false; _offset = 0; _baseUnscaled = 0; }

}  // namespace lx
