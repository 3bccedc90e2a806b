#include "platform/Http.h"

// The desktop client (libcurl); the browser build uses HttpFetch.cpp.
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/HttpPlain.h"
#include "platform/Log.h"
#include "platform/SharedLibrary.h"
#include "platform/ThreadDispatcher.h"

namespace lx {

namespace {

struct Job {
    HttpRequest request;
    Http::Callback done;
};

// One queue and its workers per lane. Background work is one request at a time, as before;
// the player's lane has two workers, so a score write in flight does not hold up the board.
struct Lane {
    std::deque<Job> jobs;
    std::condition_variable cv;
    std::vector<std::thread> threads;
    size_t workers;
};
std::mutex g_mutex;
Lane g_lanes[2] = {{{}, {}, {}, 2}, {{}, {}, {}, 1}};  // by HttpRequest::Lane
bool g_stop = false;
// Read by transfers in flight: a game that is closing does not wait for a stalled download.
std::atomic<bool> g_closing{false};

void StopWorkers() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_stop = true;
        g_closing = true;
    }
    for (Lane& lane : g_lanes) {
        lane.cv.notify_all();
        for (auto& t : lane.threads)
            if (t.joinable()) t.join();
        lane.threads.clear();
    }
}
// Joins the workers at process exit: a still-joinable std::thread would terminate the process.
struct Workers {
    ~Workers() { StopWorkers(); }
};
Workers g_workers;
std::atomic<size_t> g_inFlight{0};

// libcurl's calls, bound on the first request that needs them (https, on the worker thread)
// rather than at exec: it and the TLS, SSH, LDAP and Kerberos libraries it brings are a good
// part of the start and ~9 MiB resident.
struct Curl {
    decltype(&::curl_global_init) globalInit = nullptr;
    decltype(&::curl_easy_init) easyInit = nullptr;
    decltype(&::curl_easy_setopt) setopt = nullptr;
    decltype(&::curl_easy_perform) perform = nullptr;
    decltype(&::curl_easy_getinfo) getinfo = nullptr;
    decltype(&::curl_easy_cleanup) cleanup = nullptr;
    decltype(&::curl_easy_strerror) strerror = nullptr;
    decltype(&::curl_slist_append) slistAppend = nullptr;
    decltype(&::curl_slist_free_all) slistFreeAll = nullptr;
    bool bound = false;
    std::string error;
};

std::atomic<bool> g_curlLoaded{false};

const Curl& CurlLibrary() {
    static Curl c;
    static std::once_flag once;
    std::call_once(once, [] {
        g_curlLoaded = true;
        static SharedLibrary lib("libcurl.so.4");
        c.bound = lib.Load() && lib.Bind(c.globalInit, "curl_global_init") && lib.Bind(c.easyInit, "curl_easy_init") &&
                  lib.Bind(c.setopt, "curl_easy_setopt") && lib.Bind(c.perform, "curl_easy_perform") &&
                  lib.Bind(c.getinfo, "curl_easy_getinfo") && lib.Bind(c.cleanup, "curl_easy_cleanup") &&
                  lib.Bind(c.strerror, "curl_easy_strerror") && lib.Bind(c.slistAppend, "curl_slist_append") &&
                  lib.Bind(c.slistFreeAll, "curl_slist_free_all") && c.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!c.bound) {
            c.error = lib.Error().empty() ? "curl_global_init failed" : lib.Error();
            LogError() << "http: " << c.error;
        }
    });
    return c;
}

// libcurl's write callback: returning short makes it abort at once.
size_t WriteBody(char* data, size_t size, size_t n, void* user) {
    const size_t bytes = size * n;
    return static_cast<HttpSink*>(user)->Write(data, bytes) ? bytes : 0;
}
int AbortWhenClosing(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) { return g_closing ? 1 : 0; }

size_t WriteHeader(char* data, size_t size, size_t n, void* user) {
    std::string line(data, size * n);
    auto colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        std::string value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ')) value.erase(value.begin());
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n')) value.pop_back();
        (*static_cast<std::map<std::string, std::string>*>(user))[name] = value;
    }
    return size * n;
}

