// The asynchronous front: listeners, connections, limits (Boost.Beast). Kept to this one file:
// Beast is slow to compile.
#include "metrics/Metrics.h"
#include "front/HttpFront.h"

#include "ServerLog.h"
#include "front/Routes.h"
#include "front/SocketHandover.h"

#include <boost/asio.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <vector>

namespace lx::server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

std::chrono::steady_clock::duration Seconds(double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
}

// Nothing is escaped, so pass only literals without quotes, backslashes or control characters.
std::string ErrorJson(const char* code, const char* message) {
    return std::string(R"({"error":{"code":")") + code + R"(","message":")" + message + "\"}}";
}

// After a refusal the rest of what the client sends is read and dropped for a moment, so that
// closing with unread data (which resets the connection) does not destroy the reply in flight.
constexpr auto kLingerTime = std::chrono::seconds(1);
// Bounds the drain by volume (1 MiB) beside the time limit, so a fast sender cannot keep it busy
// for the full second.
constexpr size_t kLingerBytes = 1 << 20;

}  // namespace

class HttpConnection;

// The state the listeners and connections share. The mutex guards open, perAddress, connections
// and stopped; the atomics are read without it.
struct HttpFront::Impl {
    // Accept handlers and connections keep references to a Listener, hence the unique_ptr storage
    // below. The routes are only referenced and must outlive the front.
    struct Listener {
        tcp::acceptor acceptor;
        const Routes& routes;
        double firstHeadTimeout;
        net::steady_timer retry;
    };

    // One connection's place under the caps, given back when the last owner lets go. It can
    // outlive the HttpConnection, since a socket handover takes it along, but it must not outlive
    // the Impl it refers to.
    class Slot : public ConnectionSlot {
    public:
        Slot(Impl& front, std::string address, bool perAddress)
            : _front(front), _address(std::move(address)), _perAddress(perAddress) {}
        ~Slot() override {
            std::lock_guard lock(_front.mutex);
            --_front.open;
            Leave();
        }
        // Frees only the per-address count; the connection still counts in the total until the
        // slot is destroyed.
        void LeaveAddressCap() override {
            std::lock_guard lock(_front.mutex);
            Leave();
        }

    private:
        // Call with the mutex held. Clearing the flag first makes a second call harmless, so
        // LeaveAddressCap followed by the destructor counts down once. An address at zero is
        // erased, or the map would grow with every address ever seen.
        void Leave() {
            if (!_perAddress) return;
            _perAddress = false;
            auto it = _front.perAddress.find(_address);
            if (it != _front.perAddress.end() && --it->second == 0) _front.perAddress.erase(it);
        }
        Impl& _front;
        std::string _address;
        bool _perAddress;
    };

    Impl(FrontLimits l, int io, int workerThreads) : limits(std::move(l)), workers(workerThreads) {
        // One context a thread: a connection lives on one thread, which waits in its own poll;
        // threads sharing one context hand every completion to each other through a condition
        // variable (measured: most of the CPU went into those wake-ups).
        for (int i = 0; i < io; ++i) {
            contexts.push_back(std::make_unique<net::io_context>(1));
            // The guard keeps run() from returning while the context has nothing to do; Stop drops
            // it.
            work.emplace_back(contexts.back()->get_executor());
        }
    }

    // Round robin: with three contexts, successive sockets go to 0, 1, 2, 0.
    net::io_context& NextContext() { return *contexts[nextContext++ % contexts.size()]; }

    std::shared_ptr<Slot> TakeSlot(const std::string& address) {
        std::lock_guard lock(mutex);
        if (open >= limits.maxConnections) return nullptr;
        const bool capped = limits.maxConnectionsPerAddress > 0 && address != limits.unlimitedAddress;
        if (capped) {
            // May create an entry at 0, but with a cap of at least 1 a new entry is never refused,
            // so no zero entry is left behind. The total is raised only after this check, so a
            // refusal takes nothing.
            size_t& n = perAddress[address];
            if (n >= limits.maxConnectionsPerAddress) return nullptr;
            ++n;
        }
        ++open;
        return std::make_shared<Slot>(*this, address, capped);
    }

