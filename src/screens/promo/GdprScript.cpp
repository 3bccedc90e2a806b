/*
 * Runs the consent panel from opening to acceptance, with its analytics events and links. Awake
 * finds the parts, OnEnable attaches the link listener and starts a 2 s timer for the open event,
 * and Update keeps the panel in front. AcceptAndContinue stores the decision, reports it and
 * destroys the node. Both the timer and the accept path call SendOpenEvent, which lets just one of
 * them through. ipCountryCode is appended to both events, so it must be set before either is sent.
 */
#include "screens/promo/GdprScript.h"

#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Config.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Routine.h"
#include "platform/UrlOpener.h"
#include "screens/promo/GdprTermsAndPrivacyLinkScript.h"
#include "services/AnalyticsManager.h"
#include "state/GlobalData.h"

namespace lx {

void GdprScript::Register() {
    ComponentRegistry::Register("GdprScript", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<GdprScript>();
    });
}

void GdprScript::Awake() {
    _instance = this;
    if (Node* t = GetNode()->FindDeep("_consentText")) _links = t->GetComponent<GdprTermsAndPrivacyLinkScript>();
    if (Node* b = GetNode()->FindDeep("AcceptAndContinue"))
        if (auto* button = b->GetComponent<Button>()) button->onClick.AddListener([this] { AcceptAndContinue(); });
    if (!_links) LogError() << "Consent panel: no _consentText with links";
    if (!GetNode()->FindDeep("AcceptAndContinue")) LogError() << "Consent panel: no AcceptAndContinue button";
}

void GdprScript::OnEnable() {
    if (_links && !_listening) {
        // The returned handle is kept because OnDisable needs it to remove this listener. Removing
        // and adding in pairs leaves one listener after the panel is hidden and shown again.
        _linkListener = _links->onLinkSelection.AddListener(
            [this](const std::string& id, const std::string& text, int index) { OnLinkSelection(id, text, index); });
        _listening = true;
    }
    // Not reset on disable, so showing the panel again starts no second timer.
    if (_opened) return;
    _opened = true;
    RoutineRunner::Start(GetNode(), AfterRealtime(2, [this] { SendOpenEvent(); }));
}

void GdprScript::SendOpenEvent() {
    if (_openSent) return;
    _openSent = true;
    AnalyticsManager::LogEvent("c_open_consent" + ipCountryCode);
}

void GdprScript::OnDisable() {
    if (_links && _listening) _links->onLinkSelection.RemoveListener(_linkListener);
    _listening = false;
}

void GdprScript::Update() {
    // Modal over every screen and popup made after it; only the failed-save banner goes above.
    Node* parent = GetNode()->Parent();
    if (!parent || parent->Children().empty()) return;
    // Later children are in front. The panel moves only when something other than itself or the
    // save notice is last, so it does not compete with that notice each frame.
    Node* last = parent->Children().back().get();
    if (last != GetNode() && last->Name() != "SaveNotice(Clone)") GetNode()->SetAsLastSibling();
}

void GdprScript::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void GdprScript::AcceptAndContinue() {
    // Saved before any event is sent, so an analytics failure cannot lose the player's consent.
    // The catch below lets the panel close in that case too.
    GlobalData::Prefs().SetInt("Gdpr_Control", 1);
    GlobalData::Prefs().Save();
    try {
        // Accepted within the opening's 2 s: the opening still counts, and comes first, or the
        // funnel would show more accepts than opens (its routine dies with the panel).
        if (_opened) SendOpenEvent();
        AnalyticsManager::LogEvent("c_allow_consent" + ipCountryCode);
    } catch (const std::exception& e) {
        LogError() << "consent: event not sent: " << e.what();
    }
    GetNode()->Destroy();
}

void GdprScript::OnLinkSelection(const std::string& linkID, const std::string&, int) {
    if (linkID == TOULinkID) UrlOpener::Open(Config::GetString("links.termsOfService", ""));
    else if (linkID == PPLinkID) UrlOpener::Open(Config::GetString("links.privacyPolicy", ""));
}

}  // namespace lx
