#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace lx {

struct HttpRequest {
    // The player's own requests (sign-in, board, score) never wait behind background work
    // (catalogues, clips, analytics, configuration): each lane has its own workers.
    enum class Lane { Player, Background };
    std::string method = "GET";
    std::string url;
    std::map<std::string, std::string> headers;
    std::string body;
    double timeoutSeconds = 15;
    double connectTimeoutSeconds = 10;
    std::string downloadToFile;  // non-empty: stream the body into this file (atomically renamed)
    Lane lane = Lane::Background;
    // A reply body past this is aborted as it arrives (the response's error says so).
    size_t maxBodyBytes = DefaultMaxBodyBytes;
    // Parse the body as JSON on the worker, so a large reply costs the frame nothing.
    bool parseJson = false;
    static constexpr size_t DefaultMaxBodyBytes = 1u << 20;
};

struct HttpResponse {
    long status = 0;             // HTTP status; 0 when no response arrived
    std::string body;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string error;           // transport error text; empty on a completed exchange
    bool tooLarge = false;       // aborted at the request's byte cap
    // With parseJson: the parsed body, or none when it is not JSON.
    std::shared_ptr<const nlohmann::json> json;
    bool Ok() const { return error.empty() && status >= 200 && status < 300; }
};

// HTTP client: requests run on worker threads, by lane (plain http on the game's own client,
// https through libcurl, loaded for the first such request); the completion runs on the
// main thread through ThreadDispatcher. Every request has a timeout and a byte cap.
class Http {
public:
    using Callback = std::function<void(const HttpResponse&)>;
    static void Send(HttpRequest request, Callback done);
    static void Get(const std::string& url, Callback done, double timeoutSeconds = 15);
    // Blocking variant for tools and tests (never on the game's main thread).
    static HttpResponse SendBlocking(const HttpRequest& request);
    static size_t InFlight();
    // Whether libcurl (and its TLS stack) was loaded: only an https request needs it.
    static bool CurlLoaded();
    // Stops the workers: transfers in flight are aborted, queued requests complete with an error.
    static void Shutdown();
};

}  // namespace lx