    void Accept(Listener& l);

    FrontLimits limits;
    // Declared before the contexts: connections still queued in them give back their places
    // and deregister while they are destroyed.
    mutable std::mutex mutex;
    // Signalled when a connection is gone, when the last unsent reply is out during a stop, and
    // when Stop has finished.
    std::condition_variable changed;
    size_t open = 0;
    std::unordered_map<std::string, size_t> perAddress;
    // Weak pointers, so the map does not keep connections alive. The raw key lets a destructor
    // remove its own entry when the weak pointer has already expired.
    std::unordered_map<HttpConnection*, std::weak_ptr<HttpConnection>> connections;
    std::atomic<bool> stopping{false};
    bool stopped = false;
    // Asynchronous requests whose reply has not been sent yet: Stop waits for them, since
    // their replies come through these contexts.
    std::atomic<size_t> unsent{0};
    // fetch_sub returns the count before, so 1 means this was the last reply. Taking the mutex
    // before notifying closes the gap between Stop's look at the count and its sleep, where the
    // wake-up would otherwise be lost.
    void ReplySent() {
        if (unsent.fetch_sub(1, std::memory_order_acq_rel) == 1 && stopping) {
            std::lock_guard lock(mutex);
            changed.notify_all();
        }
    }
    ThrottledLog refusedLog{LogLevel::Warn, "connections refused at a cap"};

    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> work;
    size_t nextContext = 0;  // accepts run on one thread
    net::thread_pool workers;
    // Declared after the contexts and so destroyed before them, as acceptors and timers need their
    // context.
    std::vector<std::unique_ptr<Listener>> listeners;
    std::vector<std::thread> threads;
};

// One client connection, kept alive by the shared_ptr that its pending operation holds. A request
// goes through ReadHead, OnHead, ReadBody, Dispatch, the handler, Write and Send; then WaitForNext
// begins another round or Linger ends the connection. The stream is used only on the connection's
// own context, so work done elsewhere is posted back to it.
class HttpConnection : public std::enable_shared_from_this<HttpConnection>, public ReplyTarget {
public:
    HttpConnection(HttpFront::Impl& front, const HttpFront::Impl::Listener& listener, tcp::socket socket,
                   std::string remote, std::shared_ptr<ConnectionSlot> slot)
        : _front(front), _listener(listener), _stream(std::move(socket)), _executor(_stream.get_executor()),
          _remote(std::move(remote)), _slot(std::move(slot)), _connectedAt(Clock::now()) {}
    ~HttpConnection() override {
        if (_owesReply) _front.ReplySent();  // every Responder dropped uncalled, or the write failed
        std::lock_guard lock(_front.mutex);
        _front.connections.erase(this);
        // Wakes Stop, which waits for the map to become empty.
        _front.changed.notify_all();
    }

    // Any thread: the reply of an asynchronous handler. Inline when it comes on the
    // connection's own thread (a refusal before anything was handed on).
    void Finish(Responder::Fill fill) override {
        net::dispatch(_executor, [self = shared_from_this(), fill = std::move(fill)] {
            if (!self->_awaitingReply) return;  // answered already
            self->_awaitingReply = false;
            // The fill runs on the connection's thread and inside Run, so an exception in it
            // becomes a 500 as with any handler.
            self->Run([&] { fill(self->_request, self->_response); });
            self->Write();
        });
    }

    void Start() {
        {
            std::lock_guard lock(_front.mutex);
            // Cannot move into the constructor: weak_from_this is empty until a shared_ptr owns
            // the object.
            _front.connections[this] = weak_from_this();
        }
        // 0 on the listener means the general head timeout. Only the first request uses this
        // value.
        const double first = _listener.firstHeadTimeout > 0 ? _listener.firstHeadTimeout : _front.limits.headTimeout;
        // Accept runs on the first context, while this connection may belong to another.
        net::dispatch(_stream.get_executor(), [self = shared_from_this(), first] { self->ReadHead(first); });
    }

