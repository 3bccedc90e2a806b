#pragma once
#include <cstdint>
#include <string>

namespace lx::server {

struct AnalyticsEvent {
    std::int64_t seq = 0;
    std::string name, params, channel, time;  // params: a JSON object's text
};

}  // namespace lx::server
