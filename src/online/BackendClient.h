#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace lx {

// The authenticated session: tokens, the player's user id and the session's expiry, read from
// the token itself (its payload is readable; only the server can sign one).
struct BackendSession {
    std::string authToken, refreshToken, userId;
    std::int64_t expireTime = 0;  // unix seconds
    static BackendSession Restore(const std::string& authToken, const std::string& refreshToken);
    bool HasExpired(std::int64_t unixTime) const { return expireTime <= unixTime; }
    bool Valid() const { return !authToken.empty() && !userId.empty(); }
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

private:
    using Reply = std::function<void(const nlohmann::json& body, const std::string& error)>;
    void Send(const std::string& method, const std::string& path, const std::string& authorization,
              const nlohmann::json* body, Reply reply);
    std::string _scheme, _host, _serverKey;
    int _port;
    double _timeout;
};

}  // namespace lx