    // On the connection's strand, when the server stops: an idle connection closes now, a
    // request being read or answered finishes first.
    void Shutdown() {
        _closeAfter = true;
        // ReadHead also keeps the state at Waiting, so a head that is still coming in is cut off.
        // From the body on, the request is finished, and _closeAfter ends the connection
        // afterwards.
        if (_state == State::Waiting) Close();
    }

    // Kept apart from the stream, which a handed-over connection no longer has.
    net::any_io_executor Executor() { return _executor; }

private:
    enum class State { Waiting, Body, Busy, Closing };

    const FrontLimits& Limits() const { return _front.limits; }

    // Between requests: the next one must start within the keep-alive timeout.
    void WaitForNext() {
        if (_closeAfter) return Close();
        // Bytes of a pipelined request are already here. Waiting on the socket instead could hang
        // until the timeout, as the client may have nothing more to send.
        if (_buffer.size() > 0) return ReadHead(Limits().headTimeout);
        _state = State::Waiting;
        _stream.expires_after(Seconds(Limits().keepAliveTimeout));
        // The first bytes end the idle period: from then on the shorter task of completing the
        // head has its own deadline.
        _stream.async_read_some(_buffer.prepare(4096), [self = shared_from_this()](beast::error_code ec, size_t n) {
            self->_buffer.commit(n);
            if (ec || self->_closeAfter) return self->Close();
            self->ReadHead(self->Limits().headTimeout);
        });
    }

    void ReadHead(double timeout) {
        _state = State::Waiting;
        // A parser serves a single message, so each request gets a fresh one. The buffer stays,
        // because it may hold bytes read past the last message.
        _parser.emplace();
        _parser->header_limit(static_cast<std::uint32_t>(std::min<size_t>(Limits().maxHeaderBytes, UINT32_MAX)));
        // The body's limit depends on the route: it is set, and a declared length checked, once
        // the head is in.
        _parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        _stream.expires_after(Seconds(timeout));
        http::async_read_header(_stream, _buffer, *_parser,
                                [self = shared_from_this()](beast::error_code ec, size_t) { self->OnHead(ec); });
    }

    void OnHead(beast::error_code ec) {
        // While this is null, Write counts the reply under the label "refused".
        _route = nullptr;
        _headAt = Clock::now();
        if (ec == http::error::header_limit)
            return Refuse(431, "too_large", "Request headers too large.");
        // The client has gone or a deadline has closed the socket, so there is no one to answer.
        // Other errors are malformed requests and get a 400.
        if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted ||
            ec == net::error::eof || ec == net::error::connection_reset)
            return Close();
        if (ec) return Refuse(400, "bad_request", "Bad request.");
        auto& req = _parser->get();
        if (static_cast<size_t>(std::distance(req.begin(), req.end())) > Limits().maxHeaderFields)
            return Refuse(431, "too_large", "Too many header fields.");
        const std::string_view target(req.target().data(), req.target().size());
        const size_t q = target.find('?');
        _request = Request{};
        // "/a?x=1" gives the path "/a" and the parameters of "x=1". Without a '?', q is npos and
        // substr takes the whole target.
        _request.path = UrlDecode(target.substr(0, q), false);
        if (q != std::string_view::npos) _request.params = ParseQuery(target.substr(q + 1));

