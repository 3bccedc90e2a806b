// Checks every shipped level table and every picture it asks for, and prints each table's
// difficulty curve from its clue kinds. Exit 0 when clean.
//   validate-content [--assets DIR] [--table Data/Name] [--no-pictures]
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/ContentValidator.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PictureRecipe.h"

using namespace lx;

// Returns an empty string for a good picture, otherwise the problem as text. A PNG wins over a
// recipe of the same name, so a PNG that fails to load is reported even if a .pic lies beside it.
static std::string CheckPicture(const std::string& path) {
    namespace fs = std::filesystem;
    std::string png = Paths::InAssets(path + ".png"), pic = Paths::InAssets(path + ".pic");
    if (fs::exists(png)) {
        SDL_Surface* s = IMG_Load(png.c_str());
        if (!s) return "picture " + path + ".png does not load: " + IMG_GetError();
        SDL_FreeSurface(s);
        return "";
    }
    if (!fs::exists(pic)) return "picture " + path + " is missing";
    std::ifstream in(pic);
    std::stringstream ss;
    ss << in.rdbuf();
    // The recipe is really drawn, since only that reveals drawing errors and missing emoji. The
    // result is thrown away, so half size is enough: 800x600 becomes 400x300.
    RecipeRaster r = RasterizePictureRecipe(ss.str(), 0.5f);
    if (!r.surface) return "picture " + path + ".pic: " + r.error;
    // Freed before the emoji check so that both returns below release it; the emoji list lives in
    // r and stays valid.
    SDL_FreeSurface(r.surface);
    if (!r.missingEmoji.empty()) {
        std::string list;
        for (auto& e : r.missingEmoji) list += (list.empty() ? "" : " ") + e;
        return "picture " + path + ".pic uses emoji the font lacks: " + list;
    }
    return "";
}

// A recipe's JSON without whitespace, key-order or variation-selector differences, so two files drawing
// the same picture compare equal; a PNG by its bytes.
static std::string PictureSignature(const std::string& path) {
    namespace fs = std::filesystem;
    // Same preference for the PNG as in CheckPicture, so the signature describes the file that was
    // checked.
    std::string png = Paths::InAssets(path + ".png"), pic = Paths::InAssets(path + ".pic");
    bool isPng = fs::exists(png);
    std::ifstream in(isPng ? png : pic, std::ios::binary);
    if (!in) return "";
    std::stringstream ss;
    ss << in.rdbuf();
    // The prefixes keep a PNG and a recipe from ever comparing equal.
    if (isPng) return "png:" + ss.str();
    // With exceptions off, malformed JSON comes back as a discarded value and gives an empty
    // signature.
    auto j = nlohmann::json::parse(ss.str(), nullptr, false);
    if (j.is_discarded()) return "";
    // The parsed object keeps its keys sorted and dump() adds no whitespace: { "b": 1, "a": 2 }
    // becomes {"a":2,"b":1}.
    std::string text = j.dump();
    for (size_t at; (at = text.find("\xEF\xB8\x8F")) != std::string::npos;) text.erase(at, 3);  // U+FE0F
    return "pic:" + text;
}

int main(int argc, char** argv) {
    std::string only;
    bool pictures = true;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option missing its value fails the i + 1 test and falls through to the usage message.
        if (a == "--assets" && i + 1 < argc) Paths::SetAssetsDir(argv[++i]);
        else if (a == "--table" && i + 1 < argc) only = argv[++i];
        else if (a == "--no-pictures") pictures = false;
        else {
            std::fprintf(stderr, "usage: validate-content [--assets DIR] [--table Data/Name] [--no-pictures]\n");
            return 2;
        }
    }
    Log::SetQuiet(true);
    TTF_Init();
    ContentValidator v(pictures ? ContentValidator::PictureCheck(CheckPicture) : nullptr,
                       pictures ? ContentValidator::PictureSignature(PictureSignature) : nullptr);
    int tables = 0;
    for (const auto& spec : ContentValidator::ShippedTables()) {
        if (!only.empty() && spec.path != only) continue;
        v.Validate(spec);
        ++tables;
    }
    // Runs only after every shipped table has been through Validate; a --table run skips it.
    if (only.empty()) v.CheckCurveOrder();
    for (const auto& p : v.Problems()) std::printf("%s\n", p.c_str());
    std::printf("%s", v.CurveReport().c_str());
    std::printf("validate-content: %d tables, %d rows, %zu problems\n", tables, v.RowsChecked(), v.Problems().size());
    TTF_Quit();
    // A --table name that matches no shipped table leaves tables at 0, which counts as failure
    // even with no problems listed.
    return v.Problems().empty() && tables > 0 ? 0 : 1;
}
