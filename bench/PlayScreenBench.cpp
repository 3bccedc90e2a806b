// The real play screen (template "MainGame" under the screen manager, every component live):
// one steady frame of update + render, one frame while the extreme timer and a word-colour fade
// run, and the cost of preparing a level (InitLevel: slots, keys, picture).
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include "platform/App.h"
#include "platform/Config.h"
#include "platform/EventSystem.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/Renderer.h"
#include "platform/Resources.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/SceneRenderer.h"
#include "platform/Tween.h"
#include "play/MainGameController.h"
#include "shell/Game.h"
#include "shell/UIBaseBox.h"
#include "shell/UIManager.h"
#include "state/GlobalData.h"

using namespace lx;

namespace {

void Step() {
    App::StepVirtualFrame();
}

struct PlayScreen {
    Renderer renderer;
    bool ok = false;
    PlayScreen() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_Init(SDL_INIT_VIDEO);
        TTF_Init();
        Renderer::Options o;
        o.headless = true;
        ok = renderer.Init(o);
        Log::SetQuiet(true);
        PreferenceStore::SetInstance(std::make_unique<MemoryPreferenceStore>());
        Config::LoadFromJson({{"developer", {{"developerMode", false}}}});
        GlobalData::ResetRuntime();
        GlobalData::SetTutorialsCompleted(1);
        GlobalData::SetPlayerSessionCount(1);
        GlobalData::SetPlayerLexorraLevel("35");
        GlobalData::SetPlayerCurrentLexorraLevel("35");
        Scene::Reset();
        UIBaseBox::ResetCurrentBox();
        Scene::Root().StretchToParent();
        RegisterGameComponents();
        Layout::Instantiate("UIManager", &Scene::Root())->StretchToParent();
        for (int i = 0; i < 60; ++i) Step();
        Frame();  // the first frame makes every texture
    }
    ~PlayScreen() {
        RoutineRunner::Reset();
        Tweens::KillAll();
        Scene::Reset();
        UIBaseBox::ResetCurrentBox();
        Resources::UnloadUnusedAssets();
        renderer.Shutdown();
        PreferenceStore::SetInstance(nullptr);
    }
    void Frame() {
        Step();
        renderer.Clear();
        RenderScene(renderer, Scene::Root());
        renderer.Present();
    }
    void Play(GameModes mode) {
        GlobalData::CurrentGameMode = mode;
        MainGameController::Instance()->ChangeLevelFromLevelsMenu();
        UIManager::Instance()->ShowUIPanel(GameScreen::MainGame);
        for (int i = 0; i < 30; ++i) Step();
    }
};

void BM_PlayScreenFrame(benchmark::State& state) {
    PlayScreen s;
    if (!s.ok) { state.SkipWithError("no renderer"); return; }
    for (auto _ : state) s.Frame();
    state.SetLabel(s.renderer.DriverName());
}

void BM_PlayScreenFrameExtremeTimer(benchmark::State& state) {
    PlayScreen s;
    if (!s.ok) { state.SkipWithError("no renderer"); return; }
    GlobalData::SetPlayerExtremeChallengeLevel("8");
    GlobalData::SetPlayerCurrentExtremeChallengeLevel("8");
    s.Play(GameModes::ExtremeChallenge);
    s.Frame();
    for (auto _ : state) s.Frame();  // the bar's fill changes every frame
}

void BM_PrepareLevel(benchmark::State& state) {
    PlayScreen s;
    if (!s.ok) { state.SkipWithError("no renderer"); return; }
    int level = 1;
    for (auto _ : state) {
        level = level % 200 + 1;
        GlobalData::SetPlayerLexorraLevel(std::to_string(level));
        GlobalData::SetPlayerCurrentLexorraLevel(std::to_string(level));
        s.Play(GameModes::Lexorra);
        s.Frame();
    }
}

}  // namespace

BENCHMARK(BM_PlayScreenFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayScreenFrameExtremeTimer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareLevel)->Unit(benchmark::kMillisecond);
