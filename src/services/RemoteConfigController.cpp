/*
 * Looks up configuration values in two layers: remote values received from the server, then a
 * built-in table of defaults. Awake builds the defaults and starts Fetch, at once or when
 * analytics reports that it is initialized. The response goes to FetchComplete, where Activate
 * copies its values into the shared remote map and the social link record is rebuilt whatever the
 * outcome. The getters are static and go through Read, so they also answer before a controller
 * exists. The configuration must be loaded before the first lookup, because the default links are
 * taken from it and then kept.
 */
#include "services/RemoteConfigController.h"

#include <cstdlib>

#include "platform/ComponentRegistry.h"
#include "platform/Config.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Clock.h"
#include "platform/Http.h"
#include "services/AnalyticsManager.h"
#include "services/ServiceEndpoint.h"

namespace lx {

void RemoteConfigController::Register() {
    ComponentRegistry::Register("RemoteConfigController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<RemoteConfigController>();
    });
}

std::string RemoteConfigController::SOCIAL_MEDIA_URL_DEFAULT_VALUE() {
    nlohmann::json links = nlohmann::json::object();
    for (const char* name : {"twitter_intent", "facebook_intent", "tiktok_intent", "instagram_intent", "twitter_web_url",
                             "facebook_web_url", "tiktok_web_url", "instagram_web_url"})
        links[name] = Config::GetString(std::string("social.") + name, "");
    // The plain profile links of the configuration fill the web members when no own value is set.
    for (const char* net : {"twitter", "facebook", "instagram", "tiktok"}) {
        // For "twitter", an empty "twitter_web_url" is filled from "social.twitter"; a web address
        // that was set explicitly is left alone. The intent links get no such fallback and may
        // stay empty.
        std::string web = std::string(net) + "_web_url";
        if (links[web].get<std::string>().empty()) links[web] = Config::GetString(std::string("social.") + net, "");
    }
    return links.dump();
}

// Built on the first call and kept for the life of the program, so later changes to the "social."
// entries do not reach this table. The LL suffix makes the numbers pick the integer member of
// Value.
const std::map<std::string, RemoteConfigController::Value>& RemoteConfigController::LocalDefaults() {
    static const std::map<std::string, Value> table = {
        {RATE_SCREEN_SHOW_1_MOVES_ANDROID, 4LL},
        {RATE_SCREEN_SHOW_2_MOVES_ANDROID, 15LL},
        {RATE_SCREEN_SHOW_3_MOVES_ANDROID, 30LL},
        {SHARE_LEVEL_END_RULES, std::string(SHARE_LEVEL_END_RULES_DEFAULT_VALUE)},
        {SOCIAL_MEDIA_URL_KEY, SOCIAL_MEDIA_URL_DEFAULT_VALUE()},
    };
    return table;
}

// Remote values win over defaults, and a remote key needs no default to be found. The result is
// empty only when neither layer knows the key.
std::optional<RemoteConfigController::Value> RemoteConfigController::Read(const std::string& key) {
    if (auto it = _remote.find(key); it != _remote.end()) return it->second;
    auto& defaults = LocalDefaults();
    if (auto it = defaults.find(key); it != defaults.end()) return it->second;
    return std::nullopt;
}

int RemoteConfigController::ReadInt(const std::string& key) {
    auto v = Read(key);
    if (!v) return 0;
    if (auto* n = std::get_if<long long>(&*v)) return int(*n);  // narrowed, as the service's 64-bit read
    try {
        // Numbers sent as text work too: "12" gives 12, and "2.5" gives 2 because the parse stops
        // at the point. Text without a leading number, such as "true", or one too large for 64
        // bits throws and ends as 0.
        return int(std::stoll(std::get<std::string>(*v)));
    } catch (const std::exception&) {
        return 0;
    }
}

std::string RemoteConfigController::GetShareLevelEndRules() {
    auto v = Read(SHARE_LEVEL_END_RULES);
    if (v) {
        if (auto* s = std::get_if<std::string>(&*v)) return *s;
        // A rule value that arrived as a plain integer is returned as its decimal text, whereas
        // the social links below reject an integer and use their default.
        return std::to_string(std::get<long long>(*v));
    }
    return SHARE_LEVEL_END_RULES_DEFAULT_VALUE;
}

