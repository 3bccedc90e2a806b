#pragma once
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

namespace lx::test {

// A loopback HTTP server for one test: add routes to `server`, then Start().
struct LocalHttpServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    void Start() {
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~LocalHttpServer() {
        if (thread.joinable()) {
            server.stop();
            thread.join();
        }
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

}  // namespace lx::test
