// Renders every picture of one level table with its level number and answer onto PNG pages,
// for reviewing content as a player would see it. --blind leaves the answers out and shows what
// the play screen gives away instead (the letter slots and the type label), so the sheets can be
// handed to a blind solver. --sample SEED draws a seeded blind set over every table instead: the
// groups of cards blind solves are reported in, shuffled together, numbered, on pages that name no
// table, and the key (each card's table, level and answer) written apart for whoever scores it.
//   contact-sheet --table Data/Animal [--out DIR] [--assets DIR] [--per-page N] [--blind]
//   contact-sheet --sample SEED --key FILE.json [--out DIR] [--assets DIR] [--per-page N]
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "content/ContentValidator.h"
#include "content/DifficultyCurve.h"
#include "content/LevelTable.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PictureRecipe.h"

using namespace lx;
namespace fs = std::filesystem;

namespace {
// The sizes are in page pixels. A 440x330 picture centred in a 480 wide cell leaves 20 on each
// side, and the 420 height leaves room below it for the label at 340 and the error line at 372.
constexpr int kCols = 4, kCellW = 480, kCellH = 420, kMargin = 24, kHeader = 90;
constexpr float kScale = 0.55f;  // 800x600 recipes -> 440x330

// A PNG wins over a recipe of the same name. The caller owns the returned surface and frees it.
// Surface and error are not exclusive: a recipe with missing emoji returns both, so the picture is
// still drawn but also counted as a problem.
SDL_Surface* LoadPicture(const std::string& path, std::string& error) {
    std::string png = Paths::InAssets(path + ".png"), pic = Paths::InAssets(path + ".pic");
    if (fs::exists(png)) return IMG_Load(png.c_str());
    std::ifstream in(pic);
    if (!in) { error = "missing"; return nullptr; }
    std::stringstream ss;
    ss << in.rdbuf();
    RecipeRaster r = RasterizePictureRecipe(ss.str(), kScale);
    if (!r.surface) error = r.error;
    else if (!r.missingEmoji.empty()) error = "missing emoji";
    return r.surface;
}

// Puts text with its top left corner at x, y by rendering it to a temporary surface, which is
// freed after the blit. Empty text and a failed render draw nothing.
void DrawText(SDL_Surface* page, TTF_Font* font, const std::string& text, int x, int y, SDL_Color color) {
    if (text.empty()) return;
    SDL_Surface* t = TTF_RenderUTF8_Blended(font, text.c_str(), color);
    if (!t) return;
    SDL_Rect dst{x, y, t->w, t->h};
    SDL_BlitSurface(t, nullptr, page, &dst);
    SDL_FreeSurface(t);
}

// The answer's slots as the player sees them: one box per letter, a gap per blank, and the
// letter counts ("5 6") after them, narrowed so that a long answer stays inside its cell.
void DrawSlots(SDL_Surface* page, TTF_Font* font, const std::string& answer, int x, int y, int width) {
    std::string counts;
    int run = 0, letters = 0, blanks = 0;
    for (char ch : answer) {
        if (ch == ' ') {
            counts += std::to_string(run) + " ";
            run = 0;
            ++blanks;
        } else {
            ++run;
            ++letters;
        }
    }
    counts = "(" + counts + std::to_string(run) + ")";
    int countsW = 0;
    TTF_SizeUTF8(font, counts.c_str(), &countsW, nullptr);
    int room = width - countsW - 10;
    int step = std::clamp(letters ? (room - blanks * 12) / letters : 15, 6, 15);
    int gap = std::min(12, step);
    for (char ch : answer) {
        if (ch == ' ') {
            x += gap;
            continue;
        }
        SDL_Rect slot{x, y + 8, step - 2, 20};
        SDL_FillRect(page, &slot, SDL_MapRGB(page->format, 0xF5, 0x82, 0x32));
        x += step;
    }
    DrawText(page, font, counts, x + 10, y, {60, 40, 90, 255});
}

// What the play screen shows a blind solver besides the picture: a challenge set's name in its
// title, the main table's type label. Hard, extreme, daily and dingbat cards carry nothing, so
// that a solver rates the card, not the mode it came from.
std::string SetName(const std::string& table) {
    static const std::map<std::string, std::string> names = {
        {"Data/Animal", "Animals"},         {"Data/FruitsAndVeggies", "Fruits & veggies"},
        {"Data/CarBrands", "Car brands"},   {"Data/GirlNames", "Girl names"},
        {"Data/FlowerNames", "Flower names"}, {"Data/BoyNames", "Boy names"},
        {"Data/Movies", "Movies"},          {"Data/Riddles", "Riddles"},
        {"Data/WordPetals", "Word Petals"}};
    auto it = names.find(table);
    return it == names.end() ? "" : it->second;
}

// A card for a table without pictures, as the play screen shows it: the riddle's text, or the
// three petal pairs with the answer's place left open.
SDL_Surface* TextCard(TTF_Font* font, const ContentValidator::TableSpec& spec, const ContentValidator::Row& r) {
    SDL_Surface* card = SDL_CreateRGBSurfaceWithFormat(0, 440, 330, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(card, nullptr, SDL_MapRGB(card->format, 0xFF, 0xFF, 0xFF));
    std::string text;
    if (spec.kind == ContentValidator::Kind::Riddles) text = r.extra[0];
    else
        for (size_t i = 0; i + 1 < r.extra.size(); i += 2)
            text += r.extra[i] + " + ?      ? + " + r.extra[i + 1] + "\n";
    TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_CENTER);
    SDL_Surface* t = TTF_RenderUTF8_Blended_Wrapped(font, text.c_str(), {60, 40, 90, 255}, 400);
    TTF_SetFontWrappedAlign(font, TTF_WRAPPED_ALIGN_LEFT);
    if (t) {
        SDL_Rect dst{(card->w - t->w) / 2, (card->h - t->h) / 2, t->w, t->h};
        SDL_BlitSurface(t, nullptr, card, &dst);
        SDL_FreeSurface(t);
    }
    return card;
}

struct Card {
    const ContentValidator::TableSpec* spec;
    ContentValidator::Row row;
    std::string group;
};

// One cell of a page: the picture (or text card) and the line under it.
int DrawCell(SDL_Surface* page, TTF_Font* font, const Card& c, const std::string& number, bool blind, int cx, int cy) {
    const auto& r = c.row;
    std::string error;
    SDL_Surface* pic = c.spec->picturePrefix.empty() ? TextCard(font, *c.spec, r) : LoadPicture(r.picture, error);
    if (pic) {
        SDL_SetSurfaceBlendMode(pic, SDL_BLENDMODE_BLEND);
        SDL_Rect dst{cx + (kCellW - pic->w) / 2, cy, pic->w, pic->h};
        SDL_BlitScaled(pic, nullptr, page, &dst);
        SDL_FreeSurface(pic);
    }
    bool labelled = c.spec->kind == ContentValidator::Kind::Main && r.extra[0] != "LX";
    if (blind) {
        // The play screen shows the type label's text, not the code.
        std::string label = number;
        if (labelled) label += "  " + r.extra[1];
        if (std::string set = SetName(c.spec->path); !set.empty()) label += "  " + set;
        DrawText(page, font, label, cx + 20, cy + 340, {60, 40, 90, 255});
        int labelW = 0;
        TTF_SizeUTF8(font, label.c_str(), &labelW, nullptr);
        DrawSlots(page, font, r.answer, cx + 36 + labelW, cy + 340, kCellW - 56 - labelW);
    } else {
        std::string label = number + "  " + r.answer;
        if (labelled) label += "  (" + r.extra[0] + ")";
        DrawText(page, font, label, cx + 20, cy + 340, {60, 40, 90, 255});
    }
    if (!error.empty()) DrawText(page, font, "! " + error, cx + 20, cy + 372, {200, 40, 40, 255});
    return error.empty() ? 0 : 1;
}

// Lays the cards out on numbered pages named `stem`-N.png; returns the cards that failed to draw.
int RenderPages(TTF_Font* font, const std::vector<Card>& cards, bool blind, bool numbered, int perPage,
                const std::string& out, const std::string& stem, const std::string& title, int& pages) {
    int problems = 0;
    for (size_t first = 0; first < cards.size(); first += size_t(perPage)) {
        size_t n = std::min(cards.size() - first, size_t(perPage));
        int gridRows = int((n + kCols - 1) / kCols);
        SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, kCols * kCellW + 2 * kMargin,
                                                           kHeader + gridRows * kCellH + kMargin, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(page, nullptr, SDL_MapRGB(page->format, 0xF4, 0xEF, 0xFB));
        DrawText(page, font, title + "  —  page " + std::to_string(pages + 1), kMargin, 28, {60, 40, 90, 255});
        for (size_t i = 0; i < n; ++i) {
            const Card& c = cards[first + i];
            std::string number = numbered ? "#" + std::to_string(first + i + 1) : std::to_string(c.row.key);
            problems += DrawCell(page, font, c, number, blind, kMargin + int(i % kCols) * kCellW,
                                 kHeader + int(i / kCols) * kCellH);
        }
        std::string file = out + "/" + stem + "-" + std::to_string(++pages) + ".png";
        IMG_SavePNG(page, file.c_str());
        SDL_FreeSurface(page);
        std::printf("%s\n", file.c_str());
    }
    return problems;
}

std::vector<ContentValidator::Row> ReadTable(const ContentValidator::TableSpec& spec) {
    auto rows = ContentValidator::ReadRows(spec, LevelTable::ReadResource(spec.path));
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.key < b.key; });
    return rows;
}

