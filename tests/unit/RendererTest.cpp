#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "platform/CanvasGroup.h"
#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/Renderer.h"
#include "platform/SceneRenderer.h"
#include "platform/Text.h"

using namespace lx;

namespace {
struct Px {
    int r, g, b;
};

class Png {
public:
    explicit Png(const std::string& path) : _s(IMG_Load(path.c_str())) {
        if (_s) {
            SDL_Surface* c = SDL_ConvertSurfaceFormat(_s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(_s);
            _s = c;
        }
    }
    ~Png() { if (_s) SDL_FreeSurface(_s); }
    bool Ok() const { return _s != nullptr; }
    int W() const { return _s->w; }
    int H() const { return _s->h; }
    Px At(int x, int y) const {
        uint32_t v = static_cast<uint32_t*>(_s->pixels)[y * (_s->pitch / 4) + x];
        return {int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
    }
private:
    SDL_Surface* _s;
};

bool Near(Px p, int r, int g, int b, int tol = 6) {
    return std::abs(p.r - r) <= tol && std::abs(p.g - g) <= tol && std::abs(p.b - b) <= tol;
}

Renderer::Options Headless(int w = 0, int h = 0) {
    Renderer::Options o;
    o.headless = true;
    o.width = w;
    o.height = h;
    return o;
}

// Per process: other checkouts may run the same tests on this machine at the same moment.
std::string TempPng(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("lexorra-") + name + "-" + std::to_string(::getpid()) + ".png")).string();
}

// A canvas-sized root with a red square (bottom-left quadrant), a half-transparent green bar
// under a CanvasGroup, and a line of dark text at the top.
std::unique_ptr<Node> BuildScene() {
    auto root = std::make_unique<Node>("Canvas");
    root->anchorMin = root->anchorMax = {0, 0};
    root->pivot = {0, 0};
    root->sizeDelta = {Renderer::kDesignWidth, Renderer::kDesignHeight};
    Node* red = root->CreateChild("Red");
    red->anchorMin = red->anchorMax = {0, 0};
    red->pivot = {0, 0};
    red->anchoredPosition = {100, 100};
    red->sizeDelta = {400, 400};
    red->AddComponent<Image>()->color = {1, 0, 0, 1};
    Node* group = root->CreateChild("Group");
    group->StretchToParent();
    group->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Node* green = group->CreateChild("Green");
    green->anchoredPosition = {0, 0};  // centred on the canvas
    green->sizeDelta = {600, 200};
    green->AddComponent<Image>()->color = {0, 1, 0, 1};
    Node* label = root->CreateChild("Label");
    label->anchorMin = label->anchorMax = {0.5f, 1};
    label->anchoredPosition = {0, -200};
    label->sizeDelta = {1000, 200};
    Text* t = label->AddComponent<Text>();
    t->fontSize = 120;
    t->color = {0, 0, 0.4f, 1};
    t->SetText("HELLO");
    return root;
}
}  // namespace

