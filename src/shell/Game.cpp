#include "shell/Game.h"

#include "platform/App.h"
#include "platform/Automation.h"
#include "platform/Config.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "shell/GameManager.h"
#include "shell/GeneralPopupController.h"
#include "shell/SoundManager.h"
#include "shell/UIManager.h"
#include "state/GlobalData.h"

namespace lx {

void RegisterGameComponents() {
    GameManager::Register();
    UIManager::Register();
    SoundManager::Register();
    GeneralPopupController::Register();
}

int RunGame(App& app) {
    RegisterGameComponents();
    Automation::currentScreen = [] {
        std::string s = UIManager::CurrentScreenName();
        return s;
    };
    Automation::openPopups = [] {
        UIManager* m = UIManager::Instance();
        return m ? m->OpenPopups() : std::vector<std::string>{};
    };
    Automation::globals = [] { return GlobalData::DumpAll(); };
    app.onQuit = [] { GlobalData::Prefs().Save(); };
    app.onFocusLost = [] { GlobalData::Prefs().Save(); };
    Layout::Instantiate("GameManager", &Scene::Root());
    return app.Run();
}

}  // namespace lx
