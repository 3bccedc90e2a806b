#pragma once
#include "ui/UIPopup.h"

namespace lx {

class Node;

// The waiting popup shown while a screen waits for the backend. Callers:
//   UIManager::Instance()->InstantiateUIObject(GameScreen::LoadingScreen, false);
//   LoadingScreenController::Instance()->Show();   ...   ->Clear();  // slides out, then destroys itself
class LoadingScreenController : public UIPopup {
public:
    static LoadingScreenController* Instance() { return _instance; }
    static void Register();  // the "LoadingScreenController" component type

    void Show() override;
    void Clear() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Node* _loadingImageTranform = nullptr;
    static inline LoadingScreenController* _instance = nullptr;
};

}  // namespace lx
