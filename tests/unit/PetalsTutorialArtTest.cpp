#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/Fonts.h"

using namespace lx;
namespace fs = std::filesystem;

// The Word Petals tutorial writes each word in white on a petal drawn on a white card: a word
// wider than its petal loses its ends without a trace (FLOWER read "LOWE").
TEST(PetalsTutorialArt, EveryWordFitsInsideItsPetal) {
    const fs::path dir = fs::path(LEXORRA_FIXTURES) / "../../assets/Sprites/UI/Play/PetalsTutorial";
    int words = 0;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.path().extension() != ".pic") continue;
        std::ifstream in(entry.path());
        const auto recipe = nlohmann::json::parse(in);
        for (const auto& text : recipe["layers"]) {
            if (text.value("type", "") != "text") continue;
            for (const auto& petal : recipe["layers"]) {
                if (petal.value("type", "") != "circle" || petal["x"] != text["x"] || petal["y"] != text["y"]) continue;
                TTF_Font* font = Fonts::Get(text.value("font", "display"), text["size"].get<int>());
                ASSERT_NE(font, nullptr);
                const int width = Fonts::TextWidth(font, text["text"].get<std::string>());
                // a little air on each side so the letters do not touch the rim
                EXPECT_LE(width, 2 * petal["r"].get<int>() - 24)
                    << entry.path().filename() << ": " << text["text"] << " is " << width << " px wide";
                ++words;
            }
        }
    }
    EXPECT_GE(words, 15);  // all nine frames were read
}