// The groups blind solves are reported in, with their sizes: the main table in thirds, dingbats,
// both hard tables together, extreme, daily, and the themed sets with Word Petals.
struct Group { std::string name; std::vector<std::string> tables; int firstKey, lastKey, size; };
const std::vector<Group>& BlindGroups() {
    static const std::vector<Group> groups = {
        {"main 1-90", {"Data/puzzles_data"}, 1, 90, 10},
        {"main 91-180", {"Data/puzzles_data"}, 91, 180, 10},
        {"main 181-271", {"Data/puzzles_data"}, 181, 271, 10},
        {"Dingbats", {"Data/Dingbats"}, 0, 1 << 30, 10},
        {"hard levels", {"Data/HardLevelsRewarded", "Data/HardLevelsNonRewarded"}, 0, 1 << 30, 10},
        {"ExtremeLevels", {"Data/ExtremeLevels"}, 0, 1 << 30, 10},
        {"DailyChallenge", {"Data/DailyChallenge"}, 0, 1 << 30, 10},
        {"category tables",
         {"Data/Animal", "Data/FruitsAndVeggies", "Data/CarBrands", "Data/GirlNames", "Data/FlowerNames",
          "Data/BoyNames", "Data/Movies", "Data/Riddles", "Data/WordPetals"},
         0, 1 << 30, 30},
    };
    return groups;
}

