#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace lx {

// How a connection ended (or why it never opened).
struct WebSocketClose {
    int code = 1006;         // the close frame's code; 1006 when the connection just ended
    std::string reason;      // the close frame's reason
    std::string error;       // what went wrong, when it was not a close handshake
    int httpStatus = 0;      // a refused upgrade's status (401…); 0 when no HTTP reply came
    bool wasOpen = false;    // the upgrade had succeeded
    bool reachedPeer = false;  // a TCP connection was made (false: unreachable, refused, timed out)
};

// A client WebSocket. Desktop: Boost.Beast on one shared I/O thread; browser: the browser's
// own WebSocket. Events arrive on the main thread through ThreadDispatcher (which wakes a
// sleeping frame loop), and only while this object lives.
class WebSocket {
public:
    struct Options {
        std::string url;          // ws://host:port/path?query
        std::string bearerToken;  // Authorization: Bearer on the desktop; a "token" query parameter in the browser
        double connectTimeoutSeconds = 30;
        // Silence for half this long sends a ping; for all of it, the connection is dropped.
        double idleTimeoutSeconds = 60;
    };
    enum class State { Closed, Connecting, Open, Closing };

    std::function<void()> onOpen;
    std::function<void(const WebSocketClose&)> onClose;  // once per Connect, after onOpen or instead of it

    WebSocket();
    ~WebSocket();  // an open socket sends a going-away close (waiting at most a second)
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    void Connect(Options options);  // Closed only; otherwise ignored
    void Close(int code = 1000, const std::string& reason = "");
    State GetState() const { return _state; }

    // Connection attempts whose outcome the main thread has not yet seen (the harness holds
    // its waits for them, as for HTTP replies).
    static size_t Connecting() { return _connecting; }

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    State _state = State::Closed;
    std::shared_ptr<int> _life = std::make_shared<int>(0);
    static inline std::atomic<size_t> _connecting{0};
};

}  // namespace lx
