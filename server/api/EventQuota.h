#pragma once
#include <array>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace lx::server {

// How many analytics events one key (an install id, a client address) may send: `perSecond`
// with bursts of ten minutes' worth (a game back online flushes its whole queue), and at most
// `perDay` in a UTC day. 0 turns either off.
struct QuotaRate {
    double perSecond = 0;
    std::int64_t perDay = 0;
};

// The quotas of POST /v1/events, per install id and per client address. Counters live in fixed
// tables addressed by a hash of the key, so that a flood of made-up ids costs no memory; two keys
// that share a slot share its quota (rarely, and each quota is far above a real game's use).
class EventQuota {
public:
    EventQuota(QuotaRate install, QuotaRate address);
    // Takes `events` from both keys' quotas, or from neither. Returns 0 when taken, else the
    // seconds to wait before the batch would be taken (Retry-After).
    std::int64_t Take(const std::string& install, const std::string& address, std::int64_t events);

    static constexpr double kBurstSeconds = 600;

private:
    struct Slot {
        double tokens = -1;  // < 0: never used
        std::chrono::steady_clock::time_point last{};
        std::int64_t day = 0, today = 0;
    };
    struct Table {
        QuotaRate rate;
        std::vector<Slot> slots;
    };
    // Seconds until `events` fit in the slot (0: they do now), refilling it to `now` first.
    static std::int64_t Wait(const Table& t, Slot& s, std::int64_t events, std::chrono::steady_clock::time_point now,
                             std::int64_t day, std::int64_t secondsToMidnight);
    std::mutex _mutex;
    Table _install, _address;
};

}  // namespace lx::server