// Draws each group's cards, its tables sharing the group's size evenly (the remainder going to
// tables chosen at random) so that every table is seen, and shuffles all cards together, so that
// neither a card's number nor its neighbours tell its group.
std::vector<Card> DrawSample(const std::vector<ContentValidator::TableSpec>& specs, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<Card> cards;
    for (const Group& g : BlindGroups()) {
        std::vector<int> share(g.tables.size(), g.size / int(g.tables.size()));
        std::vector<size_t> order(g.tables.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), rng);
        for (int i = 0; i < g.size % int(g.tables.size()); ++i) ++share[order[size_t(i)]];
        for (size_t t = 0; t < g.tables.size(); ++t) {
            auto spec = std::find_if(specs.begin(), specs.end(), [&](auto& s) { return s.path == g.tables[t]; });
            std::vector<Card> pool;
            for (const auto& r : ReadTable(*spec))
                if (r.key >= g.firstKey && r.key <= g.lastKey) pool.push_back({&*spec, r, g.name});
            std::shuffle(pool.begin(), pool.end(), rng);
            pool.resize(std::min(pool.size(), size_t(share[t])));
            cards.insert(cards.end(), pool.begin(), pool.end());
        }
    }
    std::shuffle(cards.begin(), cards.end(), rng);
    return cards;
}