TEST(Renderer, HeadlessSceneScreenshotHasExpectedPixels) {
    // The best driver available and the software fallback must agree.
    for (const char* driver : {"", "software"}) {
        SCOPED_TRACE(driver);
        Renderer r;
        Renderer::Options o = Headless();
        o.driver = driver;
        ASSERT_TRUE(r.Init(o));
        if (*driver) {
            EXPECT_EQ(r.DriverName(), driver);
        }
        EXPECT_FALSE(r.DriverName().empty());
        EXPECT_EQ(r.OutputWidth(), 540);
        EXPECT_EQ(r.OutputHeight(), 960);
        EXPECT_FLOAT_EQ(r.DisplayScale(), 0.5f);
        auto scene = BuildScene();
        r.Clear();
        RenderScene(r, *scene);
        std::string path = TempPng("scene");
        ASSERT_TRUE(r.Screenshot(path));
        r.Present();
        Png png(path);
        ASSERT_TRUE(png.Ok());
        ASSERT_EQ(png.W(), 540);
        ASSERT_EQ(png.H(), 960);
        // Red square: canvas (100..500, 100..500) y-up -> pixels x 50..250, y 710..910.
        EXPECT_TRUE(Near(png.At(150, 810), 255, 0, 0));
        EXPECT_TRUE(Near(png.At(40, 810), 0x28, 0x14, 0x50)) << "canvas colour left of the square";
        // Green at half opacity over the canvas colour.
        Px g = png.At(270, 480);
        EXPECT_TRUE(Near(g, (0x28 + 0) / 2, (0x14 + 255) / 2, 0x50 / 2, 8)) << g.r << "," << g.g << "," << g.b;
        // Dark text pixels somewhere in the label's box near the top (y 1620..1820 canvas).
        int dark = 0;
        for (int y = 50; y < 150; ++y)
            for (int x = 20; x < 520; ++x)
                if (Px p = png.At(x, y); p.r < 20 && p.g < 20 && p.b > 80) ++dark;
        EXPECT_GT(dark, 300);
        std::filesystem::remove(path);
    }
}

// BuildScene under a design-sized blue background, with a yellow bar that sticks out of the
// design area on the left.
std::unique_ptr<Node> BuildSceneWithBackground() {
    auto root = BuildScene();
    Node* back = root->CreateChild("Background");
    back->StretchToParent();
    back->AddComponent<Image>()->color = {0, 0, 1, 1};
    back->SetSiblingIndex(0);
    Node* bar = root->CreateChild("Bar");
    bar->anchorMin = bar->anchorMax = bar->pivot = {0, 0};
    bar->anchoredPosition = {-300, 1000};
    bar->sizeDelta = {500, 100};
    bar->AddComponent<Image>()->color = {1, 1, 0, 1};
    return root;
}

