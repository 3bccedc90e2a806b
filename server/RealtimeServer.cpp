// The realtime socket's sessions (Boost.Beast). Kept to this one file: Beast is slow to compile.
#include "RealtimeServer.h"

#include "ServerLog.h"
#include "auth/TokenSigner.h"
#include "front/HttpMessage.h"
#include "front/SocketHandover.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace lx::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;

namespace {

// Authenticates handed-over upgrade requests, turns them into WebSockets and keeps each open until
// the peer, a timeout, token expiry, a ban or shutdown ends it. Take creates a Session, which
// registers itself in Impl and goes through OnRequest, OnAccept and the Read loop to OnClosed; a
// failed check goes to Refuse instead. Pending handlers own the session, and its destructor
// deregisters it. Impl's mutex guards the session map and the count, while a session's own state
// is touched on its executor, so outside calls are posted there.
constexpr auto kHandshakeTimeout = std::chrono::seconds(10);

// One query parameter's decoded value (browsers cannot set headers on a WebSocket).
std::string QueryValue(std::string_view query, std::string_view name) {
    // The first of several equal names wins, and an absent name reads the same as an empty value.
    for (auto& [k, v] : ParseQuery(query))
        if (k == name) return v;
    return "";
}

}  // namespace

class Session;

// Sessions hold a plain reference to this, and it holds one to the signer, so each must outlive
// its users.
struct RealtimeServer::Impl {
    RealtimeOptions options;
    const TokenSigner& signer;
    // Declared before the io_context: sessions still queued in it deregister while it dies.
    std::mutex mutex;
    std::condition_variable drained;
    // Weak, so that the map never keeps a session alive; the raw key lets the destructor erase an
    // entry whose weak pointer has already expired.
    std::map<Session*, std::weak_ptr<Session>> sessions;
    size_t authenticated = 0;  // what the socket cap counts
    std::atomic<bool> stopping{false};

    Impl(RealtimeOptions o, const TokenSigner& s) : options(std::move(o)), signer(s) {}
};

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(RealtimeServer::Impl& server, SocketHandover& h)
        : _server(server), _ws(std::move(h.stream)), _request(std::move(h.request)), _remote(std::move(h.remoteAddress)),
          _slot(std::move(h.slot)) {}
    // Notifying under the lock keeps a waiter in Shutdown from returning, and the condition
    // variable from going away, before the call is done.
    ~Session() {
        std::lock_guard<std::mutex> lock(_server.mutex);
        _server.sessions.erase(this);
        if (_counted) --_server.authenticated;
        _server.drained.notify_all();
    }
    // Separate from the constructor because weak_from_this works only once a shared_ptr owns the
    // session.
    void Run() {
        {
            std::lock_guard<std::mutex> lock(_server.mutex);
            _server.sessions[this] = weak_from_this();
        }
        // Dispatch may run OnRequest at once on this thread, and OnRequest takes the same mutex,
        // so the lock must be released by now.
        net::dispatch(_ws.get_executor(), [self = shared_from_this()] { self->OnRequest(); });
    }
    // On the session's strand: a going-away close for an open socket, a plain close otherwise.
    void Shutdown() {
        if (_open) {
            // Only one close may be in progress on a stream.
            if (_closing) return;
            _closing = true;
            _ws.async_close({websocket::close_code::going_away, "server shutting down"}, [self = shared_from_this()](beast::error_code) {});
        } else if (!_upgrading) {
            beast::error_code ec;
            _ws.next_layer().socket().close(ec);
        }  // mid-upgrade: OnAccept sees the server stopping and closes with going-away
        // The expiry wait holds a reference to the session; without the cancel it would live on
        // until the token expires.
        _expiry.cancel();
    }
    // On the session's strand.
    void CloseIfBanned() {
        if (!_open || _closing || !_server.options.banned || !_server.options.banned(_userId)) return;
        _closing = true;
        _closeWhy = "account banned";
        _ws.async_close({websocket::close_code::policy_error, "account banned"}, [self = shared_from_this()](beast::error_code) {});
    }
    net::any_io_executor Executor() { return _ws.get_executor(); }

