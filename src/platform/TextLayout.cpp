/*
 * Turns tagged text into positioned runs and paints them on a canvas. Layout parses the text into
 * coloured and linked spans, cuts those into measured atoms, breaks the atoms into lines, and
 * repeats the last two steps at smaller sizes when shrinking to fit. It then gives each atom its
 * place, and gathers link boxes and overall bounds. Paint needs that result together with the same
 * style, since it looks the font up again. Positions are in scaled pixels, y down from the
 * top-left of the box.
 */
#include "platform/TextLayout.h"

#include <SDL_ttf.h>

#include <cmath>
#include <cstring>

#include "platform/EmojiText.h"
#include "platform/Fonts.h"

namespace lx {

namespace {
// Emoji boxes are a little taller than the font size so they read as big as capitals.
constexpr float kEmojiToFont = 1.15f;

bool StartsWith(const std::string& s, size_t at, const char* prefix) { return s.compare(at, std::strlen(prefix), prefix) == 0; }

// One unbreakable piece: a word fragment in one style, a space, a line break or an emoji.
struct Atom {
    enum Kind { Word, Space, Break } kind = Word;
    std::string text;
    bool emoji = false;
    Color color;
    std::string link;
    float width = 0;
};

struct Metrics {
    TTF_Font* font = nullptr;
    // ascent and capMid are measured down from the line top; capMid is the middle of the capitals,
    // so ascent 40 and cap height 30 give 25.
    float px = 0, emojiPx = 0, emojiAdvance = 0, ascent = 0, height = 0, skip = 0, capMid = 0;
};

Metrics MetricsFor(const std::string& face, float px) {
    Metrics m;
    m.px = px;
    // The font opens at a whole pixel size, while the emoji sizes below keep the fraction. If no
    // font comes back, the text metrics stay 0.
    m.font = Fonts::Get(face, std::max(1, int(std::lround(px))));
    m.emojiPx = px * kEmojiToFont;
    m.emojiAdvance = m.emojiPx * float(Fonts::EmojiStrikeAdvance()) / float(Fonts::EmojiStrikeHeight());
    if (m.font) {
        m.ascent = float(TTF_FontAscent(m.font));
        m.height = float(TTF_FontHeight(m.font));
        m.skip = float(TTF_FontLineSkip(m.font));
        m.capMid = m.ascent - float(Fonts::CapHeight(m.font)) / 2;
    }
    return m;
}

// Widths are measured here at the size held in m, so atoms must be rebuilt whenever the size
// changes.
std::vector<Atom> Atomize(const std::vector<TextLayout::Span>& spans, const Metrics& m) {
    std::vector<Atom> atoms;
    for (const auto& sp : spans) {
        for (const auto& seg : EmojiText::Split(sp.text)) {
            if (seg.emoji && Fonts::HasEmoji(seg.text)) {
                atoms.push_back({Atom::Word, seg.text, true, sp.color, sp.link, m.emojiAdvance});
                continue;
            }
            if (seg.emoji) {
                // A sequence the font cannot join: show the parts it does have side by side.
                bool any = false;
                for (char32_t c : EmojiText::Decode(seg.text)) {
                    std::string part = EmojiText::Encode(c);
                    if (c != 0x200D && c != 0xFE0F && Fonts::HasEmoji(part)) {
                        atoms.push_back({Atom::Word, part, true, sp.color, sp.link, m.emojiAdvance});
                        any = true;
                    }
                }
                // With no part drawable, the sequence falls through and is treated as ordinary
                // text.
                if (any) continue;
            }
            std::string word;
            auto flush = [&] {
                if (word.empty()) return;
                atoms.push_back({Atom::Word, word, false, sp.color, sp.link, float(Fonts::TextWidth(m.font, word))});
                word.clear();
            };
            // Going byte by byte cannot cut a UTF-8 character, because these ASCII separators
            // never occur inside a multi-byte one. A tab becomes a single space.
            for (char ch : seg.text) {
                if (ch == '\n') {
                    flush();
                    atoms.push_back({Atom::Break, "", false, sp.color, sp.link, 0});
                } else if (ch == ' ' || ch == '\t') {
                    flush();
                    atoms.push_back({Atom::Space, " ", false, sp.color, sp.link, float(Fonts::TextWidth(m.font, " "))});
                } else {
                    word += ch;
                }
            }
            flush();
        }
    }
    return atoms;
}

// Splits a word fragment that is wider than a whole line at character boundaries.
std::vector<Atom> SplitLong(const Atom& a, float maxW, const Metrics& m) {
    std::vector<Atom> out;
    std::string cur;
    for (char32_t c : EmojiText::Decode(a.text)) {
        std::string next = cur + EmojiText::Encode(c);
        // The test for an empty piece lets one character through even when it is wider than maxW,
        // so narrow boxes still make progress. The whole piece is measured each time instead of
        // adding up character widths.
        if (!cur.empty() && float(Fonts::TextWidth(m.font, next)) > maxW) {
            out.push_back({Atom::Word, cur, false, a.color, a.link, float(Fonts::TextWidth(m.font, cur))});
            cur = EmojiText::Encode(c);
        } else {
            cur = next;
        }
    }
    if (!cur.empty()) out.push_back({Atom::Word, cur, false, a.color, a.link, float(Fonts::TextWidth(m.font, cur))});
    return out;
}

struct Lines {
    std::vector<std::vector<Atom>> lines;
    bool overflowX = false;
};

// Fills lines greedily. Neighbouring word atoms count as one word, so a colour change or an emoji
// inside a word gives no chance to break there.
Lines Break(const std::vector<Atom>& atoms, float maxW, bool wrap, const Metrics& m) {
    Lines out;
    // One line exists even without atoms, so the line count minus one in Layout cannot wrap below
    // zero.
    out.lines.emplace_back();
    float lineW = 0;
    size_t i = 0;
    while (i < atoms.size()) {
        const Atom& a = atoms[i];
        if (a.kind == Atom::Break) {
            out.lines.emplace_back();
            lineW = 0;
            ++i;
            continue;
        }
        if (a.kind == Atom::Space) {
            out.lines.back().push_back(a);
            lineW += a.width;
            ++i;
            continue;
        }
        // A word: the run of word atoms up to the next space or break.
        size_t j = i;
        float wordW = 0;
        while (j < atoms.size() && atoms[j].kind == Atom::Word) wordW += atoms[j++].width;
        float used = lineW;
        // Trailing spaces do not count towards fitting.
        for (auto it = out.lines.back().rbegin(); it != out.lines.back().rend() && it->kind == Atom::Space; ++it)
            used -= it->width;
        bool lineHasWords = used > 0;
        // The gap counts once a word follows it: with maxW 100, a 60 wide word and a 10 wide
        // space, a 40 wide word makes 110 and moves down. A line holding only spaces is not ended
        // here.
        if (wrap && lineHasWords && lineW + wordW > maxW) {
            // The spaces before the word end the old line and do not start the new one.
            while (!out.lines.back().empty() && out.lines.back().back().kind == Atom::Space) out.lines.back().pop_back();
            out.lines.emplace_back();
            lineW = 0;
        }
        if (wordW > maxW) {
            // Set even when wrapping will split the word, so autoShrink tries smaller sizes before
            // settling for a broken word.
            out.overflowX = true;
            if (wrap) {
                for (size_t k = i; k < j; ++k) {
                    auto pieces = atoms[k].emoji ? std::vector<Atom>{atoms[k]} : SplitLong(atoms[k], maxW, m);
                    for (auto& p : pieces) {
                        // Checking lineW first keeps a piece that is itself too wide from leaving
                        // an empty line above it.
                        if (lineW > 0 && lineW + p.width > maxW) {
                            out.lines.emplace_back();
                            lineW = 0;
                        }
                        out.lines.back().push_back(p);
                        lineW += p.width;
                    }
                }
                i = j;
                continue;
            }
        }
        for (size_t k = i; k < j; ++k) {
            out.lines.back().push_back(atoms[k]);
            lineW += atoms[k].width;
        }
        i = j;
    }
    // Without trailing spaces, centring and right alignment go by the visible width.
    for (auto& line : out.lines)
        while (!line.empty() && line.back().kind == Atom::Space) line.pop_back();
    // Wrapped lines were checked word by word; unwrapped ones can also be too wide as a sum of
    // short words.
    if (!wrap)
        for (auto& line : out.lines) {
            float w = 0;
            for (auto& a : line) w += a.width;
            if (w > maxW) out.overflowX = true;
        }
    return out;
}
}  // namespace

// Keeps one stack for colours and one for links, so the two kinds of tag may overlap without
// nesting. The bottom entries are the defaults and are not popped. A tag that is unknown,
// unclosed, or closes nothing stays in the text as written.
std::vector<TextLayout::Span> TextLayout::Parse(const std::string& text, Color base, bool richText) {
    std::vector<Span> spans;
    std::vector<Color> colors{base};
    std::vector<std::string> links{""};
    std::string cur;
    auto flush = [&] {
        if (cur.empty()) return;
        if (!spans.empty() && spans.back().color == colors.back() && spans.back().link == links.back())
            spans.back().text += cur;
        else
            spans.push_back({cur, colors.back(), links.back()});
        cur.clear();
    };
    size_t i = 0;
    while (i < text.size()) {
        if (richText && text[i] == '<') {
            size_t close = text.find('>', i);
            if (close != std::string::npos) {
                std::string tag = text.substr(i + 1, close - i - 1);
                bool handled = false;
                if (StartsWith(tag, 0, "color=")) {
                    Color c;
                    std::string v = tag.substr(6);
                    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
                    if (Color::Parse(v, c)) {
                        // The pending text must go out before the stack changes, because flush
                        // takes its colour and link from the tops.
                        flush();
                        colors.push_back(c);
                        handled = true;
                    }
                } else if (tag == "/color" && colors.size() > 1) {
                    flush();
                    colors.pop_back();
                    handled = true;
                } else if (StartsWith(tag, 0, "link=")) {
                    std::string id = tag.substr(5);
                    if (id.size() >= 2 && id.front() == '"' && id.back() == '"') id = id.substr(1, id.size() - 2);
                    flush();
                    links.push_back(id);
                    handled = true;
                } else if (tag == "/link" && links.size() > 1) {
                    flush();
                    links.pop_back();
                    handled = true;
                }
                if (handled) {
                    i = close + 1;
                    continue;
                }
            }
        }
        cur += text[i++];
    }
    flush();
    return spans;
}

// Uses the same parser as the layout, so a malformed tag that would be drawn is kept here too.
std::string TextLayout::StripTags(const std::string& text) {
    std::string out;
    for (const auto& s : Parse(text, Color::White(), true)) out += s.text;
    return out;
}

TextLayout::Result TextLayout::Layout(const std::string& text, const Style& style, Vec2 boxSize, float scale) {
    Result r;
    r.scale = scale;
    const float boxW = std::max(0.f, boxSize.x * scale), boxH = std::max(0.f, boxSize.y * scale);
    auto spans = Parse(text, style.color, style.richText);
    float px = std::max(1.f, style.fontSize * scale);
    Metrics m;
    Lines lines;
    for (int attempt = 0;; ++attempt) {
        m = MetricsFor(style.font, px);
        lines = Break(Atomize(spans, m), boxW, style.wrap, m);
        float lh = std::max(1.f, m.skip * style.lineSpacing);
        float totalH = float(lines.lines.size() - 1) * lh + m.height;
        bool fits = totalH <= boxH + 0.5f && !lines.overflowX;
        // Shrinks in steps of 8 percent, such as 100, 92, 84.64, down to 4 design pixels; the
        // attempt limit bounds the work for huge sizes. A size already at or below that floor is
        // left alone.
        if (!style.autoShrink || fits || px <= 4 * scale || attempt > 40) break;
        px = std::max(4 * scale, px * 0.92f);
    }
    r.fontPx = px;
    r.lineHeight = std::max(1.f, m.skip * style.lineSpacing);
    const size_t n = lines.lines.size();
    float totalH = float(n - 1) * r.lineHeight + m.height;
    // Goes negative when the text is too tall: 148 in a box of 100 gives -24 for the middle,
    // overflowing equally above and below.
    float top = style.valign == VAlign::Top ? 0 : style.valign == VAlign::Bottom ? boxH - totalH : (boxH - totalH) / 2;
    float minX = 1e9f, maxX = -1e9f;
    for (size_t li = 0; li < n; ++li) {
        float w = 0;
        for (auto& a : lines.lines[li]) w += a.width;
        r.lineWidths.push_back(w);
        float x = style.align == Align::Left ? 0 : style.align == Align::Right ? boxW - w : (boxW - w) / 2;
        x = std::round(x);
        // Rounding from the unrounded top each time keeps the error from building up over many
        // lines.
        float lineTop = std::round(top + float(li) * r.lineHeight);
        float baseline = lineTop + m.ascent;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x + w);
        for (auto& a : lines.lines[li]) {
            r.runs.push_back({a.text, a.emoji, a.color, a.link, x, baseline, a.width, int(li)});
            // A link that wraps gets a separate box on each line, all with the same id.
            if (!a.link.empty()) {
                Rect box{x, lineTop, a.width, r.lineHeight};
                // Runs of one link on one line make one box, spaces between them included.
                if (!r.links.empty() && r.links.back().id == a.link && std::fabs(r.links.back().box.y - lineTop) < 0.5f &&
                    std::fabs(r.links.back().box.x + r.links.back().box.w - x) < 0.5f)
                    r.links.back().box.w += a.width;
                else
                    r.links.push_back({a.link, box});
            }
            x += a.width;
        }
    }
    if (n == 0 || minX > maxX) minX = maxX = 0;
    // Emoji can be taller than the font, so the bounds grow at both ends: an emoji height of 56
    // over a font height of 48 gives 4 + 2 = 6. This applies whether or not the text has emoji.
    float emojiOver = std::max(0.f, (m.emojiPx - m.height) / 2 + 2);
    r.bounds = {minX, top - emojiOver, maxX - minX, totalH + 2 * emojiOver};
    return r;
}

