/*
 * Assembles the game and runs it: loads the configuration, binds the lower layers to the sound and
 * popups, registers the components, fills the automation and application callbacks, then builds
 * the splash screen and enters the app loop. The order matters, because later steps read the
 * configuration and layouts need their component types registered. The callbacks are set before
 * any screen exists, so they look up the managers when called and not when bound. The result of
 * the app loop is the result of RunGame.
 */
#include "app/Game.h"

#include <filesystem>


#include "platform/App.h"
#include "platform/Automation.h"
#include "platform/Config.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Paths.h"
#include "platform/ReminderTimer.h"
#include "platform/Scene.h"
#include "screens/promo/CrossPromoController.h"
#include "screens/promo/CrossPromoScript.h"
#include "screens/promo/GDPRManager.h"
#include "screens/promo/GdprScript.h"
#include "screens/promo/GdprTermsAndPrivacyLinkScript.h"
#include "screens/promo/OtherGamesMenuController.h"
#include "services/AnalyticsManager.h"
#include "services/LocalNotificationManager.h"
#include "services/PushMessagingManager.h"
#include "services/RemoteConfigController.h"
#include "services/SocialSdkManager.h"
#include "state/GlobalData.h"
#include "ui/AnimationAlertObserver.h"
#include "ui/GameManager.h"
#include "ui/GeneralPopupController.h"
#include "ui/LoadingScreenController.h"
#include "ui/SaveNoticeController.h"
#include "ui/SoundManager.h"
#include "ui/SplashScreenController.h"
#include "ui/UIManager.h"

#include "ads/AdManager.h"
#include "ads/AdNetworkController.h"
#include "online/BackendConnectionController.h"
#include "screens/challenges/ChallengeEndManuController.h"
#include "screens/challenges/ChallengeLevelCompletionPanelController.h"
#include "screens/challenges/ChallengeOfferMenuController.h"
#include "screens/challenges/HardLevelsEndMenuController.h"
#include "screens/challenges/HardLevelsOfferMenuController.h"
#include "screens/daily/DailyChallengeMenuController.h"
#include "screens/home/MainMenuController.h"
#include "screens/leaderboard/LeaderboardMenuController.h"
#include "screens/levelend/LevelEndController.h"
#include "screens/levels/LevelsMenuController.h"
#include "screens/play/MainGameButton.h"
#include "screens/play/MainGameController.h"
#include "screens/rewards/DailyRewardsController.h"
#include "screens/rewards/ShopMenuController.h"
#include "screens/rewards/SpinWheelController.h"
#include "screens/settings/SettingsMenuController.h"
#include "screens/tutorial/TutorialsMenuController.h"
#include "services/InAppReviewManager.h"
#include "ui/ShowHintDialog.h"
#include "ui/WatchAdPopupController.h"

