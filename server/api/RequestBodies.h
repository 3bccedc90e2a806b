#pragma once
// The request bodies, read into what the handlers use. Each checks every field's type and range
// before use and refuses anything else with an ApiError (400); nothing else may escape them.
// Pure functions of their input, so that a fuzzer drives them (fuzz/fuzz_request_bodies.cpp).
#include "api/ApiError.h"
#include "storage/AnalyticsEvent.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lx::server {

// The body's JSON object (the parser also refuses malformed UTF-8).
nlohmann::json ParseJsonObject(const std::string& body);

struct CustomAuthBody {
    std::string id;
    bool create = true;
    std::optional<std::string> username;  // an empty one counts as none
};
CustomAuthBody ParseCustomAuth(const nlohmann::json& doc);

std::optional<std::string> ParseRefresh(const nlohmann::json& doc);  // the refresh token, if text

struct AccountUpdate {
    std::optional<std::string> username, avatarUrl, displayName;
};
AccountUpdate ParseAccountUpdate(const nlohmann::json& doc);

struct ScoreBody {
    std::int64_t score = 0, subscore = 0;
};
ScoreBody ParseScore(const nlohmann::json& doc);

struct EventBatch {
    std::string install;
    std::vector<AnalyticsEvent> events;
    std::int64_t acked = 0;  // the highest seq
};
EventBatch ParseEventBatch(const nlohmann::json& doc);

}  // namespace lx::server