void TextLayout::Paint(const Result& layout, const Style& style, RasterCanvas& canvas, Vec2 origin) {
    // Uses the size the layout settled on, not style.fontSize, or shrunken text would be painted
    // too large for its positions.
    Metrics m = MetricsFor(style.font, layout.fontPx);
    float strikeH = float(Fonts::EmojiStrikeHeight());
    for (const Run& run : layout.runs) {
        // origin is the layout point that lands on the canvas corner: with -24, a run at x 0 is
        // painted at 24.
        float x = run.x - origin.x, baseline = run.baseline - origin.y;
        if (run.emoji) {
            RasterCanvas e = Fonts::RenderEmoji(run.text);
            if (e.Empty()) continue;
            float k = m.emojiPx / strikeH;
            float cy = baseline - m.ascent + m.capMid;
            // Applied right to left: centre the bitmap on zero, scale it to the emoji size, then
            // move it to the middle of its slot. The run colour is not used for emoji.
            Affine a = Affine::Translate({x + run.width / 2, cy}) * Affine::Scale({k, k}) *
                       Affine::Translate({-e.Width() / 2.f, -e.Height() / 2.f});
            canvas.Draw(e, a);
        } else if (run.text != " ") {
            RasterCanvas t = Fonts::RenderText(m.font, run.text, {run.color.r, run.color.g, run.color.b, run.color.a});
            canvas.Draw(t, Affine::Translate({std::round(x), std::round(baseline - m.ascent)}));
        }
    }
}

}  // namespace lx
