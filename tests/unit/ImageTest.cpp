/*
 * Draws a single red Image without a window and checks single pixels of the result. The fixture
 * builds a canvas node with one centred square, Draw() renders the tree and copies the output into
 * a surface, and RedAt() samples that copy. A change to the image is therefore visible to RedAt()
 * after the next Draw() and not before.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/Renderer.h"
#include "platform/SceneRenderer.h"
#include "platform/Texture.h"

using namespace lx;

namespace {
// Draws one image node filling a 400×400 square at the canvas centre and reads the frame back.
class ImageDraw : public ::testing::Test {
protected:
    void SetUp() override {
        Renderer::Options o;
        o.headless = true;
        // The output is smaller than the canvas, so canvas positions must go through
        // CanvasToOutput before they can address a pixel.
        o.headlessScale = 0.5f;
        ASSERT_TRUE(renderer.Init(o));
        root.anchorMin = root.anchorMax = root.pivot = {0, 0};
        root.sizeDelta = {1080, 1920};
        node = root.CreateChild("Image");
        node->sizeDelta = {400, 400};
        image = node->AddComponent<Image>();
        image->color = {1, 0, 0, 1};
    }
    void Draw() {
        renderer.Clear();
        RenderScene(renderer, root);
        if (frame) SDL_FreeSurface(frame);
        frame = SDL_CreateRGBSurfaceWithFormat(0, renderer.OutputWidth(), renderer.OutputHeight(), 32, SDL_PIXELFORMAT_ARGB8888);
        // Reads in the same ARGB layout the surface was created with, so the bytes fit without
        // conversion. A failure here ends Draw() but not the calling test.
        ASSERT_EQ(SDL_RenderReadPixels(renderer.Sdl(), nullptr, SDL_PIXELFORMAT_ARGB8888, frame->pixels, frame->pitch), 0);
    }
    // True when the frame shows the image's red at a point of the square, (0,0) bottom-left
    // and (1,1) top-right.
    bool RedAt(float u, float v) {
        // The centred square starts at (1080 - 400) / 2 = 340 and (1920 - 400) / 2 = 760. The
        // point (0.25, 0.5) is thus canvas position (440, 960).
        Vec2 p = renderer.CanvasToOutput({340 + 400 * u, 760 + 400 * v});
        // The pitch is in bytes, so it is divided by the four bytes of a pixel to step through
        // rows.
        uint32_t px = static_cast<uint32_t*>(frame->pixels)[int(p.y) * (frame->pitch / 4) + int(p.x)];
        // A low green value is required too, because white also has a high red value.
        return ((px >> 16) & 255) > 200 && ((px >> 8) & 255) < 60;
    }
    void TearDown() override { if (frame) SDL_FreeSurface(frame); }
    // Declared before root, so it is destroyed after the nodes and their sprites.
    Renderer renderer;
    Node root{"Canvas"};
    Node* node = nullptr;
    Image* image = nullptr;
    SDL_Surface* frame = nullptr;
};
}  // namespace

TEST_F(ImageDraw, FillMethodsCropFromTheRightEnd) {
    // Horizontal fill at 0.5 covers u below 0.5, or above it with fromEnd. Vertical fill at 0.25
    // with fromEnd covers v from 0.75 up, so 0.9 is red and 0.6 is not. None ignores the amount,
    // and an amount of 0 draws nothing.
    struct Case {
        Image::FillMethod method;
        float amount;
        bool fromEnd;
        std::vector<std::pair<Vec2, bool>> probes;  // (u, v) -> red?
    } cases[] = {
        {Image::FillMethod::None, 0.3f, false, {{{0.1f, 0.1f}, true}, {{0.9f, 0.9f}, true}}},
        {Image::FillMethod::Horizontal, 0.5f, false, {{{0.25f, 0.5f}, true}, {{0.75f, 0.5f}, false}}},
        {Image::FillMethod::Horizontal, 0.5f, true, {{{0.25f, 0.5f}, false}, {{0.75f, 0.5f}, true}}},
        {Image::FillMethod::Vertical, 0.25f, false, {{{0.5f, 0.1f}, true}, {{0.5f, 0.4f}, false}}},
        {Image::FillMethod::Vertical, 0.25f, true, {{{0.5f, 0.9f}, true}, {{0.5f, 0.6f}, false}}},
        // Clockwise from twelve o'clock: a quarter is the top-right quadrant.
        {Image::FillMethod::Radial360, 0.25f, false,
         {{{0.75f, 0.75f}, true}, {{0.25f, 0.75f}, false}, {{0.75f, 0.25f}, false}, {{0.25f, 0.25f}, false}}},
        {Image::FillMethod::Radial360, 0.75f, false,
         {{{0.75f, 0.75f}, true}, {{0.75f, 0.25f}, true}, {{0.25f, 0.25f}, true}, {{0.25f, 0.75f}, false}}},
        {Image::FillMethod::Horizontal, 0.f, false, {{{0.1f, 0.5f}, false}}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.method) << " " << c.amount << " fromEnd=" << c.fromEnd);
        image->fillMethod = c.method;
        image->SetFillAmount(c.amount);
        image->fillFromEnd = c.fromEnd;
        Draw();
        for (auto& [uv, red] : c.probes) EXPECT_EQ(RedAt(uv.x, uv.y), red) << uv.x << "," << uv.y;
    }
}

TEST_F(ImageDraw, PreserveAspectFitsTheSpriteAndTintsIt) {
    // A white 200×100 sprite tinted red, fitted into the square: a centred band.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    // White pixels take on the tint unchanged, so RedAt() works for the sprite too.
    SDL_FillRect(s, nullptr, 0xFFFFFFFFu);
    image->sprite = std::make_shared<Texture>(s);
    Draw();
    EXPECT_TRUE(RedAt(0.5f, 0.9f)) << "stretched fills the rect";
    // The 2:1 sprite now becomes 400×200 inside the square and covers v from 0.25 to 0.75 over the
    // full width. That is why 0.85 and 0.15 are empty while u = 0.05 is still red.
    image->preserveAspect = true;
    Draw();
    EXPECT_TRUE(RedAt(0.5f, 0.5f));
    EXPECT_TRUE(RedAt(0.05f, 0.5f));
    EXPECT_FALSE(RedAt(0.5f, 0.85f));
    EXPECT_FALSE(RedAt(0.5f, 0.15f));
    // Zero alpha draws nothing.
    image->SetAlpha(0);
    Draw();
    EXPECT_FALSE(RedAt(0.5f, 0.5f));
    // A sprite that cannot be loaded clears the old one instead of leaving it on show.
    EXPECT_FALSE(image->SetSprite("Sprites/definitely/missing"));
    EXPECT_EQ(image->sprite, nullptr);
}
