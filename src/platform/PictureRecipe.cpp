#include "platform/PictureRecipe.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <mutex>
#include <optional>
#include <tuple>
#include <sstream>

#include "platform/EmojiText.h"
#include "platform/Fonts.h"
#include "platform/RasterCanvas.h"
#include "platform/Resources.h"

namespace lx {

namespace {
using json = nlohmann::json;

// The shared card style: every puzzle picture written with `rows` looks alike.
constexpr float kCardInset = 12, kCardRadius = 48, kCardPadding = 40;
// In design units: at scale 2 a part of 160 comes out 320 pixels tall, before any shrinking to
// fit.
constexpr float kPartHeight = 160, kPartGap = 28, kRowMinGap = 24;
constexpr float kTextPartFont = 150, kJoinerFont = 112;
const Color kInk{0x3C / 255.f, 0x28 / 255.f, 0x5A / 255.f, 1};
const Color kJoinerInk{0x9D / 255.f, 0x8F / 255.f, 0xC4 / 255.f, 1};
const Color kStrikeRed{0xE8 / 255.f, 0x41 / 255.f, 0x4B / 255.f, 1};
const Color kCardShadow{0x28 / 255.f, 0x14 / 255.f, 0x50 / 255.f, 0.24f};
const Color kCardEdge{0xE6 / 255.f, 0xE1 / 255.f, 0xF5 / 255.f, 1};

// Thrown from any depth and caught in RasterizePictureRecipe, so the readers and painters need no
// error returns. It is no std::exception, so its text is passed on as worded, while other
// exceptions get a "recipe: " prefix there.
struct RecipeError {
    std::string message;
};

// Every card of one size looks the same: tools rasterise hundreds, so the last few are kept
// (float canvases, ~2 MiB for a puzzle card) until ReleasePictureRecipeCaches.
std::mutex g_cardMutex;
std::vector<std::tuple<float, float, float, RasterCanvas>> g_cards;

// Reads fields of one layer or part and words errors with its name ("layer 2 (rect)").
struct Fields {
    // A reference: the JSON document must outlive this object.
    const json& j;
    std::string where;