private:
    // The checks run from stopping to token, ban and capacity, and the first to fail sends the
    // only answer.
    void OnRequest() {
        if (_server.stopping) return Refuse(http::status::service_unavailable, "unavailable", "The server is stopping.");
        const auto& req = _request;
        const std::string_view target(req.target().data(), req.target().size());
        const size_t q = target.find('?');
        const std::string_view path = target.substr(0, q);
        // Without a '?', q + 1 would wrap to 0 and take the whole target as the query. For
        // "/x?token=ab", q is 2 and the query is "token=ab".
        const std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
        (void)path;  // the front hands over only upgrades at the socket's path
        // The query is never logged: a browser's token travels there.
        std::string token;
        // The header takes precedence: one of another scheme leaves the token empty, and the
        // request is refused even if the query carries a token.
        const auto auth = req[http::field::authorization];
        if (auth.starts_with("Bearer ")) token = std::string(auth.substr(7));
        else if (auth.empty()) token = QueryValue(query, "token");
        if (token.empty()) return Refuse(http::status::unauthorized, "unauthenticated", "Auth token missing.");
        auto claims = _server.signer.Verify(token, "session");
        if (!claims) return Refuse(http::status::unauthorized, "unauthenticated", "Auth token invalid or expired.");
        if (_server.options.banned && _server.options.banned(claims->userId))
            return Refuse(http::status::forbidden, "banned", "This account is banned.");
        _userId = claims->userId;
        _expiresAt = claims->expiresAt;
        {
            // Only authenticated sockets count: connections that never upgrade cannot take the places.
            std::lock_guard<std::mutex> lock(_server.mutex);
            // Test and increment share one lock, so two handshakes cannot both take the last
            // place. Refuse runs here with the mutex held and must not lock it.
            if (_server.authenticated >= static_cast<size_t>(_server.options.maxConnections))
                return Refuse(http::status::service_unavailable, "unavailable", "Too many connections.");
            ++_server.authenticated;
            // Tells the destructor to give the place back, also when the upgrade fails later.
            _counted = true;
        }
        _slot->LeaveAddressCap();

        // The WebSocket layer has its own timeouts; the TCP stream's timer would otherwise cut an
        // open socket.
        _ws.next_layer().expires_never();
        websocket::stream_base::timeout t{};
        t.handshake_timeout = kHandshakeTimeout;
        t.idle_timeout = std::chrono::seconds(_server.options.idleTimeoutSeconds);
        // A quiet but live client answers the pings and so is not closed as idle.
        t.keep_alive_pings = true;
        _ws.set_option(t);
        _ws.read_message_max(_server.options.maxMessageBytes);
        _ws.set_option(websocket::stream_base::decorator(
            [](websocket::response_type& res) { res.set(http::field::server, "lexorra-server"); }));
        // Never cleared; Shutdown tests _open first, so it matters only before the upgrade
        // succeeds and after the socket has closed.
        _upgrading = true;
        _ws.async_accept(req, [self = shared_from_this()](beast::error_code ec) { self->OnAccept(ec); });
    }

    void Refuse(http::status status, const char* code, const char* message) {
        if (status == http::status::unauthorized || status == http::status::service_unavailable)
            LogInfo("socket refused", {{"status", static_cast<int>(status)}, {"remote", _remote}});
        // The write refers to the message until it completes, so the handler shares ownership of
        // it.
        auto res = std::make_shared<http::response<http::string_body>>(status, _request.version());
        res->set(http::field::server, "lexorra-server");
        res->set(http::field::content_type, "application/json");
        res->keep_alive(false);
        res->body() = json{{"error", {{"code", code}, {"message", message}}}}.dump();
        res->prepare_payload();
        _ws.next_layer().expires_after(kHandshakeTimeout);
        http::async_write(_ws.next_layer(), *res, [self = shared_from_this(), res](beast::error_code, size_t) {
            beast::error_code ec;
            self->_ws.next_layer().socket().shutdown(tcp::socket::shutdown_send, ec);
        });
    }

    // On failure no new handler is started, so the session is destroyed and its place freed.
    void OnAccept(beast::error_code ec) {
        if (ec) return;
        _open = true;
        _since = std::chrono::steady_clock::now();
        LogInfo("socket connected", {{"user", _userId}, {"remote", _remote}});
        if (_server.stopping) return Shutdown();
        // The token authenticates the connection for as long as it is valid, no longer.
        const auto left = std::chrono::seconds(std::max<std::int64_t>(0, _expiresAt - TokenSigner::Now()));
        _expiry.expires_after(left);
        _expiry.async_wait([self = shared_from_this()](beast::error_code ec) {
            // A cancel can come after the timer has fired and its handler is queued, hence the
            // flag tests as well as ec.
            if (ec || !self->_open || self->_closing) return;
            self->_closing = true;
            self->_closeWhy = "session expired";
            self->_ws.async_close({websocket::close_code::policy_error, "session expired"}, [self](beast::error_code) {});
        });
        Read();
    }

    // A read must stay pending, since pings, pongs and close frames are processed only during one.
    void Read() {
        _buffer.clear();
        _ws.async_read(_buffer, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->OnClosed(ec);
            self->Read();  // nothing is carried yet: data frames are dropped
        });
    }

    void OnClosed(beast::error_code ec) {
        _open = false;
        _expiry.cancel();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - _since).count();
        // Rounded to tenths: 12.34 becomes 123.4, then 123, then 12.3.
        json fields = {{"user", _userId}, {"seconds", std::round(seconds * 10) / 10}};
        if (ec == websocket::error::closed) {
            fields["code"] = _ws.reason().code;
            if (!_ws.reason().reason.empty()) fields["reason"] = std::string(_ws.reason().reason.c_str());
        } else if (ec == beast::error::timeout) {
            fields["why"] = "idle timeout";
        } else {
            fields["why"] = ec.message();
        }
        // The server's own reason for closing replaces the transport's error text.
        if (!_closeWhy.empty()) fields["why"] = _closeWhy;
        LogInfo("socket closed", fields);
    }

    RealtimeServer::Impl& _server;
    websocket::stream<beast::tcp_stream> _ws;
    http::request<http::string_body> _request;
    beast::flat_buffer _buffer;
    // Must be declared after _ws, whose executor it takes.
    net::steady_timer _expiry{_ws.get_executor()};
    std::string _remote, _userId, _closeWhy;
    std::shared_ptr<ConnectionSlot> _slot;  // the connection's place under the front's caps
    std::int64_t _expiresAt = 0;
    std::chrono::steady_clock::time_point _since;
    bool _open = false, _upgrading = false, _closing = false, _counted = false;
};