// Strips query strings so tokens passed in URLs never reach the log.
std::string UrlForLog(const std::string& url) {
    auto q = url.find('?');
    return q == std::string::npos ? url : url.substr(0, q) + "?…";
}

void WorkerLoop(Lane* lane) {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(g_mutex);
            lane->cv.wait(lock, [lane] { return g_stop || !lane->jobs.empty(); });
            if (g_stop && lane->jobs.empty()) return;
            job = std::move(lane->jobs.front());
            lane->jobs.pop_front();
        }
        HttpResponse response;
        if (g_closing) response.error = "not sent: the game is closing";
        else response = Http::SendBlocking(job.request);
        if (job.request.parseJson && response.error.empty())
            response.json = std::make_shared<const nlohmann::json>(nlohmann::json::parse(response.body, nullptr, false));
        auto done = std::move(job.done);
        ThreadDispatcher::Post([done, response = std::move(response)]() {
            --g_inFlight;
            if (done) done(response);
        });
    }
}

// Called with g_mutex held.
void EnsureWorkers(Lane& lane) {
    if (!lane.threads.empty()) return;
    g_stop = false;
    g_closing = false;
    for (size_t i = 0; i < lane.workers; ++i) lane.threads.emplace_back(WorkerLoop, &lane);
}

}  // namespace

namespace {
// A connection made before libcurl was loaded, handed to it as its first socket.
struct Preconnected {
    int fd = -1;        // not yet handed over
    int handedOut = -1;  // handed over, not yet told to libcurl as connected
};
curl_socket_t OpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
    auto* pre = static_cast<Preconnected*>(user);
    if (pre->fd >= 0) return pre->handedOut = std::exchange(pre->fd, -1);
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}
int SocketOptions(void* user, curl_socket_t fd, curlsocktype) {
    auto* pre = static_cast<Preconnected*>(user);
    if (fd != pre->handedOut) return CURL_SOCKOPT_OK;
    pre->handedOut = -1;  // a later socket may get the same number
    return CURL_SOCKOPT_ALREADY_CONNECTED;
}

// The exchange through libcurl (https, and whatever the plain client hands over).
void SendWithCurl(const HttpRequest& req, const std::string& url, long redirects, std::chrono::steady_clock::time_point started,
                  HttpSink& sink, HttpResponse& res) {
    // An https server out of reach is known before libcurl and the TLS stack are loaded (the
    // promotion catalogue tries https first, then http).
    Preconnected pre;
    pre.fd = ConnectForTls(url, req, g_closing, res.error);
    if (pre.fd == -1) return;
    struct CloseUnused {
        Preconnected& pre;
        ~CloseUnused() {
            if (pre.fd >= 0) ::close(pre.fd);
        }
    } closeUnused{pre};
    const Curl& c = CurlLibrary();
    if (!c.bound) { res.error = "no HTTP client: " + c.error; return; }
    CURL* curl = c.easyInit();
    if (!curl) { res.error = "curl init failed"; return; }
    curl_slist* headers = nullptr;
    for (auto& [k, v] : req.headers) headers = c.slistAppend(headers, (k + ": " + v).c_str());
    c.setopt(curl, CURLOPT_URL, url.c_str());
    c.setopt(curl, CURLOPT_HTTPHEADER, headers);
    // The request's time runs from its start, whoever connected or sent first.
    const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    c.setopt(curl, CURLOPT_TIMEOUT_MS, std::max(1L, long((req.timeoutSeconds - spent) * 1000)));
    c.setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(req.connectTimeoutSeconds * 1000));
    c.setopt(curl, CURLOPT_NOSIGNAL, 1L);
    c.setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    c.setopt(curl, CURLOPT_MAXREDIRS, redirects);
    c.setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    c.setopt(curl, CURLOPT_NOPROGRESS, 0L);
    c.setopt(curl, CURLOPT_XFERINFOFUNCTION, AbortWhenClosing);
    c.setopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
    c.setopt(curl, CURLOPT_HEADERDATA, &res.headers);
    if (req.method == "GET") {
        c.setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        c.setopt(curl, CURLOPT_CUSTOMREQUEST, req.method.c_str());
        c.setopt(curl, CURLOPT_POSTFIELDS, req.body.c_str());
        c.setopt(curl, CURLOPT_POSTFIELDSIZE, long(req.body.size()));
    }
    c.setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    c.setopt(curl, CURLOPT_WRITEDATA, &sink);
    if (pre.fd >= 0) {
        c.setopt(curl, CURLOPT_OPENSOCKETFUNCTION, OpenSocket);
        c.setopt(curl, CURLOPT_OPENSOCKETDATA, &pre);
        c.setopt(curl, CURLOPT_SOCKOPTFUNCTION, SocketOptions);
        c.setopt(curl, CURLOPT_SOCKOPTDATA, &pre);
    }
    // A length announced past the cap is refused before any of the body comes.
    if (req.maxBodyBytes < size_t(INT64_MAX)) c.setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(req.maxBodyBytes));
    CURLcode rc = c.perform(curl);
    if (rc == CURLE_FILESIZE_EXCEEDED) sink.tooLarge = true;
    else if (rc != CURLE_OK && !sink.tooLarge) res.error = c.strerror(rc);
    c.getinfo(curl, CURLINFO_RESPONSE_CODE, &res.status);
    c.slistFreeAll(headers);
    c.cleanup(curl);
}
}  // namespace