        if (beast::websocket::is_upgrade(req)) {
            if (const SocketTaker* taker = _listener.routes.Socket(_request.path)) {
                // Measured from the accept, not from this request, so a connection that has been
                // kept alive for long cannot turn into a socket.
                if (Clock::now() - _connectedAt > Seconds(Limits().upgradeTimeout))
                    return Refuse(408, "timeout", "A socket upgrade must come right after connecting.");
                _stream.expires_never();
                // Keeps Shutdown off the stream, which is moved out on the next line. The parser's
                // request and the slot go with it; after that this object must not touch the
                // stream again.
                _state = State::Closing;
                SocketHandover handover{std::move(_stream), _parser->release(), _remote, std::move(_slot)};
                return (*taker)(handover);
            }
        }
        _route = &_listener.routes.Find(std::string(req.method_string()), _request.path, _request.matches);
        // A route's 0 means the general limit.
        const size_t limit = _route->options.bodyLimit ? _route->options.bodyLimit : Limits().maxBodyBytes;
        // A declared length is refused before any of the body is read. A chunked body declares
        // none and is caught by the parser's limit during ReadBody.
        if (const auto length = _parser->content_length(); length && *length > limit)
            return Refuse(413, "too_large", "Request too large.");
        _parser->body_limit(limit);
        // A request without a body is complete with its head.
        if (_parser->is_done()) return Dispatch();
        _state = State::Body;
        _stream.expires_after(Seconds(Limits().bodyTimeout));
        // Such a client holds its body back until told to go on. The go-ahead follows the length
        // check, so an oversized body is refused without being sent.
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            // Static because the buffer has to stay valid until the asynchronous write ends.
            static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            return net::async_write(_stream, net::buffer(kContinue), [self = shared_from_this()](beast::error_code ec, size_t) {
                if (ec) return self->Close();
                self->ReadBody();
            });
        }
        ReadBody();
    }

    void ReadBody() {
        http::async_read(_stream, _buffer, *_parser, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec == http::error::body_limit) return self->Refuse(413, "too_large", "Request too large.");
            // (past a deadline the stream has closed the socket: no reply can go out)
            if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::eof || ec == net::error::operation_aborted ||
                ec == net::error::connection_reset)
                return self->Close();
            if (ec) return self->Refuse(400, "bad_request", "Bad request.");
            self->Dispatch();
        });
    }

    void Dispatch() {
        _state = State::Busy;
        // No deadline while the handler works; Send sets one again for the reply.
        _stream.expires_never();
        auto& req = _parser->get();
        // Settled before the handler runs: the reply announces keep-alive only if the client wants
        // it and no stop has begun.
        _keepAlive = req.keep_alive() && !_closeAfter && !_front.stopping;
        _version = req.version();
        _request.method = std::string(req.method_string());
        _request.headers.clear();
        for (const auto& f : req)
            _request.headers.emplace_back(std::string_view(f.name_string().data(), f.name_string().size()),
                                          std::string_view(f.value().data(), f.value().size()));
        _request.body = std::move(req.body());
        _request.remoteAddress = _remote;
        _response = Response{};
        if (_route->async) return DispatchAsync();
        // Such a handler holds up every other connection on the same context until it returns, so
        // it must be quick and must not block.
        if (_route->options.onIoThread) {
            Run([this] { _route->handler(_request, _response); });
            return Write();
        }
        // The worker has the request and response to itself, because nothing on the context
        // touches them in the Busy state. The reply is posted back since the stream belongs to the
        // context's thread.
        net::post(_front.workers, [self = shared_from_this()] {
            self->Run([&] { self->_route->handler(self->_request, self->_response); });
            net::post(self->_stream.get_executor(), [self] { self->Write(); });
        });
    }

    // The handler hands its work on and returns; Finish writes the reply when it comes.
    void DispatchAsync() {
        // Set before the handler is called, since its reply may come inline. _awaitingReply lets
        // only the first answer through; _owesReply keeps the request in the unsent count until
        // the write ends.
        _awaitingReply = _owesReply = true;
        _front.unsent.fetch_add(1, std::memory_order_relaxed);
        try {
            _route->async(_request, Responder(shared_from_this()));
        } catch (...) {
            // Whatever the handler handed on answers too late: this reply goes first.
            Finish([e = std::current_exception()](const Request&, Response&) { std::rethrow_exception(e); });
        }
    }

    // Runs a handler's part on the response, turning what it throws into a 500.
    template <class F>
    void Run(F&& handle) {
        // Static, so all connections share one throttle.
        static ThrottledLog failed(LogLevel::Error, "request failed");
        try {
            handle();
        } catch (const std::exception& e) {
            failed.Write({{"path", _request.path}, {"error", e.what()}});
            _response.Set(500, ErrorJson("internal", "Internal error."));
        } catch (...) {
            failed.Write({{"path", _request.path}, {"error", "unknown"}});
            _response.Set(500, ErrorJson("internal", "Internal error."));
        }
        // Paths and statuses only: headers and bodies carry keys and tokens.
        if (ServerLog::Enabled(LogLevel::Debug))
            ServerLog::Write(LogLevel::Debug, "request",
                             {{"method", _request.method}, {"path", _request.path}, {"status", _response.status},
                              {"remote", _remote}});
    }

    template <class Body>
    void Head(http::response<Body>& res) {
        res.version(_version);
        res.result(static_cast<unsigned>(_response.status));
        if (!_response.contentType.empty()) res.set(http::field::content_type, _response.contentType);
        // set replaces a field of the same name: a Content-Type among the handler's headers
        // overrides the one above, and of a repeated name the last stays.
        for (const auto& [k, v] : _response.headers) res.set(k, v);
        // Comes after the version, because what the Connection field must say differs between
        // HTTP/1.0 and 1.1.
        res.keep_alive(_keepAlive);
    }

    void Write() {
        // The time runs from the complete head to the finished response; it includes reading the
        // body and the handler, but not the sending.
        Metrics::Global().ObserveRequest(_route ? _route->label : "refused", _response.status,
                                         std::chrono::duration<double>(Clock::now() - _headAt).count());
        // A file takes the place of the body. If it cannot be opened, the response becomes a 404
        // and goes on as text below.
        if (!_response.filePath.empty()) {
            auto res = std::make_shared<http::response<http::file_body>>();
            beast::error_code ec;
            res->body().open(_response.filePath.c_str(), beast::file_mode::scan, ec);
            if (!ec) {
                Head(*res);
                res->prepare_payload();
                return Send(res);
            }
            _response.Set(404, ErrorJson("not_found", "Not found."));
        }
        auto res = std::make_shared<http::response<http::string_body>>();
        Head(*res);
        res->body() = std::move(_response.body);
        // Works out Content-Length from the body, so the body has to be in place first.
        res->prepare_payload();
        Send(res);
    }

    template <class Message>
    void Send(const std::shared_ptr<Message>& res) {
        _stream.expires_after(Seconds(Limits().writeTimeout));
        // The handler holds res because async_write only refers to the message, which must live
        // until the write ends.
        http::async_write(_stream, *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
            if (ec) self->Close();
            else if (!self->_keepAlive) self->Linger();
            else self->WaitForNext();
            if (self->_owesReply) {
                // Cleared so that the destructor does not count the same reply down a second time.
                self->_owesReply = false;
                self->_front.ReplySent();
            }
        });
    }

    // A refusal ends the connection: what the client still sends is not a request.
    void Refuse(int status, const char* code, const char* message) {
        _state = State::Closing;
        _keepAlive = false;
        // The version is still 0 when the request line could not be read; 11 stands for HTTP/1.1.
        if (_parser) _version = _parser->get().version() ? _parser->get().version() : 11;
        _response = Response{};
        _response.Set(status, ErrorJson(code, message));
        Write();
    }

    void Linger() {
        _state = State::Closing;
        beast::error_code ec;
        // Tells the client that the reply is complete while this side can still read.
        _stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        if (ec) return Close();
        // Fixed once and applied with expires_at in each round, so a client that trickles bytes
        // cannot push the deadline on.
        _lingerUntil = Clock::now() + kLingerTime;
        Drain();
    }

    void Drain() {
        _stream.expires_at(_lingerUntil);
        _stream.async_read_some(net::buffer(_scratch), [self = shared_from_this()](beast::error_code ec, size_t n) {
            self->_drained += n;
            // The client closing, the deadline and too many bytes all end here.
            if (ec || self->_drained > kLingerBytes) return self->Close();
            self->Drain();
        });
    }

    void Close() {
        _state = State::Closing;
        beast::error_code ec;
        // Closing makes pending operations complete with an error; their handlers then let go of
        // the last references to the connection.
        _stream.socket().close(ec);
    }

    HttpFront::Impl& _front;
    const HttpFront::Impl::Listener& _listener;
    beast::tcp_stream _stream;
    net::any_io_executor _executor;
    beast::flat_buffer _buffer;
    std::optional<http::request_parser<http::string_body>> _parser;
    std::string _remote;
    std::shared_ptr<ConnectionSlot> _slot;
    Clock::time_point _connectedAt, _lingerUntil;
    const Route* _route = nullptr;
    Clock::time_point _headAt{};  // when the request's head was read
    Request _request;
    Response _response;
    State _state = State::Waiting;
    unsigned _version = 11;
    bool _keepAlive = true, _closeAfter = false;
    bool _awaitingReply = false;  // an asynchronous handler has the request
    bool _owesReply = false;      // counted in the front's unsent replies
    size_t _drained = 0;
    std::array<char, 4096> _scratch;
};

