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

TEST(Renderer, LetterboxesAWideWindowAndMapsPointsBothWays) {
    Renderer r;
    ASSERT_TRUE(r.Init(Headless(960, 540)));
    ASSERT_EQ(r.OutputWidth(), 960);
    // Height decides: 540 / 1920 output pixels per design pixel, bars left and right.
    EXPECT_FLOAT_EQ(r.DisplayScale(), 540.f / 1920.f);
    Rect vp = r.CanvasViewport();
    EXPECT_NEAR(vp.x, (960 - 1080 * 540.f / 1920.f) / 2, 0.01);
    auto scene = BuildScene();
    r.Clear();
    RenderScene(r, *scene);
    std::string path = TempPng("letterbox");
    ASSERT_TRUE(r.Screenshot(path));
    Png png(path);
    ASSERT_TRUE(png.Ok());
    EXPECT_TRUE(Near(png.At(20, 270), 0x14, 0x0A, 0x28)) << "left bar";
    EXPECT_TRUE(Near(png.At(940, 270), 0x14, 0x0A, 0x28)) << "right bar";
    EXPECT_TRUE(Near(png.At(480, 20), 0x28, 0x14, 0x50)) << "canvas inside";
    // The red square lands where CanvasToWindow says.
    Vec2 p = r.CanvasToWindow({300, 300});
    EXPECT_TRUE(Near(png.At(int(p.x), int(p.y)), 255, 0, 0));
    std::filesystem::remove(path);

    for (Vec2 c : {Vec2{0, 0}, Vec2{1080, 1920}, Vec2{540, 960}, Vec2{123.5f, 1700}}) {
        Vec2 back = r.WindowToCanvas(r.CanvasToWindow(c));
        EXPECT_NEAR(back.x, c.x, 0.01);
        EXPECT_NEAR(back.y, c.y, 0.01);
    }
    // y-up: the top of the window is the top of the canvas.
    EXPECT_NEAR(r.WindowToCanvas({480, 0}).y, 1920, 0.01);
    EXPECT_NEAR(r.WindowToCanvas({480, 540}).y, 0, 0.01);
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
