#pragma once
#include <functional>
#include <map>
#include <string>

namespace lx {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::map<std::string, std::string> headers;
    std::string body;
    double timeoutSeconds = 15;
    double connectTimeoutSeconds = 10;
    std::string downloadToFile;  // non-empty: stream the body into this file (atomically renamed)
};

struct HttpResponse {
    long status = 0;             // HTTP status; 0 when no response arrived
    std::string body;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string error;           // transport error text; empty on a completed exchange
    bool Ok() const { return error.empty() && status >= 200 && status < 300; }
};

// HTTP client: requests run on one worker thread (libcurl); the completion runs on the main
// thread through ThreadDispatcher. Every request has a timeout.
class Http {
public:
    using Callback = std::function<void(const HttpResponse&)>;
    static void Send(HttpRequest request, Callback done);
    static void Get(const std::string& url, Callback done, double timeoutSeconds = 15);
    // Blocking variant for tools and tests (never on the game's main thread).
    static HttpResponse SendBlocking(const HttpRequest& request);
    static size_t InFlight();
    static void Shutdown();  // stops the worker; pending requests complete with an error
};

}  // namespace lx