// Keeps one accept pending per listener and renews it from its own handler. The new socket gets
// its context from NextContext, while the handler runs on the acceptor's, the first one.
void HttpFront::Impl::Accept(Listener& l) {
    l.acceptor.async_accept(NextContext(), [this, &l](beast::error_code ec, tcp::socket socket) {
        // Returning without a new accept ends the loop for this listener.
        if (stopping || ec == net::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors and the like: try again shortly rather than spin.
            static ThrottledLog failed(LogLevel::Warn, "accept failed");
            failed.Write({{"error", ec.message()}});
            l.retry.expires_after(std::chrono::milliseconds(100));
            l.retry.async_wait([this, &l](beast::error_code e) {
                if (!e && !stopping) Accept(l);
            });
            return;
        }
        beast::error_code e;
        const auto peer = socket.remote_endpoint(e);
        // The peer may already be gone; the connection is then counted under an empty address.
        std::string remote = e ? std::string() : peer.address().to_string();
        if (auto slot = TakeSlot(remote)) {
            // Without it every small reply waits for the client's delayed ACK (~40 ms).
            socket.set_option(tcp::no_delay(true), e);
            // No owner is stored: the operation queued by Start holds the only lasting reference.
            std::make_shared<HttpConnection>(*this, l, std::move(socket), std::move(remote), std::move(slot))->Start();
        } else {
            // Past a cap: closed at once, the open connections keep their places.
            socket.close(e);
            size_t openNow;
            {
                // The count is copied under the lock so that the log is written without holding
                // it.
                std::lock_guard lock(mutex);
                openNow = open;
            }
            refusedLog.Write({{"open", openNow}});
        }
        Accept(l);
    });
}

