#pragma once
#include <string>

#include "platform/Component.h"

namespace lx {

class Button;
class GdprTermsAndPrivacyLinkScript;

// The consent panel: what is asked, tappable terms-of-use and privacy-policy links, and the
// accept button. Accepting settles the player for good ("Gdpr_Control" = 1).
class GdprScript : public Component {
public:
    static constexpr const char* TOULinkID = "ID_01";
    static constexpr const char* PPLinkID = "ID_02";
    std::string ipCountryCode;

    static void Register();
    static GdprScript* Instance() { return _instance; }

    void AcceptAndContinue();
    void OnLinkSelection(const std::string& linkID, const std::string& linkText, int linkIndex);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    GdprTermsAndPrivacyLinkScript* _links = nullptr;
    unsigned long long _linkListener = 0;
    void SendOpenEvent();  // "c_open_consent" + code, once
    bool _listening = false, _opened = false, _openSent = false;
    static inline GdprScript* _instance = nullptr;
};

}  // namespace lx
