// The engine's WebSocket client against peers that misbehave: nobody listening, and a server
// that takes the connection but never answers the upgrade.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <thread>

#include "platform/ThreadDispatcher.h"
#include "platform/WebSocket.h"

namespace lx::test {
namespace {

// A loopback listener that accepts (through the kernel's backlog) and never says a word.
struct SilentListener {
    // The port is kept in host byte order, ready to be put into a URL.
    int fd = -1, port = 0;
    SilentListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port asked for is 0 and the kernel picks a free one at bind;
        // getsockname() then tells which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 8);
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
    }
    // Closing gives the port up, which the free-port probe below depends on.
    ~SilentListener() { ::close(fd); }
};

// Takes over ws.onClose and pumps the dispatcher on the calling thread, since the close event is
// delivered from Drain(). Returns empty if no close arrives within `seconds`.
std::optional<WebSocketClose> RunUntilClosed(WebSocket& ws, double seconds) {
    std::optional<WebSocketClose> closed;
    ws.onClose = [&](const WebSocketClose& c) { closed = c; };
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!closed && std::chrono::steady_clock::now() < until) {
        ThreadDispatcher::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return closed;
}

TEST(WebSocketClient, FailuresArriveOnTheMainThreadAndSayWhere) {
    SilentListener silent;
    const int freePort = [] {
        SilentListener probe;
        return probe.port;  // closed again: nothing listens there now
    }();
    // `error` is a part of the message to look for, not the whole text.
    struct Case {
        const char* what;
        std::string url;
        bool reachedPeer;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"nobody listening", "ws://127.0.0.1:" + std::to_string(freePort) + "/v1/ws", false, "refused"},
        {"no answer to the upgrade", "ws://127.0.0.1:" + std::to_string(silent.port) + "/v1/ws", true, "timed out"},
        {"not a ws address", "http://127.0.0.1:1/v1/ws", false, "not a ws:// address"},
    };
    for (const auto& c : cases) {
        WebSocket ws;
        bool opened = false;
        ws.onOpen = [&] { opened = true; };
        const auto start = std::chrono::steady_clock::now();
        // The 0.3 is the upgrade timeout in seconds, short so that the silent server case ends
        // quickly.
        ws.Connect({c.url, "token", 0.3, 60});
        // Holds for the malformed address too: Connect() does not report a failure on the spot, so
        // the caller sees the same order of events in all three cases.
        EXPECT_EQ(ws.GetState(), WebSocket::State::Connecting) << c.what;
        // This count is shared by all sockets, so a case that left an attempt behind would upset
        // the next one.
        EXPECT_EQ(WebSocket::Connecting(), 1u) << c.what;
        auto closed = RunUntilClosed(ws, 5);
        ASSERT_TRUE(closed) << c.what;
        EXPECT_FALSE(opened) << c.what;
        EXPECT_FALSE(closed->wasOpen) << c.what;
        EXPECT_EQ(closed->reachedPeer, c.reachedPeer) << c.what;
        EXPECT_NE(closed->error.find(c.error), std::string::npos) << c.what << ": " << closed->error;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.what;
        EXPECT_EQ(ws.GetState(), WebSocket::State::Closed) << c.what;
        EXPECT_EQ(WebSocket::Connecting(), 0u) << c.what;
    }
}

TEST(WebSocketClient, CloseWhileConnectingEndsTheAttemptAndDestroyingNeverWaitsLong) {
    SilentListener silent;
    WebSocket ws;
    // The 30 s timeout is far beyond the 5 s wait below, so only Close() can bring the event in
    // time.
    ws.Connect({"ws://127.0.0.1:" + std::to_string(silent.port) + "/v1/ws", "", 30, 60});
    ws.Close();
    auto closed = RunUntilClosed(ws, 5);
    ASSERT_TRUE(closed) << "a close during the upgrade does not wait for the 30 s timeout";
    EXPECT_FALSE(closed->wasOpen);

    // Started before the block so that the measured time includes the destructor of `pending`,
    // which goes away in the middle of its upgrade.
    const auto start = std::chrono::steady_clock::now();
    {
        WebSocket pending;
        pending.Connect({"ws://127.0.0.1:" + std::to_string(silent.port) + "/v1/ws", "", 30, 60});
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    ThreadDispatcher::Drain();  // the dropped attempt's event finds its owner gone
    EXPECT_EQ(WebSocket::Connecting(), 0u);
}

}  // namespace
}  // namespace lx::test
