// Retained frames: which rectangles a change dirties, and that redrawing only those gives the
// same pixels as drawing the whole frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/DisplayList.h"
#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/Renderer.h"
#include "platform/SceneRenderer.h"
#include "platform/Text.h"
#include "platform/Texture.h"

using namespace lx;

namespace {

// Anchors the box at its parent's lower left corner, so `center` is an offset from that corner in
// canvas units. With both anchors on one point, sizeDelta is the full size.
Node* Box(Node* parent, const std::string& name, Vec2 center, Vec2 size, Color color) {
    Node* n = parent->CreateChild(name);
    n->anchorMin = n->anchorMax = {0, 0};
    n->anchoredPosition = center;
    n->sizeDelta = size;
    n->AddComponent<Image>()->color = color;
    return n;
}

// The canvas at 540×960 (half scale): a backdrop, a box with a child badge at the lower left,
// a box at the upper right, a label in the middle.
struct Frame {
    // Members are destroyed in reverse order, so the renderer, declared first, outlives the nodes
    // and the recorded list.
    Renderer renderer;
    std::unique_ptr<Node> root = std::make_unique<Node>("Root");
    Node *left = nullptr, *badge = nullptr, *right = nullptr, *label = nullptr;
    DisplayList shown;

    Frame() {
        Renderer::Options o;
        o.headless = true;
        o.driver = "software";
        EXPECT_TRUE(renderer.Init(o));
        root->anchorMin = root->anchorMax = {0, 0};
        root->pivot = {0, 0};
        root->sizeDelta = {1080, 1920};
        root->MarkAsSceneRoot();
        Box(root.get(), "Backdrop", {540, 960}, {1080, 1920}, {0.9f, 0.5f, 0.4f, 1});
        left = Box(root.get(), "Left", {200, 300}, {200, 100}, {0.2f, 0.6f, 0.3f, 1});
        badge = Box(left, "Badge", {180, 80}, {40, 40}, {1, 1, 0, 1});
        right = Box(root.get(), "Right", {880, 1600}, {200, 200}, {0.2f, 0.3f, 0.9f, 1});
        // The box is fully transparent, so that the text is what can be seen of the label.
        label = Box(root.get(), "Label", {540, 960}, {600, 120}, Color::Clear());
        auto* t = label->AddComponent<Text>();
        t->SetText("LEVEL 12");
        t->fontSize = 80;
        // Recorded last, when the scene is complete: this is the frame that the first Change is
        // compared with.
        shown = Record();
    }
    // BeginRecording is given the address of a local list, so the recording has to end before that
    // list is returned.
    DisplayList Record() {
        DisplayList list;
        renderer.BeginRecording(&list);
        RenderScene(renderer, *root);
        renderer.EndRecording();
        return list;
    }
    // Applies the change, records the scene again and compares the two recordings. The new one
    // then becomes the baseline, so several changes in a row are each measured from the one
    // before.
    std::vector<PixelRect> Change(const std::function<void()>& mutate) {
        mutate();
        DisplayList next = Record();
        auto damage = ComputeDamage(shown, next, renderer.CanvasPixels());
        shown = std::move(next);
        return damage;
    }
    // A node's rect in output pixels (y-down), as drawn now.
    PixelRect OnScreen(Node* n) const {
        // Converts two opposite corners and sorts them, because y points up on the canvas and down
        // in the output. The left box, 200 by 100 around (200, 300), becomes x 50, y 785, 100 by
        // 50 pixels. For a rotated node the result is the box spanned by those two corners, not
        // its full bounds.
        Affine w = n->WorldMatrix();
        Rect r = n->LocalRect();
        Vec2 a = renderer.CanvasToOutput(w.Apply({r.x, r.y})), b = renderer.CanvasToOutput(w.Apply({r.x + r.w, r.y + r.h}));
        int x0 = int(std::min(a.x, b.x)), y0 = int(std::min(a.y, b.y));
        return {x0, y0, int(std::max(a.x, b.x)) - x0, int(std::max(a.y, b.y)) - y0};
    }
    // Reads the whole output, one 32-bit value per pixel and rows packed without padding, hence
    // the pitch of width times 4.
    std::vector<uint32_t> Pixels() {
        std::vector<uint32_t> px(size_t(renderer.OutputWidth()) * renderer.OutputHeight());
        SDL_RenderReadPixels(renderer.Sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), renderer.OutputWidth() * 4);
        return px;
    }
};

