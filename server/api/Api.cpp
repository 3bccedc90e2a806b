/*
 * Registers the HTTP routes and holds the checks their handlers share. The sign-in routes first
 * count the client address and then check the server key, while the other /v1 routes need a
 * session token. After that the body or query is parsed and bounded, storage is asked, and its
 * answer becomes JSON. Refusals are thrown as ApiError and turned into replies by Guard or
 * GuardAsync, so a handler can stop at the first check that fails.
 */
#include "api/Api.h"

#include "ServerLog.h"
#include "metrics/Metrics.h"
#include "api/ApiSupport.h"
#include "api/RecordJson.h"
#include "api/RequestBodies.h"
#include "api/Validation.h"

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace lx::server {

using nlohmann::json;

namespace {

constexpr const char* kUsernameTaken = "Username is already in use.";
// The error texts in LimitParam spell this limit out as 1-100, so they have to change with it.
constexpr int kMaxListLimit = 100;
constexpr size_t kMaxUserIds = 100;

void RefuseBanned(ApiContext& api, const std::string& userId) {
    if (api.storage.Banned(userId)) throw ApiError{403, "banned", "This account is banned."};
}

void RefuseBlockedName(ApiContext& api, const std::optional<std::string>& username) {
    if (username && api.nameBlocklist.Blocks(*username))
        throw ApiError{400, "invalid_username", "This username is not allowed."};
}

// Returns the player id that the session token proves. The ban is looked up on each call, so it
// takes effect while an issued token is still valid. The limiter comes last because its key is the
// verified id: a request with a bad token uses up no player's allowance.
std::string RequireSession(ApiContext& api, const Request& req) {
    const std::string h = req.Header("Authorization");
    if (h.rfind("Bearer ", 0) != 0) throw ApiError{401, "unauthenticated", "Auth token missing."};
    auto claims = api.sessions.Verify(h.substr(7), "session");
    if (!claims) throw ApiError{401, "unauthenticated", "Auth token invalid or expired."};
    RefuseBanned(api, claims->userId);
    if (!api.playerLimiter.Allow(claims->userId)) {
        Metrics::Global().playerRateLimited.Add();
        throw ApiError{429, "rate_limited", "Too many requests."};
    }
    return claims->userId;
}

// The sign-in routes call this before they check the server key, so attempts with a wrong key
// count against the address too.
void LimitAuth(ApiContext& api, const Request& req) {
    if (!api.authLimiter.Allow(req.remoteAddress)) {
        Metrics::Global().authRateLimited.Add();
        throw ApiError{429, "rate_limited", "Too many requests."};
    }
}

// The kind strings have to match the ones given to Verify: RequireSession asks for "session" and
// the refresh route for "refresh", so neither token is meant to stand in for the other.
json SessionReply(ApiContext& api, const std::string& userId, bool created) {
    return {{"token", api.signer.Issue(userId, "session", api.options.sessionLifetime)},
            {"refresh_token", api.signer.Issue(userId, "refresh", api.options.refreshLifetime)},
            {"created", created}};
}

// Leaves out customId, because /v1/users sends this object for whichever ids the caller names;
// /v1/account adds it for the signed-in player alone.
json UserJson(const User& u) {
    return {{"id", u.id}, {"username", u.username}, {"display_name", u.displayName}, {"avatar_url", u.avatarUrl},
            {"create_time", u.createTime}, {"update_time", u.updateTime}};
}

// Takes digits only, so a sign or a space is refused. Testing n before each further digit keeps it
// from overflowing: for 10000, n is already 1000 when the fifth digit arrives and the loop refuses
// it, while 1000 gets through the loop and fails the range test after it. That last test also
// catches 0 and an empty value.
int LimitParam(const Request& req, int fallback) {
    if (!req.HasParam("limit")) return fallback;
    const std::string v = req.Param("limit");
    int n = 0;
    for (char c : v) {
        if (c < '0' || c > '9' || n > kMaxListLimit) throw ApiError{400, "bad_request", "'limit' must be 1-100."};
        n = n * 10 + (c - '0');
    }
    if (v.empty() || n < 1 || n > kMaxListLimit) throw ApiError{400, "bad_request", "'limit' must be 1-100."};
    return n;
}

// The reference is to a static string, so it stays valid after the request is gone. The name
// compared is the one captured by the route's pattern.
const std::string& Leaderboard(const Request& req) {
    static const std::string global = "global";
    if (req.matches[1] != global) throw ApiError{404, "not_found", "Leaderboard not found."};
    return global;
}


}  // namespace

// The handlers keep a reference to api, so it has to outlive the routes.
void InstallRoutes(Routes& http, ApiContext& api) {
    // On SQLite a read computes over cached pages on a pooled connection of its own and never
    // waits for the writer (WAL): it runs on the thread that read the request, which saves two
    // thread hand-offs. On PostgreSQL every read waits for the network, so it goes to a handler
    // thread like every write.
    const RouteOptions reads{.onIoThread = api.storage.Kind() == DbKind::Sqlite};
    http.Get("/healthz", [&api](const Request&, Response& res) {
        if (api.health.Healthy()) res.Set(200, R"({"status":"ok"})");
        else res.Set(503, R"({"status":"unavailable"})");
    }, {.onIoThread = true});

    http.Post("/v1/auth/custom", Guard([&api](const Request& req, Response& res) {
        LimitAuth(api, req);
        RequireServerKey(api, req);
        const CustomAuthBody body = ParseCustomAuth(Body(req));
        // Has to come before the storage call, which can create the account under this name.
        RefuseBlockedName(api, body.username);
        User user;
        bool created = false;
        switch (api.storage.AuthenticateCustom(body.id, body.create, body.username, user, created)) {
            case StoreResult::NotFound: throw ApiError{404, "not_found", "User account not found."};
            case StoreResult::UsernameTaken: throw ApiError{409, "username_taken", kUsernameTaken};
            case StoreResult::Ok: break;
        }
        // The user id is known only now. The tokens are issued after this check, so a banned
        // player gets none.
        RefuseBanned(api, user.id);
        if (created) LogInfo("account created", {{"user_id", user.id}});
        Reply(res, 200, SessionReply(api, user.id, created));
    }));

    http.Post("/v1/auth/refresh", Guard([&api](const Request& req, Response& res) {
        LimitAuth(api, req);
        RequireServerKey(api, req);
        const auto token = ParseRefresh(Body(req));
        // A missing token and one that fails verification end in the same 401.
        auto claims = token ? api.signer.Verify(*token, "refresh") : std::nullopt;
        if (!claims) throw ApiError{401, "unauthenticated", "Refresh token invalid or expired."};
        // A valid token does not prove that the account still exists, so the user is looked up
        // before new tokens are issued.
        if (!api.storage.GetUser(claims->userId)) throw ApiError{401, "unauthenticated", "User account not found."};
        RefuseBanned(api, claims->userId);
        Reply(res, 200, SessionReply(api, claims->userId, false));
    }));

    http.Get("/v1/account", Guard([&api](const Request& req, Response& res) {
        auto user = api.storage.GetUser(RequireSession(api, req));
        if (!user) throw ApiError{404, "not_found", "User account not found."};
        Reply(res, 200, {{"user", UserJson(*user)}, {"custom_id", user->customId}});
    }), reads);

    http.Put("/v1/account", Guard([&api](const Request& req, Response& res) {
        const std::string uid = RequireSession(api, req);
        const AccountUpdate update = ParseAccountUpdate(Body(req));
        // An update without a username passes this check, so the other fields can change on their
        // own.
        RefuseBlockedName(api, update.username);
        switch (api.storage.UpdateAccount(uid, update.username, update.avatarUrl, update.displayName)) {
            case StoreResult::NotFound: throw ApiError{404, "not_found", "User account not found."};
            case StoreResult::UsernameTaken: throw ApiError{409, "username_taken", kUsernameTaken};
            case StoreResult::Ok: break;
        }
        Reply(res, 200, json::object());
    }));

    http.Get("/v1/users", Guard([&api](const Request& req, Response& res) {
        RequireSession(api, req);
        std::vector<std::string> ids;
        const std::string list = req.Param("ids");
        // Splits at commas and skips empty items: "a,,b" gives "a" and "b". After the last item
        // comma is the list's length, so start ends up past it and the loop stops.
        for (size_t start = 0; start < list.size();) {
            size_t comma = list.find(',', start);
            if (comma == std::string::npos) comma = list.size();
            if (comma > start) ids.push_back(list.substr(start, comma - start));
            start = comma + 1;
        }
        // Counted after the split, so empty items are free, but a repeated id counts each time.
        if (ids.size() > kMaxUserIds) throw ApiError{400, "bad_request", "At most 100 ids per request."};
        for (const auto& id : ids)
            if (id.size() > 64 || !IsPrintableText(id)) throw ApiError{400, "bad_request", "Malformed user id."};
        json users = json::array();
        for (const auto& u : api.storage.GetUsers(ids)) users.push_back(UserJson(u));
        Reply(res, 200, {{"users", users}});
    }), reads);

    // Checked and parsed where it was read, then handed to the writer, whose answer after the
    // commit sends the reply: no thread sleeps while the write waits for its group commit.
    http.PostAsync(R"(/v1/leaderboard/([A-Za-z0-9_]{1,32}))", GuardAsync([&api](const Request& req, const Responder& reply) {
        const std::string uid = RequireSession(api, req);
        const std::string& board = Leaderboard(req);
        const ScoreBody body = ParseScore(Body(req));
        // A maxScore of 0 turns this cap off. The limit on how fast a score may rise is not tested
        // here: the write reports it as ScoreRiseRefused.
        if (api.options.maxScore > 0 && body.score > api.options.maxScore) {
            Metrics::Global().scoreRefusedTotal.Add();
            throw ApiError{400, "invalid_score", "The score is more than the game can award."};
        }
        // The write can finish after the handler has returned, beyond the reach of GuardAsync's
        // catch. Its failure therefore arrives as a stored exception and is turned into a reply
        // here. For the same reason reply is captured by value, and the inner function uses the
        // request it is handed, not the outer one.
        api.storage.WriteRecordAsync(board, uid, body.score, body.subscore, [reply](RecordWritten written) {
            reply([w = std::move(written)](const Request& req, Response& res) {
                if (!w.error) return ReplyText(res, 200, RecordJsonText(w.record));
                try {
                    std::rethrow_exception(w.error);
                } catch (const ScoreRiseRefused&) {
                    Metrics::Global().scoreRefusedRise.Add();
                    ReplyError(res, {400, "invalid_score", "The score rose faster than the game allows."});
                } catch (...) {
                    ReplyFailure(req, res, std::current_exception());
                }
            });
        });
    }));

    http.Get(R"(/v1/leaderboard/([A-Za-z0-9_]{1,32}))", Guard([&api](const Request& req, Response& res) {
        RequireSession(api, req);
        const std::string& board = Leaderboard(req);
        // Every reader of one list gets the same reply: it is rendered once per list.
        const auto top = api.storage.Top(board, LimitParam(req, 20));
        ReplyText(res, 200, top->Text(RecordsJsonText));
    }), reads);

    http.Get(R"(/v1/leaderboard/([A-Za-z0-9_]{1,32})/around)",
             Guard([&api](const Request& req, Response& res) {
                 std::string owner = RequireSession(api, req);
                 const std::string& board = Leaderboard(req);
                 // The signed-in player is the default, and owner_id asks about someone else. The
                 // limit defaults to 1 here, against 20 for the top list.
                 if (req.HasParam("owner_id")) owner = req.Param("owner_id");
                 if (owner.size() > 64 || !IsPrintableText(owner)) throw ApiError{400, "bad_request", "Malformed owner id."};
                 ReplyText(res, 200, RecordsJsonText(api.storage.AroundOwner(board, owner, LimitParam(req, 1))));
             }), reads);
}

}  // namespace lx::server
