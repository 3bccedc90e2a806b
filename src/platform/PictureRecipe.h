#pragma once
#include <string>
#include <vector>

struct SDL_Surface;

namespace lx {

// Rasterises a picture recipe (docs/picture-recipes.md) into a new ARGB8888 surface of
// size × scale. On failure returns null and fills `error` with a line naming the layer.
// Emoji the colour-emoji font does not have are listed in `missingEmoji` (drawn as nothing).
struct RecipeRaster {
    SDL_Surface* surface = nullptr;   // caller frees with SDL_FreeSurface
    std::string error;
    std::vector<std::string> missingEmoji;
};
RecipeRaster RasterizePictureRecipe(const std::string& jsonText, float scale);
// Lets go of the art kept for the next picture of the same kind (the card backgrounds).
void ReleasePictureRecipeCaches();

}  // namespace lx
