#include "api/ServicesApi.h"

#include "ServerLog.h"
#include "api/ApiSupport.h"
#include "api/Validation.h"
#include "front/StaticFiles.h"

#include <filesystem>

namespace lx::server {

using nlohmann::json;

namespace {

constexpr size_t kMaxEventsPerBatch = 200;
constexpr size_t kMaxEventName = 128, kMaxEventTime = 32, kMaxChannel = 32;

bool ValidInstallId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '-' && c != '_') return false;
    return true;
}

AnalyticsEvent ParseEvent(const json& e) {
    auto bad = [](const std::string& why) { return ApiError{400, "bad_request", "Event " + why}; };
    if (!e.is_object()) throw bad("must be an object.");
    if (!e.contains("seq") || !e["seq"].is_number_integer() || e["seq"].get<std::int64_t>() < 1)
        throw bad("'seq' must be a positive integer.");
    AnalyticsEvent out;
    out.seq = e["seq"].get<std::int64_t>();
    if (!e.contains("name") || !e["name"].is_string()) throw bad("'name' must be a string.");
    out.name = e["name"].get<std::string>();
    if (out.name.empty() || out.name.size() > kMaxEventName || !IsPrintableText(out.name))
        throw bad("'name' must be 1-128 bytes of text without control characters.");
    const json params = e.value("params", json::object());
    if (!params.is_object()) throw bad("'params' must be an object.");
    out.params = params.dump();
    out.time = e.value("time", "");
    if (!e.value("time", json("")).is_string() || out.time.size() > kMaxEventTime || !IsPrintableText(out.time))
        throw bad("'time' must be a short text.");
    if (e.contains("channel")) {
        if (!e["channel"].is_string()) throw bad("'channel' must be a string.");
        out.channel = e["channel"].get<std::string>();
        if (out.channel.size() > kMaxChannel || !IsPrintableText(out.channel)) throw bad("'channel' is malformed.");
    }
    return out;
}

// The client's address; behind the configured proxy, the last address that proxy saw.
std::string ClientAddress(const ServiceContent& content, const Request& req) {
    if (!content.trustedProxy.empty() && req.remoteAddress == content.trustedProxy) {
        std::string fwd = req.Header("X-Forwarded-For");
        if (auto comma = fwd.rfind(','); comma != std::string::npos) fwd = fwd.substr(comma + 1);
        fwd.erase(0, fwd.find_first_not_of(' '));
        fwd.erase(fwd.find_last_not_of(' ') + 1);
        if (!fwd.empty() && fwd.size() <= 45 && fwd.find_first_not_of("0123456789abcdefABCDEF.:") == std::string::npos)
            return fwd;
    }
    return req.remoteAddress;
}

}  // namespace

void InstallServiceRoutes(Routes& http, ApiContext& api, ServiceContent& content) {
    http.Get("/v1/config", Guard([&api, &content](const Request& req, Response& res) {
        RequireServerKey(api, req);
        Reply(res, 200, {{"values", content.remoteValues.Values()}});
    }), {.onIoThread = true});

    http.Post("/v1/events", Guard([&api](const Request& req, Response& res) {
        RequireServerKey(api, req);
        json doc = Body(req);
        const std::string install = doc.value("install", json("")).is_string() ? doc.value("install", "") : "";
        if (!ValidInstallId(install)) throw ApiError{400, "bad_request", "'install' must be 1-64 letters, digits, '-' or '_'."};
        if (!doc.contains("events") || !doc["events"].is_array()) throw ApiError{400, "bad_request", "'events' must be a list."};
        if (doc["events"].size() > kMaxEventsPerBatch) throw ApiError{400, "bad_request", "At most 200 events per batch."};
        std::vector<AnalyticsEvent> events;
        std::int64_t acked = 0;
        for (const auto& e : doc["events"]) {
            events.push_back(ParseEvent(e));
            acked = std::max(acked, events.back().seq);
        }
        const std::int64_t stored = api.storage.InsertEvents(install, events);
        Reply(res, 200, {{"acked", acked}, {"stored", stored}});
    }), {.bodyLimit = api.options.maxEventsBodyBytes});

    http.Get("/v1/geo", Guard([&content](const Request& req, Response& res) {
        auto place = content.geo.Lookup(ClientAddress(content, req));
        Reply(res, 200, {{"country", place.country}, {"region", place.region}});
    }), {.onIoThread = true});

    // The promotion catalogue (/cross/android/<name>.txt) and its clips (/cross/video/<file>):
    // plain files below the promotion folder; paths that leave it are refused.
    if (!content.promoDir.empty() && std::filesystem::is_directory(content.promoDir)) {
        http.Get(R"(/cross/(.*))", StaticFiles(content.promoDir), {.onIoThread = true});
    } else {
        LogInfo("no promotion folder, /cross serves nothing", {{"dir", content.promoDir}});
    }
}

}  // namespace lx::server
