// The real play screen (template "MainGame" under the screen manager, every component live):
// one steady frame of update + render, one frame while the extreme timer and a word-colour fade
// run, and the cost of preparing a level (InitLevel: slots, keys, picture).
// The retained-frame cases run as the desktop loop does (record the quads, diff them with the
// last frame, redraw and present only the damage) in each renderer, and report process CPU
// time (all threads, GL driver workers included) beside wall time.
#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include "app/Game.h"
#include "platform/App.h"
#include "platform/Config.h"
#include "platform/EventSystem.h"
#include "platform/Fonts.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/MemoryPreferenceStore.h"
#include "platform/Renderer.h"
#include "platform/Resources.h"
#include "platform/Routine.h"
#include "platform/Scene.h"
#include "platform/SceneRenderer.h"
#include "platform/Tween.h"
#include "platform/TweenShortcuts.h"
#include "screens/play/MainGameController.h"
#include "state/GlobalData.h"
#include "ui/UIBaseBox.h"
#include "ui/UIManager.h"

using namespace lx;

namespace {

void Step() {
    App::StepVirtualFrame();
}

struct PlayScreen {
    Renderer renderer;
    bool ok = false;
    DisplayList shown, recorded;
    explicit PlayScreen(const char* driver = "") {
        App::TuneAllocator();
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_Init(SDL_INIT_VIDEO);
        TTF_Init();
        Renderer::Options o;
        o.headless = true;
        o.driver = driver;
        ok = renderer.Init(o) && (!*driver || renderer.DriverName() == driver);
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
        Fonts::CloseAll();  // as the game's shutdown does, so the leak checker sees only real leaks
        PreferenceStore::SetInstance(nullptr);
    }
    void Frame() {
        Step();
        renderer.Clear();
        RenderScene(renderer, Scene::Root());
        renderer.Present();
    }
    // One loop frame: update, record, diff, draw the damage (or all of it). Returns the damaged
    // area in output pixels.
    long long RetainedFrame(bool full = false) {
        Step();
        renderer.BeginRecording(&recorded);
        RenderScene(renderer, Scene::Root());
        renderer.EndRecording();
        long long area = renderer.CanvasPixels().Area();
        if (full) {
            renderer.PresentFrame(recorded, nullptr);
        } else {
            auto damage = ComputeDamage(shown, recorded, renderer.CanvasPixels());
            renderer.FitDamage(recorded, damage);
            area = 0;
            for (auto& r : damage) area += r.Area();
            renderer.PresentFrame(recorded, &damage);
        }
        shown.swap(recorded);
        return area;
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

// The attention bounce of the claim button, kept going without a pause.
void BounceClaimButton() {
    Node* claim = Scene::Root().FindDeep("RewardBulbsButton");
    if (claim && !Tweens::IsTweening(claim)) DOPunchScale(claim, {0.25f, 0.25f}, 0.99f, 5, 1)->SetEase(Ease::OutQuint, 2.5f, 0.75f);
}

void RetainedCase(benchmark::State& state, const char* driver, int mode) {
    PlayScreen s(driver);
    if (!s.ok) { state.SkipWithError("renderer unavailable"); return; }
    RoutineRunner::Reset();  // no attention loops of its own: the case decides what moves
    s.RetainedFrame(true);
    double pixels = 0;
    for (auto _ : state) {
        if (mode == 1) BounceClaimButton();
        pixels += double(s.RetainedFrame(mode == 0));
    }
    state.counters["redrawn_px"] = benchmark::Counter(pixels / double(state.iterations()));
    state.SetLabel(s.renderer.DriverName());
}

// The whole screen redrawn and presented.
void BM_RetainedFullFrame(benchmark::State& state, const char* driver) { RetainedCase(state, driver, 0); }
// One bouncing button: only its rectangles are redrawn.
void BM_RetainedBounceFrame(benchmark::State& state, const char* driver) { RetainedCase(state, driver, 1); }
// Nothing moved: the update, the record and the diff, nothing drawn (a wake-up's cost).
void BM_RetainedStillFrame(benchmark::State& state, const char* driver) { RetainedCase(state, driver, 2); }

long long ResidentBytes() {
    long long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld %lld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// Soak: level after level prepared on the real play screen through the controller, as the
// levels list does, each shown and drawn. Reports resident-memory growth over 300 levels after
// a warm-up; under -DLEXORRA_SANITIZE=ON the leak checker reads the same run at exit.
void BM_SoakLevelPreparations(benchmark::State& state) {
    PlayScreen s("software");
    if (!s.ok) { state.SkipWithError("renderer unavailable"); return; }
    auto prepare = [&](int level) {
        GlobalData::SetPlayerLexorraLevel(std::to_string(level));
        GlobalData::SetPlayerCurrentLexorraLevel(std::to_string(level));
        s.Play(GameModes::Lexorra);
        s.RetainedFrame(true);
        s.RetainedFrame();
    };
    for (int i = 1; i <= 20; ++i) prepare(i);  // caches, fonts and pools reach their working size
    long long before = 0, after = 0, at100 = 0, at200 = 0;
    for (auto _ : state) {
        before = ResidentBytes();
        for (int i = 0; i < 300; ++i) {
            prepare(1 + (i * 37) % 250);
            if (i == 99) at100 = ResidentBytes();
            if (i == 199) at200 = ResidentBytes();
        }
        after = ResidentBytes();
    }
    // A leak grows with every hundred; a working set that settles does not.
    state.counters["growth_1st100_MiB"] = double(at100 - before) / (1024.0 * 1024.0);
    state.counters["growth_3rd100_MiB"] = double(after - at200) / (1024.0 * 1024.0);
    state.counters["levels"] = 300;
    state.counters["rss_growth_MiB"] = double(after - before) / (1024.0 * 1024.0);
    state.counters["rss_end_MiB"] = double(after) / (1024.0 * 1024.0);
    state.counters["pictures_cached_MiB"] = double(Resources::CachedBytes()) / (1024.0 * 1024.0);
}

}  // namespace

BENCHMARK(BM_SoakLevelPreparations)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_RetainedFullFrame, software, "software")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_RetainedFullFrame, opengl, "opengl")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_RetainedFullFrame, opengles2, "opengles2")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_RetainedBounceFrame, software, "software")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_RetainedBounceFrame, opengl, "opengl")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_RetainedBounceFrame, opengles2, "opengles2")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(BM_RetainedStillFrame, software, "software")->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_PlayScreenFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayScreenFrameExtremeTimer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareLevel)->Unit(benchmark::kMillisecond);
