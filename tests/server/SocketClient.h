#pragma once
// A WebSocket client of the realtime socket (Beast), as the tests drive it.
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <string>
#include <thread>
#include <sys/socket.h>

namespace lx::server::test {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

struct SocketClient {
    net::io_context ioc;
    websocket::stream<tcp::socket> ws{ioc};
    websocket::response_type response;
    bool ponged = false;

    // Opens the socket; returns the HTTP status of a refused upgrade (101 when it opened).
    int Open(int port, const std::string& target, const std::string& bearer, double pauseSeconds = 0) {
        ws.next_layer().connect({net::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
        if (pauseSeconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(pauseSeconds));
        if (!bearer.empty())
            ws.set_option(websocket::stream_base::decorator(
                [bearer](websocket::request_type& req) { req.set(beast::http::field::authorization, "Bearer " + bearer); }));
        // The asynchronous handshake keeps the refusal's response (the blocking one drops it).
        response.result(0);
        ws.async_handshake(response, "127.0.0.1", target, [](beast::error_code) {});
        ioc.run();
        ioc.restart();
        return static_cast<int>(response.result_int());
    }
    // Pings, and closes once the pong is in; returns whether it came.
    bool PingThenClose() {
        beast::flat_buffer buffer;
        ws.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind != websocket::frame_type::pong || ponged) return;
            ponged = true;
            ws.async_close({websocket::close_code::normal, "bye"}, [](beast::error_code) {});
        });
        ws.async_ping({}, [](beast::error_code) {});
        ws.async_read(buffer, [](beast::error_code, size_t) {});
        ioc.run_for(std::chrono::seconds(5));
        ioc.restart();
        return ponged;
    }
    // Reads until the socket ends; returns the error (websocket::error::closed after a close frame).
    beast::error_code ReadUntilClosed(double timeoutSeconds) {
        struct timeval tv{static_cast<time_t>(timeoutSeconds), static_cast<suseconds_t>((timeoutSeconds - int(timeoutSeconds)) * 1e6)};
        setsockopt(ws.next_layer().native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        beast::flat_buffer buffer;
        beast::error_code ec;
        while (!ec) ws.read(buffer, ec);
        return ec;
    }
};

}  // namespace lx::server::test
