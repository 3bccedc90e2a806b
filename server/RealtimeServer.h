#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace lx::server {

class TokenSigner;

struct RealtimeOptions {
    std::string host = "127.0.0.1";
    int port = 0;                   // 0 picks a free one
    int idleTimeoutSeconds = 60;    // no frame for this long closes a connection (pings at half)
    int maxConnections = 10000;     // open plus still handshaking
    size_t maxMessageBytes = 4096;  // larger data frames close the connection (1009)
};

// The realtime socket: a WebSocket on a listener of its own (GET /v1/ws), authenticated by the
// session token before the upgrade. It answers pings and close handshakes and carries nothing
// else yet; data frames are read and dropped.
class RealtimeServer {
public:
    RealtimeServer(RealtimeOptions options, const TokenSigner& signer);
    ~RealtimeServer();
    int Bind();   // returns the bound port, or -1
    void Start(); // runs the listener on its own threads
    // Closes every connection with 1001 "server shutting down" (waiting up to `graceSeconds`
    // for the close handshakes), then stops the threads.
    void Stop(double graceSeconds = 2.0);
    size_t Connections() const;

    struct Impl;  // the listener's state, opaque to everyone but its connections

private:
    std::unique_ptr<Impl> _impl;
};

}  // namespace lx::server
