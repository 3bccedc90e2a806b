#pragma once
// What the front hands to the socket when a request upgrades: the connection, the request and the
// connection's place under the front's caps. Included by the two Beast files only.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <chrono>
#include <memory>
#include <string>

namespace lx::server {

// A connection's place under the global and per-address caps, given back when destroyed.
class ConnectionSlot {
public:
    virtual ~ConnectionSlot() = default;
    // An authenticated socket counts under the global and the socket caps only: players behind
    // one carrier's address must not be held to the per-address cap.
    virtual void LeaveAddressCap() = 0;
};

struct SocketHandover {
    boost::beast::tcp_stream stream;
    boost::beast::http::request<boost::beast::http::string_body> request;
    std::string remoteAddress;
    std::shared_ptr<ConnectionSlot> slot;
};

}  // namespace lx::server
