/*
 * Runs client WebSocket connections on a background I/O thread and hands their events to the main
 * thread. WebSocket::Connect parses the address, builds a WebSocketConnection and posts its Start
 * to that thread, where it resolves, connects, shakes hands and then keeps a read pending. Opening
 * and ending travel back through ThreadDispatcher, where WebSocket changes _state and calls onOpen
 * or onClose. The connection's flags are touched only on the I/O thread, so Close and the
 * destructor post RequestClose instead of calling it. The one thing both threads share under a
 * lock is _finishedForWaiters, which lets the destructor wait.
 */
#include "platform/WebSocket.h"

// The desktop client (Boost.Beast); the browser build uses WebSocketBrowser.cpp. Beast is slow
// to compile: keep it to this one file.
#ifndef __EMSCRIPTEN__
#include <utility>  // Asio's coroutine support uses std::exchange without including it

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/Log.h"
#include "platform/ThreadDispatcher.h"

namespace lx {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// One I/O thread serves every socket of the process; it ends at exit.
class IoThread {
public:
    static net::io_context& Context() {
        static IoThread instance;
        return instance._ioc;
    }
    ~IoThread() {
        // Dropping the guard alone would let run() return only once pending operations had ended;
        // stop() makes it return without waiting for them, so the join is not held up by an open
        // socket.
        _guard.reset();
        _ioc.stop();
        if (_thread.joinable()) _thread.join();
    }

private:
    IoThread() : _guard(net::make_work_guard(_ioc)), _thread([this] { Run(); }) {}
    // An exception thrown by a handler leaves run(), so the loop logs it and enters run() again;
    // otherwise one failing handler would end I/O for every socket. A normal return means the
    // context was stopped or ran out of work, and ends the thread.
    void Run() {
        for (;;) {
            try {
                _ioc.run();
                return;
            } catch (const std::exception& e) {
                LogError() << "websocket: I/O thread: " << e.what();
            }
        }
    }
    net::io_context _ioc;
    net::executor_work_guard<net::io_context::executor_type> _guard;
    // Must stay the last member: the thread starts in the constructor and uses _ioc at once, and
    // members are initialised in declaration order.
    std::thread _thread;
};

struct Target {
    std::string host, port = "80", path = "/";
};

std::optional<Target> ParseUrl(const std::string& url, std::string& error) {
    const std::string scheme = "ws://";
    if (url.rfind(scheme, 0) != 0) {
        error = url.rfind("wss://", 0) == 0 ? "wss:// is not supported by this build" : "not a ws:// address";
        return std::nullopt;
    }
    Target t;
    const std::string rest = url.substr(scheme.size());
    const size_t slash = rest.find_first_of("/?");
    std::string authority = rest.substr(0, slash);
    if (slash != std::string::npos) t.path = rest[slash] == '/' ? rest.substr(slash) : "/" + rest.substr(slash);
    const size_t colon = authority.rfind(':');
    if (colon != std::string::npos) {
        t.port = authority.substr(colon + 1);
        authority.resize(colon);
    }
    t.host = authority;
    if (t.host.empty() || t.port.empty()) {
        error = "no host or port in the address";
        return std::nullopt;
    }
    return t;
}

std::chrono::steady_clock::duration Span(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

// The refusal's own message, when the server sent our JSON error shape.
std::string RefusalText(const websocket::response_type& res) {
    std::string text = "HTTP " + std::to_string(res.result_int());
    // With exceptions turned off, a body that is not JSON gives a discarded value, which
    // is_object() rejects, so the text stays at the status. A 403 carrying
    // {"error":{"message":"full"}} gives "HTTP 403: full".
    auto doc = nlohmann::json::parse(res.body(), nullptr, false);
    if (doc.is_object() && doc.contains("error") && doc["error"].is_object() && doc["error"].contains("message") &&
        doc["error"]["message"].is_string())
        text += ": " + doc["error"]["message"].get<std::string>();
    return text;
}

}  // namespace

// One connection attempt and its life, driven on the I/O thread.
class WebSocketConnection : public std::enable_shared_from_this<WebSocketConnection> {
public:
    WebSocketConnection(net::io_context& ioc, WebSocket::Options options, Target target)
        : _options(std::move(options)), _target(std::move(target)), _resolver(ioc), _ws(ioc), _deadline(ioc) {}

    // Both are set before Start and run on the I/O thread. opened comes at most once and before
    // closed; Finish lets closed through only once.
    std::function<void()> opened;
    std::function<void(WebSocketClose)> closed;

