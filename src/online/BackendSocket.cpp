/*
 * Keeps one WebSocket connection for the game. Open queues its callback and starts an attempt,
 * Attempt obtains a token and connects, and the socket's open or close event answers the queue
 * through Deliver. Once a connection has opened, a drop leads to jittered retries until Close
 * clears _keepOpen; a first connect that fails is reported but not retried. Token and timer
 * callbacks hold a weak pointer to _life and do nothing after it expires.
 */
#include "online/BackendSocket.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>

#include "platform/Log.h"

namespace lx {

namespace {

// A jitter source of its own: the game's seeded stream must not shift with the network.
double Jitter() {
    static std::minstd_rand engine{std::random_device{}()};
    return std::uniform_real_distribution<double>(0.8, 1.2)(engine);
}

}  // namespace

BackendSocket::BackendSocket(Node* owner) : _owner(owner), _ws(std::make_unique<WebSocket>()) {
    _ws->onOpen = [this] { OnOpen(); };
    _ws->onClose = [this](const WebSocketClose& c) { OnClose(c); };
}

BackendSocket::~BackendSocket() {
    _life.reset();
    RoutineRunner::Stop(_retry);
    if (_ws && _ws->GetState() == WebSocket::State::Open) LogInfo() << "backend: socket closed (the game quits)";
    _ws.reset();  // sends the going-away close
}

// The pause doubles with each failure: 0 gives 1 s, 3 gives 8 s, and from 5 on (2^5 = 32) the cap
// of 30 s applies.
double BackendSocket::BackoffSeconds(int failures) { return std::min(30.0, std::pow(2.0, std::max(0, failures))); }

std::string BackendSocket::Describe(const WebSocketClose& c) {
    if (!c.reachedPeer) return "Cannot connect to destination host: " + (c.error.empty() ? std::string("no reply") : c.error);
    if (!c.error.empty()) return c.error;
    return "closed with code " + std::to_string(c.code) + (c.reason.empty() ? "" : " (" + c.reason + ")");
}

void BackendSocket::Open(const std::string& url, TokenSource tokens, Opened done) {
    _url = url;
    _tokens = std::move(tokens);
    if (IsOpen()) {
        done("", 0);
        return;
    }
    _waiting.push_back(std::move(done));
    if (_attempting || _ws->GetState() != WebSocket::State::Closed) return;  // its outcome answers this too
    RoutineRunner::Stop(_retry);  // someone is waiting: no pause
    Attempt();
}

void BackendSocket::Close() {
    // Cleared before the socket closes, so the OnClose that follows schedules no reconnect.
    _keepOpen = false;
    RoutineRunner::Stop(_retry);
    if (_ws->GetState() == WebSocket::State::Open) LogInfo() << "backend: socket closing";
    _ws->Close(1000, "");
}

void BackendSocket::Attempt() {
    // Covers the wait for the token, when the WebSocket still reads Closed; without it Open or the
    // retry timer could start a second attempt.
    _attempting = true;
    ++_attempts;
    const bool renew = std::exchange(_renewToken, false);
    std::weak_ptr<int> life = _life;
    _tokens(renew, [this, life](const std::string& token) {
        if (life.expired()) return;
        _attempting = false;
        WebSocket::Options o;
        o.url = _url;
        o.bearerToken = token;
        o.connectTimeoutSeconds = 30;
        _ws->Connect(o);
    });
}

void BackendSocket::OnOpen() {
    _failures = 0;
    _keepOpen = true;
    LogInfo() << "backend: socket connected";
    Deliver("", 0);
}

void BackendSocket::OnClose(const WebSocketClose& c) {
    const std::string why = Describe(c);
    if (c.wasOpen) LogInfo() << "backend: socket closed: " << why;
    else LogInfo() << "backend: socket connect failed: " << why;
    // A refused token, or the server's close when the session ran out: renew before the next try.
    _renewToken = c.httpStatus == 401 || c.code == 1008;
    // A drop of an open connection leaves _failures at 0, so its first retry comes after 0.8 to
    // 1.2 s.
    if (!c.wasOpen) {
        ++_failures;
        Deliver(why, c.httpStatus);
    }
    if (_keepOpen) ScheduleReconnect();
}

void BackendSocket::ScheduleReconnect() {
    const double pause = BackoffSeconds(_failures) * Jitter();
    LogInfo() << "backend: socket reconnecting in " << std::round(pause * 10) / 10 << " s";
    std::weak_ptr<int> life = _life;
    RoutineRunner::Stop(_retry);
    _retry = RoutineRunner::Start(_owner, AfterRealtime(pause, [this, life] {
        if (!life.expired() && _keepOpen && _ws->GetState() == WebSocket::State::Closed && !_attempting) Attempt();
    }));
}

void BackendSocket::Deliver(const std::string& error, int httpStatus) {
    // The queue is emptied before the calls, so a callback that calls Open again adds to a fresh
    // list and not to the one being walked.
    auto waiting = std::move(_waiting);
    _waiting.clear();
    for (auto& w : waiting) w(error, httpStatus);
}

}  // namespace lx
