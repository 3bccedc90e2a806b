/*
 * Turns play-screen moments into analytics events named by a prefix for the current mode plus a
 * level number. An empty prefix means that the mode sends no such event. Milestones work
 * differently: they depend on the total of levels played and are marked once sent.
 */
#include "screens/play/PlayEvents.h"

#include "flows/PlayServices.h"
#include "screens/play/MainGameController.h"
#include "screens/play/PlayScreenSupport.h"
#include "state/GlobalData.h"
#include "state/PlayRules.h"
#include "ui/GameManager.h"

namespace lx {

using namespace playscreen;

// Sends the same name to both event channels. The number is the level key here, while the assist
// events use the displayed level text.
void PlayEvents::SetInitLevelEvents() {
    std::string prefix = PlayRules::LevelStartPrefix(GlobalData::CurrentGameMode);
    if (prefix.empty()) return;
    std::string name = prefix + std::to_string(_play.GetLevelKey());
    PlayServices::EngineCustomEvent(name);
    PlayServices::Log(name);
}

void PlayEvents::SetInitLevelMilestoneEvents() {
    // The play time up to now: the level is prepared before its screen is shown, which is
    // where the time would otherwise be counted.
    GameManager::AccountPlayTime();
    // The lambda reports which milestones were already logged, and an empty result means that none
    // is due.
    auto m = PlayRules::MilestoneToLog(
        GlobalData::GrandTotalOfLevelsPlayed(), [](int n) { return GlobalData::LoggedReachLevelEvent(n); },
        GameManager::totalTimeSpent);
    if (!m) return;
    if (PlayRules::MilestoneTracksAttribution(*m)) PlayServices::TrackMilestone(*m);
    PlayServices::Log("c_reach_level_" + std::to_string(*m));
    // Marked after sending, so the lambda above reports it as logged next time.
    GlobalData::SetReachLevelEvent(*m);
}

void PlayEvents::SetHintButtonEvent() {
    std::string prefix = PlayRules::HintEventPrefix(GlobalData::CurrentGameMode);
    if (prefix.empty()) return;
    // Lexorra logs a general hint event in addition to the one for the level.
    if (GlobalData::CurrentGameMode == M::Lexorra) PlayServices::Log("c_hint");
    PlayServices::Log(prefix + _play.CurrentLevelText());
}

void PlayEvents::SetRevealAnswerEvent() {
    std::string prefix = PlayRules::RevealEventPrefix(GlobalData::CurrentGameMode);
    if (!prefix.empty()) PlayServices::Log(prefix + _play.CurrentLevelText());
}

void PlayEvents::SetSkipLevelEvents() {
    std::string prefix = PlayRules::SkipEventPrefix(GlobalData::CurrentGameMode);
    if (!prefix.empty()) PlayServices::Log(prefix + _play.CurrentLevelText());
}

}  // namespace lx
