// Start-up of the main scene as a launch runs it: the start sequence over a save, then the
// screen manager building every shipped start screen from its template and showing the first.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/Config.h"
#include "platform/Log.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "platform/Layout.h"
#include "shell/Game.h"
#include "shell/GameManager.h"
#include "shell/UIBaseBox.h"
#include "shell/UIManager.h"
#include "state/GlobalData.h"

using namespace lx;

namespace {

void FreshProcess() {
    Scene::Reset();
    RoutineRunner::Reset();
    Tweens::KillAll();
    UIBaseBox::ResetCurrentBox();
    PreferenceStore::SetInstance(std::make_unique<MemoryPreferenceStore>());
    GlobalData::ResetRuntime();
    Scene::Root().StretchToParent();
}

// GameManager's start sequence (state steps and both managers) plus the first frame, in
// which the screen manager shows the first screen.
void BM_StartSequence(benchmark::State& state) {
    Log::SetQuiet(true);
    Config::LoadFromJson({{"developer", {{"developerMode", false}}}});
    RegisterGameComponents();
    for (auto _ : state) {
        state.PauseTiming();
        FreshProcess();
        state.ResumeTiming();
        Layout::Instantiate("GameManager", &Scene::Root());
        Scene::UpdateComponents();  // GameManager.Start: the sequence up to its last frame
        Scene::UpdateComponents();  // UIManager.Start: the first screen
        benchmark::DoNotOptimize(UIManager::Instance());
    }
    state.counters["screens"] = UIManager::Instance() ? double(UIManager::Instance()->gameScreens.size()) : 0;
    FreshProcess();
}
BENCHMARK(BM_StartSequence)->Unit(benchmark::kMillisecond);

}  // namespace