    void Start() {
        // Each pending handler holds a reference, so the connection outlives its owner's pointer
        // until the last operation completes.
        auto self = shared_from_this();
        // One deadline covers resolving, connecting and the handshake together; OnHandshake
        // cancels it on success.
        _deadline.expires_after(Span(_options.connectTimeoutSeconds));
        _deadline.async_wait([self](beast::error_code ec) {
            // cancel() cannot recall a wait that has already expired and is queued with no error,
            // so the flags are checked as well as ec.
            if (ec || self->_open || self->_finished) return;
            self->_timedOut = true;
            self->Abort();
        });
        _resolver.async_resolve(_target.host, _target.port, [self](beast::error_code ec, tcp::resolver::results_type r) {
            if (ec || self->_aborted) return self->Fail(ec);
            beast::get_lowest_layer(self->_ws).async_connect(r, [self](beast::error_code ec, const tcp::endpoint&) {
                self->OnConnected(ec);
            });
        });
    }

    // From the main thread, through the I/O thread's queue.
    void RequestClose(int code, std::string reason) {
        _closeCode = code;
        _closeReason = std::move(reason);
        _closeRequested = true;
        if (_finished) return;
        if (_open) SendClose();
        else Abort();
    }

    // The owner's destructor waits here for the end, at most `seconds`.
    void WaitFinished(double seconds) {
        std::unique_lock<std::mutex> lock(_mutex);
        // Waits on its own flag because _finished belongs to the I/O thread and is not guarded by
        // the mutex.
        _done.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return _finishedForWaiters; });
    }

private:
    void OnConnected(beast::error_code ec) {
        if (ec || _aborted) return Fail(ec);
        _reachedPeer = true;
        websocket::stream_base::timeout t{};
        t.handshake_timeout = Span(_options.connectTimeoutSeconds);
        t.idle_timeout = Span(_options.idleTimeoutSeconds);
        t.keep_alive_pings = true;
        // The websocket stream applies the timeouts set here itself; the timer of the TCP stream
        // below must be off so the two do not interfere.
        beast::get_lowest_layer(_ws).expires_never();
        _ws.set_option(t);
        const std::string bearer = _options.bearerToken;
        _ws.set_option(websocket::stream_base::decorator([bearer](websocket::request_type& req) {
            req.set(http::field::user_agent, "lexorra");
            if (!bearer.empty()) req.set(http::field::authorization, "Bearer " + bearer);
        }));
        const std::string host = _target.host + ":" + _target.port;
        _ws.async_handshake(_response, host, _target.path,
                            [self = shared_from_this()](beast::error_code ec) { self->OnHandshake(ec); });
    }

    void OnHandshake(beast::error_code ec) {
        if (!ec && _aborted) return Fail(ec);  // cancelled as it opened
        if (ec) {
            // The server answered with plain HTTP instead of upgrading, so _response holds its
            // status and body for the caller.
            if (ec == websocket::error::upgrade_declined) {
                WebSocketClose c;
                c.reachedPeer = true;
                c.httpStatus = static_cast<int>(_response.result_int());
                c.error = RefusalText(_response);
                return Finish(std::move(c));
            }
            return Fail(ec);
        }
        _open = true;
        _deadline.cancel();
        if (opened) opened();
        if (_closeRequested) SendClose();
        Read();
    }

    // Keeps one read pending for as long as the socket is open. Beast handles pings and close
    // frames inside a read, so without it neither the server's close nor the answer to ours would
    // be noticed.
    void Read() {
        _buffer.clear();
        _ws.async_read(_buffer, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (!ec) return self->Read();  // nothing is carried yet
            WebSocketClose c;
            c.wasOpen = c.reachedPeer = true;
            if (ec == websocket::error::closed) {
                c.code = self->_ws.reason().code;
                c.reason = self->_ws.reason().reason.c_str();
            } else {
                c.error = ec == beast::error::timeout ? "the server stopped answering" : ec.message();
            }
            self->Finish(std::move(c));
        });
    }

    void SendClose() {
        // A websocket may send only one close frame, so later requests are dropped.
        if (_closing) return;
        _closing = true;
        websocket::close_reason why;
        why.code = static_cast<std::uint16_t>(_closeCode);
        why.reason = _closeReason;
        _ws.async_close(why, [](beast::error_code) {});  // the pending read reports the end
    }

    // Sticky: a step that had already completed when this ran starts nothing further.
    void Abort() {
        _aborted = true;
        beast::error_code ignored;
        _resolver.cancel();
        // Closing the socket makes the pending connect or handshake complete with an error, which
        // leads to Fail.
        beast::get_lowest_layer(_ws).socket().close(ignored);
    }

    void Fail(beast::error_code ec) {
        WebSocketClose c;
        c.reachedPeer = _reachedPeer;
        // When ec holds no error, _aborted brought us here. Only the deadline and RequestClose
        // call Abort, so one of the first two texts applies and ec.message() is not reached with a
        // success code.
        c.error = _timedOut ? "connection timed out" : _closeRequested ? "closed before it opened" : ec.message();
        Finish(std::move(c));
    }

    void Finish(WebSocketClose c) {
        if (_finished) return;
        _finished = true;
        _deadline.cancel();
        // closed runs before the waiters are woken and outside the lock, so the closing event is
        // already queued when WaitFinished sees the end.
        if (closed) closed(std::move(c));
        std::lock_guard<std::mutex> lock(_mutex);
        _finishedForWaiters = true;
        _done.notify_all();
    }

    WebSocket::Options _options;
    Target _target;
    tcp::resolver _resolver;
    websocket::stream<beast::tcp_stream> _ws;
    net::steady_timer _deadline;
    beast::flat_buffer _buffer;
    websocket::response_type _response;
    int _closeCode = 1000;
    std::string _closeReason;
    // I/O-thread state.
    bool _open = false, _closing = false, _closeRequested = false, _finished = false, _timedOut = false,
         _reachedPeer = false, _aborted = false;
    std::mutex _mutex;
    std::condition_variable _done;
    bool _finishedForWaiters = false;
};