    [[noreturn]] void Fail(const std::string& what) const { throw RecipeError{where + ": " + what}; }
    // A null value counts as absent, so "stroke": null falls back to the default instead of
    // failing as a wrong type.
    bool Has(const char* key) const { return j.contains(key) && !j[key].is_null(); }
    float Num(const char* key, float def) const {
        if (!Has(key)) return def;
        if (!j[key].is_number()) Fail(std::string("\"") + key + "\" must be a number");
        float v = j[key].get<float>();
        // Tested after narrowing to float, because a number such as 1e60 fits the parser's double
        // but not a float.
        if (!std::isfinite(v)) Fail(std::string("\"") + key + "\" must be finite");
        return v;
    }
    float NumReq(const char* key) const {
        if (!Has(key)) Fail(std::string("missing \"") + key + "\"");
        return Num(key, 0);
    }
    std::string Str(const char* key, const std::string& def) const {
        if (!Has(key)) return def;
        if (!j[key].is_string()) Fail(std::string("\"") + key + "\" must be a string");
        return j[key].get<std::string>();
    }
    // Absent gives nullopt, which callers read as "do not paint" or replace by a default; a colour
    // that is present but malformed throws.
    std::optional<Color> Col(const char* key) const {
        if (!Has(key)) return std::nullopt;
        return ParseCol(j[key], key);
    }
    Color ParseCol(const json& v, const std::string& key) const {
        Color c;
        if (!v.is_string() || !Color::Parse(v.get<std::string>(), c))
            Fail("bad colour " + v.dump() + " for \"" + key + "\"");
        return c;
    }
};

struct Gradient {
    Color from, to;
    bool vertical = true;
};

struct Shadow {
    float dx = 0, dy = 8, blur = 16;
    Color color{0x28 / 255.f, 0x14 / 255.f, 0x50 / 255.f, 0x59 / 255.f};
};

std::optional<Gradient> ReadGradient(const Fields& f) {
    if (!f.Has("gradient")) return std::nullopt;
    const json& g = f.j["gradient"];
    if (!g.is_object()) f.Fail("\"gradient\" must be an object");
    Fields gf{g, f.where + " gradient"};
    Gradient out;
    auto from = gf.Col("from"), to = gf.Col("to");
    // Once a gradient object is there, both ends are required; only "vertical" may be left out.
    if (!from || !to) gf.Fail("needs \"from\" and \"to\"");
    out.from = *from;
    out.to = *to;
    if (gf.Has("vertical")) {
        if (!g["vertical"].is_boolean()) gf.Fail("\"vertical\" must be true or false");
        out.vertical = g["vertical"].get<bool>();
    }
    return out;
}

std::optional<Shadow> ReadShadow(const Fields& f) {
    if (!f.Has("shadow")) return std::nullopt;
    const json& s = f.j["shadow"];
    if (!s.is_object()) f.Fail("\"shadow\" must be an object");
    Fields sf{s, f.where + " shadow"};
    Shadow out;
    out.dx = sf.Num("dx", out.dx);
    out.dy = sf.Num("dy", out.dy);
    // A negative blur becomes 0, a hard-edged shadow. Fields that are not given keep the defaults
    // of Shadow, so an empty object already yields a usable one.
    out.blur = std::max(0.f, sf.Num("blur", out.blur));
    if (auto c = sf.Col("color")) out.color = *c;
    return out;
}

// Signed distance to a rounded box with centre (cx, cy) and half sizes hw, hh: negative inside,
// zero on the edge, positive outside. With centre (50, 50), half sizes 50 and r = 10, the centre
// gives q = -40 on both axes and so -40 - 10 = -50; the point (110, 50) gives qx = 20 and so 20 -
// 10 = 10; the square corner (100, 100) gives about 14.1 - 10 = 4.1, which is outside because the
// corner is rounded off. The radius must not exceed the half sizes.
float RoundBoxSdf(float px, float py, float cx, float cy, float hw, float hh, float r) {
    float qx = std::fabs(px - cx) - hw + r, qy = std::fabs(py - cy) - hh + r;
    float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
    return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

// Everything one layer paints, in the layer's own pixel space, and where that space goes.
struct Placed {
    RasterCanvas art;
    Affine toCanvas;
};

// Rotation clockwise as seen (pixel space is y-down), flips, about `centre` (canvas pixels);
// `localCentre` is the same point in the art's pixels.
Affine Placement(Vec2 centre, Vec2 localCentre, float rotationDeg, bool flipH, bool flipV) {
    // The rightmost factor acts first: the art's centre moves to the origin, is flipped, then
    // rotated, then moved to its place on the canvas. Flipping before rotating keeps the turn
    // clockwise for mirrored art too.
    Affine m = Affine::Translate(centre) * Affine::RotateDeg(rotationDeg) *
               Affine::Scale({flipH ? -1.f : 1.f, flipV ? -1.f : 1.f}) * Affine::Translate(-localCentre);
    return m;
}

class Rasterizer {
public:
    // The result is filled in as drawing goes on, so missing emoji noted before an error are still
    // reported with it.
    Rasterizer(float scale, RecipeRaster& out) : _s(scale), _out(out) {}

    void Run(const std::string& text) {
        json doc;
        try {
            doc = json::parse(text);
        } catch (const std::exception& e) {
            throw RecipeError{std::string("recipe: bad JSON: ") + e.what()};
        }
        if (!doc.is_object()) throw RecipeError{"recipe: the top level must be an object"};
        Fields top{doc, "recipe"};
        _size = {800, 600};
        if (top.Has("size")) {
            const json& sz = doc["size"];
            if (!sz.is_array() || sz.size() != 2 || !sz[0].is_number() || !sz[1].is_number())
                top.Fail("\"size\" must be [width, height]");
            _size = {sz[0].get<float>(), sz[1].get<float>()};
            if (!(_size.x >= 1 && _size.y >= 1 && _size.x <= 4096 && _size.y <= 4096))
                top.Fail("\"size\" must be between 1 and 4096");
        }
        // Rounding must not give an empty canvas, so each side is at least one pixel; 800 by 600
        // at scale 1.5 becomes 1200 by 900.
        int w = std::max(1, int(std::lround(_size.x * _s))), h = std::max(1, int(std::lround(_size.y * _s)));
        // Multiplied as double because at scale 16 a side can reach 65536 pixels, and the product
        // of two such sides overflows an int. The limit is 64 Mi pixels: 4096 by 4096 just passes
        // at scale 2 and fails at 2.5.
        if (double(w) * h > 64.0 * 1024 * 1024) top.Fail("picture too large at this scale");
        _canvas.Resize(w, h);

        if (top.Has("background")) {
            if (!doc["background"].is_string()) top.Fail("\"background\" must be a string");
            std::string bg = doc["background"].get<std::string>();
            // DrawCard may overwrite the whole canvas with a cached copy, so the background has to
            // come before layers and rows.
            if (bg == "card") DrawCard();
            else if (bg != "none") {
                Color c;
                if (!Color::Parse(bg, c)) Fields{doc, "background"}.Fail("bad colour \"" + bg + "\"");
                _canvas.Fill(c);
            }
        }
        if (top.Has("layers")) {
            if (!doc["layers"].is_array()) top.Fail("\"layers\" must be an array");
            int i = 0;
            // Array order is painting order, later layers on top. Numbers in error messages start
            // at 1.
            for (const json& layer : doc["layers"]) DrawLayer(layer, ++i);
        }
        if (top.Has("rows")) DrawRows(doc["rows"]);
        // The caller of RasterizePictureRecipe owns this surface and must free it.
        _out.surface = _canvas.ToSurface();
        if (!_out.surface) throw RecipeError{std::string("recipe: cannot create surface: ") + SDL_GetError()};
    }

private:
    float _s;
    RecipeRaster& _out;
    Vec2 _size;
    RasterCanvas _canvas;

    // Opacity is clamped here, so layers can hand over the recipe's number as it is.
    void Composite(const Placed& p, float opacity) { _canvas.Draw(p.art, p.toCanvas, std::clamp(opacity, 0.f, 1.f)); }

    // Lists each cluster once, in the order first met, however often the recipe uses it.
    void NoteMissing(const std::string& cluster) {
        for (auto& m : _out.missingEmoji)
            if (m == cluster) return;
        _out.missingEmoji.push_back(cluster);
    }

    // --- shapes -------------------------------------------------------------------------
    struct ShapeStyle {
        // An unset member is a pass that DrawShape leaves out. With both fill and gradient set,
        // the gradient wins.
        std::optional<Color> fill, stroke;
        std::optional<Gradient> gradient;
        std::optional<Shadow> shadow;
        float strokeWidth = 0;
    };

    ShapeStyle ReadStyle(const Fields& f) {
        ShapeStyle st;
        st.fill = f.Col("fill");
        st.gradient = ReadGradient(f);
        st.stroke = f.Col("stroke");
        // The width defaults to 4 only when a stroke colour is given; a width without a colour
        // paints nothing, though it still widens the margin in DrawShape.
        st.strokeWidth = std::max(0.f, f.Num("strokeWidth", st.stroke ? 4.f : 0.f));
        st.shadow = ReadShadow(f);
        return st;
    }

    // Paints a shape given by a signed distance in design units around its box (design
    // units, y-down) with fill/gradient, stroke and shadow, rotated about the box centre.
    template <class Sdf>
    void DrawShape(Rect box, const Sdf& sdfDesign, const ShapeStyle& st, float rotation, float opacity) {
        const float s = _s;
        // Margin around the box, in design units: the half of the stroke that lies outside the
        // edge, plus two output pixels. A stroke of 4 at scale 2 gives 2 + 1 = 3.
        float pad = st.strokeWidth / 2 + 2 / s;
        float sigma = 0, sdx = 0, sdy = 0;
        if (st.shadow) {
            sigma = st.shadow->blur / 2;
            // The offset is in canvas space; undo the rotation so it lands there after it.
            Vec2 off = Affine::RotateDeg(-rotation).Apply({st.shadow->dx, st.shadow->dy});
            sdx = off.x;
            sdy = off.y;
            // Three sigmas leave the blur room to fade out, and the offset moves it further. The
            // default shadow (blur 16, dy 8) at scale 1 without rotation needs 24 + 8 + 2 = 34.
            // Too small a margin would cut the shadow off in a straight line.
            pad = std::max(pad, 3 * sigma + std::max(std::fabs(sdx), std::fabs(sdy)) + 2 / s);
        }
        // The corner is floored to a whole canvas pixel, so an unrotated shape is laid down pixel
        // on pixel and keeps its edges sharp instead of being resampled.
        float ox = std::floor((box.x - pad) * s), oy = std::floor((box.y - pad) * s);
        int lw = int(std::ceil((box.x + box.w + pad) * s) - ox), lh = int(std::ceil((box.y + box.h + pad) * s) - oy);
        if (lw <= 0 || lh <= 0 || double(lw) * lh > 64.0 * 1024 * 1024) return;
        RasterCanvas art(lw, lh);
        Rect all{0, 0, float(lw), float(lh)};
        // Local pixel -> design coordinates.
        auto dx = [=](float px) { return (px + ox) / s; };
        auto dy = [=](float py) { return (py + oy) / s; };
        if (st.shadow) {
            Color sc = st.shadow->color;
            // The shadow must be painted and blurred before the other passes, since Blur works on
            // the whole of art and would soften fill and stroke as well. Multiplying by s turns
            // the design distance into output pixels, as in each pass below.
            art.FillSdf(all, [&](float px, float py) { return sdfDesign(dx(px) - sdx, dy(py) - sdy) * s; },
                        [&](float, float) { return sc; });
            art.Blur(sigma * s);
        }
        if (st.fill || st.gradient) {
            art.FillSdf(all, [&](float px, float py) { return sdfDesign(dx(px), dy(py)) * s; },
                        [&](float px, float py) {
                            if (!st.gradient) return *st.fill;
                            // Position along the box, 0 at the top or left and 1 at the far side:
                            // with box.y = 100 and box.h = 200, a point at 150 gives 0.25. The
                            // clamp matters for pixels just outside the box, and the small minimum
                            // avoids dividing by zero.
                            float t = st.gradient->vertical ? (dy(py) - box.y) / std::max(box.h, 1e-3f)
                                                            : (dx(px) - box.x) / std::max(box.w, 1e-3f);
                            return Lerp(st.gradient->from, st.gradient->to, std::clamp(t, 0.f, 1.f));
                        });
        }
        if (st.stroke && st.strokeWidth > 0) {
            float half = st.strokeWidth / 2;
            Color sc = *st.stroke;
            // Subtracting half the width from the absolute distance turns the outline into a band:
            // a stroke of 4 covers distances from -2 to 2, half inside the shape and half outside.
            art.FillSdf(all, [&](float px, float py) { return (std::fabs(sdfDesign(dx(px), dy(py))) - half) * s; },
                        [&](float, float) { return sc; });
        }
        // The same point is given in canvas pixels and in art pixels, so the shape turns about its
        // box centre and lands where the design puts it.
        Vec2 centre = box.Center() * s;
        Composite({std::move(art), Placement(centre, centre - Vec2{ox, oy}, rotation, false, false)}, opacity);
    }

    void DrawCard() {
        {
            std::lock_guard lock(g_cardMutex);
            for (auto& [w, h, s, art] : g_cards)
                if (w == _size.x && h == _size.y && s == _s) {
                    _canvas = art;
                    return;
                }
        }
        Rect box{kCardInset, kCardInset, _size.x - 2 * kCardInset, _size.y - 2 * kCardInset};
        float r = std::min({kCardRadius, box.w / 2, box.h / 2});
        ShapeStyle st;
        st.fill = Color::White();
        st.stroke = kCardEdge;
        st.strokeWidth = 2;
        st.shadow = Shadow{0, 6, 14, kCardShadow};
        auto sdf = [=](float x, float y) {
            return RoundBoxSdf(x, y, box.x + box.w / 2, box.y + box.h / 2, box.w / 2, box.h / 2, r);
        };
        // Stroke sits just inside the edge so the card keeps its 12 px inset.
        DrawShape(box, sdf, st, 0, 1);
        std::lock_guard lock(g_cardMutex);
        if (g_cards.size() >= 4) g_cards.erase(g_cards.begin());
        g_cards.emplace_back(_size.x, _size.y, _s, _canvas);
    }

    // --- inline runs of text and emoji --------------------------------------------------
    struct Inline {
        RasterCanvas art;
        float centreY = 0;  // visual middle (cap-height middle for text) in art pixels
    };

    // Emoji clusters are drawn `emojiPx` tall beside text in `face` at `fontPx`, all in
    // output pixels. Width only when `measureOnly`.
    float InlineWidth(const std::string& text, const std::string& face, float fontPx, float emojiPx, float spacing) {
        // An emoji's advance, scaled from the strike's own proportions. This sum has to match the
        // one in RenderInline, since DrawRows plans its rows with this width and then draws with
        // the other.
        float adv = emojiPx * float(Fonts::EmojiStrikeAdvance()) / float(Fonts::EmojiStrikeHeight());
        float w = 0;
        TTF_Font* font = Fonts::Get(face, std::max(1, int(std::lround(fontPx))));
        for (auto& seg : EmojiText::Split(text))
            w += seg.emoji ? adv : float(Fonts::TextWidth(font, seg.text, spacing));
        return w;
    }

    // Draws a mixed run of text and emoji on one tight canvas in two passes: the first finds the
    // extent above and below the text line and the total width, the second places the segments
    // from left to right. Callers use centreY rather than half the height as the pivot, so text is
    // centred on its capitals and not on a line box that includes descenders.
    Inline RenderInline(const std::string& text, const std::string& face, float fontPx, float emojiPx, Color color,
                        float spacing) {
        TTF_Font* font = Fonts::Get(face, std::max(1, int(std::lround(fontPx))));
        auto segs = EmojiText::Split(text);
        bool hasText = false;
        // Spaces between emoji do not count as text; such a run is laid out as emoji alone and
        // gets no font line height.
        for (auto& seg : segs)
            if (!seg.emoji && seg.text.find_first_not_of(" ") != std::string::npos) hasText = true;
        float strikeH = float(Fonts::EmojiStrikeHeight());
        float adv = emojiPx * float(Fonts::EmojiStrikeAdvance()) / strikeH;
        int ascent = font ? TTF_FontAscent(font) : 0, lineH = font ? TTF_FontHeight(font) : 0;
        // The baseline lies at ascent, so the middle of the capitals is half a cap height above
        // it. With ascent 120, cap height 90, line height 160 and emoji 160 tall, mid is 75, top
        // is -5 and bottom is 160: the canvas is 165 tall, the text moves down by 5 and centreY is
        // 80.
        float mid = hasText ? float(ascent) - float(Fonts::CapHeight(font)) / 2 : emojiPx / 2;
        float top = hasText ? std::min(0.f, mid - emojiPx / 2) : 0;
        float bottom = hasText ? std::max(float(lineH), mid + emojiPx / 2) : emojiPx;
        float width = 0;
        for (auto& seg : segs) width += seg.emoji ? adv : float(Fonts::TextWidth(font, seg.text, spacing));
        Inline out;
        out.art.Resize(std::max(1, int(std::ceil(width))), std::max(1, int(std::ceil(bottom - top))));
        out.centreY = mid - top;
        float x = 0;
        for (auto& seg : segs) {
            if (seg.emoji) {
                RasterCanvas e = Fonts::RenderEmoji(seg.text);
                // A cluster without a picture is noted, yet x still advances below, so its gap
                // stays and the total width remains true.
                if (e.Empty()) NoteMissing(seg.text);
                else {
                    float k = emojiPx / strikeH;
                    // Centres the strike in its advance cell and on the text's visual middle, with
                    // one factor for both axes so that it is not distorted.
                    Affine m = Affine::Translate({x + adv / 2, mid - top}) * Affine::Scale({k, k}) *
                               Affine::Translate({-e.Width() / 2.f, -e.Height() / 2.f});
                    out.art.Draw(e, m);
                }
                x += adv;
            } else {
                RasterCanvas t = Fonts::RenderText(font, seg.text, color, spacing);
                // Text is placed on whole pixels so that its glyph edges are not resampled; x
                // itself keeps its fraction, so rounding does not add up over several segments.
                out.art.Draw(t, Affine::Translate({std::round(x), std::round(-top)}));
                x += float(Fonts::TextWidth(font, seg.text, spacing));
            }
        }
        return out;
    }

    // --- layers ---------------------------------------------------------------------------
    void DrawLayer(const json& layer, int index) {
        std::string where = "layer " + std::to_string(index);
        if (!layer.is_object()) throw RecipeError{where + ": must be an object"};
        if (!layer.contains("type") || !layer["type"].is_string()) throw RecipeError{where + ": missing \"type\""};
        std::string type = layer["type"].get<std::string>();
        Fields f{layer, where + " (" + type + ")"};
        // Read before the type is looked at, so these two apply to all layer types and are checked
        // for each.
        float opacity = f.Num("opacity", 1), rotation = f.Num("rotation", 0);
        if (type == "rect") {
            Rect box{f.NumReq("x"), f.NumReq("y"), f.NumReq("w"), f.NumReq("h")};
            // An empty box paints nothing and returns before the style is read, so its colours are
            // not checked either.
            if (box.w <= 0 || box.h <= 0) return;
            // Limited to half the shorter side, as RoundBoxSdf requires: 200 by 60 with radius 100
            // gets 30, a pill.
            float r = std::clamp(f.Num("radius", 0), 0.f, std::min(box.w, box.h) / 2);
            ShapeStyle st = ReadStyle(f);
            if (!st.fill && !st.gradient && !st.stroke) f.Fail("needs \"fill\", \"gradient\" or \"stroke\"");
            DrawShape(box, [=](float x, float y) {
                return RoundBoxSdf(x, y, box.x + box.w / 2, box.y + box.h / 2, box.w / 2, box.h / 2, r);
            }, st, rotation, opacity);
        } else if (type == "circle") {
            float cx = f.NumReq("x"), cy = f.NumReq("y"), r = f.NumReq("r");
            if (r <= 0) return;
            ShapeStyle st = ReadStyle(f);
            if (!st.fill && !st.gradient && !st.stroke) f.Fail("needs \"fill\", \"gradient\" or \"stroke\"");
            DrawShape({cx - r, cy - r, 2 * r, 2 * r},
                      [=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, st, rotation, opacity);
        } else if (type == "line") {
            float x1 = f.NumReq("x1"), y1 = f.NumReq("y1"), x2 = f.NumReq("x2"), y2 = f.NumReq("y2");
            float half = std::max(0.f, f.Num("width", 8)) / 2;
            std::string cap = f.Str("cap", "round");
            if (cap != "round" && cap != "butt" && cap != "square") f.Fail("bad \"cap\" \"" + cap + "\"");
            ShapeStyle st;
            st.fill = f.Col("color").value_or(kInk);
            st.shadow = ReadShadow(f);
            float len = std::hypot(x2 - x1, y2 - y1);
            // A line of zero length takes the x axis as its direction, which avoids dividing by
            // zero; with round caps it is drawn as a dot.
            float ux = len > 0 ? (x2 - x1) / len : 1, uy = len > 0 ? (y2 - y1) / len : 0;
            float ext = cap == "butt" ? 0 : half;
            auto sdf = [=](float x, float y) {
                float px = x - x1, py = y - y1;
                float along = px * ux + py * uy, across = -px * uy + py * ux;
                if (cap == "round") {
                    float t = std::clamp(along, 0.f, len);
                    return std::hypot(along - t, across) - half;
                }
                // Box along the segment, extended by half the width for square caps.
                float qx = std::fabs(along - len / 2) - (len / 2 + ext), qy = std::fabs(across) - half;
                float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
                return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f);
            };
            Rect box{std::min(x1, x2) - half, std::min(y1, y2) - half, std::fabs(x2 - x1) + 2 * half,
                     std::fabs(y2 - y1) + 2 * half};
            DrawShape(box, sdf, st, rotation, opacity);
        } else if (type == "svg") {
            Rect box{f.NumReq("x"), f.NumReq("y"), f.NumReq("w"), f.NumReq("h")};
            std::string doc = f.Str("svg", "");
            if (doc.find("<svg") == std::string::npos) f.Fail("\"svg\" must hold an <svg> document");
            if (box.w <= 0 || box.h <= 0) return;
            // The SVG is rendered at its final pixel size, so it stays sharp at high scales
            // instead of being enlarged afterwards.
            int pw = std::max(1, int(std::lround(box.w * _s))), ph = std::max(1, int(std::lround(box.h * _s)));
            // The stream only points into doc, so doc must stay alive and unchanged until loading
            // is done.
            SDL_RWops* rw = SDL_RWFromConstMem(doc.data(), int(doc.size()));
            SDL_Surface* surf = rw ? IMG_LoadSizedSVG_RW(rw, pw, ph) : nullptr;
            if (rw) SDL_RWclose(rw);
            if (!surf) f.Fail(std::string("cannot render the SVG: ") + IMG_GetError());
            RasterCanvas art = RasterCanvas::FromSurface(surf);
            SDL_FreeSurface(surf);
            PlaceBox(std::move(art), box, rotation, false, false, opacity);
        } else if (type == "image") {
            std::string path = f.Str("path", "");
            if (path.empty()) f.Fail("missing \"path\"");
            Rect box{f.NumReq("x"), f.NumReq("y"), f.NumReq("w"), f.NumReq("h")};
            std::string err;
            SDL_Surface* surf = Resources::LoadSurface(path, _s, &err);
            if (!surf) f.Fail("missing image \"" + path + "\"" + (err.empty() ? "" : " (" + err + ")"));
            RasterCanvas art = RasterCanvas::FromSurface(surf);
            SDL_FreeSurface(surf);
            // Tested only after loading, so a missing image is reported even when its box is
            // empty.
            if (box.w > 0 && box.h > 0) PlaceBox(std::move(art), box, rotation, false, false, opacity);
        } else if (type == "emoji") {
            std::string text = f.Str("text", "");
            if (!EmojiText::ContainsEmoji(text)) f.Fail("\"text\" holds no emoji");
            float size = std::max(1.f, f.Num("size", kPartHeight));
            auto [fh, fv] = ReadFlip(f);
            // Here size is the emoji height, and plain characters beside it are set at nine tenths
            // of that: size 160 at scale 1 gives a font of 144. Text layers go the other way, with
            // size for the font and emoji a tenth taller.
            Inline in = RenderInline(text, "display", size * 0.9f * _s, size * _s, kInk, 0);
            Vec2 c{f.NumReq("x") * _s, f.NumReq("y") * _s};
            Composite({std::move(in.art), Placement(c, {in.art.Width() / 2.f, in.centreY}, rotation, fh, fv)}, opacity);
        } else if (type == "text") {
            std::string text = f.Str("text", "");
            float size = std::max(1.f, f.Num("size", 96));
            Color color = f.Col("color").value_or(kInk);
            std::string font = f.Str("font", "display");
            if (font != "display" && font != "bold") f.Fail("unknown font \"" + font + "\"");
            std::string align = f.Str("align", "center");
            if (align != "center" && align != "left" && align != "right") f.Fail("bad \"align\" \"" + align + "\"");
            float spacing = f.Num("letterSpacing", 0) * _s;
            auto [fh, fv] = ReadFlip(f);
            if (text.empty()) return;
            Inline in = RenderInline(text, font, size * _s, size * 1.1f * _s, color, spacing);
            float w = float(in.art.Width());
            // Distance from the art's left edge to the recipe's x. For a run 300 pixels wide
            // anchored at 400, left puts the centre at 550, center at 400 and right at 250.
            float anchorX = align == "left" ? 0 : align == "right" ? w : w / 2;
            // Rotation and flip turn about the visual centre, whatever the alignment anchor.
            Vec2 anchor{f.NumReq("x") * _s, f.NumReq("y") * _s};
            Vec2 centre = anchor + Vec2{w / 2 - anchorX, 0};
            Composite({std::move(in.art), Placement(centre, {w / 2, in.centreY}, rotation, fh, fv)}, opacity);
        } else {
            throw RecipeError{where + ": unknown layer type \"" + type + "\""};
        }
    }

    std::pair<bool, bool> ReadFlip(const Fields& f) {
        std::string flip = f.Str("flip", "");
        // Just these three spellings pass ("vh" does not), so the letter searches below cannot
        // match by accident.
        if (!flip.empty() && flip != "h" && flip != "v" && flip != "hv") f.Fail("bad \"flip\" \"" + flip + "\"");
        return {flip.find('h') != std::string::npos, flip.find('v') != std::string::npos};
    }

    // Stretches art over a design-space box.
    void PlaceBox(RasterCanvas art, Rect box, float rotation, bool fh, bool fv, float opacity) {
        // Separate factors let the art change its proportions to fill the box: 100 by 100 art in a
        // box of 200 by 100 at scale 2 gets kx = 4 and ky = 2. A flip is a negative factor about
        // the centre.
        float kx = box.w * _s / float(art.Width()), ky = box.h * _s / float(art.Height());
        Affine m = Affine::Translate(box.Center() * _s) * Affine::RotateDeg(rotation) *
                   Affine::Scale({fh ? -kx : kx, fv ? -ky : ky}) *
                   Affine::Translate({-art.Width() / 2.f, -art.Height() / 2.f});
        Composite({std::move(art), m}, opacity);
    }

    // --- rows shorthand -------------------------------------------------------------------
    struct Part {
        std::string text, face = "display";
        bool isEmoji = false, joiner = false, strike = false, flipH = false, flipV = false;
        float scale = 1, rotate = 0, opacity = 1;
        Color color = kInk;
        float w = 0, h = 0;  // design size at its own scale, before fitting the row
    };

    Part ReadPart(const json& p, int row, int index) {
        std::string where = "row " + std::to_string(row) + " part " + std::to_string(index);
        Part part;
        // A bare string is shorthand for a part with all defaults; whether it is emoji or text is
        // decided further down from its content.
        if (p.is_string()) {
            part.text = p.get<std::string>();
        } else if (p.is_object()) {
            Fields f{p, where};
            if (f.Has("emoji")) {
                part.text = f.Str("emoji", "");
                if (!EmojiText::ContainsEmoji(part.text)) f.Fail("\"emoji\" holds no emoji");
            } else if (f.Has("text")) {
                part.text = f.Str("text", "");
            } else {
                f.Fail("needs \"emoji\" or \"text\"");
            }
            part.scale = f.Num("scale", 1);
            if (part.scale <= 0) f.Fail("\"scale\" must be positive");
            part.rotate = f.Num("rotate", 0);
            part.opacity = std::clamp(f.Num("opacity", 1), 0.f, 1.f);
            if (auto c = f.Col("color")) part.color = *c;
            auto [fh, fv] = ReadFlip(f);
            part.flipH = fh;
            part.flipV = fv;
            if (f.Has("strike")) {
                if (!p["strike"].is_boolean()) f.Fail("\"strike\" must be true or false");
                part.strike = p["strike"].get<bool>();
            }
        } else {
            throw RecipeError{where + ": must be a string or an object"};
        }
        // Decided by the content rather than the key used, so emoji given under "text" count as
        // well.
        part.isEmoji = EmojiText::ContainsEmoji(part.text);
        part.joiner = !part.isEmoji && (part.text == "+" || part.text == "=");
        // A lone + or = gets the paler ink unless the recipe names a colour itself; the test is on
        // the key, since part.color already holds a default by now.
        if (part.joiner && !(p.is_object() && p.contains("color"))) part.color = kJoinerInk;
        return part;
    }

    // Joiners are smaller than other text but scale alike: a + at scale 2 is 224, a word 300.
    float FontFor(const Part& p) const { return (p.joiner ? kJoinerFont : kTextPartFont) * p.scale; }

    void DrawRows(const json& rows) {
        if (!rows.is_array()) throw RecipeError{"recipe: \"rows\" must be an array of rows"};
        std::vector<std::vector<Part>> parts;
        int r = 0;
        for (const json& row : rows) {
            ++r;
            if (!row.is_array()) throw RecipeError{"row " + std::to_string(r) + ": must be an array of parts"};
            std::vector<Part> line;
            int i = 0;
            for (const json& p : row) line.push_back(ReadPart(p, r, ++i));
            // An empty row is dropped and takes up no height, but it has been counted, so later
            // error messages still match the recipe's numbering.
            if (!line.empty()) parts.push_back(std::move(line));
        }
        if (parts.empty()) return;
        // Measure at design size (1 design px = 1 px) so layout is the same at every scale.
        const float availW = _size.x - 2 * (kCardInset + kCardPadding);
        // The area inside the card's inset and padding: 800 by 600 leaves 696 by 496.
        const float availH = _size.y - 2 * (kCardInset + kCardPadding);
        std::vector<float> fit(parts.size()), rowW(parts.size()), rowH(parts.size());
        float total = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            float w = 0, h = 0;
            for (Part& p : parts[i]) {
                p.h = kPartHeight * p.scale;
                // DrawPart rasterises again at the final size, where font rounding can make the
                // width differ a little. Because each part is centred in its slot, such a
                // difference is split between both sides.
                p.w = InlineWidth(p.text, p.face, FontFor(p), p.h, 0);
                w += p.w;
                h = std::max(h, p.h);
            }
            w += kPartGap * float(parts[i].size() - 1);
            // Rows are shrunk but not enlarged: one 870 wide in 696 gets 0.8, and its height falls
            // from 160 to 128 with it.
            fit[i] = w > availW ? availW / w : 1;
            rowW[i] = w * fit[i];
            rowH[i] = h * fit[i];
            total += rowH[i];
        }
        float gaps = kRowMinGap * float(parts.size() - 1);
        if (total + gaps > availH && total > 0) {
            // One common factor for all rows keeps their relative sizes. Four rows of 160 in 496
            // need 640 + 72, so g = (496 - 72) / 640 = 0.6625 and each row becomes 106 tall. The
            // gaps are not shrunk; the lower bound keeps the factor positive when they alone
            // exceed the height.
            float g = std::max(0.05f, (availH - gaps) / total);
            total = 0;
            for (size_t i = 0; i < parts.size(); ++i) {
                fit[i] *= g;
                rowW[i] *= g;
                rowH[i] *= g;
                total += rowH[i];
            }
        }
        // Even spacing: the same gap above, between and below the rows.
        float spacing = std::max(0.f, (availH - total) / float(parts.size() + 1));
        // Two rows of 160 in 496 leave 176, which is 58.7 for each of three gaps, so the first row
        // starts at 52 + 58.7 = 110.7.
        float y = kCardInset + kCardPadding + spacing;
        for (size_t i = 0; i < parts.size(); ++i) {
            float cy = y + rowH[i] / 2;
            float x = _size.x / 2 - rowW[i] / 2;
            for (const Part& p : parts[i]) {
                float k = fit[i];
                float pw = p.w * k, ph = p.h * k;
                DrawPart(p, {x + pw / 2, cy}, pw, ph, k);
                // The gap shrinks with the row, so the parts add up to rowW and the row stays
                // centred.
                x += pw + kPartGap * k;
            }
            y += rowH[i] + spacing;
        }
    }

    void DrawPart(const Part& p, Vec2 centreDesign, float w, float h, float fitK) {
        // The row's fit goes into the font and emoji sizes, so a shrunken part is drawn at its
        // final size instead of being scaled down. FontFor and p.h already hold the part's own
        // scale.
        float s = _s * fitK;
        Inline in = RenderInline(p.text, p.face, FontFor(p) * s, p.h * s, p.color, 0);
        Vec2 c = centreDesign * _s;
        Composite({std::move(in.art), Placement(c, {in.art.Width() / 2.f, in.centreY}, p.rotate, p.flipH, p.flipV)},
                  p.opacity);
        if (p.strike) {
            // A red slash from bottom-left to top-right across the part box.
            float iw = w * 0.46f, ih = h * 0.46f, half = std::max(5.f, 7 * p.scale * fitK);
            // With y pointing down, adding ih goes to the bottom. The factor 0.46 makes the slash
            // span 92 percent of the box each way. It follows the upright box and ignores the
            // part's rotation.
            Vec2 a{centreDesign.x - iw, centreDesign.y + ih}, b{centreDesign.x + iw, centreDesign.y - ih};
            ShapeStyle st;
            st.fill = kStrikeRed;
            // A nearly opaque white shadow gives the red slash a light rim against the picture
            // beneath.
            st.shadow = Shadow{0, 2, 4, {1, 1, 1, 0.9f}};
            float len = std::hypot(b.x - a.x, b.y - a.y), ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
            auto sdf = [=](float x, float y) {
                float px = x - a.x, py = y - a.y;
                // Clamping finds the nearest point on the segment itself, which gives the slash
                // round ends.
                float along = std::clamp(px * ux + py * uy, 0.f, len);
                return std::hypot(px - along * ux, py - along * uy) - half;
            };
            DrawShape({centreDesign.x - iw - half, centreDesign.y - ih - half, 2 * (iw + half), 2 * (ih + half)}, sdf,
                      st, 0, p.opacity);
        }
    }
};
}  // namespace

void ReleasePictureRecipeCaches() {
    std::lock_guard lock(g_cardMutex);
    g_cards.clear();
    g_cards.shrink_to_fit();
}

RecipeRaster RasterizePictureRecipe(const std::string& jsonText, float scale) {
    RecipeRaster out;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(scale > 0 && scale <= 16)) {
        out.error = "recipe: scale must be in (0, 16]";
        return out;
    }
    try {
        Rasterizer(scale, out).Run(jsonText);
    } catch (const RecipeError& e) {
        // Caught before the general handler, as these messages already name the layer or row at
        // fault.
        out.error = e.message;
    } catch (const std::exception& e) {
        out.error = std::string("recipe: ") + e.what();
    }
    if (!out.error.empty() && out.surface) {
        // Keeps the result to one or the other: with an error set there is no surface for the
        // caller to free.
        SDL_FreeSurface(out.surface);
        out.surface = nullptr;
    }
    return out;
}

}  // namespace lx