// At least one thread of each kind, since contexts[0] is used without a check.
HttpFront::HttpFront(FrontLimits limits, int ioThreads, int workerThreads)
    : _impl(std::make_unique<Impl>(std::move(limits), std::max(1, ioThreads), std::max(1, workerThreads))) {}

// After an earlier Stop this returns at once, because stopped is already set.
HttpFront::~HttpFront() { Stop(0); }

// Returns the bound port, or -1 on failure; with port 0 the system picks one and the result tells
// which. Call it before Start, which begins accepting only on the listeners registered by then.
int HttpFront::Listen(const std::string& host, int port, const Routes& routes, double firstHeadTimeout) {
    Impl& s = *_impl;
    beast::error_code ec;
    tcp::endpoint ep;
    auto address = net::ip::make_address(host, ec);
    if (!ec) ep = tcp::endpoint(address, static_cast<unsigned short>(port));
    else {  // a host name
        tcp::resolver resolver(*s.contexts[0]);
        auto found = resolver.resolve(host, std::to_string(port), ec);
        if (ec || found.empty()) return -1;
        // A name with several addresses is bound at the first one only.
        ep = found.begin()->endpoint();
    }
    net::io_context& ioc = *s.contexts[0];
    auto l = std::make_unique<Impl::Listener>(Impl::Listener{tcp::acceptor(ioc), routes, firstHeadTimeout, net::steady_timer(ioc)});
    auto& a = l->acceptor;
    a.open(ep.protocol(), ec);
    // Lets a restarted server bind while old connections still linger in TIME_WAIT. Each step runs
    // only if the one before succeeded, so ec keeps the first error.
    if (!ec) a.set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(ep, ec);
    if (!ec) a.listen(net::socket_base::max_listen_connections, ec);
    if (ec) return -1;
    const int bound = a.local_endpoint().port();
    s.listeners.push_back(std::move(l));
    return bound;
}

