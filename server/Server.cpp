/*
 * Builds the backend from its options and runs it. The constructor opens storage, wires the API
 * and service routes into the HTTP server and applies its limits, but binds no port. Bind then
 * claims the HTTP and realtime ports, Serve runs both listeners and blocks, and Stop ends them
 * from another thread. Bind must succeed before Serve is called.
 */
#include "Server.h"

#include "RealtimeServer.h"
#include "ServerLog.h"
#include "api/Api.h"
#include "api/ServicesApi.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace lx::server {

Server::Server(ServerOptions options) : _options(std::move(options)) {
    // hardware_concurrency may return 0 when the count is unknown, so at least one core is
    // assumed.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // A keep-alive connection holds a pool thread for its lifetime: keep plenty of them.
    if (_options.threads == 0) _options.threads = std::max(64, 4 * cores);
    const std::string url = _options.DatabaseUrl();
    const bool pg = url.rfind("postgres", 0) == 0;
    // With 8 cores the pool has max(64, 32) = 64 threads; PostgreSQL then gets min(16, 16) = 16
    // connections, while SQLite gets 64, one per thread.
    if (_options.dbConnections == 0) _options.dbConnections = pg ? std::min(16, 2 * cores) : _options.threads;
    _storage = std::make_unique<Storage>(url, static_cast<size_t>(_options.dbConnections));
    _storage->Migrate();
    _api.reset(new ApiContext{_options, *_storage, TokenSigner(_options.signingKey), RateLimiter(_options.rateLimit),
                              RateLimiter(_options.authRateLimit)});

    _http = std::make_unique<httplib::Server>();
    auto& http = *_http;
    const int threads = _options.threads;
    // httplib calls this when listening starts, after the constructor has returned, so the count
    // is captured by value. The server owns and deletes the pool.
    http.new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    // Without this every small reply waits for the client's delayed ACK (~40 ms).
    http.set_tcp_nodelay(true);
    // Seconds an idle connection may keep its pool thread before it is closed.
    http.set_keep_alive_timeout(2);
    http.set_keep_alive_max_count(100000);
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);
    http.set_payload_max_length(_options.maxBodyBytes);
    // Runs for error statuses, including those a route has already answered. A reply with a body
    // passes unchanged; only httplib's own bare errors, such as an unmatched path or an oversized
    // body, get the JSON form here.
    http.set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        const char* code = res.status == 404 ? "not_found" : res.status == 413 ? "too_large" : "bad_request";
        std::string message = res.status == 404 ? "Not found." : res.status == 413 ? "Request too large." : "Bad request.";
        res.set_content(nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump(), "application/json");
        return httplib::Server::HandlerResponse::Handled;
    }));
    // Last stop for exceptions that leave a handler. The detail goes to the log only, and the
    // client sees a fixed text.
    http.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        LogError("request failed", {{"path", req.path}, {"error", what}});
        res.status = 500;
        res.set_content(R"({"error":{"code":"internal","message":"Internal error."}})", "application/json");
    });
    // Decided once, here: the log level must be set before construction, as raising it to debug
    // later installs no request logger.
    if (ServerLog::Enabled(LogLevel::Debug)) {
        // Paths and statuses only: headers and bodies carry keys and tokens.
        http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
            ServerLog::Write(LogLevel::Debug, "request",
                             {{"method", req.method}, {"path", req.path}, {"status", res.status}, {"remote", req.remote_addr}});
        });
    }
    InstallRoutes(http, *_api);
    const std::string remoteConfig =
        _options.remoteConfigFile.empty() ? _options.dataDir + "/remote-config.json" : _options.remoteConfigFile;
    _services.reset(new ServiceContent{RemoteValues(remoteConfig), GeoLookup(_options.geoipCountry, _options.geoipCity),
                                       _options.promoDir.empty() ? _options.dataDir + "/promo" : _options.promoDir,
                                       _options.trustProxy});
    _services->remoteValues.Reload();
    InstallServiceRoutes(http, *_api, *_services);
}

void Server::ReloadRemoteConfig() { _services->remoteValues.Reload(); }

// Defined here because the header only forward-declares the member types. Members die in reverse
// order, so the listeners go before the services, API and storage their handlers use.
Server::~Server() = default;

int Server::Bind() {
    const int port = _options.port == 0 ? _http->bind_to_any_port(_options.host)
                                        : (_http->bind_to_port(_options.host, _options.port) ? _options.port : -1);
    if (port <= 0) return -1;
    RealtimeOptions ws;
    ws.host = _options.wsHost.empty() ? _options.host : _options.wsHost;
    // With HTTP on 7350 the default is 7351. An explicit --ws-listen port wins, including 0 for a
    // free one.
    ws.port = _options.wsPort >= 0 ? _options.wsPort : _options.port == 0 ? 0 : _options.port + 1;
    ws.idleTimeoutSeconds = _options.wsIdleTimeout;
    ws.maxConnections = _options.wsMaxConnections;
    _realtime = std::make_unique<RealtimeServer>(ws, _api->signer);
    _realtimePort = _realtime->Bind();
    if (_realtimePort <= 0) {
        LogError("cannot listen for the realtime socket", {{"host", ws.host}, {"port", ws.port}});
        return -1;
    }
    return port;
}

bool Server::Serve() {
    // Must come first, since listen_after_bind does not return until the HTTP server stops.
    if (_realtime) _realtime->Start();
    return _http->listen_after_bind();
}

void Server::Stop() {
    _http->stop();
    // Null when Bind was not reached or failed on the HTTP port.
    if (_realtime) _realtime->Stop();
}

}  // namespace lx::server
