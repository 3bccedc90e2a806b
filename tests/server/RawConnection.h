#pragma once
// A plain TCP connection for tests that speak HTTP byte by byte (the limits and deadlines).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace lx::server::test {

class RawConnection {
public:
    // Connects to 127.0.0.1:port from `from` (any 127.x.y.z address: the kernel routes them all
    // to loopback, so a test can be several clients).
    explicit RawConnection(int port, const char* from = "127.0.0.1") {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, from, &local.sin_addr);
        ::bind(_fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
        connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
        int one = 1;
        setsockopt(_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawConnection() { Close(); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    bool Send(const std::string& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::send(_fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Reads until the peer closes or `seconds` pass; returns what came.
    std::string ReadAll(double seconds) {
        std::string out;
        const auto until = Deadline(seconds);
        while (!Closed(until, &out)) {
        }
        return out;
    }
    // Reads one reply's head and, when it has a length, its body (keep-alive connections).
    std::string ReadReply(double seconds) {
        std::string out;
        const auto until = Deadline(seconds);
        while (true) {
            const size_t head = out.find("\r\n\r\n");
            if (head != std::string::npos) {
                const size_t cl = out.find("Content-Length: ");
                const size_t length = cl == std::string::npos ? 0 : std::stoul(out.substr(cl + 16));
                if (out.size() >= head + 4 + length) return out;
            }
            if (Closed(until, &out)) return out;
        }
    }
    // Whether the peer has closed (or reset) the connection within `seconds`.
    bool ClosedWithin(double seconds) {
        std::string ignored;
        const auto until = Deadline(seconds);
        while (!Closed(until, &ignored)) {
        }
        return _eof;
    }
    void Close() {
        if (_fd >= 0) ::close(_fd);
        _fd = -1;
    }
    bool connected = false;

private:
    static std::chrono::steady_clock::time_point Deadline(double seconds) {
        return std::chrono::steady_clock::now() +
               std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
    }
    // One wait for data before `until`; true once the connection ended or the time is up.
    bool Closed(std::chrono::steady_clock::time_point until, std::string* into) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return true;
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return true;
        char buf[65536];
        ssize_t n = ::recv(_fd, buf, sizeof buf, 0);
        if (n <= 0) {
            _eof = true;
            return true;
        }
        into->append(buf, static_cast<size_t>(n));
        return false;
    }
    int _fd = -1;
    bool _eof = false;
};

}  // namespace lx::server::test