namespace lx {

namespace {

// The layers below the screens reach the screens' sound and popups only through these hooks.
void BindLowerLayers() {
    // The answer tells AdNetworkController::SetMusicLevel whether the level was applied. False,
    // when no sound manager exists yet, makes it switch the mixer group itself.
    AdNetworkController::musicSwitch = [](int level) {
        SoundManager* sound = SoundManager::Instance();
        if (sound) sound->SetMusicLevel(level);
        return sound != nullptr;
    };
    // The popup is instantiated before its Instance is asked for, since it may not exist until
    // then. Without a UI manager the message is dropped.
    BackendConnectionController::showMessage = [](const std::string& text) {
        UIManager* ui = UIManager::Instance();
        if (!ui) return;
        ui->InstantiateUIObject(GameScreen::GeneralPopup, false);
        if (auto* popup = GeneralPopupController::Instance()) popup->Show(text, "OK", true);
    };
}

}  // namespace

// Must run before the first layout is instantiated. A new component that a layout names needs its
// own Register call here.
void RegisterGameComponents() {
    BindLowerLayers();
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
    // An empty option means no path was given, so it is passed as nullopt and not as an empty
    // path.
    Config::Load(options.config.empty() ? std::nullopt : std::optional<std::string>(options.config));
    GlobalData::ResetRuntime();  // developer mode is read from the configuration just loaded
    RegisterGameComponents();
    // Comes after the configuration is loaded, because the ad networks read their unit id and SDK
    // key from it, and after the music hook is bound.
    AdManager::Init();
    InAppReviewManager::Instance();  // asks for the review information at start-up

    Automation::currentScreen = [] { return UIManager::CurrentScreenName(); };
    // Before the UI manager exists the answer is an empty list, not an error.
    Automation::openPopups = [] {
        UIManager* m = UIManager::Instance();
        return m ? m->OpenPopups() : std::vector<std::string>{};
    };
    Automation::globals = [] { return GlobalData::DumpAll(); };
    // Returns false with the reason in `why`, which is left untouched on success. An unknown name
    // such as "Foo" gives "no screen Foo", as does a call made before the UI manager exists.
    Automation::openScreen = [](const std::string& member, std::string& why) {
        UIManager* m = UIManager::Instance();
        auto screen = GameScreenFromName(member);
        if (!m || !screen) { why = "no screen " + member; return false; }
        // Screens registered on demand are created first, as their own callers do.
        if (m->GetScreenIndex(*screen) < 0) m->InstantiateUIObject(*screen, true);
        // Asked a second time because creating the screen can fail; a negative index still means
        // there is nothing to show.
        if (m->GetScreenIndex(*screen) < 0) { why = "screen " + member + " is not built"; return false; }
        m->ShowUIPanel(*screen);
        return true;
    };
    // Empty when the play screen's controller does not exist.
    Automation::currentAnswer = [] {
        MainGameController* game = MainGameController::Instance();
        return game ? game->puzzleAnswer : std::string();
    };
    // What a mode button does (set the mode, clear the board, show the play screen).
    Automation::playMode = [](const std::string& name, std::string& why) {
        // Finds the mode by comparing the name with that of each value from 1 to 15, so a mode
        // numbered 16 would need a higher bound. The match is exact, including case.
        for (int v = 1; v <= 15; ++v) {
            auto mode = GameModes(v);
            if (EnumName(mode) != name) continue;
            UIManager* m = UIManager::Instance();
            MainGameController* game = MainGameController::Instance();
            if (!m || !game) { why = "no play screen"; return false; }
            // Set before the level change, so that the board is prepared under the new mode; the
            // screen is shown last.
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
        // Saved before the sounds are torn down, so the store is written whatever happens in the
        // rest of the shutdown.
        GlobalData::Prefs().Save();
        if (SoundManager* sm = SoundManager::Instance())  // no sound outlives the game
            for (auto& child : sm->GetNode()->Children()) child->Destroy();
    };
    // Saving here as well means that a process ended in the background, without reaching onQuit,
    // loses only what changed after focus was lost.
    app.onFocusLost = [] { GlobalData::Prefs().Save(); };
    // Inside a batch Save() writes nothing: the last whole state is on disk already.
    app.onDisplayLost = [] { GlobalData::Prefs().Save(); };

    // A player's window on the player's own save may leave reminders for while it is closed;
    // runs on another folder (--data-dir: tests, benchmarks, QA) and scripts leave none behind.
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (!options.headless && options.dataDir.empty() && Config::GetBool("reminders.whileClosed", true)) {
        // The error_code overload reports an unreadable link without throwing; the game then
        // starts normally and just leaves the reminders off.
        std::error_code ec;
        const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        // The timer gets the path of the running executable and the data folder, so it does not
        // depend on the directory the game was started from.
        if (!ec) ReminderTimer::Enable(self.string(), Paths::DataDir());
    }
#endif

    App::MarkStartup("game ready");
    // Built before the loop starts, so the first frame already has a screen. This is the only
    // layout RunGame instantiates itself.
    Layout::Instantiate("Splash", &Scene::Root());
    return app.Run();
}

}  // namespace lx
