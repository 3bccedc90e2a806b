#include "screens/promo/GDPRManager.h"

#include <algorithm>
#include <array>

#include "platform/ComponentRegistry.h"
#include "platform/Http.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Scene.h"
#include "screens/promo/GdprScript.h"
#include "services/ServiceEndpoint.h"
#include "state/GlobalData.h"

namespace lx {

namespace {
const std::array<const char*, 32> ConsentCountries = {
    "BE", "BG", "CZ", "DK", "DE", "EE", "IE", "GR", "ES", "FR", "HR", "IT", "CY", "LV", "LT", "LU",
    "HU", "MT", "NL", "AT", "PL", "PT", "RO", "SI", "SK", "FI", "SE", "IS", "LI", "NO", "CH", "GB"};

std::string TextField(const nlohmann::json& info, const char* key) {
    if (!info.is_object() || !info.contains(key)) return "";
    const auto& v = info[key];
    return v.is_string() ? v.get<std::string>() : "";  // a field of another type says nothing
}
}  // namespace

void GDPRManager::Register() {
    ComponentRegistry::Register("GDPRManager", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<GDPRManager>();
    });
}

GDPRManager::Decision GDPRManager::Decide(const std::string& country, const std::string& region) {
    // What a lookup says when it cannot tell: the server's "unknown", or nothing at all.
    auto unknown = [](const std::string& s) { return s.empty() || s == "unknown"; };
    if (unknown(country)) return {Placement::Unknown, ""};
    // "EU" is an address registered to the Union as a whole: inside, whatever the member state.
    if (country == "EU" ||
        std::any_of(ConsentCountries.begin(), ConsentCountries.end(), [&](const char* c) { return country == c; }))
        return {Placement::Inside, ""};
    if (country == "US") {
        if (region == "California") return {Placement::Inside, "_US_Ca"};
        // The state decides and is not known: asking a player who may not need it is the safe
        // side of never asking one who does.
        if (unknown(region)) return {Placement::Inside, "_US"};
    }
    return {Placement::Outside, ""};
}

void GDPRManager::Start() {
    if (GlobalData::Prefs().GetInt(ControlKey, 0) != 0) return;  // settled: no lookup at all
    GetCountryInfoFromIp([](std::optional<nlohmann::json> info) {
        if (info) MakeGdprTrans(*info);
    });
}

void GDPRManager::GetCountryInfoFromIp(std::function<void(std::optional<nlohmann::json>)> done) {
    HttpRequest request;
    request.url = ServiceEndpoint::Url("/v1/geo", "consent.lookupUrl");
    request.timeoutSeconds = 5;
    request.connectTimeoutSeconds = 5;
    Http::Send(std::move(request), [done = std::move(done)](const HttpResponse& r) {
        if (!r.Ok()) {
            LogInfo() << "consent: lookup failed (" << (r.error.empty() ? "HTTP " + std::to_string(r.status) : r.error) << ")";
            done(std::nullopt);
            return;
        }
        auto info = nlohmann::json::parse(r.body, nullptr, false);
        if (!info.is_object()) {
            LogInfo() << "consent: lookup reply is not a JSON object";
            done(std::nullopt);
            return;
        }
        done(info);
    });
}

void GDPRManager::MakeGdprTrans(const nlohmann::json& info) {
    const std::string country = TextField(info, "country"), region = TextField(info, "region");
    const Decision decision = Decide(country, region);
    if (decision.placement == Placement::Unknown) {
        LogInfo() << "consent: the lookup could not place this address; asking it again at the next start";
        return;
    }
    if (decision.placement == Placement::Outside) {
        LogInfo() << "i am out ip block";
        GlobalData::Prefs().SetInt(ControlKey, 1);
        GlobalData::Prefs().Save();
        return;
    }
    LogInfo() << "i am in ip block";
    if (GdprScript::Instance()) return;  // already asking
    Node* panel = Layout::Instantiate(PanelTemplate, &Scene::Root());
    GdprScript* script = panel ? panel->GetComponent<GdprScript>() : nullptr;
    if (!script) {
        LogError() << "consent: no " << PanelTemplate << " template";
        return;
    }
    panel->StretchToParent();
    // The template's root is inactive: the code is set before the panel first opens.
    script->ipCountryCode = decision.ipCountryCode;
    panel->SetAsLastSibling();
    panel->SetActive(true);
}

}  // namespace lx
