#pragma once
#include "storage/Storage.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace lx::server {

// A leaderboard record as the API shows it.
nlohmann::json RecordJson(const LeaderboardRecord& r);
// The same record's JSON text, byte for byte what JsonText(RecordJson(r)) gives, written straight
// into a string: building the JSON object took a fifth of a score write's instructions.
std::string RecordJsonText(const LeaderboardRecord& r);
// A list reply, `{"records":[...]}`, the same way: what JsonText({{"records", [RecordJson...]}}) gives.
std::string RecordsJsonText(const std::vector<LeaderboardRecord>& records);

}  // namespace lx::server
