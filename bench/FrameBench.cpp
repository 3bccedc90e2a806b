// One frame of a play-screen-like scene (title, picture, answer slots, 26 keys) on the
// headless renderer, plus the content costs paid at level start.
#include <SDL.h>

#include <fstream>
#include <sstream>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>

#include "content/LevelTable.h"
#include "content/LexorraData.h"
#include "platform/Clock.h"
#include "platform/Fonts.h"
#include "platform/Image.h"
#include "platform/Paths.h"
#include "platform/PictureRecipe.h"
#include "platform/Renderer.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/SceneRenderer.h"
#include "platform/Text.h"

using namespace lx;

namespace {

// Both anchors sit on one point, so callers give pos as the box's centre measured from the
// parent's corner: a letter filling a 90 by 110 slot is placed at 45, 55.
Node* Box(Node* parent, const std::string& name, Vec2 pos, Vec2 size) {
    Node* n = parent->CreateChild(name);
    n->anchorMin = n->anchorMax = {0, 0};
    n->anchoredPosition = pos;
    n->sizeDelta = size;
    return n;
}

void BuildPlayScene() {
    Scene::Reset();
    Node& root = Scene::Root();
    Node* screen = Box(&root, "MainGame(Clone)", {540, 960}, {1080, 1920});
    screen->AddComponent<Image>()->SetSprite("Sprites/UI/Background");
    auto* title = Box(screen, "_levelText", {540, 1780}, {900, 120})->AddComponent<Text>();
    title->SetText("LEVEL 12");
    title->fontSize = 80;
    Box(screen, "_puzzleImage", {540, 1300}, {800, 600})->AddComponent<Image>()->SetSprite("Sprites/PuzzleImages/12");
    const char* answer = "SUNFLOWER";
    for (int i = 0; i < 9; ++i) {
        // Nine slots step by 100 from x = 140 to 940, which centres them on 540, and a width of 90
        // leaves a gap of 10 between neighbours.
        Node* slot = Box(screen, "Slot", {140 + i * 100.f, 820}, {90, 110});
        slot->AddComponent<Image>()->SetSprite("Sprites/UI/Key");
        auto* t = Box(slot, "Letter", {45, 55}, {90, 110})->AddComponent<Text>();
        t->SetText(std::string(1, answer[i]));
        t->fontSize = 70;
    }
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    for (int r = 0; r < 3; ++r) {
        std::string row = rows[r];
        // Centres the row on x = 540 by stepping back half its span: ten letters span 9 * 104 =
        // 936 and start at 72, seven span 624 and start at 228. The unsigned size() - 1 needs a
        // row with at least one letter.
        float x0 = 540 - (row.size() - 1) * 104 / 2.f;
        for (size_t k = 0; k < row.size(); ++k) {
            Node* key = Box(screen, "Key_" + row.substr(k, 1), {x0 + k * 104.f, 520.f - r * 150}, {96, 132});
            key->AddComponent<Image>()->SetSprite("Sprites/UI/Key");
            auto* t = Box(key, "Letter", {48, 66}, {96, 132})->AddComponent<Text>();
            t->SetText(row.substr(k, 1));
            t->fontSize = 64;
        }
    }
}

void RenderFrames(benchmark::State& state, const char* driver) {
    // The hint has to be set before SDL_Init, which picks the video driver. It lets the run do
    // without a display.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    SDL_Init(SDL_INIT_VIDEO);
    TTF_Init();
    Renderer renderer;
    Renderer::Options o;
    o.headless = true;
    o.driver = driver;
    if (!renderer.Init(o)) { state.SkipWithError("no renderer"); return; }
    BuildPlayScene();
    // First frame makes every texture; the benchmark measures steady frames.
    renderer.Clear();
    RenderScene(renderer, Scene::Root());
    renderer.Present();
    for (auto _ : state) {
        // A fixed step of a sixtieth of a second gives each iteration the same amount of scene
        // time, however fast the machine draws.
        Time::Advance(1.f / 60);
        Scene::UpdateComponents();
        renderer.Clear();
        RenderScene(renderer, Scene::Root());
        renderer.Present();
    }
    state.SetLabel(renderer.DriverName());
    // The scene goes before the assets are unloaded, so its images no longer refer to the sprites,
    // and the renderer is shut down last.
    Scene::Reset();
    Resources::UnloadUnusedAssets();
    renderer.Shutdown();
}

void BM_PlaySceneFrame(benchmark::State& state) { RenderFrames(state, ""); }
void BM_PlaySceneFrameSoftware(benchmark::State& state) { RenderFrames(state, "software"); }

void BM_MainTableParse(benchmark::State& state) {
    // The text is read once, outside the loop, so file access stays out of the timing.
    std::string text = LevelTable::ReadResource(LexorraData::kPath);
    for (auto _ : state) {
        // A new table in each iteration makes every parse start from an empty object.
        LexorraData d;
        d.ParseText(text, LexorraData::kPath);
        benchmark::DoNotOptimize(d.Levels().size());
    }
}

void BM_PuzzlePictureRaster(benchmark::State& state) {
    TTF_Init();
    auto text = Resources::LoadText("Sprites/PuzzleImages/12");
    std::string json = text ? *text : "";
    // When the resource loader gives no text, the recipe is read straight from the assets folder.
    if (json.empty()) {
        std::ifstream in(Paths::InAssets("Sprites/PuzzleImages/12.pic"));
        std::stringstream ss;
        ss << in.rdbuf();
        json = ss.str();
    }
    for (auto _ : state) {
        RecipeRaster r = RasterizePictureRecipe(json, 0.5f);
        // The raster hands over a surface that the caller must free; without this, memory would
        // grow with the iteration count. The free is part of the measured time.
        if (r.surface) SDL_FreeSurface(r.surface);
    }
}

}  // namespace

BENCHMARK(BM_PlaySceneFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlaySceneFrameSoftware)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MainTableParse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PuzzlePictureRaster)->Unit(benchmark::kMillisecond);
