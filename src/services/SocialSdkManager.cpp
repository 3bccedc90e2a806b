/*
 * Counts app activations and logs pause changes for one current instance. Awake makes the newest
 * component current, and Start hooks the application's pause event before counting an activation.
 * The initialized flag and the count are static, so they outlast any single component.
 */
#include "services/SocialSdkManager.h"

#include "platform/App.h"
#include "platform/ComponentRegistry.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"

namespace lx {

void SocialSdkManager::Register() {
    ComponentRegistry::Register("SocialSdkManager", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<SocialSdkManager>();
    });
}

void SocialSdkManager::Awake() {
    // The older node's OnDestroy clears the instance only if it still points to itself, so the
    // newer component stays registered even if that cleanup runs after the assignment below.
    if (_instance && _instance != this) _instance->GetNode()->Destroy();  // the newer one stays
    _instance = this;
}

void SocialSdkManager::OnDestroy() {
    // Start may not have run yet, in which case there is no listener to remove.
    if (_listening) App::Instance().applicationPause.RemoveListener(_pauseListener);
    if (_instance == this) _instance = nullptr;
}

void SocialSdkManager::Start() {
    // The event reports "paused" while the callback expects "shown", hence the negation: paused =
    // true logs "Game paused".
    _pauseListener = App::Instance().applicationPause.AddListener([](bool paused) { OnHideUnity(!paused); });
    _listening = true;
    // True when an earlier component already initialized the SDK; the new one then skips that step
    // but still counts, taking the total from 1 to 2.
    if (_sdkInitialized) {
        ActivateApp();
        return;
    }
    InitCallback(true);  // nothing to load on the desktop
}

void SocialSdkManager::InitCallback(bool ok) {
    if (!ok) {
        LogError() << "Failed to Initialize the social SDK";
        return;
    }
    _sdkInitialized = true;
    ActivateApp();
}

void SocialSdkManager::ActivateApp() {
    ++_activations;
    LogInfo() << "social: app activation counted";
}

void SocialSdkManager::OnHideUnity(bool isGameShown) { LogInfo() << (isGameShown ? "Game resumed" : "Game paused"); }

}  // namespace lx
