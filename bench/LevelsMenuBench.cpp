// The levels list of the main mode (fourteen pages, 280 cells): opening it from the play
// screen (every cell redrawn, the two opening frames) and one frame of it on screen, rendered.
#include <SDL.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include "app/Game.h"
#include "platform/App.h"
#include "platform/Config.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/Renderer.h"
#include "platform/Resources.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/SceneRenderer.h"
#include "platform/Tween.h"
#include "state/GlobalData.h"
#include "ui/UIBaseBox.h"
#include "ui/UIManager.h"

using namespace lx;

namespace {

// Builds the real screen tree on a headless renderer and times work on it in virtual frames. Each
// benchmark owns one LevelsList, checks ok, shows the levels panel through UIManager, then steps
// and renders. Scene, preferences and player state are process-wide, so the constructor resets and
// fills them before the UIManager template is instantiated, and the destructor tears them down for
// the next benchmark.
struct LevelsList {
    Renderer renderer;
    bool ok = false;
    LevelsList() {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_Init(SDL_INIT_VIDEO);
        TTF_Init();
        Renderer::Options o;
        o.headless = true;
        // A failed Init does not stop the setup below, so callers must test ok before they render.
        ok = renderer.Init(o);
        Log::SetQuiet(true);
        PreferenceStore::SetInstance(std::make_unique<MemoryPreferenceStore>());
        Config::LoadFromJson({{"developer", {{"developerMode", false}}}});
        GlobalData::ResetRuntime();
        GlobalData::SetTutorialsCompleted(1);
        GlobalData::SetPlayerLexorraLevel("150");
        GlobalData::SetPlayerCurrentLexorraLevel("150");
        Scene::Reset();
        UIBaseBox::ResetCurrentBox();
        Scene::Root().StretchToParent();
        RegisterGameComponents();
        Layout::Instantiate("UIManager", &Scene::Root())->StretchToParent();
        App::RunVirtualSeconds(1);
    }
    ~LevelsList() {
        // Routines and tweens stop before the scene they may act on goes away, and resources are
        // unloaded while the renderer still exists.
        RoutineRunner::Reset();
        Tweens::KillAll();
        Scene::Reset();
        UIBaseBox::ResetCurrentBox();
        Resources::UnloadUnusedAssets();
        renderer.Shutdown();
        PreferenceStore::SetInstance(nullptr);
    }
    void Render() {
        renderer.Clear();
        RenderScene(renderer, Scene::Root());
        renderer.Present();
    }
};

void BM_OpenLevelsList(benchmark::State& state) {
    LevelsList s;
    if (!s.ok) { state.SkipWithError("renderer unavailable"); return; }
    for (auto _ : state) {
        UIManager::Instance()->ShowUIPanel(GameScreen::LevelsMenu);
        // Each iteration times the show call, three updates and a single draw.
        for (int i = 0; i < 3; ++i) App::StepVirtualFrame();
        s.Render();
        // Going back is untimed; it lets the next iteration open the list afresh.
        state.PauseTiming();
        UIBaseBox::CurrentBox()->Back();
        App::StepVirtualFrame();
        state.ResumeTiming();
    }
}

void BM_LevelsListFrame(benchmark::State& state) {
    LevelsList s;
    if (!s.ok) { state.SkipWithError("renderer unavailable"); return; }
    UIManager::Instance()->ShowUIPanel(GameScreen::LevelsMenu);
    // The opening plays out here, untimed.
    App::RunVirtualSeconds(1);
    for (auto _ : state) {
        App::StepVirtualFrame();
        s.Render();
    }
}

}  // namespace

BENCHMARK(BM_OpenLevelsList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LevelsListFrame)->Unit(benchmark::kMillisecond);