// Goes pixel by pixel, since several rectangles may cover `r` together when no single one does. An
// empty `r` counts as covered.
bool Covers(const std::vector<PixelRect>& damage, const PixelRect& r) {
    for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) {
            bool in = false;
            for (auto& d : damage) in = in || (x >= d.x && x < d.x + d.w && y >= d.y && y < d.y + d.h);
            if (!in) return false;
        }
    return true;
}

bool Touches(const std::vector<PixelRect>& damage, const PixelRect& r) {
    for (auto& d : damage)
        if (d.Intersects(r)) return true;
    return false;
}

// Overlapping rectangles are counted twice, so the sum can exceed the area really dirtied but not
// fall below it. That suits the upper limits it is used for.
long long AreaOf(const std::vector<PixelRect>& damage) {
    long long a = 0;
    for (auto& d : damage) a += d.Area();
    return a;
}

}  // namespace

TEST(DisplayList, AnUnchangedFrameDirtiesNothing) {
    Frame f;
    EXPECT_TRUE(f.Change([] {}).empty());
    // Writing the same value back counts as no change, because what was drawn is compared and not
    // whether a field was assigned.
    EXPECT_TRUE(f.Change([&] { f.left->anchoredPosition = f.left->anchoredPosition; }).empty());
}

TEST(DisplayList, AMovedNodeDirtiesOnlyItsOldAndNewRectangles) {
    Frame f;
    // Both rectangles must be read before the move; afterwards the nodes report their new place.
    PixelRect oldLeft = f.OnScreen(f.left), oldBadge = f.OnScreen(f.badge);
    auto damage = f.Change([&] { f.left->anchoredPosition.x += 60; });  // public field, no setter
    PixelRect newLeft = f.OnScreen(f.left), newBadge = f.OnScreen(f.badge);
    EXPECT_TRUE(Covers(damage, oldLeft));
    EXPECT_TRUE(Covers(damage, newLeft));
    EXPECT_TRUE(Covers(damage, oldBadge)) << "children move with their parent";
    EXPECT_TRUE(Covers(damage, newBadge));
    EXPECT_FALSE(Touches(damage, f.OnScreen(f.right)));
    EXPECT_FALSE(Touches(damage, f.OnScreen(f.label)));
    // Old ∪ new bounds and a pixel of filtering margin, not the screen.
    EXPECT_LE(AreaOf(damage), oldLeft.Union(newLeft).Area() + 4 * (newLeft.w + newLeft.h) + 64);
}

TEST(DisplayList, EachKindOfChangeDirtiesTheNodeItTouches) {
    struct Case {
        const char* name;
        std::function<void(Frame&)> change;
        std::function<Node*(Frame&)> touched;
    };
    const std::vector<Case> cases = {
        {"colour", [](Frame& f) { f.right->GetComponent<Image>()->SetColor({1, 0, 0, 1}); }, [](Frame& f) { return f.right; }},
        {"scale", [](Frame& f) { f.right->localScale = {1.1f, 1.1f}; }, [](Frame& f) { return f.right; }},
        {"rotation", [](Frame& f) { f.right->rotation = 10; }, [](Frame& f) { return f.right; }},
        {"size", [](Frame& f) { f.right->sizeDelta = {180, 180}; }, [](Frame& f) { return f.right; }},
        {"hidden", [](Frame& f) { f.right->SetActive(false); }, [](Frame& f) { return f.right; }},
        {"text", [](Frame& f) { f.label->GetComponent<Text>()->SetText("LEVEL 13"); }, [](Frame& f) { return f.label; }},
        {"texture pixels", [](Frame& f) {
             // Same texture object, new pixels: only its serial tells.
             auto* img = f.right->GetComponent<Image>();
             // The sprite is swapped in and recorded as the new baseline first. Otherwise the
             // damage would come from the exchange of the texture and not from the pixels
             // rewritten afterwards.
             SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
             SDL_FillRect(s, nullptr, 0xFF00FF00u);
             img->sprite = std::make_shared<Texture>(s);
             f.shown = f.Record();
             SDL_FillRect(img->sprite->Surface(), nullptr, 0xFFFF0000u);
             img->sprite->Invalidate();
         }, [](Frame& f) { return f.right; }},
    };
    for (const Case& c : cases) {
        // A new scene for each case, so that one change cannot hide or add to the damage of the
        // next.
        Frame f;
        auto damage = f.Change([&] { c.change(f); });
        ASSERT_FALSE(damage.empty()) << c.name;
        // Read after the change. This works for the hidden node as well, because the rectangle
        // comes from its layout and not from what was drawn.
        PixelRect target = f.OnScreen(c.touched(f));
        EXPECT_TRUE(Touches(damage, target)) << c.name;
        EXPECT_FALSE(Touches(damage, f.OnScreen(f.left))) << c.name;
        // A tenth of the canvas is 51840 pixels. The right-hand box takes 10000 and the label
        // 18000, so a redraw of the whole screen would fail here.
        EXPECT_LT(AreaOf(damage), f.renderer.CanvasPixels().Area() / 10) << c.name;
    }
}