void HttpFront::Start() {
    Impl& s = *_impl;
    // The first accepts are started before any thread runs, so nextContext is never used from two
    // threads.
    for (auto& l : s.listeners) s.Accept(*l);
    for (auto& c : s.contexts) s.threads.emplace_back([&ioc = *c] { ioc.run(); });
}

void HttpFront::CloseListeners() {
    Impl& s = *_impl;
    // Posted because an acceptor is not thread-safe and is used on the first context. The call
    // returns before the listeners are closed.
    net::post(*s.contexts[0], [&s] {
        for (auto& l : s.listeners) {
            beast::error_code ec;
            l->acceptor.close(ec);
            l->retry.cancel();
        }
    });
}

void HttpFront::Stop(double graceSeconds) {
    Impl& s = *_impl;
    // Only the first caller does the work; later ones wait until it is done.
    if (s.stopping.exchange(true)) {
        Wait();
        return;
    }
    CloseListeners();
    // Strong references are gathered under the lock but released outside it: dropping the last one
    // runs ~HttpConnection, which takes the same mutex and would deadlock.
    std::vector<std::shared_ptr<HttpConnection>> live;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [raw, weak] : s.connections)
            if (auto p = weak.lock()) live.push_back(std::move(p));
    }
    for (auto& p : live) net::post(p->Executor(), [p] { p->Shutdown(); });
    // References kept here would hold the connections open and make the wait below last the whole
    // grace time.
    live.clear();
    // Without threads nothing could ever signal progress, so a front that was never started skips
    // the waits.
    if (!s.threads.empty()) {
        std::unique_lock lock(s.mutex);
        // The grace time bounds only this wait. The next has no limit and lasts until every
        // asynchronous request has been answered or dropped.
        s.changed.wait_for(lock, std::chrono::duration<double>(graceSeconds), [&s] { return s.connections.empty(); });
        // As the handler threads are joined below: a reply that comes later would find no
        // context to write it.
        s.changed.wait(lock, [&s] { return s.unsent.load() == 0; });
    }
    s.work.clear();
    // Cuts off whatever outlasted the grace time. Handlers still queued are destroyed with the
    // contexts, not run.
    for (auto& c : s.contexts) c->stop();
    for (auto& t : s.threads) t.join();
    s.threads.clear();
    // Lets handlers already given to the workers finish; replies they post now reach stopped
    // contexts and are not written.
    s.workers.join();
    std::lock_guard lock(s.mutex);
    // Set last, so whoever returns from Wait finds all threads joined.
    s.stopped = true;
    s.changed.notify_all();
}

void HttpFront::Wait() {
    std::unique_lock lock(_impl->mutex);
    _impl->changed.wait(lock, [this] { return _impl->stopped; });
}

// Counts connections still speaking HTTP. One handed over as a socket leaves this map, though its
// slot still counts against the caps.
size_t HttpFront::Connections() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->connections.size();
}

}  // namespace lx::server
