/*
 * Builds the promotion panel inside its node and plays a different game's clip each time the node
 * is enabled, as far as the list allows. Awake keeps pointers to the template's parts and leaves
 * them null where a part is absent, so later code checks them. OnEnable takes the next index from
 * CrossPromoController and starts Playback. ButtonDownload uses the same stored showIndex, so the
 * store page it opens belongs to the game on show.
 */
#include "screens/promo/CrossPromoScript.h"

#include "platform/Button.h"
#include "platform/ClipPlayer.h"
#include "platform/ComponentRegistry.h"
#include "platform/Config.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "platform/UrlOpener.h"
#include "screens/promo/CrossPromoController.h"
#include "services/AnalyticsManager.h"

namespace lx {

void CrossPromoScript::Register() {
    ComponentRegistry::Register("CrossPromoScript", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        auto c = std::make_unique<CrossPromoScript>();
        c->isLogAnalyticsEvent = props.Bool("isLogAnalyticsEvent", c->isLogAnalyticsEvent);
        c->analyticsShowEventName = props.String("analyticsShowEventName", c->analyticsShowEventName);
        c->analyticsClickEventName = props.String("analyticsClickEventName", c->analyticsClickEventName);
        c->playButtonText = props.String("playButtonText", c->playButtonText);
        props.RejectUnknown();
        return c;
    });
}

void CrossPromoScript::Awake() {
    storeLinkPrefix = Config::GetString("promotion.storeLinkPrefix", storeLinkPrefix);
    Node* panel = Layout::Instantiate("CrossPromoPanel", GetNode());
    if (!panel) {
        LogError() << "promotion: no CrossPromoPanel template";
        return;
    }
    panel->StretchToParent();
    _background = panel->FindDeep("_background");
    // Gives null when either the node or its Text is missing.
    auto text = [&](const char* name) {
        Node* n = panel->FindDeep(name);
        return n ? n->GetComponent<Text>() : nullptr;
    };
    _nameText = text("_nameText");
    _titleText = text("_titleText");
    _playText = text("_playButtonText");
    if (Node* clip = panel->FindDeep("_videoImage")) _player = clip->GetComponent<ClipPlayer>();
    if (Node* b = panel->FindDeep("ButtonDownload"))
        if (auto* button = b->GetComponent<Button>()) button->onClick.AddListener([this] { ButtonDownload(); });
    // Stays hidden until Playback has a game to show.
    if (_background) _background->SetActive(false);
}

bool CrossPromoScript::Showing() const { return _background && _background->ActiveSelf(); }

void CrossPromoScript::OnEnable() {
    // Hidden first, so that a slot shown before the catalogue is loaded stays empty instead of
    // keeping the previous game.
    if (_background) _background->SetActive(false);
    CrossPromoController* c = CrossPromoController::Instance();
    if (!c || !c->Loaded()) return;
    showIndex = c->GetShowIndex();
    RoutineRunner::Start(GetNode(), Playback());
}

void CrossPromoScript::OnDisable() {
    if (_player) _player->Stop();
}

void CrossPromoScript::SetButtonPlayText() {
    // The play key is a text key of the promotion; it reads as the template's word for it.
    if (_playText) _playText->SetText(playButtonText.empty() ? PlayTextKey : playButtonText);
    if (_titleText) _titleText->SetText("OUR OTHER GAMES");
}

Routine CrossPromoScript::Playback() {
    CrossPromoController* c = CrossPromoController::Instance();
    // Also covers an empty catalogue: GetShowIndex then returns 0, and 0 >= 0 ends the routine
    // with the background still hidden.
    if (!c || showIndex >= int(c->Names.size()) || !_background) co_return;
    _background->SetActive(true);
    if (_nameText) _nameText->SetText(c->Names[size_t(showIndex)]);
    SetButtonPlayText();
    if (_player) {
        _player->url = c->VideoClipLocalURL[size_t(showIndex)];
        // The clip may still be downloading: look again every 0.1 s.
        while (!_player->Prepare()) co_await WaitRealtime(0.1);
        _player->Play();
    }
    // With a player present this is reached only once the clip is prepared and started, so a
    // showing still waiting for its download has not been logged.
    if (isLogAnalyticsEvent) {
        // A failed event is logged here and does not escape the coroutine.
        try {
            AnalyticsManager::LogEvent(analyticsShowEventName);
        } catch (const std::exception& e) {
            LogError() << "promotion: event not sent: " << e.what();
        }
    }
}

void CrossPromoScript::ButtonDownload() {
    CrossPromoController* c = CrossPromoController::Instance();
    // The panel may have no game behind it, so the index is checked before use.
    if (!c || showIndex >= int(c->AndroidAppBundleID.size())) return;
    const std::string& id = c->AndroidAppBundleID[size_t(showIndex)];
    // A game without a package id opens nothing, though the click is still reported below.
    if (!id.empty()) UrlOpener::Open(storeLinkPrefix + id);
    if (isLogAnalyticsEvent) AnalyticsManager::LogEvent(analyticsClickEventName);
}

}  // namespace lx