TEST(DisplayList, ReorderingOverlappingSiblingsDirtiesTheOverlap) {
    Frame f;
    Node* over = Box(f.root.get(), "Over", {880, 1600}, {100, 100}, {1, 1, 1, 1});
    f.shown = f.Record();
    // Index 1 is just above the backdrop. The white box lies wholly inside the right-hand one and
    // vanishes behind it, although no rectangle has moved: the drawing order alone has changed.
    auto damage = f.Change([&] { over->SetSiblingIndex(1); });  // now under the right-hand box
    EXPECT_TRUE(Covers(damage, f.OnScreen(over)));
    EXPECT_FALSE(Touches(damage, f.OnScreen(f.left)));
}

// A 37×23 gradient: drawn stretched, so a clipped redraw must sample it as the whole one does.
// `translucent` fades its alpha across and clears its border, as pictures with soft edges have.
std::shared_ptr<Texture> Gradient(bool translucent = false) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 37, 23, 32, SDL_PIXELFORMAT_ARGB8888);
    auto* px = static_cast<uint32_t*>(s->pixels);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            // Inside the border alpha runs from 65 at x = 1 to 235 at x = 35, so it stays within 8
            // bits.
            uint32_t a = !translucent ? 255u : (x == 0 || y == 0 || x == 36 || y == 22) ? 0u : 60u + uint32_t(x * 5);
            // The pitch is in bytes and may include padding, so rows are stepped by pitch / 4 and
            // not by the width. Red reaches 252 and green 242 at most, so neither spills into the
            // next channel.
            px[y * (s->pitch / 4) + x] = a << 24 | uint32_t(x * 7) << 16 | uint32_t(y * 11) << 8 | 0x80u;
        }
    return std::make_shared<Texture>(s);
}

// Index and channel of the first pixel that differs, for the failure message.
std::string FirstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int width) {
    // a.size() stands for "nothing found yet". `b` must be at least as long as `a`; here both are
    // read from the same renderer. With a width of 540, index 1000 is reported as 460,1.
    size_t n = 0, first = a.size();
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) { ++n; if (first == a.size()) first = i; }
    if (!n) return "none";
    return std::to_string(n) + " pixels, first at " + std::to_string(first % size_t(width)) + "," +
           std::to_string(first / size_t(width));
}

TEST(DisplayList, RedrawingTheDamageGivesTheSamePixelsAsAWholeFrame) {
    Frame f;
    // A stretched picture under the label and the left box, cut by their damage rectangles.
    Node* card = Box(f.root.get(), "Card", {420, 700}, {700, 900}, Color::White());
    // Puts the card directly above the backdrop and below the boxes and the label, so their damage
    // cuts through the stretched picture.
    card->SetSiblingIndex(1);
    card->GetComponent<Image>()->sprite = Gradient();
    f.badge->GetComponent<Image>()->sprite = Gradient();
    f.shown = f.Record();
    // The old frame must be on the output first, because the partial redraw leaves everything
    // outside the damage as it was.
    f.renderer.PresentFrame(f.shown, nullptr);
    auto damage = f.Change([&] {
        f.left->anchoredPosition += {60, 45};
        f.left->rotation = 12;
        f.label->GetComponent<Text>()->SetText("LEVEL 99");
        f.right->SetActive(false);
    });
    ASSERT_FALSE(damage.empty());
    f.renderer.PresentFrame(f.shown, &damage);
    std::vector<uint32_t> partial = f.Pixels();
    // Passing no damage redraws everything, which gives the reference for the same recorded list.
    f.renderer.PresentFrame(f.shown, nullptr);
    std::vector<uint32_t> whole = f.Pixels();
    ASSERT_EQ(partial.size(), whole.size());
    size_t differing = 0;
    int maxDiff = 0, firstX = -1, firstY = -1, lastX = -1, lastY = -1;
    for (size_t i = 0; i < whole.size(); ++i) {
        if (partial[i] == whole[i]) continue;
        ++differing;
        // The shifts 0, 8 and 16 compare blue, green and red. This figure and the positions serve
        // the failure message; the test itself allows no differing pixel at all.
        for (int sh = 0; sh < 24; sh += 8)
            maxDiff = std::max(maxDiff, std::abs(int((partial[i] >> sh) & 255) - int((whole[i] >> sh) & 255)));
        int x = int(i % size_t(f.renderer.OutputWidth())), y = int(i / size_t(f.renderer.OutputWidth()));
        if (firstX < 0) { firstX = x; firstY = y; }
        lastX = x; lastY = y;
    }
    EXPECT_EQ(differing, 0u) << "largest channel difference " << maxDiff << ", first at " << firstX << "," << firstY
                             << ", last at " << lastX << "," << lastY;
}

