/*
 * Sends requests with the browser's asynchronous fetch and turns each outcome into an
 * HttpResponse. Send packs the request, its callback and the header strings into a heap-allocated
 * Pending that travels as the fetch's user data. Success and failure both end in Finish, which
 * takes it back, applies the byte cap, parses JSON or writes the download, and posts the callback.
 * The in-flight count rises in Send and falls only when that posted call runs.
 */
#include "platform/Http.h"

// The browser's HTTP client: the page's fetch, through emscripten's fetch API. Completions
// arrive on the main thread and, as on the desktop, reach the caller through ThreadDispatcher.
#ifdef __EMSCRIPTEN__
#include <emscripten/fetch.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/ThreadDispatcher.h"

namespace lx {

namespace {
// Not atomic: it relies on sends, completions and posted callbacks sharing one thread.
size_t g_inFlight = 0;

struct Pending {
    HttpRequest request;
    Http::Callback done;
    std::vector<std::string> headerText;   // keeps the header strings alive during the fetch
    // Alternating name and value pointers into headerText, ended by a null.
    std::vector<const char*> headerPtrs;
};

std::string UrlForLog(const std::string& url) {
    auto q = url.find('?');
    return q == std::string::npos ? url : url.substr(0, q) + "?…";
}

std::map<std::string, std::string> ResponseHeaders(emscripten_fetch_t* fetch) {
    std::map<std::string, std::string> out;
    size_t len = emscripten_fetch_get_response_headers_length(fetch);
    if (len == 0) return out;
    std::string raw(len + 1, '\0');
    emscripten_fetch_get_response_headers(fetch, raw.data(), raw.size());
    char** pairs = emscripten_fetch_unpack_response_headers(raw.c_str());
    // The unpacked array alternates names and values up to a null. They are copied out before it
    // is freed, and a repeated name keeps its last value.
    for (char** p = pairs; p && p[0] && p[1]; p += 2) {
        std::string name = p[0], value = p[1];
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ')) value.pop_back();
        out[name] = value;
    }
    emscripten_fetch_free_unpacked_response_headers(pairs);
    return out;
}

void Finish(emscripten_fetch_t* fetch, bool transportOk) {
    std::unique_ptr<Pending> pending(static_cast<Pending*>(fetch->userData));
    HttpResponse res;
    res.status = fetch->status;
    // An HTTP error such as 404 arrives through onerror too, yet it is a completed exchange: its
    // body and headers are kept, error stays empty and Ok() fails on the status. Only status 0
    // from onerror counts as a transport failure.
    if (transportOk || fetch->status != 0) {
        res.body.assign(fetch->data ? fetch->data : "", size_t(fetch->numBytes));
        res.headers = ResponseHeaders(fetch);
    } else {
        res.error = fetch->statusText[0] ? fetch->statusText : "network error or timeout";
    }
    // What is needed from the fetch has been copied by now; its data and status text must not be
    // read after this.
    emscripten_fetch_close(fetch);
    const HttpRequest& req = pending->request;
    // The page's fetch holds the whole body before it reaches us; past the cap it is refused.
    if (res.body.size() > req.maxBodyBytes) {
        res.body.clear();
        res.tooLarge = true;
        res.error = "reply larger than " + std::to_string(req.maxBodyBytes) + " bytes; refused";
    }
    if (req.parseJson && res.error.empty())
        res.json = std::make_shared<const nlohmann::json>(nlohmann::json::parse(res.body, nullptr, false));
    if (res.error.empty() && !req.downloadToFile.empty()) {
        const std::string tmp = req.downloadToFile + ".part";
        bool written = false;
        if (res.Ok()) {
            if (FILE* f = std::fopen(tmp.c_str(), "wb")) {
                written = std::fwrite(res.body.data(), 1, res.body.size(), f) == res.body.size();
                // fclose comes first so the file is closed even after a short write; its own
                // failure counts because buffered bytes may be flushed only here.
                written = std::fclose(f) == 0 && written;
            }
            std::error_code ec;
            if (written) std::filesystem::rename(tmp, req.downloadToFile, ec);
            if (!written || ec) res.error = "cannot write " + req.downloadToFile;
            // Clears a leftover partial file; after a successful rename there is nothing left to
            // remove.
            std::filesystem::remove(tmp, ec);
        }
        res.body.clear();
    }
    if (!res.error.empty()) LogInfo() << "http " << req.method << " " << UrlForLog(req.url) << ": " << res.error;
    auto done = std::move(pending->done);
    ThreadDispatcher::Post([done, res]() {
        --g_inFlight;
        if (done) done(res);
    });
}
}  // namespace

void Http::Send(HttpRequest request, Callback done) {
    auto pending = std::make_unique<Pending>();
    pending->request = std::move(request);
    pending->done = std::move(done);
    const HttpRequest& req = pending->request;
    for (auto& [k, v] : req.headers) {
        pending->headerText.push_back(k);
        pending->headerText.push_back(v);
    }
    // Taken only once headerText is complete, since growing that vector could move the strings and
    // leave these pointers dangling.
    for (auto& s : pending->headerText) pending->headerPtrs.push_back(s.c_str());
    pending->headerPtrs.push_back(nullptr);

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::snprintf(attr.requestMethod, sizeof attr.requestMethod, "%s", req.method.c_str());
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    // At least 1 ms, because a zero timeout means none at all: 0.0004 s gives 0.4, raised to 1.
    attr.timeoutMSecs = unsigned(std::max(1.0, req.timeoutSeconds * 1000));
    attr.requestHeaders = pending->headerPtrs.data();
    if (req.method != "GET" && req.method != "HEAD") {
        attr.requestData = req.body.data();
        attr.requestDataSize = req.body.size();
    }
    attr.onsuccess = [](emscripten_fetch_t* f) { Finish(f, true); };
    attr.onerror = [](emscripten_fetch_t* f) { Finish(f, false); };
    attr.userData = pending.get();
    ++g_inFlight;
    // A copy, because Finish destroys the Pending that req refers into.
    const std::string url = req.url;
    pending.release();  // owned by the fetch until Finish
    emscripten_fetch(&attr, url.c_str());
}

void Http::Get(const std::string& url, Callback done, double timeoutSeconds) {
    HttpRequest r;
    r.url = url;
    r.timeoutSeconds = timeoutSeconds;
    Send(std::move(r), std::move(done));
}

HttpResponse Http::SendBlocking(const HttpRequest&) {
    HttpResponse res;
    res.error = "blocking requests are not available in the browser";
    return res;
}

size_t Http::InFlight() { return g_inFlight; }
void Http::Shutdown() {}

}  // namespace lx
#endif  // __EMSCRIPTEN__
