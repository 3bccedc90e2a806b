#include "shell/Game.h"

#include "platform/App.h"
#include "platform/Automation.h"
#include "platform/Config.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Scene.h"
#include "services/AnalyticsManager.h"
#include "services/RemoteConfigController.h"
#include "shell/AnimationAlertObserver.h"
#include "shell/GameManager.h"
#include "shell/GeneralPopupController.h"
#include "shell/LoadingScreenController.h"
#include "shell/SoundManager.h"
#include "shell/SplashScreenController.h"
#include "shell/UIManager.h"
#include "state/GlobalData.h"

// Screens of the other subsystems register here as they arrive; each controller class offers
// `static void Register()` for its component type.
#if __has_include("play/MainGameController.h")
#include "play/MainGameController.h"
#define LX_HAS_MAIN_GAME 1
#endif
#if __has_include("play/MainGameButton.h")
#include "play/MainGameButton.h"
#define LX_HAS_MAIN_GAME_BUTTON 1
#endif
#if __has_include("play/ShowHintDialog.h")
#include "play/ShowHintDialog.h"
#define LX_HAS_HINT_DIALOG 1
#endif
#if __has_include("play/WatchAdPopupController.h")
#include "play/WatchAdPopupController.h"
#define LX_HAS_WATCH_AD 1
#endif
#if __has_include("shell/TutorialsMenuController.h")
#include "shell/TutorialsMenuController.h"
#define LX_HAS_TUTORIALS 1
#endif
#if __has_include("ads/AdManager.h")
#include "ads/AdManager.h"
#define LX_HAS_ADS 1
#endif

namespace lx {

void RegisterGameComponents() {
    GameManager::Register();
    SplashScreenController::Register();
    UIManager::Register();
    SoundManager::Register();
    GeneralPopupController::Register();
    LoadingScreenController::Register();
    AnimationAlertObserver::Register();
    AnalyticsManager::Register();
    RemoteConfigController::Register();
#ifdef LX_HAS_MAIN_GAME
    MainGameController::Register();
#endif
#ifdef LX_HAS_MAIN_GAME_BUTTON
    MainGameButton::Register();
#endif
#ifdef LX_HAS_HINT_DIALOG
    ShowHintDialog::Register();
#endif
#ifdef LX_HAS_WATCH_AD
    WatchAdPopupController::Register();
#endif
#ifdef LX_HAS_TUTORIALS
    TutorialsMenuController::Register();
#endif
}

int RunGame(App& app) {
    const AppOptions& options = app.Options();
    Config::Load(options.config.empty() ? std::nullopt : std::optional<std::string>(options.config));
    GlobalData::ResetRuntime();  // developer mode is read from the configuration just loaded
    RegisterGameComponents();
#ifdef LX_HAS_ADS
    AdManager::Init();
#endif

    Automation::currentScreen = [] { return UIManager::CurrentScreenName(); };
    Automation::openPopups = [] {
        UIManager* m = UIManager::Instance();
        return m ? m->OpenPopups() : std::vector<std::string>{};
    };
    Automation::globals = [] { return GlobalData::DumpAll(); };
    // A desktop player may just close the window: keep the store on disk.
    app.onQuit = [] {
        GlobalData::Prefs().Save();
        if (SoundManager* sm = SoundManager::Instance())  // no sound outlives the game
            for (auto& child : sm->GetNode()->Children()) child->Destroy();
    };
    app.onFocusLost = [] { GlobalData::Prefs().Save(); };

    Layout::Instantiate("Splash", &Scene::Root());
    return app.Run();
}

}  // namespace lx
