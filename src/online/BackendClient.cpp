#include "online/BackendClient.h"

#include "platform/Http.h"

namespace lx {

using nlohmann::json;

namespace {

std::string Base64(const std::string& in, bool url) {
    const char* std64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned val = 0;
    int bits = -6;
    for (unsigned char c : in) {
        val = (val << 8) + c;
        bits += 8;
        while (bits >= 0) {
            out.push_back(std64[(val >> bits) & 0x3f]);
            bits -= 6;
        }
    }
    if (bits > -6) out.push_back(std64[((val << 8) >> (bits + 8)) & 0x3f]);
    if (!url)
        while (out.size() % 4) out.push_back('=');
    return out;
}

std::string FromBase64Url(const std::string& in) {
    std::string out;
    unsigned val = 0;
    int bits = -8;
    for (char ch : in) {
        int d;
        if (ch >= 'A' && ch <= 'Z') d = ch - 'A';
        else if (ch >= 'a' && ch <= 'z') d = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9') d = ch - '0' + 52;
        else if (ch == '-' || ch == '+') d = 62;
        else if (ch == '_' || ch == '/') d = 63;
        else break;
        val = (val << 6) + static_cast<unsigned>(d);
        bits += 6;
        if (bits >= 0) {
            out.push_back(static_cast<char>((val >> bits) & 0xff));
            bits -= 8;
        }
    }
    return out;
}

std::string UrlEncode(const std::string& s) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') out += static_cast<char>(c);
        else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string Text(const json& j, const char* key) {
    if (!j.contains(key)) return "";
    const json& v = j[key];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    return "";
}

ApiUser ToUser(const json& u) { return {Text(u, "id"), Text(u, "username"), Text(u, "display_name"), Text(u, "avatar_url")}; }

ApiLeaderboardRecord ToRecord(const json& r) {
    return {Text(r, "leaderboard_id"), Text(r, "owner_id"), Text(r, "username"), Text(r, "rank"), Text(r, "score"),
            Text(r, "subscore")};
}

std::vector<ApiLeaderboardRecord> ToRecords(const json& body) {
    std::vector<ApiLeaderboardRecord> out;
    if (body.contains("records") && body["records"].is_array())
        for (const auto& r : body["records"]) out.push_back(ToRecord(r));
    return out;
}

}  // namespace

BackendSession BackendSession::Restore(const std::string& authToken, const std::string& refreshToken) {
    BackendSession s;
    s.authToken = authToken;
    s.refreshToken = refreshToken;
    const size_t a = authToken.find('.'), b = authToken.rfind('.');
    if (a != std::string::npos && b > a) {
        json payload = json::parse(FromBase64Url(authToken.substr(a + 1, b - a - 1)), nullptr, false);
        if (payload.is_object()) {
            s.userId = Text(payload, "uid");
            if (payload.contains("exp") && payload["exp"].is_number_integer()) s.expireTime = payload["exp"].get<std::int64_t>();
        }
    }
    return s;
}

BackendClient::BackendClient(std::string scheme, std::string host, int port, std::string serverKey, double timeoutSeconds)
    : _scheme(std::move(scheme)), _host(std::move(host)), _serverKey(std::move(serverKey)), _port(port),
      _timeout(timeoutSeconds) {}

std::string BackendClient::BaseUrl() const { return _scheme + "://" + _host + ":" + std::to_string(_port); }

void BackendClient::Send(const std::string& method, const std::string& path, const std::string& authorization,
                         const json* body, Reply reply) {
    HttpRequest req;
    req.method = method;
    req.url = BaseUrl() + path;
    req.timeoutSeconds = _timeout;
    req.connectTimeoutSeconds = _timeout;
    req.headers["Authorization"] = authorization;
    req.headers["Accept"] = "application/json";
    if (body) {
        req.headers["Content-Type"] = "application/json";
        req.body = body->dump();
    }
    Http::Send(std::move(req), [reply = std::move(reply)](const HttpResponse& res) {
        if (res.status == 0) {
            reply(json(), "Cannot connect to destination host: " + (res.error.empty() ? std::string("no reply") : res.error));
            return;
        }
        json doc = json::parse(res.body, nullptr, false);
        if (res.status < 200 || res.status >= 300) {
            std::string message = "HTTP " + std::to_string(res.status);
            if (doc.is_object() && doc.contains("error") && doc["error"].is_object())
                message += ": " + Text(doc["error"], "message");
            reply(json(), message);
            return;
        }
        if (doc.is_discarded()) {
            reply(json(), "malformed reply from the server");
            return;
        }
        reply(doc, "");
    });
}

// Both sign-in calls answer with a token pair.
static std::function<void(const json&, const std::string&)> SessionReply(BackendClient::Done<BackendSession> done) {
    return [done = std::move(done)](const json& r, const std::string& error) {
        BackendResult<BackendSession> out;
        out.error = error;
        if (error.empty()) out.value = BackendSession::Restore(Text(r, "token"), Text(r, "refresh_token"));
        if (error.empty() && !out.value.Valid()) out.error = "malformed session from the server";
        done(std::move(out));
    };
}

void BackendClient::AuthenticateCustom(const std::string& id, const std::string& username, bool create,
                                       Done<BackendSession> done) {
    json body = {{"id", id}, {"create", create}};
    if (!username.empty()) body["username"] = username;
    Send("POST", "/v1/auth/custom", "Basic " + Base64(_serverKey + ":", false), &body,
         SessionReply(std::move(done)));
}

void BackendClient::SessionRefresh(const BackendSession& session, Done<BackendSession> done) {
    json body = {{"refresh_token", session.refreshToken}};
    Send("POST", "/v1/auth/refresh", "Basic " + Base64(_serverKey + ":", false), &body,
         SessionReply(std::move(done)));
}

void BackendClient::GetAccount(const BackendSession& session, Done<ApiAccount> done) {
    Send("GET", "/v1/account", "Bearer " + session.authToken, nullptr, [done](const json& r, const std::string& error) {
        BackendResult<ApiAccount> out;
        out.error = error;
        if (error.empty() && r.contains("user")) out.value = {ToUser(r["user"]), Text(r, "custom_id")};
        done(std::move(out));
    });
}

void BackendClient::UpdateAccount(const BackendSession& session, const std::string& username,
                                  const std::string& avatarUrl, Done<bool> done) {
    json body = json::object();
    if (!username.empty()) body["username"] = username;
    if (!avatarUrl.empty()) body["avatar_url"] = avatarUrl;
    Send("PUT", "/v1/account", "Bearer " + session.authToken, &body, [done](const json&, const std::string& error) {
        done(BackendResult<bool>{error.empty(), error});
    });
}

void BackendClient::WriteLeaderboardRecord(const BackendSession& session, const std::string& leaderboard,
                                           std::int64_t score, std::int64_t subscore, Done<ApiLeaderboardRecord> done) {
    json body = {{"score", score}, {"subscore", subscore}};
    Send("POST", "/v1/leaderboard/" + UrlEncode(leaderboard), "Bearer " + session.authToken, &body,
         [done](const json& r, const std::string& error) {
             BackendResult<ApiLeaderboardRecord> out;
             out.error = error;
             if (error.empty()) out.value = ToRecord(r);
             done(std::move(out));
         });
}

void BackendClient::ListLeaderboardRecordsAroundOwner(const BackendSession& session, const std::string& leaderboard,
                                                      const std::string& ownerId, int limit,
                                                      Done<std::vector<ApiLeaderboardRecord>> done) {
    Send("GET",
         "/v1/leaderboard/" + UrlEncode(leaderboard) + "/around?limit=" + std::to_string(limit) +
             "&owner_id=" + UrlEncode(ownerId),
         "Bearer " + session.authToken, nullptr, [done](const json& r, const std::string& error) {
             done(BackendResult<std::vector<ApiLeaderboardRecord>>{error.empty() ? ToRecords(r) : std::vector<ApiLeaderboardRecord>{}, error});
         });
}

void BackendClient::ListLeaderboardRecords(const BackendSession& session, const std::string& leaderboard, int limit,
                                           Done<std::vector<ApiLeaderboardRecord>> done) {
    Send("GET", "/v1/leaderboard/" + UrlEncode(leaderboard) + "?limit=" + std::to_string(limit),
         "Bearer " + session.authToken, nullptr, [done](const json& r, const std::string& error) {
             done(BackendResult<std::vector<ApiLeaderboardRecord>>{error.empty() ? ToRecords(r) : std::vector<ApiLeaderboardRecord>{}, error});
         });
}

void BackendClient::GetUsers(const BackendSession& session, const std::vector<std::string>& ids,
                             Done<std::vector<ApiUser>> done) {
    std::string list;
    for (const auto& id : ids) list += (list.empty() ? "" : ",") + UrlEncode(id);
    Send("GET", "/v1/users?ids=" + list, "Bearer " + session.authToken, nullptr,
         [done](const json& r, const std::string& error) {
             BackendResult<std::vector<ApiUser>> out;
             out.error = error;
             if (error.empty() && r.contains("users") && r["users"].is_array())
                 for (const auto& u : r["users"]) out.value.push_back(ToUser(u));
             done(std::move(out));
         });
}

}  // namespace lx
