/*
 * Signs the player in to the backend and then uses that session for account updates, leaderboard
 * writes and leaderboard fetches. Init restores a stored session, renews it or signs in anew; the
 * socket then opens with its token, and reading the account completes the task. The current
 * session is shared state: replies, the renewal timer and the client's automatic refresh replace
 * it, so it has to be set before anything connects. Callbacks that touch the controller go through
 * a liveness check, because replies can arrive after it is destroyed.
 */
#include "online/BackendConnectionController.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <random>

#include "platform/ComponentRegistry.h"
#include "platform/Config.h"
#include "platform/ExtensionMethods.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "state/GlobalData.h"

namespace lx {

// Matches the phrase anywhere in the text, so a message with a prefix added in front of it still
// counts. The comparison is case-sensitive.
bool IsNetworkFailure(const std::string& message) {
    return message.find(BackendConnectionController::kNetworkFailure) != std::string::npos;
}
bool IsUsernameTaken(const std::string& message) {
    return message.find(BackendConnectionController::kUsernameTaken) != std::string::npos;
}
// Judges by the error text alone, so the two phrases must stay identical to what the server sends;
// a changed wording falls through to Error and the caller no longer learns that another name is
// needed.
gdbStatusCode UsernameFailureCode(const std::string& message) {
    if (IsUsernameTaken(message)) return gdbStatusCode::UsernameAlreadyTaken;
    if (message.find(BackendConnectionController::kUsernameRefused) != std::string::npos)
        return gdbStatusCode::UsernameNotAllowed;
    return gdbStatusCode::Error;
}

namespace {

// True for an empty string as well as for whitespace only. The loop variable is unsigned because
// std::isspace is undefined for negative char values, which bytes above 127 can be.
bool Blank(const std::string& s) {
    for (unsigned char c : s)
        if (!std::isspace(c)) return false;
    return true;
}

// Expects exactly 16 readable bytes. They print as 32 hex digits plus 4 hyphens, 36 characters,
// and the 37th place in the buffer holds the terminating zero.
std::string HexUuid(const unsigned char* b) {
    char out[37];
    std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                  b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return out;
}

std::string RandomGuid() {
    std::random_device rd;
    unsigned char b[16];
    for (auto& c : b) c = static_cast<unsigned char>(rd());
    // Sets the version and variant bits of a random (version 4) UUID and leaves the others random:
    // 0xab in byte 6 becomes 0x4b, and 0xff in byte 8 becomes 0xbf.
    b[6] = (b[6] & 0x0f) | 0x40;
    b[8] = (b[8] & 0x3f) | 0x80;
    return HexUuid(b);
}

// Whole unix seconds, the same unit as the session's issue and expiry times it is compared with.
std::int64_t SystemUtcNow() {
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void ShowGeneralPopup(const std::string& text) {
    if (BackendConnectionController::showMessage) BackendConnectionController::showMessage(text);
}

}  // namespace

// Wraps a callback with a weak reference to _life and tests it before the callback can touch the
// controller. A dropped call also leaves the task it would have completed pending. The test and
// the call are not one atomic step, so this relies on completions running on the main thread. The
// return type is deduced, so this definition must stay above its uses.
template <class F>
auto BackendConnectionController::Alive(F f) {
    return [life = std::weak_ptr<int>(_life), f = std::move(f)](auto&&... args) {
        if (!life.expired()) f(std::forward<decltype(args)>(args)...);
    };
}

BackendConnectionController* BackendConnectionController::Instance() {
    // The new component is not assigned here: Awake sets _instance, so this depends on Awake
    // having run by the time AddComponent returns.
    if (!_instance) Scene::Root().CreateChild("BackendConnectionController")->AddComponent<BackendConnectionController>();
    return _instance;
}

void BackendConnectionController::Register() {
    // Only "type" is marked as used before unknown properties are rejected, so a layout cannot
    // configure the endpoint; that comes from Config during Init.
    ComponentRegistry::Register("BackendConnectionController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<BackendConnectionController>();
    });
}

void BackendConnectionController::Awake() {
    // One live instance: a newer controller replaces the older one.
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
}

void BackendConnectionController::OnDestroy() {
    // Goes first, so a callback set off by stopping the timer or closing the socket already finds
    // the controller gone.
    _life.reset();
    RoutineRunner::Stop(_refreshTimer);
    socket.reset();  // the game quits: the socket closes (going away)
    // An older controller may be destroyed after its replacement has registered itself; the
    // comparison keeps it from clearing the newer pointer.
    if (_instance == this) _instance = nullptr;
}

// Chooses between two separate sets of keys by developer mode. In both, port is read before
// socketPort because it serves as the default: with only backend.port set to 8000, the socket uses
// 8000 too.
void BackendConnectionController::UseConfiguredEndpoint() {
    if (!GlobalData::DeveloperMode()) {
        LogInfo() << "Using Production values";
        scheme = Config::GetString("backend.scheme", "http");
        host = Config::GetString("backend.host", "127.0.0.1");
        port = Config::GetInt("backend.port", 7450);
        socketPort = Config::GetInt("backend.socketPort", port);
        serverKey = Config::GetString("backend.serverKey");
    } else {
        scheme = Config::GetString("backend.developerScheme", "http");
        host = Config::GetString("backend.developerHost", "127.0.0.1");
        port = Config::GetInt("backend.developerPort", 7350);
        socketPort = Config::GetInt("backend.developerSocketPort", port);
        serverKey = Config::GetString("backend.developerServerKey");
    }
}

// One identity per save, not per computer: every save folder and every user of a machine is a
// player of its own, so the identity is a random one made for this save (and kept in it), never
// one derived from the machine. A stored identity stays as it is.
std::string BackendConnectionController::GetDeviceID() {
    // Does not store what it returns, so two calls on a save without an identity give two
    // different ones. Init writes the result back, and sign-in reads the stored value.
    const std::string stored = GlobalData::DeviceID();
    if (!Blank(stored)) return stored;
    return RandomGuid();
}

// Can be called again: the endpoint is reread and the client rebuilt, while an existing socket
// object is kept. The task completes with Success only after the socket has opened and the account
// has been read.
BackendTask<gdbStatusCode> BackendConnectionController::Init(const std::string& username) {
    BackendTask<gdbStatusCode> task;
    UseConfiguredEndpoint();
    if (Blank(GlobalData::DeviceID())) {
        // Kept before the first sign-in can create an account for it: a kill in between must
        // not leave that account (and its name) to an identity this save no longer knows.
        GlobalData::SetDeviceID(GetDeviceID());
        GlobalData::Prefs().Save();
    }
    client = std::make_unique<BackendClient>(scheme, host, port, serverKey, 5.0);
    if (!socket) socket = std::make_unique<BackendSocket>(GetNode());

    const auto stored = GlobalData::AuthToken();
    if (!stored || stored->empty()) {
        SignInWithCustomId(username, task);
        return task;
    }
    session = BackendSession::Restore(*stored, GlobalData::RefeshToken().value_or(""));
    // A stored token is used as it is only with more than 24 hours left. One with 25 hours goes
    // straight to connecting; one with 23, or exactly 24, is renewed first.
    if (!session->HasExpired(UtcNow() + 24 * 3600)) {
        SessionChanged(false);
        ConnectAndGetAccount(username, task, true);
        return task;
    }
    client->SessionRefresh(*session, Alive([this, task, username](BackendResult<BackendSession> r) {
        if (r.Ok()) {
            r.value.refreshToken = session->refreshToken;  // the stored refresh token stays
            session = r.value;
            GlobalData::SetAuthToken(session->authToken);
            GlobalData::Prefs().Save();
            SessionChanged(true);
            ConnectAndGetAccount(username, task, true);
            return;
        }
        LogInfo() << "backend: session refresh failed: " << r.error;
        // Offline, a new sign-in would fail as well, so the task ends here with the stored tokens
        // untouched. Other refusals mean the refresh token is of no use, and the stored identity
        // signs in instead.
        if (IsNetworkFailure(r.error)) {
            task.Complete(gdbStatusCode::NetworkError);
            return;
        }
        SignInWithCustomId(username, task);
    }));
    return task;
}

// Needs the client built and the device identity already stored, both done by Init. It is also the
// fallback when a stored session is refused.
void BackendConnectionController::SignInWithCustomId(const std::string& username, BackendTask<gdbStatusCode> task) {
    client->AuthenticateCustom(GlobalData::DeviceID(), username, true,
                               Alive([this, task, username](BackendResult<BackendSession> r) {
                                   if (!r.Ok()) {
                                       LogInfo() << "backend: sign-in failed: " << r.error;
                                       task.Complete(UsernameFailureCode(r.error));
                                       return;
                                   }
                                   session = r.value;
                                   {
                                       // The tokens (and whatever the caller set for this
                                       // sign-in, the chosen name) survive a kill from here.
                                       GlobalData::Batch batch;
                                       GlobalData::SetAuthToken(session->authToken);
                                       GlobalData::SetRefeshToken(session->refreshToken);
                                       GlobalData::Prefs().Save();
                                   }
                                   // Must come before connecting: it turns on the automatic
                                   // refresh through which a renewal asked for by the socket
                                   // updates the session.
                                   SessionChanged(true);
                                   // Passing false ends the chain: if the server refuses even this
                                   // new session, the task completes with Error instead of signing
                                   // in again in a loop.
                                   ConnectAndGetAccount(username, task, false);
                               }));
}

std::int64_t BackendConnectionController::UtcNow() const { return utcNow ? utcNow() : SystemUtcNow(); }

// Requires both client and session to be set. Called after each sign-in, restore or renewal in
// Init's flow, since the refresh callback is registered for one user id on the current client.
void BackendConnectionController::SessionChanged(bool fromServer) {
    client->EnableAutomaticRefresh(session->userId, Alive([this](const BackendSession& fresh) {
        // A renewal that finishes after the session was dropped or now belongs to another user
        // must not overwrite it or its stored tokens.
        if (!session || fresh.userId != session->userId) return;
        session = fresh;
        GlobalData::Batch batch;
        GlobalData::SetAuthToken(fresh.authToken);
        GlobalData::SetRefeshToken(fresh.refreshToken);
        GlobalData::Prefs().Save();
        ScheduleSessionRefresh(fresh.RenewAfter());
    }));
    // Without a known lifetime there is no moment to aim for, and without a refresh token nothing
    // to renew with, so no timer is started.
    if (session->Lifetime() <= 0 || session->refreshToken.empty()) return;
    // A session just issued counts its age itself, whatever this device's clock says.
    ScheduleSessionRefresh(fromServer ? session->RenewAfter()
                                      : double(session->issueTime - UtcNow()) + session->RenewAfter());
}

void BackendConnectionController::ScheduleSessionRefresh(double seconds) {
    // Stopping the previous timer keeps a single renewal pending, however often sessions change. A
    // moment already past, such as -100 seconds, is clamped to 0 and renews without further
    // waiting.
    RoutineRunner::Stop(_refreshTimer);
    _refreshTimer = RoutineRunner::Start(GetNode(), AfterRealtime(std::max(0.0, seconds), Alive([this] { RefreshSessionNow(); })));
}

void BackendConnectionController::RefreshSessionNow() {
    if (!client || !session) return;
    client->RefreshSession(*session, Alive([this](BackendResult<BackendSession> r) {
        if (r.Ok()) return;  // stored and rescheduled by the automatic refresh
        // Retries at a fixed 30 seconds for as long as the network is down, since each failed
        // attempt comes back here.
        if (IsNetworkFailure(r.error)) ScheduleSessionRefresh(30);
        // Otherwise the refresh token is gone: the next Init signs in afresh.
    }));
}

void BackendConnectionController::ConnectAndGetAccount(const std::string& username, BackendTask<gdbStatusCode> task,
                                                       bool mayReauthenticate) {
    // The socket takes the session's current token; after a refusal for its token, it renews
    // the session first unless that already happened.
    auto tokens = Alive([this](bool renew, std::function<void(const std::string&)> give) {
        if (!session || !client) return give("");
        // Renews only if the refused token is still the current one. If the timer or another call
        // has replaced it meanwhile, the newer token is handed over without a second renewal.
        if (renew && session->authToken == _socketToken) {
            client->RefreshSession(*session, Alive([this, give](BackendResult<BackendSession>) {
                // The result is ignored because the refresh callback has already stored a new
                // session by now. After a failed renewal this hands over the old token again, so
                // the socket still gets its answer.
                _socketToken = session ? session->authToken : "";
                give(_socketToken);
            }));
            return;
        }
        _socketToken = session->authToken;
        give(_socketToken);
    });
    socket->Open(client->SocketUrl(socketPort), tokens,
                 Alive([this, task, username, mayReauthenticate](const std::string& error, int httpStatus) {
        if (!error.empty()) {
            if (mayReauthenticate && httpStatus == 401) {
                LogInfo() << "backend: stored session refused, signing in again";
                SignInWithCustomId(username, task);
                return;
            }
            task.Complete(gdbStatusCode::Error);  // the socket has logged why
            return;
        }
        GetAccount(username, task, mayReauthenticate);
    }));
}

// Requires client and session to be set. It runs once the socket is open and is the last step
// before Init's task completes.
void BackendConnectionController::GetAccount(const std::string& username, BackendTask<gdbStatusCode> task,
                                             bool mayReauthenticate) {
    client->GetAccount(*session, Alive([this, task, username, mayReauthenticate](BackendResult<ApiAccount> r) {
        if (!r.Ok()) {
            // A stored session the server no longer accepts (its data or key was replaced) would
            // otherwise lock the player out until it nears expiry: sign in afresh once instead.
            if (mayReauthenticate && r.error.rfind("HTTP 401", 0) == 0) {
                LogInfo() << "backend: stored session refused, signing in again";
                SignInWithCustomId(username, task);
                return;
            }
            LogInfo() << "Error getting user account: " << r.error;
            task.Complete(gdbStatusCode::Error);
            return;
        }
        account = r.value;
        // Set together with account before the task completes, so whoever waits on the task finds
        // both in place.
        GlobalData::BackendInitialized = true;
        task.Complete(gdbStatusCode::Success);
        if (GlobalData::DeveloperMode() && Config::GetBool("developer.addDummyDataToLeaderboard")) {
            static bool added = false;  // once per run
            if (!added) {
                added = true;
                AddDummyDataToLeaderboard();
            }
        }
    }));
}

BackendTask<gdbStatusCode> BackendConnectionController::WriteToLeaderboard() {
    BackendTask<gdbStatusCode> task;
    if (!client || !session) {
        LogInfo() << "Client OR Session is null";
        task.Complete(gdbStatusCode::Error);
        return task;
    }
    // The callback captures only the task, so it needs no liveness check and the caller gets a
    // result even if the controller is destroyed meanwhile.
    client->WriteLeaderboardRecord(*session, kLeaderboard, GlobalData::PlayerTotalNumberOfStars(), 0,
                                   [task](BackendResult<ApiLeaderboardRecord> r) {
                                       if (!r.Ok()) LogInfo() << "backend: score write failed: " << r.error;
                                       task.Complete(r.Ok() ? gdbStatusCode::Success : gdbStatusCode::Error);
                                   });
    return task;
}

BackendTask<gdbStatusCode> BackendConnectionController::UpdateUsernameAvatarAndScore() {
    BackendTask<gdbStatusCode> task;
    if (!client || !session) {
        LogInfo() << "Client OR Session is null";
        task.Complete(gdbStatusCode::Error);
        return task;
    }
    client->UpdateAccount(*session, GlobalData::Username(), GlobalData::AvatarName(), Alive([this, task](BackendResult<bool> r) {
        if (!r.Ok()) {
            LogInfo() << "backend: account update failed: " << r.error;
            task.Complete(UsernameFailureCode(r.error));
            return;
        }
        ExtensionMethods::WaitAndDo(GetNode(), 0.5f, [this, task] {
            // The star total is read when this write starts, half a second after the account
            // update succeeded, so stars gained in between are included. The session is checked
            // again there too.
            WriteToLeaderboard().Then([task](gdbStatusCode c) { task.Complete(c); });
        });
    }));
    return task;
}

void BackendConnectionController::UpdateUsernameAndAvatarName() {
    if (!client || !session) {
        LogInfo() << "Client OR Session is null";
        return;
    }
    client->UpdateAccount(*session, GlobalData::Username(), GlobalData::AvatarName(), [](BackendResult<bool> r) {
        if (!r.Ok()) LogInfo() << "backend: account update failed: " << r.error;
    });
}

// Makes three requests in turn: own record, top records, owners' profiles. They fill one shared
// data object, and the first failure ends the chain with a popup and whatever was gathered; if the
// second fails, the own record is still returned.
BackendTask<std::pair<gdbStatusCode, LeaderboardUsersData>> BackendConnectionController::GetUserAndGlobalLeaderboardRecords() {
    using Result = std::pair<gdbStatusCode, LeaderboardUsersData>;
    BackendTask<Result> task;
    auto data = std::make_shared<LeaderboardUsersData>();
    auto fail = [task, data](const std::string& error) {
        LogInfo() << "backend: leaderboard fetch failed: " << error;
        const bool network = IsNetworkFailure(error);
        ShowGeneralPopup(network ? "Please check your internet connection and try again later!"
                                 : "We are unable to process your request at this moment, please try again later!");
        task.Complete({network ? gdbStatusCode::NetworkError : gdbStatusCode::Error, *data});
    };
    if (!client || !session) {
        fail("Client OR Session is null");
        return task;
    }
    // A copy, so all three requests use the same user's session even if the member is replaced
    // between replies.
    const BackendSession s = *session;
    client->ListLeaderboardRecordsAroundOwner(s, kLeaderboard, s.userId, 1, Alive([this, s, task, data, fail](BackendResult<std::vector<ApiLeaderboardRecord>> own) {
        if (!own.Ok()) return fail(own.error);
        data->apiLeaderboardUserRecordList = own.value;
        client->ListLeaderboardRecords(s, kLeaderboard, GlobalData::LeaderboardLimit, Alive([this, s, task, data, fail](BackendResult<std::vector<ApiLeaderboardRecord>> top) {
            if (!top.Ok()) return fail(top.error);
            data->apiLeaderboardRecordLists = top.value;
            std::vector<std::string> ids;
            for (const auto& r : top.value) ids.push_back(r.ownerId);
            // An empty board is a success, and there are no profiles to ask for.
            if (ids.empty()) {
                task.Complete({gdbStatusCode::Success, *data});
                return;
            }
            client->GetUsers(s, ids, [task, data, fail](BackendResult<std::vector<ApiUser>> users) {
                if (!users.Ok()) return fail(users.error);
                for (const auto& u : users.value) data->apiUserDictionary[u.id] = u;
                task.Complete({gdbStatusCode::Success, *data});
            });
        }));
    }));
    return task;
}

void BackendConnectionController::GetLeaderboardPlayersData(const std::vector<std::string>& owerIdsList) {
    if (!client || !session) {
        LogInfo() << "Client OR Session is null";
        return;
    }
    client->GetUsers(*session, owerIdsList, [](BackendResult<std::vector<ApiUser>> r) {
        if (!r.Ok()) {
            LogInfo() << "backend: users fetch failed: " << r.error;
            return;
        }
        for (const auto& u : r.value)
            LogInfo() << "User Display name '" << u.displayName << "' avatar URL '" << u.avatarUrl << "'";
    });
}

BackendTask<gdbStatusCode> BackendConnectionController::AddDummyDataToLeaderboard() {
    BackendTask<gdbStatusCode> task;
    // Lets the tool run without Init, using the endpoint fields as they currently stand.
    if (!client) client = std::make_unique<BackendClient>(scheme, host, port, serverKey, 5.0);
    AddDummyPlayer(0, task);
    return task;
}

// Handles one player at a time: each reply chain ends by calling this again with i + 1, so a limit
// of 3 handles players 0, 1 and 2 and completes at i = 3. The custom id depends only on i, so a
// later run reuses the same ids.
void BackendConnectionController::AddDummyPlayer(int i, BackendTask<gdbStatusCode> task) {
    if (i >= GlobalData::LeaderboardLimit) {
        LogInfo() << "Finished adding dummy data";
        task.Complete(gdbStatusCode::Success);
        return;
    }
    const std::string avatar = "avatar_" + std::to_string(Random::Range(1, 7));
    const std::string name = "TestPlayer" + std::to_string(i);
    const int score = Random::Range(0, 401);
    auto next = Alive([this, i, task] { AddDummyPlayer(i + 1, task); });
    client->AuthenticateCustom("randomran-" + std::to_string(i), "", true,
                               Alive([this, avatar, name, score, next](BackendResult<BackendSession> r) {
        if (!r.Ok()) {
            LogInfo() << "backend: dummy sign-in failed: " << r.error;
            // A failed sign-in skips this player, so one failure does not stop the run.
            return next();
        }
        // Held locally and passed along, so the dummy sign-ins never replace the real player's
        // session or stored tokens.
        BackendSession s = r.value;
        client->UpdateAccount(s, name, avatar, Alive([this, s, score, next](BackendResult<bool>) {
            client->WriteLeaderboardRecord(s, kLeaderboard, score, 0, [next](BackendResult<ApiLeaderboardRecord>) { next(); });
        }));
    }));
}

}  // namespace lx
