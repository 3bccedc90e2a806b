#include "services/AnalyticsManager.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/Clock.h"
#include "platform/ComponentRegistry.h"
#include "platform/Config.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Paths.h"
#include "platform/Http.h"
#include "platform/Routine.h"
#include "services/AnalyticsQueue.h"
#include "services/ServiceEndpoint.h"

namespace lx {

void AnalyticsManager::Register() {
    ComponentRegistry::Register("AnalyticsManager", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<AnalyticsManager>();
    });
}

void AnalyticsManager::Awake() {
    // The first component wins; a later one destroys its own node and leaves _instance alone.
    if (_instance && _instance != this) {
        GetNode()->Destroy();
        return;
    }
    _instance = this;
}

void AnalyticsManager::OnDestroy() {
    // A duplicate being destroyed must not clear the pointer to the instance that was kept.
    if (_instance == this) _instance = nullptr;
}

namespace {
constexpr size_t BatchSize = 100, BatchBytes = 12 * 1024;
constexpr double SendInterval = 10, FirstRetry = 5, LongestRetry = 300;
}  // namespace

AnalyticsQueue& AnalyticsManager::Queue() {
    // A path changed through SetEventsFile takes effect here, on the next call. The old queue is
    // freed then, so do not hold the returned reference across a wait; SendLoop and its completion
    // fetch it anew.
    if (!_queue || _queue->File() != EventsFile()) _queue = std::make_unique<AnalyticsQueue>(EventsFile());
    return *_queue;
}

// Sends the queue in batches in the background: one request at a time, on a timer (never on a
// frame's path), with a doubling pause after a failure. What the server acknowledges leaves
// the queue; the rest waits on disk for the next try or the next run.
Routine AnalyticsManager::SendLoop() {
    double pause = SendInterval;
    for (;;) {
        co_await WaitRealtime(pause);
        AnalyticsQueue& queue = Queue();
        if (queue.Size() == 0) {
            pause = SendInterval;
            continue;
        }
        // The server takes bodies of up to 16 KiB: cut the batch well below that.
        auto batch = queue.Batch(BatchSize);
        size_t bytes = 0, fit = 0;
        while (fit < batch.size() && (fit == 0 || bytes + batch[fit].dump().size() < BatchBytes)) bytes += batch[fit++].dump().size();
        batch.resize(fit);
        int64_t last = batch.back()["seq"].get<int64_t>();
        HttpRequest request;
        request.method = "POST";
        request.url = ServiceEndpoint::Url("/v1/events", "analytics.endpoint");
        request.headers = ServiceEndpoint::AuthHeaders();
        request.headers["Content-Type"] = "application/json";
        request.body = nlohmann::json{{"install", queue.InstallId()}, {"events", batch}}.dump();
        request.timeoutSeconds = 5;
        request.connectTimeoutSeconds = 5;
        request.maxBodyBytes = 64 * 1024;  // the reply is one small object
        request.parseJson = true;
        // Shared with the completion, which may arrive after this routine was stopped.
        struct Outcome { bool done = false, ok = false; };
        auto outcome = std::make_shared<Outcome>();
        Http::Send(std::move(request), [outcome, last](const HttpResponse& r) {
            outcome->done = true;
            if (!r.Ok()) {
                LogInfo() << "analytics: events not sent (" << (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error)
                          << "); " << Queue().Size() << " queued";
                return;
            }
            // Whatever the server sends, only a whole number acknowledges anything.
            const nlohmann::json& reply = *r.json;
            auto field = reply.is_object() ? reply.find("acked") : reply.end();
            int64_t acked = 0;
            if (field != reply.end() && field->is_number_integer()) acked = field->get<int64_t>();
            else LogError() << "analytics: the server's reply acknowledges no event; they stay queued";
            Queue().Acknowledge(std::min(acked, last));
            outcome->ok = true;
        });
        while (!outcome->done) co_await WaitRealtime(0.1);
        const bool ok = outcome->ok;
        pause = ok ? (Queue().Size() ? 0.1 : SendInterval) : std::min(pause < FirstRetry ? FirstRetry : pause * 2, LongestRetry);
    }
}

void AnalyticsManager::Start() {
    // A duplicate that lost in Awake must not start a second sender on the shared queue.
    if (_instance != this) return;
    // The file sink has no dependencies to fix: it is available at once.
    if (!_initialized) {
        // Set before the event is raised, so a listener that asks IsInitialized gets true. The
        // flag is static, so a component created later does not raise the event again.
        _initialized = true;
        Initialized.Invoke();
    }
    // With sending switched off, events still collect in the file up to the queue's limit.
    if (Config::GetBool("analytics.send", true)) RoutineRunner::Start(GetNode(), SendLoop());
}

std::string AnalyticsManager::EventsFile() { return _file.empty() ? Paths::InData("events.jsonl") : _file; }

void AnalyticsManager::LogEvent(const std::string& name) { Write(name, {}, nullptr); }

void AnalyticsManager::LogEvent(const std::string& name, const std::vector<Parameter>& parameters) {
    Write(name, parameters, nullptr);
}

void AnalyticsManager::CustomEvent(const std::string& name) { Write(name, {}, "engine"); }

void AnalyticsManager::TrackAttributionEvent(const std::string& token) {
    Write("attribution", {{"token", token}}, "attribution");
}

void AnalyticsManager::LogAdImpression(const std::string& adPlatform, const std::string& adSource,
                                       const std::string& adUnitName, const std::string& adFormat, double value) {
    LogEvent("ad_impression", {{"ad_platform", adPlatform},
                               {"ad_source", adSource},
                               {"ad_unit_name", adUnitName},
                               {"ad_format", adFormat},
                               {"value", value},
                               {"currency", std::string("USD")}});
}

void AnalyticsManager::Write(const std::string& name, const std::vector<Parameter>& parameters, const char* channel) {
    try {
        // Starting from an object writes {} for an event without parameters, not null. A parameter
        // name given twice keeps the last value.
        nlohmann::json params = nlohmann::json::object();
        for (const Parameter& p : parameters)  // no structured binding: clang 14 cannot capture one
            std::visit([&](auto&& v) { params[p.first] = v; }, p.second);
        nlohmann::json line = {{"name", name}, {"params", params}, {"time", WallClock::Now().ToIso()}};
        // Plain LogEvent calls pass a null channel, and their lines have no "channel" key at all.
        if (channel) line["channel"] = channel;
        Queue().Append(std::move(line));
    } catch (const std::exception& e) {
        LogError() << "analytics: event " << name << " not logged: " << e.what();
    }
}

}  // namespace lx