HttpResponse Http::SendBlocking(const HttpRequest& req) {
    const auto started = std::chrono::steady_clock::now();
    HttpResponse res;
    FILE* file = nullptr;
    std::string tmpPath;
    HttpSink sink;
    sink.body = &res.body;
    sink.cap = req.maxBodyBytes;
    if (!req.downloadToFile.empty()) {
        tmpPath = req.downloadToFile + ".part";
        file = std::fopen(tmpPath.c_str(), "wb");
        if (!file) {
            res.error = "cannot write " + tmpPath;
            return res;
        }
        sink.file = file;
    }
    // Plain http goes without libcurl, so the TLS stack is loaded only for https.
    int redirects = 5;
    std::string handOff = req.url;
    if (IsPlainHttpUrl(req.url)) {
        handOff.clear();
        SendPlainHttp(req, sink, res, g_closing, redirects, handOff);
    }
    if (!handOff.empty() && res.error.empty() && !sink.tooLarge) {
        res.status = 0;
        SendWithCurl(req, handOff, redirects, started, sink, res);
    }
    if (sink.tooLarge) {
        res.tooLarge = true;
        res.body.clear();
        res.error = "reply larger than " + std::to_string(req.maxBodyBytes) + " bytes; aborted";
    }
    if (file) {
        std::fclose(file);
        std::error_code ec;
        if (res.Ok()) std::filesystem::rename(tmpPath, req.downloadToFile, ec);
        else std::filesystem::remove(tmpPath, ec);
        if (ec) res.error = "cannot move download into place: " + ec.message();
    }
    if (!res.error.empty()) LogInfo() << "http " << req.method << " " << UrlForLog(req.url) << ": " << res.error;
    return res;
}

void Http::Send(HttpRequest request, Callback done) {
    std::lock_guard<std::mutex> lock(g_mutex);
    Lane& lane = g_lanes[request.lane == HttpRequest::Lane::Player ? 0 : 1];
    EnsureWorkers(lane);
    ++g_inFlight;
    lane.jobs.push_back({std::move(request), std::move(done)});
    lane.cv.notify_one();
}

void Http::Get(const std::string& url, Callback done, double timeoutSeconds) {
    HttpRequest r;
    r.url = url;
    r.timeoutSeconds = timeoutSeconds;
    Send(std::move(r), std::move(done));
}

size_t Http::InFlight() { return g_inFlight.load(); }

bool Http::CurlLoaded() { return g_curlLoaded.load(); }

void Http::Shutdown() { StopWorkers(); }

}  // namespace lx
#endif  // __EMSCRIPTEN__