// Wide, tall (with a phone's safe-area insets) and high-density outputs: the design area is
// centred in what the insets leave, the background reaches every edge of the output, anything
// else stays inside the design area, and window points map to the canvas and back.
TEST(Renderer, FitsTheDesignAreaAndStretchesTheBackgroundToTheEdges) {
    struct Case {
        const char* name;
        int w, h, density;
        Renderer::Insets insets;
        float scale, offX, offY;  // expected, output pixels
    };
    const Case cases[] = {
        {"wide 960x540", 960, 540, 1, {}, 540.f / 1920, (960 - 1080 * 540.f / 1920) / 2, 0},
        {"tall 540x1170 with a notch and a home bar", 540, 1170, 1, {47, 0, 34, 0}, 0.5f, 0, 47 + (1170 - 81 - 960) / 2.f},
        {"540x960 at density 2", 540, 960, 2, {}, 1, 0, 0},
        // Width decides: 1170 / 1080; the 2289 pixels between the insets keep the rest.
        {"390x844 at density 3, insets", 390, 844, 3, {47, 0, 34, 0}, 1170 / 1080.f, 0, 3 * 47 + (2289 - 2080) / 2.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Renderer r;
        Renderer::Options o = Headless(c.w, c.h);
        o.density = c.density;
        ASSERT_TRUE(r.Init(o));
        r.SetSafeInsets(c.insets);
        const int ow = c.w * c.density, oh = c.h * c.density;
        ASSERT_EQ(r.OutputWidth(), ow);
        ASSERT_EQ(r.OutputHeight(), oh);
        EXPECT_NEAR(r.DisplayScale(), c.scale, 1e-4);
        Rect vp = r.CanvasViewport();
        EXPECT_NEAR(vp.x, c.offX, 0.01);
        EXPECT_NEAR(vp.y, c.offY, 0.01);

        auto scene = BuildSceneWithBackground();
        r.Clear();
        RenderScene(r, *scene);
        std::string path = TempPng("fit");
        ASSERT_TRUE(r.Screenshot(path));
        r.Present();
        Png png(path);
        ASSERT_TRUE(png.Ok());
        ASSERT_EQ(png.W(), ow);
        ASSERT_EQ(png.H(), oh);
        for (auto [x, y] : {std::pair{1, 1}, {ow - 2, oh - 2}, {1, oh / 2}, {ow - 2, oh / 2}, {ow / 2, 1}, {ow / 2, oh - 2}})
            EXPECT_TRUE(Near(png.At(x, y), 0, 0, 255)) << "background at output pixel " << x << "," << y;
        // The red square, drawn where CanvasToOutput and CanvasToWindow say.
        Vec2 red = r.CanvasToOutput({300, 300});
        EXPECT_TRUE(Near(png.At(int(red.x), int(red.y)), 255, 0, 0));
        Vec2 redWindow = r.CanvasToWindow({300, 300});
        EXPECT_NEAR(redWindow.x * c.density, red.x, 0.01);
        EXPECT_NEAR(redWindow.y * c.density, red.y, 0.01);
        // The bar inside the design area, and none of it left of the design area's edge.
        Vec2 in = r.CanvasToOutput({100, 1050}), out = r.CanvasToOutput({-2, 1050});
        EXPECT_TRUE(Near(png.At(int(in.x), int(in.y)), 255, 255, 0));
        if (out.x >= 0) EXPECT_TRUE(Near(png.At(int(out.x), int(out.y)), 0, 0, 255)) << "bar outside the design area";
        std::filesystem::remove(path);

        for (Vec2 p : {Vec2{0, 0}, Vec2{1080, 1920}, Vec2{540, 960}, Vec2{123.5f, 1700}}) {
            Vec2 back = r.WindowToCanvas(r.CanvasToWindow(p));
            EXPECT_NEAR(back.x, p.x, 0.01);
            EXPECT_NEAR(back.y, p.y, 0.01);
        }
        // y-up: the design area's top edge is the canvas's top.
        EXPECT_NEAR(r.WindowToCanvas({c.w / 2.f, (c.offY / c.density)}).y, 1920, 0.05);
    }
}

TEST(Renderer, RotatedAndMirroredTexturesLandWhereTheTransformSays) {
    Renderer r;
    ASSERT_TRUE(r.Init(Headless()));
    // A bar 600×60 at the canvas centre turned 90° counter-clockwise becomes vertical.
    auto root = std::make_unique<Node>("Canvas");
    root->anchorMin = root->anchorMax = root->pivot = {0, 0};
    root->sizeDelta = {1080, 1920};
    Node* bar = root->CreateChild("Bar");
    bar->anchorMin = bar->anchorMax = {0.5f, 0.5f};
    bar->pivot = {0, 0.5f};  // turns about its left end
    bar->sizeDelta = {600, 60};
    bar->rotation = 90;
    bar->AddComponent<Image>()->color = {0, 0, 1, 1};
    Node* mirrored = root->CreateChild("Mirrored");
    mirrored->anchorMin = mirrored->anchorMax = {0.25f, 0.25f};
    mirrored->sizeDelta = {200, 200};
    mirrored->localScale = {-1, 1};
    mirrored->AddComponent<Image>()->color = {0, 1, 0, 1};
    r.Clear();
    RenderScene(r, *root);
    std::string path = TempPng("rotate");
    ASSERT_TRUE(r.Screenshot(path));
    Png png(path);
    // Canvas (540, 960 + 300) is on the turned bar: pixel (270, 330).
    EXPECT_TRUE(Near(png.At(270, 330), 0, 0, 255));
    // Where the unturned bar would be (canvas 840, 960) stays empty.
    EXPECT_TRUE(Near(png.At(420, 480), 0x28, 0x14, 0x50));
    // Below the pivot nothing: the bar went up, not down.
    EXPECT_TRUE(Near(png.At(270, 600), 0x28, 0x14, 0x50));
    // The mirrored square still covers its rect (canvas 170..370, 380..580).
    EXPECT_TRUE(Near(png.At(135, 720), 0, 255, 0));
    std::filesystem::remove(path);
}
