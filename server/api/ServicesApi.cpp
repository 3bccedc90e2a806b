#include "api/ServicesApi.h"

#include "ServerLog.h"
#include "api/ApiSupport.h"
#include "api/RequestBodies.h"
#include "front/StaticFiles.h"

#include <filesystem>

namespace lx::server {

using nlohmann::json;

namespace {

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

    http.Post("/v1/events", Guard([&api, &content](const Request& req, Response& res) {
        RequireServerKey(api, req);
        const EventBatch batch = ParseEventBatch(Body(req));
        // The shipped key is all this needs: quotas keep one install or one address from
        // filling the table (the game's queue backs off and sends again).
        const auto events = static_cast<std::int64_t>(batch.events.size());
        if (const std::int64_t wait = content.eventQuota.Take(batch.install, ClientAddress(content, req), events)) {
            ReplyError(res, {429, "rate_limited", "Too many events, try again later."});
            res.headers.emplace_back("Retry-After", std::to_string(wait));
            return;
        }
        const std::int64_t stored = api.storage.InsertEvents(batch.install, batch.events);
        Reply(res, 200, {{"acked", batch.acked}, {"stored", stored}});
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
