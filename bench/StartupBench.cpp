// Start-up of the main scene as a launch runs it: the start sequence over a save, then the
// screen manager building every shipped start screen from its template and showing the first.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/Game.h"
#include "platform/Config.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/Tween.h"
#include "state/GlobalData.h"
#include "ui/GameManager.h"
#include "ui/UIBaseBox.h"
#include "ui/UIManager.h"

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
