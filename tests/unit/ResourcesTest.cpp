/*
 * Checks how pictures and texts are found by path without extension, and how long their memory,
 * GPU and disk copies live. Tests write tiny files into a temporary assets folder, load them
 * through Resources, and judge by size, colour, cache counts and captured error lines which file
 * was used and what is still held. Resources, Texture, PictureDiskCache, Paths, Log and Time are
 * used through static calls, so a setting made in one test lasts into the next unless it is put
 * back. The fixture restores the folder, display scale and log sink; tests that change the screen
 * size, cache budget or disk cache reset those themselves.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Clock.h"
#include "platform/FrameAnimation.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Paths.h"
#include "platform/PictureDiskCache.h"
#include "platform/Resources.h"
#include "platform/Texture.h"

using namespace lx;
namespace fs = std::filesystem;

namespace {
// A throw-away assets folder; the real one comes back afterwards.
class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override {
        _saved = Paths::AssetsDir();
        _savedScale = Resources::DisplayScale();
        // The process id keeps test runs going on at the same time out of each other's folder; the
        // remove_all that follows clears what an earlier process with the same id may have left.
        _dir = fs::temp_directory_path() / ("lexorra-assets-" + std::to_string(::getpid()));
        fs::remove_all(_dir);
        fs::create_directories(_dir / "Sprites");
        fs::create_directories(_dir / "Data");
        Paths::SetAssetsDir(_dir.string());
        // At scale 1 a recipe's pixel size equals its design size, so tests can compare widths
        // with the numbers in their files.
        Resources::SetDisplayScale(1);
        // The sink captures this fixture, so TearDown has to remove it before the object dies.
        // Lines below Error level are dropped, which lets a test demand that errors be empty.
        Log::SetSink([this](Log::Level level, const std::string& line) {
            if (level == Log::Level::Error) errors.push_back(line);
        });
    }
    void TearDown() override {
        Log::SetSink(nullptr);
        Resources::SetDisplayScale(_savedScale);
        Paths::SetAssetsDir(_saved);
        // Runs after the test body, when its local texture pointers are gone. Tests reuse names
        // for different files (Sprites/c is a recipe in one and a PNG in another) and the cache
        // goes by path, so leftovers could be served to the next test.
        Resources::UnloadUnusedAssets();
        fs::remove_all(_dir);
    }
    // The temporary stream closes at the end of the statement, so the file is complete when this
    // returns. Binary mode keeps the bytes as given. The parent folder must exist already.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(_dir / rel, std::ios::binary) << text; }
    // The colour is 0xAARRGGBB, so opaque red is 0xFFFF0000. The ASSERT leaves only this helper
    // when it fails; the calling test carries on.
    void WritePng(const std::string& rel, int w, int h, uint32_t argb) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(s, nullptr, argb);
        ASSERT_EQ(IMG_SavePNG(s, (_dir / rel).c_str()), 0);
        SDL_FreeSurface(s);
    }
    // Error lines logged since SetUp or since the test last cleared it.
    std::vector<std::string> errors;
    fs::path _dir;
private:
    std::string _saved;
    float _savedScale = 1;
};

// The recipe is 40 x 20 green and the SVG 30 x 10 blue, so size and colour both tell which file a
// load picked.
const char* kPic = R"({"size": [40, 20], "background": "#00ff00"})";
const char* kSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="30" height="10"><rect width="30" height="10" fill="#0000ff"/></svg>)";
}  // namespace

// a has all three kinds, b lacks the PNG and c has only the recipe, so each case removes the
// winner of the one before.
TEST_F(ResourcesTest, PicturesTryPngThenSvgThenRecipe) {
    WritePng("Sprites/a.png", 8, 8, 0xFFFF0000);
    Write("Sprites/a.svg", kSvg);
    Write("Sprites/a.pic", kPic);
    Write("Sprites/b.svg", kSvg);
    Write("Sprites/b.pic", kPic);
    Write("Sprites/c.pic", kPic);
    struct Case {
        const char* path;
        int w, h;
        Color pixel;
    } cases[] = {{"Sprites/a", 8, 8, {1, 0, 0, 1}}, {"Sprites/b", 30, 10, {0, 0, 1, 1}}, {"Sprites/c", 40, 20, {0, 1, 0, 1}}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto tex = Resources::LoadTexture(c.path);
        ASSERT_NE(tex, nullptr);
        EXPECT_EQ(tex->Width(), c.w);
        EXPECT_EQ(tex->Height(), c.h);
        EXPECT_EQ(tex->PixelAt(c.w / 2, c.h / 2), c.pixel);
        EXPECT_TRUE(Resources::Exists(c.path));
    }
    // Vector pictures follow the display scale; design size stays.
    Resources::SetDisplayScale(2);
    // Both were loaded at scale 1 above, so this also shows that a new scale does not hand back
    // the earlier pictures: 30 becomes 60 and 40 becomes 80.
    auto b = Resources::LoadTexture("Sprites/b"), c = Resources::LoadTexture("Sprites/c");
    ASSERT_TRUE(b && c);
    EXPECT_EQ(b->Width(), 60);
    EXPECT_EQ(c->Width(), 80);
    EXPECT_EQ(c->DesignSize().x, 40);
    EXPECT_TRUE(errors.empty());
}

// Each name leaves out the extension that won before it, which pins the whole order. Falling
// through to a later extension logs nothing; only a name with no file at all gives an error.
TEST_F(ResourcesTest, TextTriesCsvThenTxtThenJson) {
    Write("Data/t.csv", "csv");
    Write("Data/t.txt", "txt");
    Write("Data/u.txt", "txt");
    Write("Data/u.json", "json");
    Write("Data/v.json", "{}");
    EXPECT_EQ(Resources::LoadText("Data/t"), "csv");
    EXPECT_EQ(Resources::LoadText("Data/u"), "txt");
    EXPECT_EQ(Resources::LoadText("Data/v"), "{}");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(Resources::LoadText("Data/none"), std::nullopt);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Data/none"), std::string::npos);
}

TEST_F(ResourcesTest, CacheKeepsHeldTexturesUntilUnused) {
    Write("Sprites/c.pic", kPic);
    Write("Sprites/d.pic", kPic);
    auto first = Resources::LoadTexture("Sprites/c");
    EXPECT_EQ(Resources::LoadTexture("Sprites/c"), first) << "cached by path";
    Resources::LoadTexture("Sprites/d");  // nobody keeps it
    EXPECT_EQ(Resources::CachedCount(), 2u);
    // Drops entries that only the cache still refers to: d goes, while c stays because first
    // points to it.
    Resources::UnloadUnusedAssets();
    EXPECT_EQ(Resources::CachedCount(), 1u);
    first.reset();
    Resources::UnloadUnusedAssets();
    EXPECT_EQ(Resources::CachedCount(), 0u);
    auto again = Resources::LoadTexture("Sprites/c");
    ASSERT_NE(again, nullptr);
    // Unlike UnloadUnusedAssets, Release takes the entry out even though again still holds the
    // texture.
    Resources::Release("Sprites/c");
    EXPECT_EQ(Resources::CachedCount(), 0u);
    EXPECT_NE(again->Surface(), nullptr) << "a released texture stays valid for its holders";
}

// A one-shot clip lets its frames go from the cache once they will not be shown again; a
// looping clip and a frame still to come keep theirs.
TEST_F(ResourcesTest, OneShotClipReleasesFramesItIsDoneWith) {
    for (const char* f : {"Sprites/f0.pic", "Sprites/f1.pic", "Sprites/f2.pic"}) Write(f, kPic);
    Node node("Anim");
    node.AddComponent<Image>();
    auto* anim = node.AddComponent<FrameAnimation>();
    // f0 stands at positions 0 and 2, so it may not be released when the clip first leaves it; f1
    // and f2 appear once each.
    anim->AddClip({"once", {"Sprites/f0", "Sprites/f1", "Sprites/f0", "Sprites/f2"}, {0.1f}, false, {}});
    anim->AddClip({"loop", {"Sprites/f1", "Sprites/f2"}, {0.1f}, true, {}});
    Time::Reset();
    // The clock has to move before Update, which then finds 0.1 gone by and shows the next frame.
    auto step = [&] { Time::Advance(0.1f); anim->Update(); };
    auto cached = [] {
        std::vector<bool> in;
        for (const char* p : {"Sprites/f0", "Sprites/f1", "Sprites/f2"})
            in.push_back(Resources::IsCached(p));
        return in;
    };
    ASSERT_TRUE(anim->Play("once"));
    step();  // f1: f0 comes again
    EXPECT_EQ(cached(), (std::vector<bool>{true, true, false}));
    step();  // f0 again: f1 is done with
    EXPECT_EQ(cached(), (std::vector<bool>{true, false, false}));
    step();  // f2, the held last frame
    EXPECT_EQ(cached(), (std::vector<bool>{false, false, true}));
    // The last step released f1, so playing the loop has to load it again. Two steps go from f1 to
    // f2 and back round to f1, and both must still be cached; f0 belongs to the other clip and
    // stays out.
    ASSERT_TRUE(anim->Play("loop"));
    step();
    step();
    EXPECT_EQ(cached(), (std::vector<bool>{false, true, true})) << "a loop keeps its frames";
    EXPECT_TRUE(errors.empty());
}

TEST_F(ResourcesTest, MissingAndTraversingPathsAreRefusedWithOneLine) {
    fs::create_directories(_dir / "inner");
    Write("secret.pic", kPic);
    Write("inner/x.pic", kPic);
    for (const char* bad : {"../secret", "inner/../../secret", "/etc/passwd", "C:\\secret", "", "Sprites/missing"}) {
        SCOPED_TRACE(bad);
        // Cleared for each path so that the count of one belongs to this load alone. Exists is
        // asked after the count, so the count covers LoadTexture only.
        errors.clear();
        EXPECT_EQ(Resources::LoadTexture(bad), nullptr);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(std::string("'") + bad + "'"), std::string::npos) << errors[0];
        EXPECT_FALSE(Resources::Exists(bad));
    }
    // This path leads to secret.pic, written above inside the assets folder, so the refusal rests
    // on the dots themselves and not on where they end up.
    EXPECT_FALSE(Resources::IsSafePath("inner/../secret")) << "even when it stays inside";
    EXPECT_TRUE(Resources::IsSafePath("inner/x"));
    EXPECT_EQ(Resources::LoadText("../secret"), std::nullopt);
}

TEST_F(ResourcesTest, RecipesPlaceImagesByResourcePath) {
    WritePng("Sprites/star.png", 4, 4, 0xFFFFFF00);
    // The 4 x 4 star is stretched over 25..75 in both directions, so (50, 50) is yellow. With no
    // background, (10, 10) stays fully transparent.
    Write("Sprites/framed.pic", R"({"size": [100, 100], "layers": [{"type": "image", "path": "Sprites/star", "x": 25, "y": 25, "w": 50, "h": 50}]})");
    Write("Sprites/loop.pic", R"({"size": [10, 10], "layers": [{"type": "image", "path": "Sprites/loop", "x": 0, "y": 0, "w": 10, "h": 10}]})");
    auto t = Resources::LoadTexture("Sprites/framed");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->PixelAt(50, 50), Color(1, 1, 0, 1));
    EXPECT_EQ(t->PixelAt(10, 10).a, 0);
    // A recipe that places itself ends with an error, not a stack overflow.
    EXPECT_EQ(Resources::LoadTexture("Sprites/loop"), nullptr);
}

// Once drawn, a picture keeps only its GPU copy; its pixels come back from the file when
// asked for, and a new renderer (the old one and its textures gone) uploads it again.
TEST_F(ResourcesTest, UploadedPicturesLetGoOfTheirPixelsAndMakeThemAgain) {
    WritePng("Sprites/dot.png", 8, 8, 0xFF00FF00);
    auto tex = Resources::LoadTexture("Sprites/dot");
    ASSERT_NE(tex, nullptr);
    EXPECT_TRUE(tex->HoldsPixels());
    // Size with only the CPU copy held. Finding the same number after the upload shows that one
    // copy replaced the other; holding both would count more.
    const size_t loaded = tex->Bytes();
    uint64_t serial = tex->Serial();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(tex->Get(r), nullptr);
        // Has to be checked before PixelAt below, which needs the pixels and so makes them again.
        EXPECT_FALSE(tex->HoldsPixels()) << "the CPU copy goes once uploaded";
        EXPECT_EQ(tex->Bytes(), loaded) << "only the GPU copy is left";
        EXPECT_EQ(tex->PixelAt(3, 3), Color(0, 1, 0, 1)) << "pixels made again from the file";
        EXPECT_EQ(tex->Serial(), serial) << "the same picture: a retained frame must not redraw it";
        // Destroying an SDL renderer frees its textures, so the texture must drop its handle first
        // or the next round would use a dead one. The renderer draws into target, which is
        // therefore freed last.
        Texture::ForgetGpuCopies();  // as Renderer::Shutdown does before destroying its renderer
        SDL_DestroyRenderer(r);
        SDL_FreeSurface(target);
    }
}

// Pictures of hidden popups and pages hold no CPU pixels: past half a screenful the oldest go
// at once, the rest after a few frames undrawn; asked for, they come back from the file.
TEST_F(ResourcesTest, PicturesNotDrawnLetGoOfTheirPixelsPastHalfAScreenAndAfterAFewFrames) {
    const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (int i = 0; i < 3; ++i) WritePng("Sprites/p" + std::to_string(i) + ".png", 16, 16, colours[i]);  // 1 KiB each
    // 16 x 64 pixels at 4 bytes are 4 KiB, so half is 2 KiB. The third 1 KiB picture takes the
    // total to 3 KiB and pushes out the first one's pixels.
    Resources::SetScreenSize(16, 64);  // half a screen is 2 KiB: two of them
    std::vector<std::shared_ptr<Texture>> held;
    // Holding every pointer keeps the textures alive, so what the checks see go is their pixels
    // and not the textures.
    for (int i = 0; i < 3; ++i) held.push_back(Resources::LoadTexture("Sprites/p" + std::to_string(i)));
    EXPECT_FALSE(held[0]->HoldsPixels()) << "the oldest went when the third came";
    EXPECT_TRUE(held[1]->HoldsPixels());
    EXPECT_TRUE(held[2]->HoldsPixels());
    EXPECT_EQ(held[0]->PixelAt(5, 5), Color(1, 0, 0, 1)) << "made again from the file";

    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(held[1]->Get(r), nullptr);  // drawn: only its GPU copy stays
    // Each call stands for one frame. Exactly kUndrawnGraceFrames of them leave the pixels in
    // place; the one further call below drops them.
    for (int frame = 0; frame < Resources::kUndrawnGraceFrames; ++frame) Resources::RunDeferredUnload();
    EXPECT_TRUE(held[2]->HoldsPixels()) << "a picture gets a few frames to be shown";
    Resources::RunDeferredUnload();
    EXPECT_FALSE(held[2]->HoldsPixels());
    EXPECT_EQ(held[2]->PixelAt(5, 5), Color(0, 0, 1, 1));
    EXPECT_NE(held[1]->Get(r), nullptr) << "the drawn one keeps its GPU copy";
    EXPECT_EQ(held[1]->PixelAt(5, 5), Color(0, 1, 0, 1));
    Texture::ForgetGpuCopies();
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
    // TearDown does not touch the screen size. Left at 16 x 64, it would make pictures in later
    // tests lose their pixels past 2 KiB.
    Resources::SetScreenSize(540, 960);
}

TEST_F(ResourcesTest, PicturesNobodyHoldsStayCachedWithinTheBudgetOldestFirstOut) {
    for (const char* name : {"a", "b", "c"}) WritePng(std::string("Sprites/") + name + ".png", 32, 32, 0xFFFF0000);  // 4 KiB each
    auto held = Resources::LoadTexture("Sprites/a");
    // Only pictures nobody holds count against the budget. When c is loaded, b's 4 KiB are under 6
    // KiB although a and b together make 8, so nothing is dropped.
    Resources::SetCacheBudget(6 * 1024);
    Resources::LoadTexture("Sprites/b");
    Resources::LoadTexture("Sprites/c");
    EXPECT_EQ(Resources::CachedCount(), 3u) << "trimmed before c joins, when b alone fits";
    Resources::LoadTexture("Sprites/a");
    // b and c, both unheld, now make 8 KiB against 4, so the older b goes and c just fits.
    Resources::SetCacheBudget(4 * 1024);
    EXPECT_EQ(Resources::CachedCount(), 2u) << "a (held) and c (within 4 KiB)";
    Resources::SetCacheBudget(0);
    EXPECT_EQ(Resources::CachedCount(), 1u) << "a held picture is never dropped";
    EXPECT_EQ(Resources::LoadTexture("Sprites/a"), held);
    // Back to 24 MiB, since TearDown leaves the budget alone and 0 would keep later tests from
    // caching unheld pictures.
    Resources::SetCacheBudget(24u << 20);
}

TEST_F(ResourcesTest, RasterisedRecipesComeBackFromTheDiskCacheUntilTheProgramOrFontsChange) {
    const fs::path cache = _dir / "cache";
    Write("Sprites/g.pic", R"({"size": [60, 40], "layers": [
        {"type": "rect", "x": 0, "y": 0, "w": 60, "h": 40, "gradient": {"from": "#FF8C78", "to": "#6E50DC", "vertical": true}},
        {"type": "circle", "x": 30, "y": 20, "r": 12, "fill": "#ffffff", "opacity": 0.5}]})");
    WritePng("Sprites/dot.png", 4, 4, 0xFF0000FF);
    Write("Sprites/placed.pic", R"({"size": [20, 20], "layers": [{"type": "image", "path": "Sprites/dot", "x": 0, "y": 0, "w": 20, "h": 20}]})");
    // Counts only .lxp files, because the cache folder also holds the signature file.
    auto entries = [&] {
        int n = 0;
        for (auto& e : fs::directory_iterator(cache)) n += e.path().extension() == ".lxp";
        return n;
    };
    // Takes over the surface and frees it, so callers must not use it again. Reading w * h values
    // in one run relies on 32-bit rows without padding.
    auto pixels = [](SDL_Surface* s) {
        std::vector<uint32_t> v(static_cast<uint32_t*>(s->pixels), static_cast<uint32_t*>(s->pixels) + s->w * s->h);
        SDL_FreeSurface(s);
        return v;
    };
    // The reference every later load is compared with, drawn before the disk cache is enabled so
    // that it cannot come from there.
    const auto fresh = pixels(Resources::LoadSurface("Sprites/g", 1.5f));  // no cache yet
    PictureDiskCache::SetMinMilliseconds(0);
    PictureDiskCache::Enable(cache.string());
    // The hit counter runs on across tests, so the checks compare with this starting value instead
    // of zero.
    const int hits = PictureDiskCache::Hits();

    // The first load finds no entry, draws the picture and stores it; the second, two lines on, is
    // the one that raises the hit count.
    EXPECT_EQ(pixels(Resources::LoadSurface("Sprites/g", 1.5f)), fresh);
    EXPECT_EQ(entries(), 1);
    EXPECT_EQ(pixels(Resources::LoadSurface("Sprites/g", 1.5f)), fresh) << "read back exactly";
    EXPECT_EQ(PictureDiskCache::Hits(), hits + 1);
    SDL_FreeSurface(Resources::LoadSurface("Sprites/g", 0.5f));
    EXPECT_EQ(entries(), 2) << "each scale is its own picture";
    // The result depends on dot.png as well as on the recipe's own text.
    SDL_FreeSurface(Resources::LoadSurface("Sprites/placed", 1));
    EXPECT_EQ(entries(), 2) << "a recipe placing another file's picture is not kept";

    // A damaged entry is rasterised again, never shown.
    for (auto& e : fs::directory_iterator(cache))
        if (e.path().extension() == ".lxp") fs::resize_file(e.path(), fs::file_size(e.path()) / 2);
    EXPECT_EQ(pixels(Resources::LoadSurface("Sprites/g", 1.5f)), fresh);
    // Still one hit in all: the halved file was not accepted, and the matching pixels came from
    // drawing again.
    EXPECT_EQ(PictureDiskCache::Hits(), hits + 1);

    // Another program or other fonts: everything stored goes.
    std::ofstream(cache / "signature") << "an older build";
    // Enabling compares the signature file with the running program's own; the text just written
    // cannot match, so both stored scales are removed.
    PictureDiskCache::Enable(cache.string());
    EXPECT_EQ(entries(), 0);
    PictureDiskCache::Enable("");
    // The threshold was lowered to 0 above so that even a quickly drawn picture is stored, and
    // TearDown does not put it back.
    PictureDiskCache::SetMinMilliseconds(2);
    EXPECT_EQ(pixels(Resources::LoadSurface("Sprites/g", 1.5f)), fresh);
    EXPECT_EQ(entries(), 0) << "disabled: nothing read or written";
}
