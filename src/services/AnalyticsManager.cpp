#include "services/AnalyticsManager.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/Clock.h"
#include "platform/ComponentRegistry.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Paths.h"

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
    if (_instance && _instance != this) {
        GetNode()->Destroy();
        return;
    }
    _instance = this;
}

void AnalyticsManager::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void AnalyticsManager::Start() {
    if (_instance != this || _initialized) return;
    // The file sink has no dependencies to fix: it is available at once.
    _initialized = true;
    Initialized.Invoke();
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
        nlohmann::json params = nlohmann::json::object();
        for (const Parameter& p : parameters)  // no structured binding: clang 14 cannot capture one
            std::visit([&](auto&& v) { params[p.first] = v; }, p.second);
        nlohmann::json line = {{"name", name}, {"params", params}, {"time", WallClock::Now().ToIso()}};
        if (channel) line["channel"] = channel;
        std::ofstream out(EventsFile(), std::ios::app);
        if (!out) {
            LogError() << "analytics: cannot write " << EventsFile();
            return;
        }
        out << line.dump() << "\n";
    } catch (const std::exception& e) {
        LogError() << "analytics: event " << name << " not logged: " << e.what();
    }
}

}  // namespace lx
