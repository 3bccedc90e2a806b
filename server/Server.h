#pragma once
#include "ServerOptions.h"

#include <memory>

namespace lx::server {

class Storage;
class RealtimeServer;
class WebRoot;
class HttpFront;
class Routes;
struct ApiContext;
struct ServiceContent;

// The backend process: storage, the API, the realtime socket and the front that serves them.
class Server {
public:
    explicit Server(ServerOptions options);  // opens and migrates the database (throws on failure)
    ~Server();
    int Bind();        // returns the bound HTTP port, or -1 (a separate socket listener binds too)
    int RealtimePort() const { return _realtimePort; }
    int MetricsPort() const { return _metricsPort; }  // -1 without --metrics-listen
    bool Serve();      // blocks until Stop
    void Stop();
    void ReloadRemoteConfig();  // SIGHUP

private:
    ServerOptions _options;
    std::unique_ptr<Storage> _storage;
    std::unique_ptr<ApiContext> _api;
    std::unique_ptr<ServiceContent> _services;
    std::unique_ptr<RealtimeServer> _realtime;
    // Declared after what their handlers use, so that they go first.
    std::unique_ptr<WebRoot> _web;
    std::unique_ptr<Routes> _routes, _socketRoutes, _metricsRoutes;
    std::unique_ptr<HttpFront> _front;
    int _realtimePort = -1, _metricsPort = -1;
};

}  // namespace lx::server
