/*
 * Checks text from markup to pixels: parsing tags into coloured spans, laying runs out in lines,
 * painting them, and the Text component that keeps a texture and link boxes between draws. The
 * layout tests call TextLayout directly with a style, a box and a scale, and look at the runs and
 * line widths that come back. The component tests build a small node tree and draw it with a
 * headless renderer, because the cached texture and the link boxes are filled by drawing. Most
 * limits leave some slack, since exact glyph sizes depend on the font.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/EmojiText.h"
#include "platform/Fonts.h"
#include "platform/RasterCanvas.h"
#include "platform/Node.h"
#include "platform/Renderer.h"
#include "platform/SceneRenderer.h"
#include "platform/Text.h"
#include "platform/TextLayout.h"
#include "platform/Texture.h"

using namespace lx;

namespace {
using Style = TextLayout::Style;

// Rebuilds each line by appending its runs in order. A line may hold several runs, so lineWidths,
// with one entry per line, gives the number of lines.
std::vector<std::string> LineTexts(const TextLayout::Result& r) {
    std::vector<std::string> lines(r.lineWidths.size());
    for (auto& run : r.runs) lines[run.line] += run.text;
    return lines;
}
}  // namespace

TEST(TextLayout, WrapsAtWordsWithinTheWidth) {
    const std::string text = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG";
    Style st;
    st.fontSize = 60;
    // Starts far above any real line count. The widths grow from 250 to 2000, so the count may
    // only fall or stay the same from one pass to the next.
    size_t previous = 1000;
    for (float width : {250.f, 400.f, 700.f, 2000.f}) {
        SCOPED_TRACE(width);
        auto r = TextLayout::Layout(text, st, {width, 1000}, 1);
        auto lines = LineTexts(r);
        ASSERT_FALSE(lines.empty());
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_LE(r.lineWidths[i], width);
            EXPECT_NE(lines[i].front(), ' ');
            EXPECT_NE(lines[i].back(), ' ');
        }
        // Joined back with single spaces the words are all there, none cut.
        std::string joined;
        // The space at a wrap belongs to neither line, so one is put back between lines before
        // comparing with the source text.
        for (auto& l : lines) joined += (joined.empty() ? "" : " ") + l;
        EXPECT_EQ(joined, text);
        EXPECT_LE(lines.size(), previous);
        previous = lines.size();
    }
    EXPECT_EQ(previous, 1u) << "a wide box holds it on one line";

    // Explicit breaks, and a word longer than the line is cut by characters.
    auto r = TextLayout::Layout("AB\nCD", st, {2000, 1000}, 1);
    EXPECT_EQ(LineTexts(r), (std::vector<std::string>{"AB", "CD"}));
    r = TextLayout::Layout("SUPERCALIFRAGILISTIC", st, {200, 1000}, 1);
    EXPECT_GT(r.lineWidths.size(), 2u);
    for (float w : r.lineWidths) EXPECT_LE(w, 200);
    // Without wrapping, the box width no longer limits the line: it stays whole and runs past 250.
    st.wrap = false;
    r = TextLayout::Layout(text, st, {250, 1000}, 1);
    EXPECT_EQ(r.lineWidths.size(), 1u);
    EXPECT_GT(r.lineWidths[0], 250);
}

TEST(TextLayout, AlignsHorizontallyAndVertically) {
    struct Case {
        TextLayout::Align h;
        TextLayout::VAlign v;
    } cases[] = {{TextLayout::Align::Left, TextLayout::VAlign::Top},
                 {TextLayout::Align::Center, TextLayout::VAlign::Middle},
                 {TextLayout::Align::Right, TextLayout::VAlign::Bottom}};
    const Vec2 box{800, 600};
    for (auto& c : cases) {
        Style st;
        st.fontSize = 50;
        st.align = c.h;
        st.valign = c.v;
        auto r = TextLayout::Layout("HI THERE", st, box, 2);  // scale 2: box is 1600×1200 pixels
        // The text fits on one line, so the first run's left edge and the last run's right edge
        // bound the whole of it.
        float left = r.runs.front().x, right = r.runs.back().x + r.runs.back().width;
        switch (c.h) {
            case TextLayout::Align::Left: EXPECT_EQ(left, 0); break;
            // Centred text has equal margins, so the left one is compared with 1600 minus the
            // right edge; 1.5 pixels allow for rounding.
            case TextLayout::Align::Center: EXPECT_NEAR(left, 1600 - right, 1.5); break;
            case TextLayout::Align::Right: EXPECT_NEAR(right, 1600, 1); break;
        }
        // Baselines are measured downwards from the top of the box in output pixels: near 0 for
        // top, about 600 for middle and close to 1200 for bottom.
        float baseline = r.runs.front().baseline;
        switch (c.v) {
            case TextLayout::VAlign::Top: EXPECT_LT(baseline, 150); break;
            case TextLayout::VAlign::Middle: EXPECT_NEAR(baseline, 600, 80); break;
            case TextLayout::VAlign::Bottom: EXPECT_GT(baseline, 1050); break;
        }
    }
}

TEST(TextLayout, ColourTagsNestAndUnknownTagsStayText) {
    Color base{0, 0, 0, 1};
    // Closing the inner tag goes back to the enclosing colour, so "d" is red again. The last
    // closing tag has no partner and stays as text, as do the bold tags, which leaves "e" and all
    // that follows in one span.
    auto spans = TextLayout::Parse("a<color=#ff0000>b<color=#00ff00>c</color>d</color>e <b>f</b> </color>", base, true);
    ASSERT_EQ(spans.size(), 5u);
    EXPECT_EQ(spans[0].text, "a");
    EXPECT_EQ(spans[1].text, "b");
    EXPECT_EQ(spans[1].color, Color(1, 0, 0, 1));
    EXPECT_EQ(spans[2].text, "c");
    EXPECT_EQ(spans[2].color, Color(0, 1, 0, 1));
    EXPECT_EQ(spans[3].text, "d");
    EXPECT_EQ(spans[3].color, Color(1, 0, 0, 1));
    EXPECT_EQ(spans[4].text, "e <b>f</b> </color>");
    EXPECT_EQ(spans[4].color, base);
    EXPECT_EQ(TextLayout::Parse("<color=#bad>x</color>", base, false)[0].text, "<color=#bad>x</color>");
    // Link and colour tags are removed, while the italic tags are not known markup and remain.
    EXPECT_EQ(TextLayout::StripTags("Tap <link=terms><color=#3366ff>Terms</color></link> <i>now</i>"),
              "Tap Terms <i>now</i>");

    Text t;
    t.SetText("Hi <color=#ff0000>there</color>");
    EXPECT_EQ(t.PlainText(), "Hi there");
    t.richText = false;
    EXPECT_EQ(t.PlainText(), "Hi <color=#ff0000>there</color>");
}

TEST(TextLayout, LinkBoxesAreHitTestedByLinkAt) {
    // With anchors and pivots at zero, the label's bottom-left corner is at (100, 1000). It covers
    // x 100 to 980 and y 1000 to 1300, with y going up, and the points below rely on that.
    Node root("Canvas");
    root.anchorMin = root.anchorMax = root.pivot = {0, 0};
    root.sizeDelta = {1080, 1920};
    Node* label = root.CreateChild("Label");
    label->anchorMin = label->anchorMax = {0, 0};
    label->pivot = {0, 0};
    label->anchoredPosition = {100, 1000};
    label->sizeDelta = {880, 300};
    Text* t = label->AddComponent<Text>();
    t->fontSize = 60;
    t->align = Text::Align::Left;
    t->valign = Text::VAlign::Top;
    t->SetText("Read the <link=terms>Terms</link> and the <link=privacy>Privacy Policy</link> please");

    // Runs the same probes before and after drawing, so the links must be found in the same places
    // whether or not link boxes from a draw exist.
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        // Search the label's area for points over each link.
        std::map<std::string, int> hits;
        // Both start beyond the searched range, so a link that is never hit fails the checks on
        // them.
        float lowestTerms = 1e9f, highestLine = 0;
        for (float y = 1000; y < 1300; y += 10)
            for (float x = 100; x < 980; x += 10) {
                std::string id = t->LinkAt({x, y});
                hits[id]++;
                if (id == "terms") lowestTerms = std::min(lowestTerms, y);
                if (!id.empty()) highestLine = std::max(highestLine, y);
            }
        // Top-aligned 60 px text: "Terms" is on the first line, just under the top edge.
        EXPECT_GT(lowestTerms, 1300 - 90);
        EXPECT_GT(highestLine, 1300 - 30);
        EXPECT_GT(hits["terms"], 5);
        EXPECT_GT(hits["privacy"], hits["terms"]) << "the longer link has the larger box";
        EXPECT_GT(hits[""], hits["terms"] + hits["privacy"]);
        // The first line's top-left holds "Read", not a link; outside the label nothing.
        EXPECT_EQ(t->LinkAt({110, 1290}), "");
        EXPECT_EQ(t->LinkAt({50, 50}), "");
    };
    // No renderer exists yet, so LinkAt has to work out the layout by itself here.
    check("before the first draw");

    Renderer r;
    Renderer::Options o;
    o.headless = true;
    ASSERT_TRUE(r.Init(o));
    r.Clear();
    RenderScene(r, root);
    ASSERT_FALSE(t->linkBoxes.empty());
    check("after drawing at display scale");
    // New text without a draw yet: links come from the new text, not the old boxes.
    t->SetText("<link=only>Only</link>");
    // The old text had "Read" at this point, which is no link, so a hit on "only" can't come from
    // the boxes of the last draw.
    EXPECT_EQ(t->LinkAt({110, 1290}), "only");
    EXPECT_EQ(t->LinkAt({700, 1290}), "");
    t->SetText("Read the <link=terms>Terms</link> and the <link=privacy>Privacy Policy</link> please");
    r.Clear();
    RenderScene(r, root);
    // Each box lies inside the label's rect.
    for (auto& b : t->linkBoxes) {
        // Boxes are measured from the label's left edge, so they must lie within 0 to 880, with
        // half a unit for rounding.
        EXPECT_GE(b.localRect.x, -0.5f);
        EXPECT_LE(b.localRect.x + b.localRect.w, 880.5f);
    }
}

TEST(TextLayout, EmojiGoToTheirOwnRunsAndPaintInColour) {
    // The flag is made of two code points and the family of several joined ones, yet each must
    // come out as one piece, or it would be drawn as separate pictures.
    auto segs = EmojiText::Split("I ❤️ 🇫🇷 and 👨‍👩‍👧!");
    std::vector<std::string> emoji;
    for (auto& s : segs)
        if (s.emoji) emoji.push_back(s.text);
    EXPECT_EQ(emoji, (std::vector<std::string>{"❤️", "🇫🇷", "👨‍👩‍👧"}));
    EXPECT_FALSE(EmojiText::ContainsEmoji("A + B = 4 © ->"));

    Style st;
    st.fontSize = 80;
    st.align = TextLayout::Align::Left;
    st.color = {0, 0, 0, 1};
    auto r = TextLayout::Layout("GO 🐝 GO", st, {1000, 200}, 1);
    // Points into r.runs, so r must stay unchanged while bee is used.
    const TextLayout::Run* bee = nullptr;
    for (auto& run : r.runs)
        if (run.emoji) bee = &run;
    ASSERT_NE(bee, nullptr);
    EXPECT_EQ(bee->text, "🐝");
    EXPECT_GT(bee->width, 60);
    RasterCanvas c(1000, 200);
    TextLayout::Paint(r, st, c);
    int yellow = 0, blackOutside = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 1000; ++x) {
            const float* p = c.At(x, y);
            bool inBee = x >= bee->x && x < bee->x + bee->width;
            // Counts opaque yellow pixels by column: those within the bee's run go to yellow,
            // those elsewhere to blackOutside. The text is black, so any yellow outside would mean
            // colour had leaked into a text run.
            if (p[3] > 0.8f && p[0] > 0.7f && p[1] > 0.5f && p[2] < 0.3f) (inBee ? yellow : blackOutside)++;
        }
    EXPECT_GT(yellow, 200) << "the bee is yellow";
    EXPECT_EQ(blackOutside, 0) << "text runs keep the text colour";
}

// The emoji font's glyph cache is emptied past a few distinct emoji (each a large bitmap): an
// emoji drawn again after that looks the same.
TEST(TextLayout, EmojiDrawnAgainAfterTheGlyphCacheEmptiedLookTheSame) {
    // Flattens the bitmap row by row into four floats per pixel, so two drawings can be compared
    // with a plain ==.
    auto pixels = [](const std::string& cluster) {
        RasterCanvas c = Fonts::RenderEmoji(cluster);
        std::vector<float> out;
        for (int y = 0; y < c.Height(); ++y)
            for (int x = 0; x < c.Width(); ++x) out.insert(out.end(), c.At(x, y), c.At(x, y) + 4);
        return out;
    };
    const auto bee = pixels("🐝");
    ASSERT_FALSE(bee.empty());
    // Twelve other emoji are drawn to push the bee out of the cache, so the last call has to make
    // its glyph afresh.
    for (const char* other : {"🐶", "🐱", "🦊", "🐻", "🐼", "🐨", "🐯", "🦁", "🐮", "🐷", "🐸", "🐵"})
        EXPECT_FALSE(pixels(other).empty()) << other;
    EXPECT_EQ(pixels("🐝"), bee);
}

TEST(TextLayout, AutoShrinkFitsTheBox) {
    Style st;
    st.fontSize = 120;
    const std::string text = "A LONG SENTENCE THAT CANNOT FIT AT THIS SIZE";
    // Shows first that the text really overflows at 120, otherwise the shrinking below would prove
    // nothing.
    auto big = TextLayout::Layout(text, st, {500, 200}, 1);
    EXPECT_GT(big.bounds.h, 200);
    st.autoShrink = true;
    auto fit = TextLayout::Layout(text, st, {500, 200}, 1);
    EXPECT_LT(fit.fontPx, 120);
    EXPECT_GT(fit.fontPx, 20);
    // Line spacing counts only between lines, so three lines take two line heights plus one font
    // size. The limit of 210 leaves 10 pixels over the box height.
    float height = float(fit.lineWidths.size() - 1) * fit.lineHeight + fit.fontPx;
    EXPECT_LE(height, 210);
    for (float w : fit.lineWidths) EXPECT_LE(w, 500);
}

TEST(TextLayout, TextTextureIsRemadeOnlyWhenItsLookChanges) {
    Renderer r;
    Renderer::Options o;
    o.headless = true;
    ASSERT_TRUE(r.Init(o));
    Node root("Canvas");
    root.anchorMin = root.anchorMax = root.pivot = {0, 0};
    root.sizeDelta = {1080, 1920};
    Node* label = root.CreateChild("Label");
    label->sizeDelta = {600, 120};
    Text* t = label->AddComponent<Text>();
    t->SetText("SCORE 10");
    // Returns the cached texture's address, which the checks compare: the same pointer means the
    // texture was reused.
    auto draw = [&] {
        r.Clear();
        RenderScene(r, root);
        return t->cache.get();
    };
    Texture* first = draw();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(draw(), first) << "nothing changed";
    t->SetAlpha(0.5f);
    EXPECT_EQ(draw(), first) << "fading reuses the texture";
    label->anchoredPosition = {100, 50};
    EXPECT_EQ(draw(), first) << "moving reuses the texture";
    // A copy, because the next draw updates cacheRect.
    const Rect placed = t->cacheRect;
    label->pivot = {0.5f, 0.15f};  // an icon bobbing by its pivot moves its rect inside the node
    EXPECT_EQ(draw(), first) << "a moved pivot reuses the texture";
    // Lowering the pivot from 0.5 to 0.15 of a 120-unit height moves the rect up by 0.35 × 120 =
    // 42 units. The horizontal pivot is unchanged, so x stays.
    EXPECT_FLOAT_EQ(t->cacheRect.y, placed.y + 0.35f * 120) << "and draws it where the rect went";
    EXPECT_FLOAT_EQ(t->cacheRect.x, placed.x);
    label->pivot = {0.5f, 0.5f};
    t->SetText("SCORE 11");
    Texture* second = draw();
    EXPECT_NE(second, first);
    t->fontSize = 60;
    Texture* third = draw();
    EXPECT_NE(third, second);
    // Resizing the node, unlike moving it, changes the room the text is laid out in, so a new
    // texture is due.
    label->sizeDelta = {700, 120};
    EXPECT_NE(draw(), third);
    // Crisp at display scale: the texture has output pixels, not design pixels.
    EXPECT_EQ(t->cache->Width(), 350);
}
