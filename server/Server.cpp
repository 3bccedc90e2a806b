#include "Server.h"

#include "RealtimeServer.h"
#include "ServerLog.h"
#include "api/Api.h"
#include "api/ServicesApi.h"
#include "front/HttpFront.h"
#include "front/Routes.h"
#include "metrics/Metrics.h"
#include "web/WebRoot.h"

#include <algorithm>
#include <sched.h>
#include <thread>

namespace lx::server {

namespace {

// A plain GET of the socket's path is told to upgrade.
void AddSocketRoutes(Routes& routes, RealtimeServer& realtime) {
    routes.SetSocket("/v1/ws", [&realtime](SocketHandover& h) { realtime.Take(h); });
    routes.Get("/v1/ws", [](const Request&, Response& res) {
        res.Set(426, R"({"error":{"code":"upgrade_required","message":"A WebSocket upgrade is required."}})");
        res.headers = {{"Upgrade", "websocket"}, {"Connection", "Upgrade"}};
    }, {.onIoThread = true});
}

}  // namespace

Server::Server(ServerOptions options) : _options(std::move(options)) {
    // The cores this process may run on (taskset, a container's cpuset), not the machine's: a
    // front thread per core of the machine on fewer cores leaves connections waiting for their
    // thread's turn (measured: p99 16-28 ms for reads whose p50 was 0.1-0.3 ms).
    cpu_set_t allowed;
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? std::max(1, CPU_COUNT(&allowed))
                          : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // Handlers that wait on the database run on these; connections do not hold them.
    if (_options.threads == 0) _options.threads = std::max(64, 4 * cores);
    if (_options.ioThreads == 0) _options.ioThreads = cores;
    const std::string url = _options.DatabaseUrl();
    const bool pg = url.rfind("postgres", 0) == 0;
    // On SQLite the front's threads read too (api/Api.cpp): a connection for every thread that may.
    if (_options.dbConnections == 0)
        _options.dbConnections = pg ? std::min(16, 2 * cores) : _options.threads + _options.ioThreads;
    _storage = std::make_unique<Storage>(url, static_cast<size_t>(_options.dbConnections),
                                         ScoreRiseBound{_options.scoreRisePerMinute, _options.scoreRiseBurst});
    _storage->Migrate();
    _api.reset(new ApiContext{_options, *_storage, TokenSigner(_options.signingKey), RateLimiter(_options.rateLimit),
                              RateLimiter(_options.authRateLimit)});
    const std::string remoteConfig =
        _options.remoteConfigFile.empty() ? _options.dataDir + "/remote-config.json" : _options.remoteConfigFile;
    _services.reset(new ServiceContent{RemoteValues(remoteConfig), GeoLookup(_options.geoipCountry, _options.geoipCity),
                                       _options.promoDir.empty() ? _options.dataDir + "/promo" : _options.promoDir,
                                       _options.trustProxy,
                                       EventQuota({_options.installEventsPerSecond, _options.installEventsPerDay},
                                                  {_options.addressEventsPerSecond, _options.addressEventsPerDay})});
    _services->remoteValues.Reload();

    RealtimeOptions ws;
    ws.idleTimeoutSeconds = _options.wsIdleTimeout;
    ws.maxConnections = _options.wsMaxConnections;
    ws.banned = [storage = _storage.get()](const std::string& id) { return storage->Banned(id); };
    _realtime = std::make_unique<RealtimeServer>(ws, _api->signer);
    _storage->OnModerationChange([realtime = _realtime.get()] { realtime->CloseBanned(); });

    _routes = std::make_unique<Routes>();
    InstallRoutes(*_routes, *_api);
    InstallServiceRoutes(*_routes, *_api, *_services);
    AddSocketRoutes(*_routes, *_realtime);
    if (!_options.webRoot.empty()) {
        // Whatever no API route takes is one of the page's files, or a 404.
        _web = std::make_unique<WebRoot>(_options.webRoot, _options.webCsp);
        _routes->SetFallback(_web->Fallback(), {.onIoThread = true});
        LogInfo("serving the browser build", {{"dir", _options.webRoot}});
    }
    _front = std::make_unique<HttpFront>(_options.Limits(), _options.ioThreads, _options.threads);
    auto& metrics = Metrics::Global();
    metrics.AddGauge("lexorra_http_connections", "Open HTTP connections (sockets not counted).",
                     [this] { return static_cast<double>(_front->Connections()); });
    metrics.AddGauge("lexorra_sockets", "Open realtime sockets.", [this] { return static_cast<double>(_realtime->Connections()); });
}

void Server::ReloadRemoteConfig() { _services->remoteValues.Reload(); }

Server::~Server() {
    _storage->OnModerationChange(nullptr);
    Metrics::Global().ClearGauges();
}

int Server::Bind() {
    const int port = _front->Listen(_options.host, _options.port, *_routes);
    if (port <= 0) return -1;
    _realtimePort = port;
    // Operators who split them (and games built for a port of its own) get the socket on a
    // second listener that answers nothing else.
    const std::string wsHost = _options.wsHost.empty() ? _options.host : _options.wsHost;
    const bool split =
        _options.wsPort >= 0 && (_options.wsPort == 0 || wsHost != _options.host || _options.wsPort != _options.port);
    if (split) {
        _socketRoutes = std::make_unique<Routes>();
        AddSocketRoutes(*_socketRoutes, *_realtime);
        _realtimePort = _front->Listen(wsHost, _options.wsPort, *_socketRoutes, _options.Limits().upgradeTimeout);
        if (_realtimePort <= 0) {
            LogError("cannot listen for the realtime socket", {{"host", wsHost}, {"port", _options.wsPort}});
            return -1;
        }
    }
    if (_options.metricsPort >= 0) {
        // The operator's listener: nothing but the figures, never on the public port.
        _metricsRoutes = std::make_unique<Routes>();
        _metricsRoutes->Get("/metrics", [](const Request&, Response& res) {
            res.Set(200, Metrics::Global().Render(), "text/plain; version=0.0.4; charset=utf-8");
        });
        _metricsPort = _front->Listen(_options.metricsHost, _options.metricsPort, *_metricsRoutes);
        if (_metricsPort <= 0) {
            LogError("cannot listen for the metrics", {{"host", _options.metricsHost}, {"port", _options.metricsPort}});
            return -1;
        }
    }
    return port;
}

bool Server::Serve() {
    _front->Start();
    _front->Wait();
    return true;
}

void Server::Stop() {
    _front->CloseListeners();
    _realtime->Shutdown(2.0);
    _front->Stop(5.0);
}

}  // namespace lx::server
