#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "online/BackendClient.h"
#include "online/BackendSocket.h"
#include "online/BackendTask.h"
#include "platform/Component.h"
#include "platform/Routine.h"

namespace lx {

enum class gdbStatusCode : std::int32_t {
    None = 0,
    Success = 1,
    Error = -1,
    NetworkError = -2,
    NoData = -3,
    UsernameAlreadyTaken = -4,
    // The server will not take the name (its form, or the operator's blocklist): another name
    // is needed, as for a taken one, and a retry of the same name can never succeed.
    UsernameNotAllowed = -5,
};

// A leaderboard fetch: the player's own record (0 or 1), the top records best first, and the
// profiles of their owners by user id.
struct LeaderboardUsersData {
    std::vector<ApiLeaderboardRecord> apiLeaderboardUserRecordList;
    std::vector<ApiLeaderboardRecord> apiLeaderboardRecordLists;
    std::map<std::string, ApiUser> apiUserDictionary;
};

// The game's one gateway to the backend: signs the player in with the save's identity, keeps
// the tokens in the preference store (never logged), publishes the star total on "global" and
// fetches the board. Created on first use, when a screen asks for the leaderboard.
class BackendConnectionController : public Component {
public:
    static constexpr const char* kNetworkFailure = "Cannot connect to destination host";
    static constexpr const char* kUsernameTaken = "Username is already in use.";
    static constexpr const char* kUsernameRefused = "(invalid_username)";
    static constexpr const char* kLeaderboard = "global";
    // Shows a failure message to the player (the general popup, bound by the composition root:
    // the connection sits below the screens); unbound, the message only reaches the log.
    static inline std::function<void(const std::string& text)> showMessage;

    static BackendConnectionController* Instance();  // creates the controller's node on first use
    static BackendConnectionController* Existing() { return _instance; }
    static void Register();

    std::string scheme = "http", host = "127.0.0.1", serverKey;
    int port = 7350;
    int socketPort = 7350;  // the realtime socket's port (configuration; the HTTP port by default, as the server serves both)
    std::unique_ptr<BackendClient> client;
    std::optional<BackendSession> session;
    std::unique_ptr<BackendSocket> socket;
    std::optional<ApiAccount> account;

    BackendTask<gdbStatusCode> Init(const std::string& username);
    BackendTask<gdbStatusCode> WriteToLeaderboard();
    BackendTask<gdbStatusCode> UpdateUsernameAvatarAndScore();
    BackendTask<std::pair<gdbStatusCode, LeaderboardUsersData>> GetUserAndGlobalLeaderboardRecords();
    void UpdateUsernameAndAvatarName();
    static std::string GetDeviceID();
    // Developer tools; no game flow calls them.
    void GetLeaderboardPlayersData(const std::vector<std::string>& owerIdsList);
    BackendTask<gdbStatusCode> AddDummyDataToLeaderboard();

    // Seam for tests: the UTC time used for the session's expiry test.
    static inline std::function<std::int64_t()> utcNow;

    void Awake() override;
    void OnDestroy() override;

private:
    void UseConfiguredEndpoint();
    void SignInWithCustomId(const std::string& username, BackendTask<gdbStatusCode> task);
    void ConnectAndGetAccount(const std::string& username, BackendTask<gdbStatusCode> task, bool mayReauthenticate);
    void GetAccount(const std::string& username, BackendTask<gdbStatusCode> task, bool mayReauthenticate);
    void AddDummyPlayer(int i, BackendTask<gdbStatusCode> task);
    // A new session: the client renews it automatically, and a timer renews it ahead of expiry
    // (with a fifth of its lifetime left). `fromServer`: just issued, so its age is known.
    void SessionChanged(bool fromServer);
    void ScheduleSessionRefresh(double seconds);
    void RefreshSessionNow();
    std::int64_t UtcNow() const;
    RoutineHandle _refreshTimer;
    std::string _socketToken;  // the token of the socket's last attempt
    template <class F>
    auto Alive(F f);  // drops a completion that arrives after this controller is gone
    std::shared_ptr<int> _life = std::make_shared<int>(0);
    static inline BackendConnectionController* _instance = nullptr;
};

// "Cannot connect…" failures are network failures; everything else is an error.
bool IsNetworkFailure(const std::string& message);
bool IsUsernameTaken(const std::string& message);
// The code of a failed sign-in or account update: taken, not allowed, or any other error.
gdbStatusCode UsernameFailureCode(const std::string& message);

}  // namespace lx
