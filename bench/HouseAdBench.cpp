// The house video decodes its clip's frames when it is shown (without the disk cache of a
// windowed run); this is the cost of one, at the default window's display scale and at full
// design size.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "platform/Paths.h"
#include "platform/PictureRecipe.h"

using namespace lx;

namespace {
std::string Read(const std::string& rel) {
    std::ifstream in(Paths::InAssets(rel));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void BM_HouseVideoFrameDecode(benchmark::State& state) {
    std::string recipe = Read("Sprites/Ads/Promo2.pic");
    float scale = float(state.range(0)) / 100.f;
    for (auto _ : state) {
        RecipeRaster r = RasterizePictureRecipe(recipe, scale);
        if (!r.surface) state.SkipWithError(r.error.c_str());
        benchmark::DoNotOptimize(r.surface);
        SDL_FreeSurface(r.surface);
    }
}
BENCHMARK(BM_HouseVideoFrameDecode)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
}  // namespace
