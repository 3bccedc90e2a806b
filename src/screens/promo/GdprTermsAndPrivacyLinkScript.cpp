/*
 * Turns a tap on linked text into a link id, its label and its position among the links.
 * OnPointerClick gets the id from the Text component, then scans the raw markup for the rest,
 * which the listener receives.
 */
#include "screens/promo/GdprTermsAndPrivacyLinkScript.h"

#include "platform/ComponentRegistry.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "platform/UrlOpener.h"

namespace lx {

void GdprTermsAndPrivacyLinkScript::Register() {
    ComponentRegistry::Register("GdprTermsAndPrivacyLinkScript", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<GdprTermsAndPrivacyLinkScript>();
    });
}

bool GdprTermsAndPrivacyLinkScript::OnPointerClick(PointerEvent& e) {
    Text* text = GetNode()->GetComponent<Text>();
    if (!text) return false;
    std::string id = text->LinkAt(e.position);
    if (id.empty()) return true;  // a tap beside the links does nothing
    // The link's index among the text's links and the words it covers.
    const std::string& raw = text->GetText();
    int index = -1, n = 0;
    std::string label;
    // For "<link=ID_01>Terms</link>" at 0, close is 11, so the 5 characters from 6 are compared
    // with the id and the label is the 5 from 12. n counts passed links too, making the index
    // zero-based over all of them. If an id occurs twice, the first is reported.
    for (size_t at = raw.find("<link="); at != std::string::npos; at = raw.find("<link=", at + 1), ++n) {
        size_t close = raw.find('>', at);
        if (close == std::string::npos) break;
        if (raw.compare(at + 6, close - at - 6, id) != 0) continue;
        index = n;
        size_t end = raw.find("</link>", close);
        // Without a closing tag the label runs to the end of the text.
        label = raw.substr(close + 1, end == std::string::npos ? std::string::npos : end - close - 1);
        break;
    }
    if (onLinkSelection.ListenerCount() > 0) onLinkSelection.Invoke(id, label, index);
    else UrlOpener::Open(id);
    return true;
}

}  // namespace lx