// The software renderer draws a look it has shown before from a baked copy: the same pixels as
// resampling it directly, wherever the quad sits (fractional positions, over the output's edges).
TEST(DisplayList, ABakedQuadGivesTheSamePixelsAsDrawingItDirectly) {
    Frame f;
    struct Case {
        const char* name;
        Vec2 centre, size;
        float rotation;
        Vec2 scale;
        bool translucent;
        Color tint;
    };
    const Case cases[] = {
        {"stretched", {300.3f, 1500.7f}, {333, 211}, 0, {1, 1}, false, Color::White()},
        {"turned and stretched", {720.6f, 1100.2f}, {420, 300}, 11.5f, {1, 1}, true, Color::White()},
        {"mirrored", {260.9f, 520.4f}, {150, 90}, 0, {-1, 1}, true, Color::White()},
        {"turned over the left edge", {30.4f, 800.5f}, {500, 500}, -23.f, {1, 1}, true, {1, 0.8f, 0.6f, 0.7f}},
        {"stretched over the bottom edge", {800.2f, 40.6f}, {300, 260}, 0, {1, 1}, true, Color::White()},
        {"turned solid", {540.5f, 300.5f}, {200, 60}, 7.f, {1, 1}, false, {0.1f, 0.9f, 0.4f, 0.8f}},
    };
    for (const Case& c : cases) {
        Node* n = Box(f.root.get(), c.name, c.centre, c.size, c.tint);
        n->rotation = c.rotation;
        n->localScale = c.scale;
        // This case keeps its plain colour without a sprite, so a rotated quad with no picture is
        // covered too.
        if (std::string(c.name) != "turned solid") n->GetComponent<Image>()->sprite = Gradient(c.translucent);
    }
    f.shown = f.Record();
    f.renderer.PresentFrame(f.shown, nullptr);  // first sight: drawn directly
    EXPECT_EQ(f.renderer.Bakes().Count(), 0u);
    // Must be read before the second PresentFrame, which draws over the same output.
    std::vector<uint32_t> direct = f.Pixels();
    f.renderer.PresentFrame(f.shown, nullptr);  // shown before: from the bakes
    // One bake for each quad of the table: the upright plain boxes and the label of the basic
    // scene add none.
    EXPECT_EQ(f.renderer.Bakes().Count(), std::size(cases));
    std::vector<uint32_t> baked = f.Pixels();
    EXPECT_EQ(FirstDifference(direct, baked, f.renderer.OutputWidth()), "none");
    // A damage rectangle that cuts them all redraws them exactly too.
    std::vector<PixelRect> damage{{0, 200, 540, 420}};
    f.renderer.PresentFrame(f.shown, &damage);
    // The whole output is compared, so the redraw must match inside the rectangle and leave the
    // rest untouched.
    EXPECT_EQ(FirstDifference(direct, f.Pixels(), f.renderer.OutputWidth()), "none");
}

TEST(DisplayList, MergeKeepsFewRectanglesAndCoversEveryInput) {
    std::vector<PixelRect> in;
    // Scatters forty small squares: number 38 sits at (494, 202), and number 39 wraps round to (7,
    // 231). Merging down to eight may enlarge rectangles, but it must not lose a pixel of any
    // input.
    for (int i = 0; i < 40; ++i) in.push_back({i * 13 % 500, i * 29 % 900, 10, 10});
    auto out = MergeRects(in, 8);
    EXPECT_LE(out.size(), 8u);
    for (auto& r : in) EXPECT_TRUE(Covers(out, r));
    EXPECT_EQ(MergeRects({{0, 0, 10, 10}, {5, 5, 10, 10}}).size(), 1u) << "overlaps merge";
    EXPECT_EQ(MergeRects({{0, 0, 10, 10}, {300, 300, 10, 10}}).size(), 2u) << "far apart stay apart";
}
