/*
 * Limits analytics events with a token bucket and a daily count per slot, one table for installs
 * and one for addresses. Take hashes both keys to slots, asks Wait about each, and charges both
 * only when neither has to wait. One mutex covers both tables, so the check and the charge are a
 * single step.
 */
#include "api/EventQuota.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <functional>

namespace lx::server {

namespace {
constexpr size_t kSlots = 1 << 16;
constexpr double kMaxBatch = 200;
}  // namespace

EventQuota::EventQuota(QuotaRate install, QuotaRate address)
    : _install{install, std::vector<Slot>(kSlots)}, _address{address, std::vector<Slot>(kSlots)} {}

// Refills the slot but does not charge it. With 50 tokens, 200 events and 10 per second, the wait
// is 150 / 10 = 15 seconds.
std::int64_t EventQuota::Wait(const Table& t, Slot& s, std::int64_t events, std::chrono::steady_clock::time_point now,
                              std::int64_t day, std::int64_t secondsToMidnight) {
    if (s.day != day) {
        s.day = day;
        s.today = 0;
    }
    if (t.rate.perDay > 0 && s.today + events > t.rate.perDay) return secondsToMidnight;
    if (t.rate.perSecond <= 0) return 0;
    // Never below a full batch, or a batch could never be taken.
    const double burst = std::max(kMaxBatch, t.rate.perSecond * kBurstSeconds);
    s.tokens = s.tokens < 0 ? burst
                            : std::min(burst, s.tokens + std::chrono::duration<double>(now - s.last).count() * t.rate.perSecond);
    s.last = now;
    if (s.tokens >= static_cast<double>(events)) return 0;
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(std::ceil((static_cast<double>(events) - s.tokens) / t.rate.perSecond)));
}

std::int64_t EventQuota::Take(const std::string& install, const std::string& address, std::int64_t events) {
    const auto now = std::chrono::steady_clock::now();
    const std::int64_t unix = static_cast<std::int64_t>(std::time(nullptr));
    // At 90000 the day is 1 and 82800 seconds remain. The rest is at least 1, so a daily refusal
    // can't look like success.
    const std::int64_t day = unix / 86400, toMidnight = 86400 - unix % 86400;
    const size_t hi = std::hash<std::string>{}(install) % kSlots, ha = std::hash<std::string>{}(address) % kSlots;
    std::lock_guard lock(_mutex);
    Slot& si = _install.slots[hi];
    Slot& sa = _address.slots[ha];
    const std::int64_t wait = std::max(Wait(_install, si, events, now, day, toMidnight), Wait(_address, sa, events, now, day, toMidnight));
    if (wait > 0) return wait;
    for (Slot* s : {&si, &sa}) {
        s->today += events;
        // Tokens stay at -1 while the per-second limit is off.
        if (s->tokens >= 0) s->tokens -= static_cast<double>(events);
    }
    return 0;
}

}  // namespace lx::server
