#pragma once
#include "ServerOptions.h"

#include <memory>

namespace httplib {
class Server;
}

namespace lx::server {

class Storage;
class RealtimeServer;
struct ApiContext;
struct ServiceContent;

// The backend process: storage, the API and the HTTP listener.
class Server {
public:
    explicit Server(ServerOptions options);  // opens and migrates the database (throws on failure)
    ~Server();
    int Bind();        // returns the bound HTTP port, or -1 (the realtime socket binds too)
    int RealtimePort() const { return _realtimePort; }
    bool Serve();      // blocks until Stop
    void Stop();
    void ReloadRemoteConfig();  // SIGHUP

private:
    ServerOptions _options;
    std::unique_ptr<Storage> _storage;
    std::unique_ptr<ApiContext> _api;
    std::unique_ptr<ServiceContent> _services;
    std::unique_ptr<httplib::Server> _http;
    std::unique_ptr<RealtimeServer> _realtime;
    int _realtimePort = -1;
};

}  // namespace lx::server
