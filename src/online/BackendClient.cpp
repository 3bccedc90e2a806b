/*
 * Asynchronous JSON client for the game server: sign-in, account, leaderboards and user profiles.
 * Each call builds a path and body and goes through Send, which reduces the outcome to a document
 * or an error text, an empty text meaning success. Sign-in and refresh calls authenticate with the
 * server key, the others with the session's token by way of Refresher::Call, which can renew an
 * expired session and repeat the request. Callbacks share ownership of the endpoint and the
 * refresher, so a retry does not depend on the client object. Replies are converted field by
 * field, with missing fields left empty.
 */
#include "online/BackendClient.h"

#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/UrlEncode.h"

namespace lx {

using nlohmann::json;

namespace {

// bits is the number of unread bits in val less 6, so a character is due whenever it reaches 0.
// For the single byte 77 ("M"), bits becomes 2 and 77 >> 2 = 19 gives "T"; two bits are left over
// for the tail step. Old high bits simply fall off the unsigned val, and the mask hides those
// still there.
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
    // Left-over bits are padded with zeros on the right to make a last character. In the "M"
    // example bits is -4, so (77 << 8) >> 4 = 1232, whose low six bits are 16, "Q"; padding then
    // makes "TQ==".
    if (bits > -6) out.push_back(std64[((val << 8) >> (bits + 8)) & 0x3f]);
    if (!url)
        while (out.size() % 4) out.push_back('=');
    return out;
}

// The reverse of Base64, with bits counting unread bits less 8. Both the URL and the standard
// alphabet are accepted, and decoding ends at the first other character, "=" included. "TQ" gives
// 19 * 64 + 16 = 1232 with bits at 4, and 1232 >> 4 = 77, "M"; the four spare bits are dropped.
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

// Accepts a string or an integer, so a rank sent as 7 or as "7" reads the same. A missing key,
// another type or a document that is not an object gives an empty string, never an exception.
std::string Text(const json& j, const char* key) {
    if (!j.contains(key)) return "";
    const json& v = j[key];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    return "";
}

ApiUser ToUser(const json& u) { return {Text(u, "id"), Text(u, "username"), Text(u, "display_name"), Text(u, "avatar_url")}; }

ApiLeaderboardRecord ToRecord(const json& r) {
    // An empty record has no rank or score, so ToRecords refuses it along with the other malformed
    // ones.
    if (!r.is_object()) return {};
    return {Text(r, "leaderboard_id"), Text(r, "owner_id"), Text(r, "username"), Text(r, "rank"), Text(r, "score"),
            Text(r, "subscore")};
}

// Rank and score are shown as they come ("7.", "x120"): only plain decimal numbers pass.
bool DecimalNumber(const std::string& text) {
    // The length cap leaves at most 19 digits. Signs, spaces and decimal points are refused by the
    // loop, so "-3" and "12.5" do not pass.
    if (text.empty() || text.size() > 19) return false;
    for (unsigned char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// At most `limit` records, each with a numeric rank and score: a server that sends more, or
// records of another shape, costs the frame nothing.
std::vector<ApiLeaderboardRecord> ToRecords(const json& body, size_t limit) {
    std::vector<ApiLeaderboardRecord> out;
    if (!body.is_object() || !body.contains("records") || !body["records"].is_array()) return out;
    size_t refused = 0;
    for (const auto& r : body["records"]) {
        // The limit counts records kept, not records read: with a limit of 3, a bad record among
        // the first three lets the fourth be used. A limit of 0 keeps none.
        if (out.size() >= limit) break;
        ApiLeaderboardRecord record = ToRecord(r);
        if (DecimalNumber(record.rank) && DecimalNumber(record.score)) out.push_back(std::move(record));
        else ++refused;
    }
    if (refused) LogError() << "backend: " << refused << " leaderboard record(s) without a numeric rank and score ignored";
    if (body["records"].size() > limit)
        LogError() << "backend: " << body["records"].size() << " records sent for " << limit << " asked; the rest ignored";
    return out;
}

}  // namespace

// Rebuilds a session from its two stored tokens; the user id and times come out of the auth
// token's middle part, between the first and last dot. A token without two dots, or with a payload
// that is not a JSON object, still yields a session holding both tokens, but leaves those fields
// at their defaults.
BackendSession BackendSession::Restore(const std::string& authToken, const std::string& refreshToken) {
    BackendSession s;
    s.authToken = authToken;
    s.refreshToken = refreshToken;
    const size_t a = authToken.find('.'), b = authToken.rfind('.');
    if (a != std::string::npos && b > a) {
        // The final false turns off parse exceptions: bad text gives a discarded value, which
        // fails the is_object test below.
        json payload = json::parse(FromBase64Url(authToken.substr(a + 1, b - a - 1)), nullptr, false);
        if (payload.is_object()) {
            s.userId = Text(payload, "uid");
            if (payload.contains("exp") && payload["exp"].is_number_integer()) s.expireTime = payload["exp"].get<std::int64_t>();
            if (payload.contains("iat") && payload["iat"].is_number_integer()) s.issueTime = payload["iat"].get<std::int64_t>();
        }
    }
    return s;
}

// Held by shared_ptr and captured by pending callbacks, so the address and key stay valid for a
// repeated request.
struct BackendClient::Endpoint {
    std::string baseUrl, serverKey;
    double timeout = 5;
};

namespace {

using Reply = BackendClient::Reply;

// Calls reply with either a document and an empty error, or a null document and a message. The
// body is serialised before this returns, so callers may pass a local one.
void Send(const BackendClient::Endpoint& ep, const std::string& method, const std::string& path,
          const std::string& authorization, const json* body, Reply reply) {
    HttpRequest req;
    req.method = method;
    req.url = ep.baseUrl + path;
    req.timeoutSeconds = ep.timeout;
    req.connectTimeoutSeconds = ep.timeout;
    req.headers["Authorization"] = authorization;
    req.headers["Accept"] = "application/json";
    if (body) {
        req.headers["Content-Type"] = "application/json";
        req.body = body->dump();
    }
    // The player is waiting on these; the reply is parsed on the worker (and capped there).
    req.lane = HttpRequest::Lane::Player;
    req.parseJson = true;
    Http::Send(std::move(req), [reply = std::move(reply)](const HttpResponse& res) {
        if (res.tooLarge) {
            reply(json(), "the server's reply was too large");
            return;
        }
        // Status 0 means no HTTP answer arrived at all, so the transport's own error text is
        // reported instead of a status.
        if (res.status == 0) {
            reply(json(), "Cannot connect to destination host: " + (res.error.empty() ? std::string("no reply") : res.error));
            return;
        }
        // Stands in for an absent document, so one is_discarded test covers both a missing and an
        // unreadable body. It is static so that the reference bound to it stays valid.
        static const json kNone = json(json::value_t::discarded);
        const json& doc = res.json ? *res.json : kNone;
        if (res.status < 200 || res.status >= 300) {
            // Call recognises an expired session by this "HTTP 401" prefix, so the wording must
            // change in both places together. With error details the text becomes, for example,
            // "HTTP 409: name in use (6)".
            std::string message = "HTTP " + std::to_string(res.status);
            if (doc.is_object() && doc.contains("error") && doc["error"].is_object()) {
                message += ": " + Text(doc["error"], "message");
                // The code names the refusal for callers (a name the server will not take).
                if (const std::string code = Text(doc["error"], "code"); !code.empty()) message += " (" + code + ")";
            }
            reply(json(), message);
            return;
        }
        // Tested after the status, so a refusal without a JSON body still reports its HTTP code.
        if (doc.is_discarded()) {
            reply(json(), "malformed reply from the server");
            return;
        }
        reply(doc, "");
    });
}

// Basic authentication with the key as user name and an empty password, hence the trailing colon.
std::string Basic(const std::string& serverKey) { return "Basic " + Base64(serverKey + ":", false); }

}  // namespace

// Taken from the token's own two times, so the device clock plays no part. Gives 0 when the issue
// time is missing or not earlier than the expiry.
std::int64_t BackendSession::Lifetime() const {
    return issueTime > 0 && expireTime > issueTime ? expireTime - issueTime : 0;
}

double BackendSession::RenewAfter() const {
    // Four fifths of the lifetime: 3600 gives 2880, and an unknown lifetime gives 0.
    return 0.8 * double(Lifetime());
}

// One renewal at a time: calls that find the session due while one is out wait for it.
struct BackendClient::Refresher {
    std::shared_ptr<Endpoint> endpoint;
    // Told of a new session before the waiters are, so the owner has it by the time their calls
    // continue.
    std::function<void(const BackendSession&)> refreshed;
    // Call renews only sessions of this user, so a request made with another account's session
    // gets its 401 back unchanged.
    std::string userId;
    bool inFlight = false;
    // Each receives the new session, or null and the reason when the renewal failed.
    std::vector<std::function<void(const BackendSession*, const std::string&)>> waiters;

    static void Run(const std::shared_ptr<Refresher>& self, const BackendSession& session,
                    std::function<void(const BackendSession*, const std::string&)> done) {
        // Queued before the in-flight test, so a caller that arrives during a renewal shares its
        // result; that caller's own session is not sent.
        self->waiters.push_back(std::move(done));
        if (self->inFlight) return;
        self->inFlight = true;
        const json body = {{"refresh_token", session.refreshToken}};
        Send(*self->endpoint, "POST", "/v1/auth/refresh", Basic(self->endpoint->serverKey), &body,
             [self](const json& r, const std::string& error) {
                 // Cleared before the waiters run, so one that asks for another renewal starts a
                 // new request instead of queuing behind a finished one.
                 self->inFlight = false;
                 std::string why = error;
                 BackendSession fresh;
                 if (why.empty()) {
                     fresh = BackendSession::Restore(Text(r, "token"), Text(r, "refresh_token"));
                     if (!fresh.Valid()) why = "malformed session from the server";
                 }
                 if (why.empty()) {
                     LogInfo() << "backend: session refreshed automatically";
                     if (self->refreshed) self->refreshed(fresh);
                 } else {
                     LogInfo() << "backend: automatic session refresh failed: " << why;
                 }
                 // The list is moved out first because a waiter may call Run again, which would
                 // otherwise grow the vector being looped over.
                 auto waiting = std::move(self->waiters);
                 // The pointer refers to a local of this callback, so a waiter must copy the
                 // session if it needs it later.
                 for (auto& w : waiting) w(why.empty() ? &fresh : nullptr, why);
             });
    }

    // A call with the session's token; a 401 renews the session once and repeats the call.
    // (Renewing ahead of expiry is the owner's timer: the device clock may be far off.)
    static void Call(const std::shared_ptr<Endpoint>& ep, const std::shared_ptr<Refresher>& self, const std::string& method,
                     const std::string& path, const BackendSession& session, std::shared_ptr<const json> body,
                     bool mayRenew, Reply reply) {
        // Renewal needs a refresher, a refresh token and the matching user. mayRenew is false on
        // the repeat, so a second 401 is handed to the caller instead of looping.
        const bool canRenew = self && mayRenew && !session.refreshToken.empty() && session.userId == self->userId;
        Send(*ep, method, path, "Bearer " + session.authToken, body.get(),
             [=](const json& doc, const std::string& error) {
                 if (canRenew && error.rfind("HTTP 401", 0) == 0) {
                     Run(self, session, [=](const BackendSession* fresh, const std::string&) {
                         // When renewal fails the caller sees the original 401, not the renewal's
                         // own error.
                         if (!fresh) return reply(doc, error);
                         Call(ep, self, method, path, *fresh, body, false, reply);
                     });
                     return;
                 }
                 reply(doc, error);
             });
    }
};

BackendClient::BackendClient(std::string scheme, std::string host, int port, std::string serverKey, double timeoutSeconds)
    : _scheme(std::move(scheme)), _host(std::move(host)), _serverKey(std::move(serverKey)), _port(port),
      _timeout(timeoutSeconds) {
    // Built in the constructor body because BaseUrl reads the scheme, host and port members, which
    // are set by then.
    _endpoint = std::make_shared<Endpoint>(Endpoint{BaseUrl(), _serverKey, _timeout});
}

std::string BackendClient::SocketUrl(int socketPort) const {
    // The socket follows the API's scheme, https giving wss and anything else ws, but takes its
    // own port.
    return std::string(_scheme == "https" ? "wss" : "ws") + "://" + _host + ":" + std::to_string(socketPort) +
           "/v1/ws?lang=en&appear_online=false";
}

std::string BackendClient::BaseUrl() const { return _scheme + "://" + _host + ":" + std::to_string(_port); }

void BackendClient::EnableAutomaticRefresh(const std::string& userId,
                                           std::function<void(const BackendSession&)> refreshed) {
    // A fresh object on each call: a renewal still running on the previous one keeps it alive and
    // finishes with its own waiters and callback. Until this is first called, a 401 goes straight
    // to the caller.
    _refresher = std::make_shared<Refresher>();
    _refresher->userId = userId;
    _refresher->endpoint = _endpoint;
    _refresher->refreshed = std::move(refreshed);
}

void BackendClient::RefreshSession(const BackendSession& session, Done<BackendSession> done) {
    // Without a refresher this is a plain request. With one it joins any renewal already running,
    // and the owner's refreshed callback fires too.
    if (!_refresher) return SessionRefresh(session, std::move(done));
    Refresher::Run(_refresher, session, [done](const BackendSession* fresh, const std::string& error) {
        BackendResult<BackendSession> out;
        out.error = error;
        if (fresh) out.value = *fresh;
        done(std::move(out));
    });
}

void BackendClient::SendWithSession(const std::string& method, const std::string& path, const BackendSession& session,
                                    const json* body, Reply reply) {
    // The body is copied to the heap because callers pass a local, which is gone by the time a 401
    // asks for the request to be repeated.
    Refresher::Call(_endpoint, _refresher, method, path, session, body ? std::make_shared<const json>(*body) : nullptr,
                    true, std::move(reply));
}

// Both sign-in calls answer with a token pair.
static std::function<void(const json&, const std::string&)> SessionReply(BackendClient::Done<BackendSession> done) {
    return [done = std::move(done)](const json& r, const std::string& error) {
        BackendResult<BackendSession> out;
        out.error = error;
        if (error.empty()) out.value = BackendSession::Restore(Text(r, "token"), Text(r, "refresh_token"));
        // A successful status alone is not enough: tokens that do not form a valid session are
        // reported as an error.
        if (error.empty() && !out.value.Valid()) out.error = "malformed session from the server";
        done(std::move(out));
    };
}

void BackendClient::AuthenticateCustom(const std::string& id, const std::string& username, bool create,
                                       Done<BackendSession> done) {
    json body = {{"id", id}, {"create", create}};
    // The name is left out when empty, so the server is not sent an empty one.
    if (!username.empty()) body["username"] = username;
    Send(*_endpoint, "POST", "/v1/auth/custom", Basic(_serverKey), &body, SessionReply(std::move(done)));
}

// Goes directly to the server, without sharing a renewal in progress or calling the refreshed
// callback. RefreshSession does both once automatic refresh is on.
void BackendClient::SessionRefresh(const BackendSession& session, Done<BackendSession> done) {
    json body = {{"refresh_token", session.refreshToken}};
    Send(*_endpoint, "POST", "/v1/auth/refresh", Basic(_serverKey), &body, SessionReply(std::move(done)));
}

void BackendClient::GetAccount(const BackendSession& session, Done<ApiAccount> done) {
    SendWithSession("GET", "/v1/account", session, nullptr, [done](const json& r, const std::string& error) {
        BackendResult<ApiAccount> out;
        out.error = error;
        // A reply without "user" leaves the account empty with no error set.
        if (error.empty() && r.contains("user")) out.value = {ToUser(r["user"]), Text(r, "custom_id")};
        done(std::move(out));
    });
}

void BackendClient::UpdateAccount(const BackendSession& session, const std::string& username,
                                  const std::string& avatarUrl, Done<bool> done) {
    // An empty argument is left out of the request, so this call cannot be used to blank a name or
    // avatar. With both empty, the body is still an object, {}.
    json body = json::object();
    if (!username.empty()) body["username"] = username;
    if (!avatarUrl.empty()) body["avatar_url"] = avatarUrl;
    SendWithSession("PUT", "/v1/account", session, &body, [done](const json&, const std::string& error) {
        done(BackendResult<bool>{error.empty(), error});
    });
}

void BackendClient::WriteLeaderboardRecord(const BackendSession& session, const std::string& leaderboard,
                                           std::int64_t score, std::int64_t subscore, Done<ApiLeaderboardRecord> done) {
    json body = {{"score", score}, {"subscore", subscore}};
    // The id is encoded because it becomes one path segment; a slash in it would otherwise split
    // the path.
    SendWithSession("POST", "/v1/leaderboard/" + UrlEncode(leaderboard), session, &body,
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
    SendWithSession("GET", "/v1/leaderboard/" + UrlEncode(leaderboard) + "/around?limit=" + std::to_string(limit) +
             "&owner_id=" + UrlEncode(ownerId), session, nullptr, [done, limit](const json& r, const std::string& error) {
             // The limit is applied again to the reply, whatever the server sends. Clamping at 0
             // matters because a negative int cast to size_t would become a huge limit.
             done(BackendResult<std::vector<ApiLeaderboardRecord>>{error.empty() ? ToRecords(r, size_t(std::max(limit, 0))) : std::vector<ApiLeaderboardRecord>{}, error});
         });
}

void BackendClient::ListLeaderboardRecords(const BackendSession& session, const std::string& leaderboard, int limit,
                                           Done<std::vector<ApiLeaderboardRecord>> done) {
    SendWithSession("GET", "/v1/leaderboard/" + UrlEncode(leaderboard) + "?limit=" + std::to_string(limit), session, nullptr, [done, limit](const json& r, const std::string& error) {
             done(BackendResult<std::vector<ApiLeaderboardRecord>>{error.empty() ? ToRecords(r, size_t(std::max(limit, 0))) : std::vector<ApiLeaderboardRecord>{}, error});
         });
}

void BackendClient::GetUsers(const BackendSession& session, const std::vector<std::string>& ids,
                             Done<std::vector<ApiUser>> done) {
    std::string list;
    // Each id is encoded by itself, so the commas between them remain separators.
    for (const auto& id : ids) list += (list.empty() ? "" : ",") + UrlEncode(id);
    SendWithSession("GET", "/v1/users?ids=" + list, session, nullptr,
         [done, asked = ids.size()](const json& r, const std::string& error) {
             BackendResult<std::vector<ApiUser>> out;
             out.error = error;
             if (error.empty() && r.is_object() && r.contains("users") && r["users"].is_array())
                 for (const auto& u : r["users"]) {
                     if (out.value.size() >= asked) break;  // one profile per id asked, no more
                     // Entries that are not objects are skipped, so the result can be shorter than
                     // the id list; match profiles by id, not by position.
                     if (u.is_object()) out.value.push_back(ToUser(u));
                 }
             done(std::move(out));
         });
}

}  // namespace lx
