#pragma once
#include "platform/Component.h"

namespace lx {

// The social network's app-activation count. The desktop has no such SDK: initialising
// succeeds at once and an activation is a log line; the game-hidden callback follows the
// window's focus. One live instance; a newer one replaces an older one.
class SocialSdkManager : public Component {
public:
    static void Register();
    static SocialSdkManager* Instance() { return _instance; }
    static bool IsInitialized() { return _sdkInitialized; }
    static int Activations() { return _activations; }

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    static void InitCallback(bool ok);
    static void OnHideUnity(bool isGameShown);
    static void ActivateApp();
    unsigned long long _pauseListener = 0;
    bool _listening = false;
    static inline SocialSdkManager* _instance = nullptr;
    static inline bool _sdkInitialized = false;
    static inline int _activations = 0;
};

}  // namespace lx
