// The play screen in a window whose output has twice its points (a high-DPI desktop, a phone's
// canvas): it is drawn in output pixels, and a mouse click or a touch at a key's place in window
// points, as SDL reports them, presses that key. Outside the design area nothing takes a press.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "GameSceneTestSupport.h"
#include "platform/App.h"
#include "platform/Automation.h"
#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/Renderer.h"
#include "screens/play/MainGameController.h"

namespace lx {
namespace {

struct Window {
    int w, h;
};

class HighDensityInput : public test::GameScene, public testing::WithParamInterface<Window> {
protected:
    void SetUp() override {
        GameScene::SetUp();
        AppOptions o;
        o.headless = true;
        o.renderer = "software";
        o.dataDir = dir.path;
        o.windowWidth = GetParam().w;
        o.windowHeight = GetParam().h;
        o.density = 2;
        std::string error;
        ASSERT_TRUE(App::Instance().Init(o, error)) << error;
    }
    void TearDown() override {
        App::Instance().Quit(0);
        App::Instance().Shutdown();
        GameScene::TearDown();
    }
    // Where a canvas point is in window points, from the design's geometry alone: the
    // 1080×1920 design area scaled to fit the window and centred, y down.
    static SDL_FPoint WindowPoint(Vec2 canvas) {
        const Window win = GetParam();
        const float s = std::min(win.w / 1080.f, win.h / 1920.f);
        return {(win.w - 1080 * s) / 2 + canvas.x * s, (win.h - 1920 * s) / 2 + (1920 - canvas.y) * s};
    }
    static Vec2 Centre(Node* n) { return n->WorldMatrix().Apply(n->LocalRect().Center()); }
    static void Press(SDL_FPoint at, bool touch) {
        SDL_Event down{}, up{};
        if (touch) {
            const Window win = GetParam();
            down.type = SDL_FINGERDOWN;
            up.type = SDL_FINGERUP;
            for (SDL_Event* e : {&down, &up}) {
                e->tfinger.touchId = 1;
                e->tfinger.fingerId = 7;
                e->tfinger.x = at.x / float(win.w);
                e->tfinger.y = at.y / float(win.h);
            }
        } else {
            down.type = SDL_MOUSEBUTTONDOWN;
            up.type = SDL_MOUSEBUTTONUP;
            for (SDL_Event* e : {&down, &up}) {
                e->button.button = SDL_BUTTON_LEFT;
                e->button.x = int(std::lround(at.x));
                e->button.y = int(std::lround(at.y));
            }
        }
        SDL_PushEvent(&down);
        App::Instance().Frame();
        SDL_PushEvent(&up);
        App::Instance().Frame();
        App::Instance().Frame();
    }
};

TEST_P(HighDensityInput, ATapAtAKeysWindowPositionPressesThatKey) {
    Renderer& r = *App::Instance().GetRenderer();
    ASSERT_EQ(r.OutputWidth(), 2 * GetParam().w);
    ASSERT_EQ(r.OutputHeight(), 2 * GetParam().h);
    StartScreens();
    MainGameController* game = MainGameController::Instance();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->puzzleAnswer.substr(0, 4), "RAIN");

    // The keys are drawn where the taps will land, at the output's density: the key's face
    // (left of its letter) is light, in the output pixel under its window point.
    const std::string shot = dir / "play.png";
    std::string error;
    ASSERT_TRUE(App::Instance().ScreenshotNow(shot, error)) << error;
    SDL_Surface* png = IMG_Load(shot.c_str());
    ASSERT_NE(png, nullptr);
    SDL_Surface* px = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(png);
    ASSERT_EQ(px->w, r.OutputWidth());
    for (const char* name : {"Key_Q", "Key_R", "Key_M", "Key_P"}) {
        Vec2 c = Centre(Automation::FindNode(name));
        SDL_FPoint at = WindowPoint({c.x - 36, c.y});
        uint32_t v = static_cast<uint32_t*>(px->pixels)[int(at.y * 2) * (px->pitch / 4) + int(at.x * 2)];
        EXPECT_GT(int((v >> 16) & 255) + int((v >> 8) & 255) + int(v & 255), 3 * 200) << name << " face";
    }
    SDL_FreeSurface(px);

    // Mouse and touch alike, each key at its own place.
    int i = 0;
    for (char letter : std::string("RAIN")) {
        Node* key = Automation::FindNode(std::string("Key_") + letter);
        ASSERT_NE(key, nullptr) << letter;
        Press(WindowPoint(Centre(key)), i++ % 2 == 1);
    }
    EXPECT_EQ(game->currentAnswer, "RAIN");

    // A button on top of everything takes a press inside the design area, and none once it
    // lies below the design area, where a tall window shows only the background.
    Node* probe = Scene::Root().CreateChild("Probe");
    probe->anchorMin = probe->anchorMax = {0.5f, 0};
    probe->sizeDelta = {400, 100};
    probe->anchoredPosition = {0, 60};
    probe->AddComponent<Image>()->color = {1, 0, 0, 1};
    int clicks = 0;
    probe->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    App::Instance().Frame();
    Press(WindowPoint(Centre(probe)), false);
    EXPECT_EQ(clicks, 1);
    probe->anchoredPosition = {0, -60};
    SDL_FPoint below = WindowPoint(Centre(probe));
    if (below.y < GetParam().h) {
        Press(below, false);
        Press(below, true);
        EXPECT_EQ(clicks, 1) << "a press outside the design area";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, HighDensityInput, testing::Values(Window{540, 960}, Window{540, 1170}, Window{900, 960}),
                         [](const testing::TestParamInfo<Window>& p) {
                             return std::to_string(p.param.w) + "x" + std::to_string(p.param.h);
                         });

}  // namespace
}  // namespace lx
