/*
 * Wires the game together and runs it. RunGame loads the configuration, resets the runtime state,
 * registers the component types, connects the automation hooks and the quit and focus handlers,
 * then builds the splash and enters the application's loop. The order matters: later steps read
 * the configuration, and layouts can only create component types that are already registered. The
 * hooks look up the managers when they are called, because those do not exist yet when the hooks
 * are set.
 */
#include "shell/Game.h"

#include "platform/App.h"
#include "platform/Automation.h"
#include "platform/Config.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Scene.h"
#include "services/AnalyticsManager.h"
#include "services/LocalNotificationManager.h"
#include "services/PushMessagingManager.h"
#include "services/SocialSdkManager.h"
#include "promo/CrossPromoController.h"
#include "promo/CrossPromoScript.h"
#include "promo/GDPRManager.h"
#include "promo/OtherGamesMenuController.h"
#include "promo/GdprScript.h"
#include "promo/GdprTermsAndPrivacyLinkScript.h"
#include "services/RemoteConfigController.h"
#include "shell/AnimationAlertObserver.h"
#include "shell/GameManager.h"
#include "shell/GeneralPopupController.h"
#include "shell/LoadingScreenController.h"
#include "shell/SaveNoticeController.h"
#include "shell/SoundManager.h"
#include "shell/SplashScreenController.h"
#include "shell/UIManager.h"
#include "state/GlobalData.h"

#include "ads/AdManager.h"
#include "flows/LevelEndController.h"
#include "flows/LevelsMenuController.h"
#include "play/MainGameButton.h"
#include "play/MainGameController.h"
#include "play/ShowHintDialog.h"
#include "play/WatchAdPopupController.h"
#include "flows/ChallengeEndManuController.h"
#include "flows/ChallengeLevelCompletionPanelController.h"
#include "flows/ChallengeOfferMenuController.h"
#include "flows/DailyChallengeMenuController.h"
#include "flows/HardLevelsEndMenuController.h"
#include "flows/HardLevelsOfferMenuController.h"
#include "rewards/DailyRewardsController.h"
#include "rewards/InAppReviewManager.h"
#include "rewards/ShopMenuController.h"
#include "rewards/SpinWheelController.h"
#include "online/LeaderboardMenuController.h"
#include "shell/MainMenuController.h"
#include "shell/SettingsMenuController.h"
#include "shell/TutorialsMenuController.h"

namespace lx {

// Layout templates name components by their type text, so a new component used in a template needs
// its Register call here, before the first template is built.
void RegisterGameComponents() {
    GameManager::Register();
    SplashScreenController::Register();
    UIManager::Register();
    SoundManager::Register();
    GeneralPopupController::Register();
    LoadingScreenController::Register();
    SaveNoticeController::Register();
    AnimationAlertObserver::Register();
    AnalyticsManager::Register();
    RemoteConfigController::Register();
    LocalNotificationManager::Register();
    SocialSdkManager::Register();
    PushMessagingManager::Register();
    GDPRManager::Register();
    CrossPromoController::Register();
    CrossPromoScript::Register();
    OtherGamesMenuController::Register();
    GdprScript::Register();
    GdprTermsAndPrivacyLinkScript::Register();
    // Each screen's controller registers its component type for the layout templates.
    MainGameController::Register();
    MainGameButton::Register();
    ShowHintDialog::Register();
    WatchAdPopupController::Register();
    TutorialsMenuController::Register();
    LevelEndController::Register();
    LevelsMenuController::Register();
    DailyRewardsController::Register();
    SpinWheelController::Register();
    LeaderboardMenuController::Register();
    ShopMenuController::Register();
    HardLevelsOfferMenuController::Register();
    HardLevelsEndMenuController::Register();
    DailyChallengeMenuController::Register();
    ChallengeOfferMenuController::Register();
    ChallengeEndManuController::Register();
    ChallengeLevelCompletionPanelController::Register();
    MainMenuController::Register();
    SettingsMenuController::Register();
}

int RunGame(App& app) {
    const AppOptions& options = app.Options();
    // An empty config option is passed on as "no path given" rather than as a path with no
    // characters.
    Config::Load(options.config.empty() ? std::nullopt : std::optional<std::string>(options.config));
    GlobalData::ResetRuntime();  // developer mode is read from the configuration just loaded
    RegisterGameComponents();
    AdManager::Init();
    InAppReviewManager::Instance();  // asks for the review information at start-up

    // These hooks are queries for the automation harness. Those that need a manager return an
    // empty result while it does not exist, so they can be called during the splash.
    Automation::currentScreen = [] { return UIManager::CurrentScreenName(); };
    Automation::openPopups = [] {
        UIManager* m = UIManager::Instance();
        return m ? m->OpenPopups() : std::vector<std::string>{};
    };
    Automation::globals = [] { return GlobalData::DumpAll(); };
    Automation::openScreen = [](const std::string& member, std::string& why) {
        UIManager* m = UIManager::Instance();
        auto screen = GameScreenFromName(member);
        // Both a missing UI manager and an unknown screen name end here, with the same message in
        // why.
        if (!m || !screen) { why = "no screen " + member; return false; }
        // Screens registered on demand are created first, as their own callers do.
        if (m->GetScreenIndex(*screen) < 0) m->InstantiateUIObject(*screen, true);
        // A negative index means the screen is not available. It is checked again because creating
        // the screen just above may have failed, and ShowUIPanel should not be asked for a screen
        // that is not there.
        if (m->GetScreenIndex(*screen) < 0) { why = "screen " + member + " is not built"; return false; }
        m->ShowUIPanel(*screen);
        return true;
    };
    Automation::currentAnswer = [] {
        MainGameController* game = MainGameController::Instance();
        return game ? game->puzzleAnswer : std::string();
    };
    // What a mode button does (set the mode, clear the board, show the play screen).
    Automation::playMode = [](const std::string& name, std::string& why) {
        // Names are resolved by trying the mode values 1 to 15 and comparing their enum names, so
        // a mode numbered above 15 needs this bound raised to be found.
        for (int v = 1; v <= 15; ++v) {
            auto mode = GameModes(v);
            if (EnumName(mode) != name) continue;
            UIManager* m = UIManager::Instance();
            MainGameController* game = MainGameController::Instance();
            if (!m || !game) { why = "no play screen"; return false; }
            // The mode is set before the level change and before the screen is shown, so both
            // steps already run under the new mode.
            GlobalData::CurrentGameMode = mode;
            game->ChangeLevelFromLevelsMenu();
            m->ShowUIPanel(GameScreen::MainGame);
            return true;
        }
        why = "no game mode " + name;
        return false;
    };
    // A desktop player may just close the window: keep the store on disk.
    app.onQuit = [] {
        // Saving comes first, so the store is written before any sound nodes are torn down.
        GlobalData::Prefs().Save();
        if (SoundManager* sm = SoundManager::Instance())  // no sound outlives the game
            for (auto& child : sm->GetNode()->Children()) child->Destroy();
    };
    // Losing focus may be the last event before the process is ended from outside, so progress is
    // written then as well as on quit.
    app.onFocusLost = [] { GlobalData::Prefs().Save(); };

    App::MarkStartup("game ready");
    // Must come after the registrations and hooks above, since the splash is the first layout
    // built here. The value returned by the loop becomes the result of RunGame.
    Layout::Instantiate("Splash", &Scene::Root());
    return app.Run();
}

}  // namespace lx
