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
#include <thread>

#include "platform/Log.h"
#include "platform/ThreadDispatcher.h"

namespace lx {

namespace {

struct Job {
    HttpRequest request;
    Http::Callback done;
};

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
Worker g_worker;
std::atomic<size_t> g_inFlight{0};

size_t WriteBody(char* data, size_t size, size_t n, void* user) {
    static_cast<std::string*>(user)->append(data, size * n);
    return size * n;
}
size_t WriteFile(char* data, size_t size, size_t n, void* user) {
    return std::fwrite(data, size, n, static_cast<FILE*>(user)) * size;
}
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
            if (g_stop && g_jobs.empty()) return;
            job = std::move(g_jobs.front());
            g_jobs.pop_front();
        }
        HttpResponse response = Http::SendBlocking(job.request);
        auto done = std::move(job.done);
        ThreadDispatcher::Post([done, response]() {
            --g_inFlight;
            if (done) done(response);
        });
    }
}

void EnsureWorker() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (!g_worker.thread.joinable()) {
        g_stop = false;
        g_worker.thread = std::thread(WorkerLoop);
    }
}

}  // namespace

HttpResponse Http::SendBlocking(const HttpRequest& req) {
    HttpResponse res;
    CURL* curl = curl_easy_init();
    if (!curl) { res.error = "curl init failed"; return res; }
    curl_slist* headers = nullptr;
    for (auto& [k, v] : req.headers) headers = curl_slist_append(headers, (k + ": " + v).c_str());
    curl_easy_setopt(curl, CURLOPT_URL, req.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(req.timeoutSeconds * 1000));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(req.connectTimeoutSeconds * 1000));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, WriteHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &res.headers);
    if (req.method == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, req.method.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, req.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(req.body.size()));
    }
    FILE* file = nullptr;
    std::string tmpPath;
    if (!req.downloadToFile.empty()) {
        tmpPath = req.downloadToFile + ".part";
        file = std::fopen(tmpPath.c_str(), "wb");
        if (!file) {
            res.error = "cannot write " + tmpPath;
            curl_slist_free_all(headers);
            curl_easy_cleanup(curl);
            return res;
        }
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteFile);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, file);
    } else {
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &res.body);
    }
    CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK) res.error = curl_easy_strerror(rc);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &res.status);
    if (file) {
        std::fclose(file);
        std::error_code ec;
        if (res.Ok()) std::filesystem::rename(tmpPath, req.downloadToFile, ec);
        else std::filesystem::remove(tmpPath, ec);
        if (ec) res.error = "cannot move download into place: " + ec.message();
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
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
        g_cv.notify_all();
    }
    if (g_worker.thread.joinable()) g_worker.thread.join();
}

}  // namespace lx
#endif  // __EMSCRIPTEN__
