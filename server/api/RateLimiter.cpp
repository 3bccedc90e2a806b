/*
 * Spends one token per allowed call from the key's bucket, refilled on use from the time passed,
 * so no timer is needed. The key's hash picks a shard, whose mutex covers cleanup and update
 * alike.
 */
#include "api/RateLimiter.h"

#include <algorithm>

namespace lx::server {

bool RateLimiter::Allow(const std::string& key) {
    if (_rate <= 0) return true;
    const auto now = std::chrono::steady_clock::now();
    // A rate of 0.2 would cap the bucket at 0.4, never the whole token a call costs, hence the
    // floor of 1.
    const double burst = std::max(1.0, _rate * 2);
    Shard& shard = _shards[std::hash<std::string>{}(key) % _shards.size()];
    std::lock_guard lock(shard.mutex);
    // Idle full buckets carry no information: drop them so the map stays small.
    if (shard.buckets.size() > 100000) {
        for (auto it = shard.buckets.begin(); it != shard.buckets.end();) {
            double refill = std::chrono::duration<double>(now - it->second.last).count() * _rate;
            it = (it->second.tokens + refill >= burst) ? shard.buckets.erase(it) : std::next(it);
        }
    }
    auto [it, fresh] = shard.buckets.try_emplace(key, Bucket{burst, now});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(burst, b.tokens + std::chrono::duration<double>(now - b.last).count() * _rate);
        b.last = now;
    }
    if (b.tokens < 1) return false;
    b.tokens -= 1;
    return true;
}

}  // namespace lx::server
