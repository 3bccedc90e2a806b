#pragma once
#include <cstddef>
#include <memory>
#include <string>

namespace lx::server {

class Routes;

// What a connection may take from the server; every one is an option (docs/server-api.md).
struct FrontLimits {
    size_t maxHeaderBytes = 16 * 1024;  // the request line and header fields together
    size_t maxHeaderFields = 100;
    size_t maxBodyBytes = 16 * 1024;    // a route may set its own (RouteOptions::bodyLimit)
    double headTimeout = 10;            // seconds for a whole request head, however slowly it comes
    double bodyTimeout = 10;            // seconds for a whole body
    double keepAliveTimeout = 5;        // seconds an open connection may wait for its next request
    double writeTimeout = 10;           // seconds for a whole reply
    double upgradeTimeout = 5;          // a socket upgrade arrives within this of connecting
    size_t maxConnections = 20000;      // open connections in all, sockets included
    size_t maxConnectionsPerAddress = 64;
    std::string unlimitedAddress;       // a trusted proxy carries many clients: not held to the per-address cap
};

// The asynchronous front (Boost.Beast over Asio): one or more listeners, each answering from its
// own Routes, served by `ioThreads` threads that only parse and write; handlers run on
// `workerThreads` threads (they may block on the database) unless their route says otherwise.
class HttpFront {
public:
    HttpFront(FrontLimits limits, int ioThreads, int workerThreads);
    ~HttpFront();
    // Binds a listener answering from `routes` (which must outlive the front). A connection's
    // first request head must arrive within `firstHeadTimeout` seconds (0: the head timeout).
    // Returns the bound port (port 0 picks a free one), or -1. Call before Start.
    int Listen(const std::string& host, int port, const Routes& routes, double firstHeadTimeout = 0);
    void Start();
    void CloseListeners();
    // Stops: closes the listeners and every idle connection, lets requests being read or
    // answered finish (up to `graceSeconds`), then stops the threads.
    void Stop(double graceSeconds);
    void Wait();  // until Stop has finished
    size_t Connections() const;  // open HTTP connections (not upgraded sockets)

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace lx::server
