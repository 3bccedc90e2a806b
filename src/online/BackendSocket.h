#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Routine.h"
#include "platform/WebSocket.h"

namespace lx {

class Node;

// The backend's realtime socket as the game keeps it: opened after sign-in, reopened with
// growing pauses (1 s doubling to 30 s) whenever it drops, closed when the game quits.
class BackendSocket {
public:
    // Hands over the session token for the next attempt. `renew` asks for a renewed session
    // first (the last attempt was refused for its token).
    using TokenSource = std::function<void(bool renew, std::function<void(const std::string& token)> give)>;
    // Runs once per Open: "" when the socket is open, otherwise the failure's message.
    using Opened = std::function<void(const std::string& error, int httpStatus)>;

    explicit BackendSocket(Node* owner);  // the reconnect timer runs as the owner's routine
    ~BackendSocket();                     // closes an open socket (going away)

    void Open(const std::string& url, TokenSource tokens, Opened done);  // at once when already open
    void Close();  // by the game: no reconnect after it
    bool IsOpen() const { return _ws && _ws->GetState() == WebSocket::State::Open; }
    int Attempts() const { return _attempts; }  // connection attempts made so far

    static double BackoffSeconds(int failures);  // before jitter
    // A failure in the words the game maps: unreachable servers are "Cannot connect…".
    static std::string Describe(const WebSocketClose& c);

private:
    void Attempt();
    void OnOpen();
    void OnClose(const WebSocketClose& c);
    void ScheduleReconnect();
    void Deliver(const std::string& error, int httpStatus);

    Node* _owner;
    std::unique_ptr<WebSocket> _ws;
    std::string _url;
    TokenSource _tokens;
    std::vector<Opened> _waiting;
    bool _keepOpen = false;   // reconnect when it drops (set by the first open)
    bool _renewToken = false;
    bool _attempting = false;
    int _failures = 0, _attempts = 0;
    RoutineHandle _retry;
    std::shared_ptr<int> _life = std::make_shared<int>(0);
};

}  // namespace lx
