// Renders every picture of one level table with its level number and answer onto PNG pages,
// for reviewing content as a player would see it. --blind leaves the answers out and shows what
// the play screen gives away instead (the letter slots and the type label), so the sheets can be
// handed to a blind solver.
//   contact-sheet --table Data/Animal [--out DIR] [--assets DIR] [--per-page N] [--blind]
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "content/ContentValidator.h"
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
    // Each blank closes a run of letters, and the last run is added after the loop because no
    // blank follows it: "APPLE BANANA" gives "5 " and then 6, so "(5 6)".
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
    // What the counts and the gaps leave is shared among the letters, kept between 6 and 15 pixels
    // each. With room 300, 30 letters and 4 blanks the step is (300 - 48) / 30 = 8. Without
    // letters it is 15, which avoids dividing by zero.
    int step = std::clamp(letters ? (room - blanks * 12) / letters : 15, 6, 15);
    int gap = std::min(12, step);
    for (char ch : answer) {
        if (ch == ' ') {
            x += gap;
            continue;
        }
        // Two pixels of each step stay unpainted, so neighbouring boxes read as separate letters.
        SDL_Rect slot{x, y + 8, step - 2, 20};
        SDL_FillRect(page, &slot, SDL_MapRGB(page->format, 0xF5, 0x82, 0x32));
        x += step;
    }
    DrawText(page, font, counts, x + 10, y, {60, 40, 90, 255});
}
}  // namespace

// Finds the table's spec, reads and sorts its rows, then draws one page after another. Returns 2
// for bad usage, 1 when it cannot start or some picture had a problem, otherwise 0.
int main(int argc, char** argv) {
    std::string table, out = "contact-sheets";
    int perPage = 16;
    bool blind = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // An option without its value matches no branch here and ends in the last one, which
        // empties the table name so that the lookup below leads to the usage text.
        if (a == "--table" && i + 1 < argc) table = argv[++i];
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--assets" && i + 1 < argc) Paths::SetAssetsDir(argv[++i]);
        else if (a == "--per-page" && i + 1 < argc) perPage = std::max(1, std::atoi(argv[++i]));
        else if (a == "--blind") blind = true;
        else { table.clear(); break; }
    }
    // Points into specs, so that container must stay alive and unchanged for as long as spec is
    // used.
    const ContentValidator::TableSpec* spec = nullptr;
    auto specs = ContentValidator::ShippedTables();
    for (auto& s : specs)
        if (s.path == table) spec = &s;
    if (!spec) {
        std::fprintf(stderr, "usage: contact-sheet --table Data/<Name> [--out DIR] [--assets DIR] [--per-page N] [--blind]\n");
        return 2;
    }
    if (spec->picturePrefix.empty()) {
        std::fprintf(stderr, "%s has no pictures\n", table.c_str());
        return 1;
    }
    Log::SetQuiet(true);
    TTF_Init();
    std::vector<ContentValidator::Row> rows;
    try {
        rows = ContentValidator::ReadRows(*spec, LevelTable::ReadResource(spec->path));
    } catch (const ContentError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Sorted by level number, so the pages run in play order whatever the order of the rows in the
    // table.
    std::sort(rows.begin(), rows.end(), [](auto& a, auto& b) { return a.key < b.key; });
    TTF_Font* font = TTF_OpenFont(Paths::InAssets("fonts/Fredoka-SemiBold.ttf").c_str(), 26);
    if (!font) font = TTF_OpenFont("/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf", 26);
    if (!font) { std::fprintf(stderr, "no font\n"); return 1; }
    fs::create_directories(out);
    // "Data/Animal" becomes "Animal". Without a slash, npos + 1 wraps to 0 and the whole name is
    // kept.
    std::string name = table.substr(table.find('/') + 1);
    std::string suffix = blind ? "-blind" : "";
    int pages = 0, problems = 0;
    for (size_t first = 0; first < rows.size(); first += size_t(perPage)) {
        size_t n = std::min(rows.size() - first, size_t(perPage));
        // Rounds up so that a part-filled row still gets its height: 5 pictures give (5 + 3) / 4 =
        // 2 rows, and the page is 90 + 840 + 24 = 954 high. The last page can therefore be shorter
        // than the others.
        int gridRows = int((n + kCols - 1) / kCols);
        SDL_Surface* page = SDL_CreateRGBSurfaceWithFormat(0, kCols * kCellW + 2 * kMargin,
                                                           kHeader + gridRows * kCellH + kMargin, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(page, nullptr, SDL_MapRGB(page->format, 0xF4, 0xEF, 0xFB));
        DrawText(page, font, name + "  —  page " + std::to_string(pages + 1), kMargin, 28, {60, 40, 90, 255});
        for (size_t i = 0; i < n; ++i) {
            const auto& r = rows[first + i];
            // Cells fill from left to right, then down: picture 6 is in column 2 of row 1, at x 24
            // + 960 = 984 and y 90 + 420 = 510.
            int cx = kMargin + int(i % kCols) * kCellW, cy = kHeader + int(i / kCols) * kCellH;
            std::string error;
            SDL_Surface* pic = LoadPicture(r.picture, error);
            if (pic) {
                SDL_SetSurfaceBlendMode(pic, SDL_BLENDMODE_BLEND);
                SDL_Rect dst{cx + (kCellW - pic->w) / 2, cy, pic->w, pic->h};
                SDL_BlitScaled(pic, nullptr, page, &dst);
                SDL_FreeSurface(pic);
            }
            if (!error.empty()) ++problems;
            // Only the Main kind has its extra columns read. The kind is tested first, so extra is
            // not indexed for other tables.
            bool labelled = spec->kind == ContentValidator::Kind::Main && r.extra[0] != "LX";
            if (blind) {
                // The play screen shows the type label's text, not the code.
                std::string label = std::to_string(r.key) + (labelled ? "  " + r.extra[1] : "");
                DrawText(page, font, label, cx + 20, cy + 340, {60, 40, 90, 255});
                int labelW = 0;
                TTF_SizeUTF8(font, label.c_str(), &labelW, nullptr);
                // The slots start 16 pixels after the label. The width passed makes them end at cx
                // + 460, the same 20 pixel inset as on the left.
                DrawSlots(page, font, r.answer, cx + 36 + labelW, cy + 340, kCellW - 56 - labelW);
            } else {
                std::string label = std::to_string(r.key) + "  " + r.answer;
                if (labelled) label += "  (" + r.extra[0] + ")";
                DrawText(page, font, label, cx + 20, cy + 340, {60, 40, 90, 255});
            }
            if (!error.empty()) DrawText(page, font, "! " + error, cx + 20, cy + 372, {200, 40, 40, 255});
        }
        // The counter goes up here, after the title used pages + 1, so the file number and the
        // number printed on the page agree.
        std::string file = out + "/" + name + suffix + "-" + std::to_string(++pages) + ".png";
        IMG_SavePNG(page, file.c_str());
        SDL_FreeSurface(page);
        std::printf("%s\n", file.c_str());
    }
    TTF_CloseFont(font);
    TTF_Quit();
    std::printf("contact-sheet: %zu pictures on %d pages, %d problems\n", rows.size(), pages, problems);
    return problems ? 1 : 0;
}
