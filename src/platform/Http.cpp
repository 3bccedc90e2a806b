/*
 * Runs HTTP requests one at a time on a worker thread that starts with the first Send. Send queues
 * a job under g_mutex, WorkerLoop takes it and performs it through SendBlocking, and the result is
 * posted to ThreadDispatcher, where the caller's callback runs. libcurl is loaded at run time, so
 * its functions are called through the table that CurlLibrary fills once. Shutdown and the Worker
 * destructor both set g_stop and join the thread.
 */
#include "platform/Http.h"

// The desktop client (libcurl); the browser build uses HttpFetch.cpp.
#ifndef __EMSCRIPTEN__
#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Log.h"
#include "platform/SharedLibrary.h"
#include "platform/ThreadDispatcher.h"

namespace lx {

namespace {

struct Job {
    HttpRequest request;
    Http::Callback done;
};

// Guards g_jobs and g_stop, and also the starting of the worker in Send.
std::mutex g_mutex;
std::condition_variable g_cv;
std::deque<Job> g_jobs;
bool g_stop = false;
// Joins the worker at process exit: a still-joinable std::thread would terminate the process.
struct Worker {
    std::thread thread;
    ~Worker() {
        {
            std::lock_guard<std::mutex> lock(g_mutex);
            g_stop = true;
        }
        g_cv.notify_all();
        if (thread.joinable()) thread.join();
    }
};
// Declared after the mutex, the condition variable and the queue, so it is destroyed before them
// and the thread is joined while they still exist.
Worker g_worker;
// Counts a request from Send until its completion runs on the dispatcher, so a finished transfer
// whose callback is still waiting counts too.
std::atomic<size_t> g_inFlight{0};

// libcurl's calls, bound on the first request (on the worker thread) rather than at exec:
// it and the TLS, SSH, LDAP and Kerberos libraries it brings are a good part of the start.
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

const Curl& CurlLibrary() {
    static Curl c;
    static std::once_flag once;
    std::call_once(once, [] {
        static SharedLibrary lib("libcurl.so.4");
        // The chain stops at the first failure. curl_global_init comes last because it can be
        // called only once its own pointer is bound.
        c.bound = lib.Load() && lib.Bind(c.globalInit, "curl_global_init") && lib.Bind(c.easyInit, "curl_easy_init") &&
                  lib.Bind(c.setopt, "curl_easy_setopt") && lib.Bind(c.perform, "curl_easy_perform") &&
                  lib.Bind(c.getinfo, "curl_easy_getinfo") && lib.Bind(c.cleanup, "curl_easy_cleanup") &&
                  lib.Bind(c.strerror, "curl_easy_strerror") && lib.Bind(c.slistAppend, "curl_slist_append") &&
                  lib.Bind(c.slistFreeAll, "curl_slist_free_all") && c.globalInit(CURL_GLOBAL_DEFAULT) == CURLE_OK;
        if (!c.bound) {
            // An empty loader error means the library and its symbols were found, which leaves the
            // init call as the step that failed.
            c.error = lib.Error().empty() ? "curl_global_init failed" : lib.Error();
            LogError() << "http: " << c.error;
        }
    });
    return c;
}

size_t WriteBody(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}
// fwrite returns whole items, so the result is multiplied back to bytes. After a short write the
// count differs from what libcurl passed in, and libcurl ends the transfer with a write error.
size_t WriteFile(char* data, size_t size, size_t n, void* user) {
    return std::fwrite(data, size, n, static_cast<FILE*>(user)) * size;
}
// libcurl calls this once per header line. "Content-Type: text/html" is stored as "content-type"
// with the value "text/html"; a status line without a colon is skipped. A repeated name keeps its
// last value.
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

void WorkerLoop() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(g_mutex);
            g_cv.wait(lock, [] { return g_stop || !g_jobs.empty(); });
            // Stopping waits for an empty queue, so jobs queued before the stop are still sent and
            // still post their completions.
            if (g_stop && g_jobs.empty()) return;
            job = std::move(g_jobs.front());
            g_jobs.pop_front();
        }
        // The lock is released by now, so Send can queue more work during a slow transfer.
        HttpResponse response = Http::SendBlocking(job.request);
        auto done = std::move(job.done);
        ThreadDispatcher::Post([done, response]() {
            --g_inFlight;
            if (done) done(response);
        });
    }
}

// The caller must hold g_mutex. A joined thread is no longer joinable, so a Send after Shutdown
// clears g_stop and starts a new worker.
void EnsureWorker() {
    if (!g_worker.thread.joinable()) {
        g_stop = false;
        g_worker.thread = std::thread(WorkerLoop);
    }
}

}  // namespace

