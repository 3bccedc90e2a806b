#pragma once
#include <array>
#include <chrono>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lx::server {

// Token buckets by key (a player id or a client address): `rate` per second, bursts of twice that.
class RateLimiter {
public:
    explicit RateLimiter(double ratePerSecond) : _rate(ratePerSecond) {}
    bool Allow(const std::string& key);

private:
    struct Bucket {
        double tokens;
        std::chrono::steady_clock::time_point last;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Bucket> buckets;
    };
    double _rate;
    std::array<Shard, 16> _shards;
};

}  // namespace lx::server
