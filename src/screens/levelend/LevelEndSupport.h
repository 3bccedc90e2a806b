#pragma once
#include <exception>
#include <string>

#include "flows/LevelEndRules.h"
#include "platform/Log.h"
#include "services/AnalyticsManager.h"
#include "state/GameModes.h"
#include "state/GlobalData.h"
#include "ui/GameScreen.h"
#include "ui/UIManager.h"

namespace lx {

// Names shared by the level end's files (the controller, its animations and its navigation).
namespace levelend {

using M = GameModes;
using G = GlobalData;
using R = LevelEndRules;
inline constexpr const char* kTemplate = "LevelEnd";
inline constexpr const char* kFirstDailyKey = "First_Daily_Challenge_Played";

inline void LogEvent(const std::string& name) {
    try {
        AnalyticsManager::LogEvent(name);
    } catch (const std::exception& e) {
        LogError() << "LevelEnd: analytics event " << name << " failed: " << e.what();
    }
}

// The screen is built (its template exists); otherwise the hand-over is logged.
inline bool Available(GameScreen screen) {
    UIManager* ui = UIManager::Instance();
    bool ok = ui && ui->GetScreenIndex(screen) >= 0;
    if (!ok) LogInfo() << "LevelEnd: " << GameScreenName(screen) << " is not available yet";
    return ok;
}

inline int Balance() { return G::ParseIntLenient(G::BulbCounter()); }

}  // namespace levelend

}  // namespace lx
