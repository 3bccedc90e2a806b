/*
 * Logs push tokens and incoming messages, but listens for them only once analytics is initialized.
 * Awake subscribes at once or waits for the Initialized event; both ways end in Subscribe, and
 * OnDestroy removes whatever was added.
 */
#include "services/PushMessagingManager.h"

#include "platform/ComponentRegistry.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "services/AnalyticsManager.h"

namespace lx {

void PushMessagingManager::Register() {
    ComponentRegistry::Register("PushMessagingManager", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<PushMessagingManager>();
    });
}

void PushMessagingManager::Awake() {
    if (AnalyticsManager::IsInitialized()) {
        Subscribe();
        return;
    }
    _initialized = AnalyticsManager::Initialized.AddListener([this] { Subscribe(); });
    _waiting = true;
}

void PushMessagingManager::Subscribe() {
    // A second run would overwrite the listener handles, and OnDestroy could no longer remove the
    // first pair.
    if (_subscribed) return;
    _subscribed = true;
    // The token is a credential of this device: its value never goes into the log.
    _token = TokenReceived.AddListener([](const std::string&) { LogInfo() << "Received Registration Token: "; });
    _message = MessageReceived.AddListener(
        [](const std::string& from) { LogInfo() << "Received a new message from: " << from; });
}

void PushMessagingManager::OnDestroy() {
    // This listener captures the component, so it must not stay registered after the component is
    // gone.
    if (_waiting) AnalyticsManager::Initialized.RemoveListener(_initialized);
    if (_subscribed) {
        TokenReceived.RemoveListener(_token);
        MessageReceived.RemoveListener(_message);
    }
}

}  // namespace lx
