#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

namespace lx::server {

// How fast a best score may rise: by at most `burst` plus `perMinute` for every minute since the
// record last changed. It is a condition of the best-score upsert itself, so a refused rise never
// touches the record, in the same statement (and transaction) as the write. A first record is
// held to --max-score only: a player may have played long before they signed in.
struct ScoreRiseBound {
    double perMinute = 0;  // 0: no bound
    std::int64_t burst = 0;
    bool On() const { return perMinute > 0; }
    // The upsert's extra condition on `table` (the stored row) and `excluded` (the write).
    std::string SqlCondition(const std::string& table) const;
};

// A write whose rise the bound refused; the record is as it was.
struct ScoreRiseRefused : std::runtime_error {
    ScoreRiseRefused() : std::runtime_error("the score rose faster than the game allows") {}
};

}  // namespace lx::server