HttpResponse Http::SendBlocking(const HttpRequest& req) {
    HttpResponse res;
    const Curl& c = CurlLibrary();
    if (!c.bound) { res.error = "no HTTP client: " + c.error; return res; }
    CURL* curl = c.easyInit();
    if (!curl) { res.error = "curl init failed"; return res; }
    curl_slist* headers = nullptr;
    // slistAppend returns the head of the list, which is null until the first header is added.
    // libcurl does not copy the list, so it is freed only after the transfer.
    for (auto& [k, v] : req.headers) headers = c.slistAppend(headers, (k + ": " + v).c_str());
    c.setopt(curl, CURLOPT_URL, req.url.c_str());
    c.setopt(curl, CURLOPT_HTTPHEADER, headers);
    // setopt is variadic and reads a long here, so the cast is required: 15 seconds become 15000L.
    c.setopt(curl, CURLOPT_TIMEOUT_MS, long(req.timeoutSeconds * 1000));
    c.setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(req.connectTimeoutSeconds * 1000));
    // Keeps libcurl from using signals for its timeouts, which does not work well with threads.
    c.setopt(curl, CURLOPT_NOSIGNAL, 1L);
    c.setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    c.setopt(curl, CURLOPT_MAXREDIRS, 5L);
    c.setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    c.setopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
    c.setopt(curl, CURLOPT_HEADERDATA, &res.headers);
    if (req.method == "GET") {
        c.setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        c.setopt(curl, CURLOPT_CUSTOMREQUEST, req.method.c_str());
        // libcurl keeps only the pointer, so req.body must stay unchanged until perform returns.
        // The explicit size lets a body contain zero bytes.
        c.setopt(curl, CURLOPT_POSTFIELDS, req.body.c_str());
        c.setopt(curl, CURLOPT_POSTFIELDSIZE, long(req.body.size()));
    }
    FILE* file = nullptr;
    std::string tmpPath;
    if (!req.downloadToFile.empty()) {
        // The data goes to a ".part" file first, so an existing target stays untouched until a
        // complete download replaces it.
        tmpPath = req.downloadToFile + ".part";
        file = std::fopen(tmpPath.c_str(), "wb");
        if (!file) {
            res.error = "cannot write " + tmpPath;
            c.slistFreeAll(headers);
            c.cleanup(curl);
            return res;
        }
        c.setopt(curl, CURLOPT_WRITEFUNCTION, WriteFile);
        c.setopt(curl, CURLOPT_WRITEDATA, file);
    } else {
        c.setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
        c.setopt(curl, CURLOPT_WRITEDATA, &res.body);
    }
    CURLcode rc = c.perform(curl);
    // An HTTP status such as 404 is not a transport error: rc is still CURLE_OK, error stays empty
    // and only status tells.
    if (rc != CURLE_OK) res.error = c.strerror(rc);
    c.getinfo(curl, CURLINFO_RESPONSE_CODE, &res.status);
    if (file) {
        // Closing flushes the buffered data, so it has to come before the rename.
        std::fclose(file);
        std::error_code ec;
        if (res.Ok()) std::filesystem::rename(tmpPath, req.downloadToFile, ec);
        else std::filesystem::remove(tmpPath, ec);
        if (ec) res.error = "cannot move download into place: " + ec.message();
    }
    c.slistFreeAll(headers);
    c.cleanup(curl);
    if (!res.error.empty()) LogInfo() << "http " << req.method << " " << UrlForLog(req.url) << ": " << res.error;
    return res;
}

void Http::Send(HttpRequest request, Callback done) {
    std::lock_guard<std::mutex> lock(g_mutex);
    EnsureWorker();
    ++g_inFlight;
    g_jobs.push_back({std::move(request), std::move(done)});
    g_cv.notify_one();
}

void Http::Get(const std::string& url, Callback done, double timeoutSeconds) {
    HttpRequest r;
    r.url = url;
    r.timeoutSeconds = timeoutSeconds;
    Send(std::move(r), std::move(done));
}

size_t Http::InFlight() { return g_inFlight.load(); }

void Http::Shutdown() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        g_stop = true;
        // The inner scope releases the lock before the join. The worker needs that lock to see
        // g_stop, so joining while holding it would deadlock.
        g_cv.notify_all();
    }
    if (g_worker.thread.joinable()) g_worker.thread.join();
}

}  // namespace lx
#endif  // __EMSCRIPTEN__
