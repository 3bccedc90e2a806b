#include "storage/ScoreRiseBound.h"

#include <cstdio>

namespace lx::server {

std::string ScoreRiseBound::SqlCondition(const std::string& table) const {
    if (!On()) return "";
    // reach_key is minus the microsecond the score was reached: the stored key less the write's is
    // the time since the last change. Numbers of our own options, not outside input.
    char bound[160];
    std::snprintf(bound, sizeof bound, " <= %lld + %.17g * CAST(", static_cast<long long>(burst), perMinute / 60e6);
    return " AND excluded.score - " + table + ".score" + bound + table +
           ".reach_key - excluded.reach_key AS DOUBLE PRECISION)";
}

}  // namespace lx::server