RealtimeServer::RealtimeServer(RealtimeOptions options, const TokenSigner& signer)
    : _impl(std::make_unique<Impl>(std::move(options), signer)) {}

// Defaulted here, where Impl is a complete type, as unique_ptr needs to delete it.
RealtimeServer::~RealtimeServer() = default;

void RealtimeServer::Take(SocketHandover& handover) { std::make_shared<Session>(*_impl, handover)->Run(); }

void RealtimeServer::Shutdown(double graceSeconds) {
    Impl& s = *_impl;
    // A repeated call returns at once, without waiting for the first to finish.
    if (s.stopping.exchange(true)) return;
    std::vector<std::shared_ptr<Session>> live;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Locking fails for a session already in its destructor. The copies outlive the lock
        // because dropping a last reference under it would deadlock in ~Session.
        for (auto& [raw, weak] : s.sessions)
            if (auto p = weak.lock()) live.push_back(std::move(p));
    }
    for (auto& p : live) net::post(p->Executor(), [p] { p->Shutdown(); });
    const size_t closing = live.size();
    // These references would keep the sessions registered and make the wait below last the full
    // grace time.
    live.clear();
    std::unique_lock<std::mutex> lock(s.mutex);
    s.drained.wait_for(lock, std::chrono::duration<double>(graceSeconds), [&s] { return s.sessions.empty(); });
    if (closing) LogInfo("sockets closed for shutdown", {{"count", closing}, {"left", s.sessions.size()}});
}

// Asks every session to check its own user, on its own executor; it returns without waiting for
// the closes.
void RealtimeServer::CloseBanned() {
    std::vector<std::shared_ptr<Session>> live;
    {
        std::lock_guard<std::mutex> lock(_impl->mutex);
        for (auto& [raw, weak] : _impl->sessions)
            if (auto p = weak.lock()) live.push_back(std::move(p));
    }
    for (auto& p : live) net::post(p->Executor(), [p] { p->CloseIfBanned(); });
}

// Counts every registered session, including those not yet authenticated or being refused, so it
// can exceed maxConnections.
size_t RealtimeServer::Connections() const {
    std::lock_guard<std::mutex> lock(_impl->mutex);
    return _impl->sessions.size();
}

}  // namespace lx::server