struct WebSocket::Impl {
    std::shared_ptr<WebSocketConnection> connection;
};

WebSocket::WebSocket() : _impl(std::make_unique<Impl>()) {}

WebSocket::~WebSocket() {
    _life.reset();  // events still queued for the main thread are dropped
    if (auto c = _impl->connection; c && (_state == State::Open || _state == State::Connecting || _state == State::Closing)) {
        net::post(IoThread::Context(), [c] { c->RequestClose(1001, "going away"); });
        // The wait is bounded so that a server slow to answer the close cannot hold up the caller
        // for more than a second; the posted handler keeps the connection alive beyond that.
        c->WaitFinished(1.0);
    }
}

void WebSocket::Connect(Options options) {
    if (_state != State::Closed) return;
    _state = State::Connecting;
    ++_connecting;
    std::weak_ptr<int> life = _life;
    std::string error;
    auto target = ParseUrl(options.url, error);
    if (!target) {
        // Posted rather than called here, so onClose never runs inside Connect, the same as for a
        // failure on the network.
        ThreadDispatcher::Post([this, life, error] {
            --_connecting;
            if (life.expired()) return;
            _state = State::Closed;
            WebSocketClose c;
            c.error = error;
            if (onClose) onClose(c);
        });
        return;
    }
    auto connection = std::make_shared<WebSocketConnection>(IoThread::Context(), std::move(options), *target);
    // The callbacks are stored in the connection itself, so a shared_ptr captured there would keep
    // it alive for ever. The raw pointer is only compared, to ignore events of a connection that
    // is no longer the current one.
    WebSocketConnection* raw = connection.get();
    connection->opened = [this, life, raw] {
        ThreadDispatcher::Post([this, life, raw] {
            --_connecting;
            if (life.expired() || _impl->connection.get() != raw) return;
            // A Close made before this event ran has already set Closing, which must not turn back
            // into Open.
            if (_state == State::Connecting) _state = State::Open;
            if (onOpen) onOpen();
        });
    };
    connection->closed = [this, life, raw](WebSocketClose c) {
        ThreadDispatcher::Post([this, life, raw, c] {
            // A connection that opened was already taken off the count by its opened event, so
            // each one is subtracted once.
            if (!c.wasOpen) --_connecting;
            if (life.expired() || _impl->connection.get() != raw) return;
            // The state is set before onClose runs because Connect does nothing unless it is
            // Closed.
            _state = State::Closed;
            auto keep = std::move(_impl->connection);  // the handler may connect again
            if (onClose) onClose(c);
        });
    };
    _impl->connection = connection;
    net::post(IoThread::Context(), [connection] { connection->Start(); });
}

void WebSocket::Close(int code, const std::string& reason) {
    if (_state != State::Open && _state != State::Connecting) return;
    _state = State::Closing;
    auto c = _impl->connection;
    net::post(IoThread::Context(), [c, code, reason] { c->RequestClose(code, reason); });
}

}  // namespace lx
#endif
