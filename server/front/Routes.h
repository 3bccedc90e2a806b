#pragma once
#include "front/HttpMessage.h"
#include "front/PathPattern.h"

#include <functional>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

namespace lx::server {

struct SocketHandover;

using Handler = std::function<void(const Request&, Response&)>;

// Where the reply to an asynchronous request goes: the front's connection.
class ReplyTarget {
public:
    virtual ~ReplyTarget() = default;
    virtual void Finish(std::function<void(const Request&, Response&)> fill) = 0;
};

// The reply to a request whose handler returned before the answer was ready (it waits on a
// writer's commit, say), so that no thread sleeps meanwhile. Call it from any thread: `fill`
// runs on the thread that read the request, with the request, and its reply goes out. Only the
// first call counts; when every copy is dropped uncalled, the connection is closed.
class Responder {
public:
    using Fill = std::function<void(const Request&, Response&)>;
    explicit Responder(std::shared_ptr<ReplyTarget> target) : _target(std::move(target)) {}
    void operator()(Fill fill) const { _target->Finish(std::move(fill)); }

private:
    std::shared_ptr<ReplyTarget> _target;
};

// Runs where the request was read, so it must not block: it hands its work on and answers
// through the Responder.
using AsyncHandler = std::function<void(const Request&, Responder)>;
// Takes over a connection whose request upgrades at the socket path (it moves out of the handover).
using SocketTaker = std::function<void(SocketHandover&)>;

struct RouteOptions {
    size_t bodyLimit = 0;     // 0: the front's default
    bool onIoThread = false;  // the handler never blocks (no database): run it where the request was read
};

struct Route {
    std::string method;
    Handler handler;
    RouteOptions options;
    std::string label;   // the path or pattern it was added with, for the metrics
    AsyncHandler async;  // instead of handler
};

// What one listener answers: exact paths, patterns (regex syntax over the decoded path, its groups
// in Request::matches; the simple shapes matched by PathPattern), a fallback for everything else (404 unless set), and optionally the
// socket's upgrade path. Filled before the front starts, read-only afterwards.
class Routes {
public:
    Routes();
    void Add(const std::string& method, const std::string& pattern, Handler handler, RouteOptions options = {});
    void Get(const std::string& p, Handler h, RouteOptions o = {}) { Add("GET", p, std::move(h), o); }
    void Post(const std::string& p, Handler h, RouteOptions o = {}) { Add("POST", p, std::move(h), o); }
    void Put(const std::string& p, Handler h, RouteOptions o = {}) { Add("PUT", p, std::move(h), o); }
    // A handler that answers later, through its Responder (options.onIoThread does not apply).
    void AddAsync(const std::string& method, const std::string& pattern, AsyncHandler handler, RouteOptions options = {});
    void PostAsync(const std::string& p, AsyncHandler h, RouteOptions o = {}) { AddAsync("POST", p, std::move(h), o); }
    void SetFallback(Handler handler, RouteOptions options = {});
    void SetSocket(std::string path, SocketTaker taker);

    // The route for a request (the fallback when none), filling `matches` for a pattern.
    const Route& Find(const std::string& method, const std::string& path, std::vector<std::string>& matches) const;
    const SocketTaker* Socket(const std::string& path) const;

private:
    void Insert(const std::string& pattern, Route route);
    struct Pattern {
        std::optional<PathPattern> plain;  // when it has that shape, matched without the regex
        std::regex re;
        Route route;
    };
    std::unordered_map<std::string, std::vector<Route>> _exact;  // by path
    std::vector<Pattern> _patterns;
    Route _fallback;
    std::string _socketPath;
    SocketTaker _socket;
};

}  // namespace lx::server
