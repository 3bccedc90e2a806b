#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace lx::server {

class TokenSigner;

struct SocketHandover;

struct RealtimeOptions {
    int idleTimeoutSeconds = 60;    // no frame for this long closes a connection (pings at half)
    int maxConnections = 10000;     // authenticated: open, or completing their upgrade
    size_t maxMessageBytes = 4096;  // larger data frames close the connection (1009)
    std::function<bool(const std::string& userId)> banned;  // refused at the upgrade (403) when true
};

// The realtime socket (GET /v1/ws): the front hands it each upgrade request with its connection;
// the session token is checked before the upgrade. It answers pings and close handshakes and
// carries nothing else yet; data frames are read and dropped. Its sockets run on the front's
// threads.
class RealtimeServer {
public:
    RealtimeServer(RealtimeOptions options, const TokenSigner& signer);
    ~RealtimeServer();
    void Take(SocketHandover& handover);
    // Closes every socket with 1001 "server shutting down", waiting up to `graceSeconds` for
    // the close handshakes; later upgrades are refused.
    void Shutdown(double graceSeconds = 2.0);
    // Closes the open sockets of banned players with 1008 "account banned".
    void CloseBanned();
    size_t Connections() const;

    struct Impl;  // the listener's state, opaque to everyone but its connections

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace lx::server