// The answer key: each card's group, table, level and answer, with the clue kind the validator
// knows, for scoring the solvers' answers and comparing their ratings with the estimates.
nlohmann::json Key(const std::vector<Card>& cards, unsigned seed) {
    nlohmann::json key = {{"seed", seed}, {"cards", nlohmann::json::array()}};
    std::map<std::string, std::map<int, std::string>> kinds;
    for (size_t i = 0; i < cards.size(); ++i) {
        const Card& c = cards[i];
        const std::string& t = c.spec->path;
        if (!kinds.count(t)) {
            auto& m = kinds[t];
            try {
                std::string text = LevelTable::ReadResource(DifficultyCurve::SidecarPath(t));
                for (const auto& line : LevelTable::DataRows(text)) {
                    auto col = LevelTable::GetColumnValues(line);
                    if (col.size() >= 3) m[LevelTable::ParseInt(col[0])] = col[2];
                }
            } catch (const ContentError&) {
            }
        }
        nlohmann::json card = {{"card", i + 1}, {"group", c.group}, {"table", t}, {"level", c.row.key},
                               {"answer", c.row.answer}};
        if (auto k = kinds[t].find(c.row.key); k != kinds[t].end()) {
            card["kind"] = k->second;
            if (auto kind = DifficultyCurve::ParseKind(k->second))
                card["estimate"] = DifficultyCurve::Estimate(*kind, c.row.answer);
        }
        key["cards"].push_back(card);
    }
    return key;
}
}  // namespace

int main(int argc, char** argv) {
    std::string table, out = "contact-sheets", keyFile;
    int perPage = 16;
    bool blind = false, sample = false;
    unsigned seed = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--table" && i + 1 < argc) table = argv[++i];
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--assets" && i + 1 < argc) Paths::SetAssetsDir(argv[++i]);
        else if (a == "--per-page" && i + 1 < argc) perPage = std::max(1, std::atoi(argv[++i]));
        else if (a == "--blind") blind = true;
        else if (a == "--sample" && i + 1 < argc) sample = true, seed = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (a == "--key" && i + 1 < argc) keyFile = argv[++i];
        else { table.clear(), sample = false; break; }
    }
    auto specs = ContentValidator::ShippedTables();
    const ContentValidator::TableSpec* spec = nullptr;
    for (auto& s : specs)
        if (s.path == table) spec = &s;
    if (sample ? keyFile.empty() : !spec) {
        std::fprintf(stderr,
                     "usage: contact-sheet --table Data/<Name> [--out DIR] [--assets DIR] [--per-page N] [--blind]\n"
                     "       contact-sheet --sample SEED --key FILE.json [--out DIR] [--assets DIR] [--per-page N]\n");
        return 2;
    }
    if (!sample && spec->picturePrefix.empty() && !blind) {
        std::fprintf(stderr, "%s has no pictures (--blind draws its cards as text)\n", table.c_str());
        return 1;
    }
    Log::SetQuiet(true);
    TTF_Init();
    std::vector<Card> cards;
    try {
        if (sample) cards = DrawSample(specs, seed);
        else
            for (auto& r : ReadTable(*spec)) cards.push_back({spec, r, ""});
    } catch (const ContentError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    TTF_Font* font = TTF_OpenFont(Paths::InAssets("fonts/Fredoka-SemiBold.ttf").c_str(), 26);
    if (!font) font = TTF_OpenFont("/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf", 26);
    if (!font) { std::fprintf(stderr, "no font\n"); return 1; }
    fs::create_directories(out);
    int pages = 0, problems = 0;
    if (sample) {
        problems = RenderPages(font, cards, true, true, perPage, out, "blind", "Blind set", pages);
        if (fs::path(keyFile).has_parent_path()) fs::create_directories(fs::path(keyFile).parent_path());
        std::ofstream key(keyFile);
        key << Key(cards, seed).dump(2) << "\n";
        if (!key.flush()) {
            std::fprintf(stderr, "cannot write %s\n", keyFile.c_str());
            ++problems;
        }
    } else {
        std::string name = table.substr(table.find('/') + 1);
        problems = RenderPages(font, cards, blind, false, perPage, out, name + (blind ? "-blind" : ""), name, pages);
    }
    TTF_CloseFont(font);
    TTF_Quit();
    std::printf("contact-sheet: %zu pictures on %d pages, %d problems\n", cards.size(), pages, problems);
    return problems ? 1 : 0;
}
