// lexorra: the game. See README.md for the command line and docs/automation.md for scripts.
// `--demo` shows the engine demo screen instead of the game.
#include <cstdio>

#include "app/DemoController.h"
#include "app/Game.h"
#include "platform/App.h"
#include "platform/Automation.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PreferenceStore.h"
#include "platform/ReminderTimer.h"
#include "state/GlobalData.h"

int main(int argc, char** argv) {
    lx::AppOptions options;
    std::string error;
    if (!options.Parse(argc, argv, error)) {
        if (error != "help") std::fprintf(stderr, "lexorra: %s\n", error.c_str());
        std::fprintf(stderr, "%s", lx::AppOptions::Usage().c_str());
        return error == "help" ? 0 : 2;
    }
    if (options.deliverReminders) {
        // Started by the reminder timer while the game is closed: no window, no game.
        return lx::ReminderTimer::DeliverDueNow(options.dataDir.empty() ? lx::Paths::DataDir() : options.dataDir);
    }
    lx::App& app = lx::App::Instance();
    if (!app.Init(options, error)) {
        std::fprintf(stderr, "lexorra: %s\n", error.c_str());
        return 1;
    }
    if (options.demo) {
        lx::Automation::globals = [] { return lx::GlobalData::DumpAll(); };
        app.onQuit = app.onFocusLost = [] { lx::PreferenceStore::Instance().Save(); };
        lx::DemoController::Register();
        lx::DemoController::Show();
        return app.Run();
    }
    return lx::RunGame(app);
}
