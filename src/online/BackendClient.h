#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lx {

// The authenticated session: tokens, the player's user id and the session's expiry, read from
// the token itself (its payload is readable; only the server can sign one).
struct BackendSession {
    std::string authToken, refreshToken, userId;
    std::int64_t issueTime = 0, expireTime = 0;  // unix seconds
    static BackendSession Restore(const std::string& authToken, const std::string& refreshToken);
    bool HasExpired(std::int64_t unixTime) const { return expireTime <= unixTime; }
    bool Valid() const { return !authToken.empty() && !userId.empty(); }
    std::int64_t Lifetime() const;  // seconds from issue to expiry; 0 when unknown
    // How long after it was issued the owner renews it: with a fifth of its lifetime left.
    double RenewAfter() const;
};

struct ApiUser {
    std::string id, username, displayName, avatarUrl;
};

struct ApiAccount {
    ApiUser user;
    std::string customId;
};

struct ApiLeaderboardRecord {
    std::string leaderboardId, ownerId, username;
    std::string rank, score, subscore;  // decimal text
};

// Each call completes once, on the main thread; `error` is empty on success. A transport
// failure's text starts with "Cannot connect to destination host".
template <class T>
struct BackendResult {
    T value{};
    std::string error;
    bool Ok() const { return error.empty(); }
};

// The game's client of lexorra-server (docs/server-api.md) over the engine's Http.
class BackendClient {
public:
    BackendClient(std::string scheme, std::string host, int port, std::string serverKey, double timeoutSeconds = 5);
    template <class T>
    using Done = std::function<void(BackendResult<T>)>;

    void AuthenticateCustom(const std::string& id, const std::string& username, bool create, Done<BackendSession> done);
    void SessionRefresh(const BackendSession& session, Done<BackendSession> done);
    void GetAccount(const BackendSession& session, Done<ApiAccount> done);
    void UpdateAccount(const BackendSession& session, const std::string& username, const std::string& avatarUrl,
                       Done<bool> done);
    void WriteLeaderboardRecord(const BackendSession& session, const std::string& leaderboard, std::int64_t score,
                                std::int64_t subscore, Done<ApiLeaderboardRecord> done);
    void ListLeaderboardRecordsAroundOwner(const BackendSession& session, const std::string& leaderboard,
                                           const std::string& ownerId, int limit,
                                           Done<std::vector<ApiLeaderboardRecord>> done);
    void ListLeaderboardRecords(const BackendSession& session, const std::string& leaderboard, int limit,
                                Done<std::vector<ApiLeaderboardRecord>> done);
    void GetUsers(const BackendSession& session, const std::vector<std::string>& ids, Done<std::vector<ApiUser>> done);

    std::string BaseUrl() const;

    // Automatic session refresh: a call refused with 401 (the server's clock found the token
    // expired) renews the session with its refresh token and goes out again, once. Renewals
    // are one at a time, however many calls wait; `refreshed` runs on the main thread with
    // each new session before the waiting calls. Only sessions of `userId` are renewed.
    void EnableAutomaticRefresh(const std::string& userId, std::function<void(const BackendSession&)> refreshed);
    // Renews the session now (through the automatic refresh when it is on, so `refreshed` runs).
    void RefreshSession(const BackendSession& session, Done<BackendSession> done);
    // The realtime socket's address: the same host, its own port.
    std::string SocketUrl(int socketPort) const;

    struct Endpoint;  // what a call in flight needs, shared so it outlives this object
    struct Refresher;
    using Reply = std::function<void(const nlohmann::json& body, const std::string& error)>;

private:
    void SendWithSession(const std::string& method, const std::string& path, const BackendSession& session,
                         const nlohmann::json* body, Reply reply);
    std::string _scheme, _host, _serverKey;
    int _port;
    double _timeout;
    std::shared_ptr<Endpoint> _endpoint;
    std::shared_ptr<Refresher> _refresher;
};

}  // namespace lx
