/*
 * Rasterizes small JSON picture recipes and checks the resulting pixels, error texts and missing
 * emoji lists. Raster holds one result; tests first assert that it has an error-free or non-null
 * surface and then sample it by coordinate. Shapes are checked at chosen points, while emoji and
 * text are checked by counting pixels against loose thresholds, so the tests do not depend on
 * exact glyph outlines. Recipes that must fail call the rasterizer directly, since they expect no
 * surface.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/PictureRecipe.h"

using namespace lx;

namespace {
struct Px {
    // Channels run 0 to 255 and are held as int so that differences can go negative.
    int r, g, b, a;
};

Px At(SDL_Surface* s, int x, int y) {
    // Pitch is in bytes and may include row padding, so it is divided by 4 to step in 32-bit
    // pixels; using the width could skew the rows. There is no bounds check, so x and y must lie
    // inside the surface.
    uint32_t v = static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
    // Alpha is the top byte, then red, green and blue: 0x80FF0000 reads as red 255, alpha 128.
    return {int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255), int(v >> 24)};
}

// Owns the surface so failing assertions do not leak.
struct Raster {
    RecipeRaster r;
    explicit Raster(const std::string& json, float scale = 1) : r(RasterizePictureRecipe(json, scale)) {}
    // A failed recipe leaves the surface null, so check the error before reading a size or a
    // pixel.
    ~Raster() { if (r.surface) SDL_FreeSurface(r.surface); }
    SDL_Surface* operator->() const { return r.surface; }
    Px operator()(int x, int y) const { return At(r.surface, x, y); }
};

// Tells emoji colour from white, grey and black, whose channels lie close together. An opaque
// yellow such as (255, 200, 0) has a spread of 255 and counts.
bool Saturated(Px p) { return p.a > 200 && std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 60; }
}  // namespace

TEST(PictureRecipe, RoundedRectFillsInsideAndLeavesCornersClear) {
    const char* recipe =
        R"({"size": [200, 100], "layers": [{"type": "rect", "x": 0, "y": 0, "w": 200, "h": 100, "radius": 40, "fill": "#ff0000"}]})";
    for (float scale : {0.5f, 1.f, 2.f}) {
        Raster r(recipe, scale);
        ASSERT_TRUE(r.r.error.empty()) << r.r.error;
        // The surface size follows the scale: 200 by 100 at 0.5 gives 100 by 50. Sample points
        // near the far edges are therefore derived from the real size.
        ASSERT_EQ(r->w, int(200 * scale));
        ASSERT_EQ(r->h, int(100 * scale));
        Px c = r(r->w / 2, r->h / 2);
        EXPECT_EQ(c.r, 255);
        EXPECT_EQ(c.g, 0);
        EXPECT_EQ(c.a, 255);
        EXPECT_EQ(r(1, 1).a, 0) << "corner outside the radius at scale " << scale;
        EXPECT_EQ(r(r->w - 2, r->h - 2).a, 0);
        // The straight edge midway is inside and the arc edge is anti-aliased, not stepped.
        EXPECT_EQ(r(r->w / 2, 0).a, 255);
    }
    Raster big(recipe, 2);
    int partial = 0;
    // At scale 2 the radius of 40 becomes 80 pixels, so this block holds the whole top left arc.
    for (int x = 0; x < 80; ++x)
        for (int y = 0; y < 80; ++y)
            if (int a = big(x, y).a; a > 0 && a < 255) ++partial;
    EXPECT_GT(partial, 40) << "the rounded corner has soft edge pixels";
}

TEST(PictureRecipe, GradientStrokeAndShadow) {
    Raster r(R"({"size": [200, 200], "layers": [
        {"type": "rect", "x": 50, "y": 20, "w": 100, "h": 100, "gradient": {"from": "#ff0000", "to": "#0000ff"},
         "stroke": "#00ff00", "strokeWidth": 6, "shadow": {"dx": 0, "dy": 30, "blur": 8, "color": "#281450"}},
        {"type": "circle", "x": 100, "y": 170, "r": 20, "fill": "#00000080"}]})");
    ASSERT_TRUE(r.r.error.empty()) << r.r.error;
    // The rect covers y 20 to 120. Both samples sit near its ends yet clear of the 6 wide stroke,
    // so they show the pure gradient, which runs from top to bottom.
    Px top = r(100, 26), bottom = r(100, 112);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 60);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.r, 60);
    Px edge = r(50, 70);
    EXPECT_GT(edge.g, 200) << "stroke on the left edge";
    // Moved down by 30, the shadow reaches y 150 while the rect ends at 120.
    Px shadow = r(100, 140);  // below the rect, inside the offset shadow
    EXPECT_GT(shadow.a, 100);
    EXPECT_EQ(shadow.r, 0x28);
    EXPECT_EQ(r(10, 70).a, 0) << "no shadow far left";
    // Hex alpha 80 is 128. The circle's centre lies 20 below the shadow's edge, so the circle is
    // sampled alone.
    Px half = r(100, 170);
    EXPECT_NEAR(half.a, 128, 2);
}

TEST(PictureRecipe, RotationTurnsClockwiseAboutTheCentre) {
    // A bar with a marker at its right end: turned 90° clockwise the marker hangs below.
    auto recipe = [](int rotation) {
        return R"({"size": [200, 200], "layers": [{"type": "rect", "x": 40, "y": 90, "w": 120, "h": 20, "fill": "#0000ff", "rotation": )" +
               std::to_string(rotation) + R"(}, {"type": "circle", "x": 150, "y": 100, "r": 6, "fill": "#ff0000", "rotation": 0}]})";
    };
    Raster flat(recipe(0));
    EXPECT_EQ(flat(60, 100).b, 255);
    EXPECT_EQ(flat(100, 60).a, 0);
    Raster turned(recipe(90));
    // The bar covered x 40 to 160 and y 90 to 110. Turned about (100, 100) it covers y 40 to 160
    // instead, so the two sample points swap between filled and clear.
    EXPECT_EQ(turned(100, 60).b, 255) << "the bar now runs vertically";
    EXPECT_EQ(turned(60, 100).a, 0);

    Raster line(R"({"size": [200, 200], "layers": [{"type": "line", "x1": 100, "y1": 100, "x2": 180, "y2": 100, "width": 10, "color": "#00ff00", "rotation": 90}]})");
    ASSERT_TRUE(line.r.error.empty()) << line.r.error;
    // Rotated about its midpoint (140, 100): the segment now spans y 60..140 at x 140.
    EXPECT_EQ(line(140, 70).g, 255);
    EXPECT_EQ(line(110, 100).a, 0);
}

TEST(PictureRecipe, EmojiAndTextLayersDrawInTheirBoxes) {
    Raster r(R"({"size": [400, 200], "layers": [
        {"type": "emoji", "text": "🐝", "x": 100, "y": 100, "size": 120},
        {"type": "text", "text": "ER", "x": 300, "y": 100, "size": 100, "color": "#3C285A"}]})");
    ASSERT_TRUE(r.r.error.empty()) << r.r.error;
    EXPECT_TRUE(r.r.missingEmoji.empty());
    int coloured = 0, outside = 0, ink = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) {
            Px p = r(x, y);
            // A size of 120 centred on 100 spans 40 to 160; the box allows 4 more pixels on each
            // side.
            bool inEmoji = x >= 36 && x < 164 && y >= 36 && y < 164;
            if (Saturated(p) && inEmoji) ++coloured;
            if (!inEmoji && x < 200 && p.a > 0) ++outside;
            // Red and green of the requested #3C285A; the alpha limit leaves out soft glyph edges.
            if (x >= 200 && p.a > 200 && p.r == 0x3C && p.g == 0x28) ++ink;
        }
    EXPECT_GT(coloured, 2000) << "a bee has yellow and black";
    EXPECT_EQ(outside, 0);
    EXPECT_GT(ink, 1500) << "text in the requested colour";
    // Text is centred on its x/y: ink balanced left and right of x = 300.
    int left = 0, right = 0, above = 0, below = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 200; x < 400; ++x)
            if (r(x, y).a > 128) (x < 300 ? left : right)++, (y < 100 ? above : below)++;
    // E and R do not have evenly spread ink, so the balance is only held to within 35 percent.
    EXPECT_NEAR(double(left) / right, 1.0, 0.35);
    EXPECT_NEAR(double(above) / below, 1.0, 0.35);
}

TEST(PictureRecipe, FlipMirrorsAnEmoji) {
    // This is a printf format: the %s receives either nothing or the flip property, so a literal
    // percent sign added here would have to be doubled.
    const char* base = R"({"size": [200, 200], "layers": [{"type": "emoji", "text": "🏹", "x": 100, "y": 100, "size": 150%s}]})";
    char plain[512], flipped[512];
    std::snprintf(plain, sizeof plain, base, "");
    std::snprintf(flipped, sizeof flipped, base, R"(, "flip": "h")");
    Raster a(plain), b(flipped);
    ASSERT_TRUE(b.r.error.empty()) << b.r.error;
    int same = 0, total = 0;
    for (int y = 20; y < 180; y += 3)
        for (int x = 20; x < 180; x += 3) {
            // In a 200 wide image column x mirrors to 199 - x, so 20 pairs with 179.
            Px p = a(x, y), q = b(199 - x, y);
            ++total;
            if (std::abs(p.a - q.a) < 40) ++same;
        }
    EXPECT_GT(same, total * 9 / 10);
    int unchanged = 0;
    // Compares the same positions without mirroring. Otherwise a symmetric picture, or a flip that
    // did nothing to one, would pass the check above.
    for (int y = 20; y < 180; y += 3)
        for (int x = 20; x < 180; x += 3)
            if (std::abs(a(x, y).a - b(x, y).a) < 40) ++unchanged;
    EXPECT_LT(unchanged, total * 9 / 10) << "the bow is not symmetric, so flipping changes it";
}

TEST(PictureRecipe, ErrorsNameTheLayer) {
    // The expected text is matched as a substring, so it may be just the start of a message.
    // Layers, rows and parts are numbered from 1.
    struct Case {
        const char* recipe;
        const char* expect;
    } cases[] = {
        {R"({"layers": [{"type": "rect", "x": 0, "y": 0, "w": 9, "h": 9, "fill": "#12345"}]})", "layer 1 (rect): bad colour \"#12345\""},
        {R"({"layers": [{"type": "rect", "x": 0, "y": 0, "w": 9, "h": 9, "fill": "#fff"}, {"type": "blob"}]})", "layer 2: unknown layer type \"blob\""},
        {R"({"layers": [{"type": "circle", "x": 5, "y": 5, "r": "big", "fill": "#fff"}]})", "layer 1 (circle): \"r\" must be a number"},
        {R"({"layers": [{"type": "text", "text": "A", "x": 5, "y": 5, "color": "red"}]})", "layer 1 (text): bad colour \"red\""},
        {R"({"layers": [{"type": "image", "path": "Sprites/none/such", "x": 0, "y": 0, "w": 9, "h": 9}]})", "layer 1 (image): missing image \"Sprites/none/such\""},
        {R"({"layers": [{"type": "image", "path": "../etc/passwd", "x": 0, "y": 0, "w": 9, "h": 9}]})", "layer 1 (image): missing image"},
        {R"({"layers": [{"type": "emoji", "text": "abc", "x": 5, "y": 5}]})", "layer 1 (emoji): \"text\" holds no emoji"},
        {R"({"rows": [["🐝", {"scale": 2}]]})", "row 1 part 2: needs \"emoji\" or \"text\""},
        {R"({"rows": [[{"text": "A", "color": "#ggg"}]]})", "row 1 part 1: bad colour"},
        {R"({"background": "#zzzzzz"})", "background: bad colour"},
        {R"({"size": [0, 10]})", "\"size\""},
        {R"({"layers": [)", "bad JSON"},
    };
    for (auto& c : cases) {
        RecipeRaster r = RasterizePictureRecipe(c.recipe, 1);
        // Any of these errors must yield no surface at all, not a partly drawn one.
        EXPECT_EQ(r.surface, nullptr) << c.recipe;
        EXPECT_NE(r.error.find(c.expect), std::string::npos) << "got: " << r.error << "\nfor: " << c.recipe;
        if (r.surface) SDL_FreeSurface(r.surface);
    }
}

TEST(PictureRecipe, MissingEmojiAreReportedNotFatal) {
    // A ZWJ chain the font has no ligature for, a region pair that is no flag, and a sequence
    // the font does draw as one glyph (family) beside a flag it knows.
    Raster r(R"({"size": [400, 200], "rows": [["🐝‍🐝", "🇦🇦", "👨‍👩‍👧", "🇫🇷", "🌧️"]]})");
    ASSERT_TRUE(r.r.error.empty()) << r.r.error;
    std::vector<std::string> expected = {"🐝‍🐝", "🇦🇦"};
    // The list holds whole sequences in recipe order, not single code points, and leaves out the
    // three the font can draw.
    EXPECT_EQ(r.r.missingEmoji, expected);
}

TEST(PictureRecipe, CardRowsStayInsideTheCardAndAreDeterministic) {
    const char* recipe = R"({"background": "card", "rows": [["🐝", "🐝", "🐝", "🐝", "+", "🐝", "🐝", "🐝", "🐝", "🐝"], [{"text": "ER", "strike": true}]]})";
    Raster r(recipe);
    ASSERT_TRUE(r.r.error.empty()) << r.r.error;
    // The recipe gives no size, so 800 by 600 is what a card gets by default.
    ASSERT_EQ(r->w, 800);
    ASSERT_EQ(r->h, 600);
    Px corner = r(2, 2);
    EXPECT_LT(corner.a, 40) << "outside the rounded card";
    Px panel = r(40, 300);
    EXPECT_EQ(panel.r, 255);
    EXPECT_EQ(panel.g, 255);
    EXPECT_EQ(panel.b, 255);
    EXPECT_EQ(panel.a, 255);
    // The ten-part row is scaled to fit: no emoji colour in the side margins.
    int marginInk = 0, partsInk = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (Saturated(r(x, y))) ((x < 40 || x >= 760) ? marginInk : partsInk)++;
    EXPECT_EQ(marginInk, 0);
    EXPECT_GT(partsInk, 5000);
    // Strike: a red diagonal over the second row.
    int red = 0;
    // Only the lower half is scanned, where the second row lies, so red in the emoji row cannot
    // count.
    for (int y = 300; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            if (Px p = r(x, y); p.r > 200 && p.g < 100 && p.b < 100 && p.a > 200) ++red;
    EXPECT_GT(red, 500);

    Raster again(recipe);
    // The comparison below uses one pitch for both buffers, so equal pitches must be settled
    // first.
    ASSERT_EQ(again->pitch, r->pitch);
    EXPECT_EQ(std::memcmp(again->pixels, r->pixels, size_t(r->pitch) * r->h), 0);
}

// Small emoji (labels, crowded rows, phone-size text) shrink the 128 px bitmap by more than
// four times: every halving step must keep the image, not collapse it.
TEST(PictureRecipe, EmojiSurviveStrongDownscaling) {
    for (float scale : {0.5f, 0.3f, 0.2f, 0.1f}) {
        Raster r(R"({"size": [400, 400], "layers": [{"type": "emoji", "text": "🐝", "x": 200, "y": 200, "size": 200}]})", scale);
        // Stops here on failure, because the loops below read the size through the surface.
        ASSERT_TRUE(r.r.surface) << r.r.error;
        int coloured = 0;
        for (int y = 0; y < r->h; ++y)
            for (int x = 0; x < r->w; ++x) coloured += Saturated(r(x, y));
        float box = 200 * scale;
        // The threshold follows the area: about 1500 pixels for the 100 pixel box at scale 0.5,
        // and about 60 for the 20 pixel box at 0.1.
        EXPECT_GT(coloured, int(box * box * 0.15f)) << "scale " << scale;
    }
}
