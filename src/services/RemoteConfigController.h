#pragma once
#include <map>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "platform/Clock.h"
#include "platform/Component.h"
#include "platform/Http.h"

namespace lx {

// Typed access to the remotely configurable values. The built-in defaults are registered and
// served at once; once analytics is ready, the values are fetched once from the server's
// /v1/config and activated. Offline or on an error the defaults stay (logged only).
class RemoteConfigController : public Component {
public:
    static constexpr const char* RATE_SCREEN_SHOW_1_MOVES_ANDROID = "rate_screen_show_1_moves_android";
    static constexpr const char* RATE_SCREEN_SHOW_2_MOVES_ANDROID = "rate_screen_show_2_moves_android";
    static constexpr const char* RATE_SCREEN_SHOW_3_MOVES_ANDROID = "rate_screen_show_3_moves_android";
    static constexpr const char* SHARE_LEVEL_END_RULES = "share_level_end_rules";
    static constexpr const char* SOCIAL_MEDIA_URL_KEY = "social_media_url_rules";
    static constexpr const char* SHARE_LEVEL_END_RULES_DEFAULT_VALUE =
        R"({"enabled":true,"FirstShareBulbs":50,"ShareAnyXLevels":10,"ShareAnyXLevelsBulbs":5})";
    // The eight social links, from the build configuration ("social.*").
    static std::string SOCIAL_MEDIA_URL_DEFAULT_VALUE();

    using Value = std::variant<long long, std::string>;

    static RemoteConfigController* instance() { return _instance; }
    static void Register();  // the "RemoteConfigController" component type

    static int RequiredMoveCountToRateScreenForFirstTime() { return ReadInt(RATE_SCREEN_SHOW_1_MOVES_ANDROID); }
    static int RequiredMoveCountToRateScreenForSecondTime() { return ReadInt(RATE_SCREEN_SHOW_2_MOVES_ANDROID); }
    static int RequiredMoveCountToRateScreenForThirdTime() { return ReadInt(RATE_SCREEN_SHOW_3_MOVES_ANDROID); }
    static std::string GetShareLevelEndRules();
    static std::string GetSocialMediaUrls();
    static std::string GetSocialMediaUrlsDefault();
    // The link record (eight text members); empty until the first fetch outcome.
    static inline nlohmann::json SocialMediaUrls = nlohmann::json::object();

    // An activated remote value (tests; a real service later). Reset drops them all.
    static void SetRemoteValue(const std::string& key, Value value) { _remote[key] = std::move(value); }
    static void ResetRemoteValues() { _remote.clear(); }

    void Awake() override;
    void OnDestroy() override;

private:
    static const std::map<std::string, Value>& LocalDefaults();
    static std::optional<Value> Read(const std::string& key);
    static int ReadInt(const std::string& key);
    void Fetch();
    void FetchComplete(const HttpResponse& response);
    static bool Activate(const std::string& body);  // {"values": {key: value}}; false when not that shape
    DateTime _lastFetch;
    unsigned long long _initializedListener = 0;
    bool _listening = false;
    static inline RemoteConfigController* _instance = nullptr;
    static inline std::map<std::string, Value> _remote;
};

}  // namespace lx