std::string RemoteConfigController::GetSocialMediaUrlsDefault() {
    auto& defaults = LocalDefaults();
    if (auto it = defaults.find(SOCIAL_MEDIA_URL_KEY); it != defaults.end())
        if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return SOCIAL_MEDIA_URL_DEFAULT_VALUE();
}

std::string RemoteConfigController::GetSocialMediaUrls() {
    auto v = Read(SOCIAL_MEDIA_URL_KEY);
    if (v)
        if (auto* s = std::get_if<std::string>(&*v)) return *s;
    return GetSocialMediaUrlsDefault();
}

// The first live controller wins. A later one destroys its own node and returns before it can
// fetch or add a listener.
void RemoteConfigController::Awake() {
    if (_instance && _instance != this) {
        GetNode()->Destroy();
        return;
    }
    _instance = this;
    LocalDefaults();  // registered before the first fetch
    auto fetch = [this] { Fetch(); };
    if (AnalyticsManager::IsInitialized()) {
        fetch();
    } else {
        _initializedListener = AnalyticsManager::Initialized.AddListener(fetch);
        _listening = true;
    }
}

void RemoteConfigController::OnDestroy() {
    // A rejected duplicate also ends up here; leaving early keeps it from clearing the instance
    // that belongs to the first controller.
    if (_instance != this) return;
    if (_listening) AnalyticsManager::Initialized.RemoveListener(_initializedListener);
    _instance = nullptr;
}

void RemoteConfigController::Fetch() {
    LogDebug() << "Fetching data...";
    HttpRequest request;
    request.url = ServiceEndpoint::Url("/v1/config", "remoteConfig.endpoint");
    request.headers = ServiceEndpoint::AuthHeaders();
    request.timeoutSeconds = 5;
    request.connectTimeoutSeconds = 5;
    // The completion runs on the main thread; a controller destroyed meanwhile is not touched.
    Http::Send(std::move(request), [](const HttpResponse& r) {
        // The instance is looked up when the response arrives instead of capturing this in Fetch,
        // since the request can outlive the controller that sent it.
        if (_instance) _instance->FetchComplete(r);
    });
}

// Merges the received values into the remote map: a key missing from the body keeps its earlier
// remote value. The parse is told not to throw, so malformed text yields a discarded value that
// fails the object test and returns false.
bool RemoteConfigController::Activate(const std::string& body) {
    auto doc = nlohmann::json::parse(body, nullptr, false);
    if (!doc.is_object() || !doc.contains("values") || !doc["values"].is_object()) return false;
    for (auto& [key, value] : doc["values"].items()) {
        // Only integers are stored as numbers. A value of 2.5 or true falls through to the last
        // branch and is kept as the text "2.5" or "true".
        if (value.is_number_integer()) _remote[key] = value.get<long long>();
        else if (value.is_string()) _remote[key] = value.get<std::string>();
        else _remote[key] = value.dump();  // objects are served as their JSON text
    }
    return true;
}

void RemoteConfigController::FetchComplete(const HttpResponse& response) {
    bool ok = response.Ok() && Activate(response.body);
    if (ok) {
        LogDebug() << "Fetch completed successfully!";
        // Set only on success, so a failed fetch keeps the time of the last good one.
        _lastFetch = WallClock::Now();
        LogDebug() << "Remote data loaded and ready, last fetch time: " << _lastFetch.ToIso();
    } else {
        LogDebug() << "Fetch encountered an error.";
        auto retry = response.headers.find("retry-after");
        if (response.status == 429 && retry != response.headers.end()) {
            // The wait is only logged and no retry is scheduled here. A header of "120" reports a
            // time two minutes from now; one that does not start with a number counts as 0
            // seconds.
            double seconds = std::atof(retry->second.c_str());
            LogDebug() << "Fetch throttled until " << WallClock::Now().AddSeconds(seconds).ToIso();
        } else {
            LogDebug() << "Fetch failed for unknown reason";
        }
    }
    // Runs after failures too, so the link record is filled from the defaults when offline. A
    // remote text that is not valid JSON throws in the parse and is replaced by the default
    // record.
    try {
        SocialMediaUrls = nlohmann::json::parse(GetSocialMediaUrls());
    } catch (const std::exception&) {
        SocialMediaUrls = nlohmann::json::parse(GetSocialMediaUrlsDefault());
    }
}

}  // namespace lx
