/*
 * Exercises engine services that keep process-wide state: HTTP requests, opening of URLs, and
 * audio. HTTP goes through a real loopback server, and its completions are expected only while the
 * test thread drains the dispatcher, so the test pumps as it waits. The audio test writes its own
 * WAV file, points the assets folder at it and drives playback by stepping Time and the scene by
 * hand. Record-only mode and the assets folder are put back at the end of the tests that change
 * them.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include "LocalHttpServer.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Http.h"
#include "platform/Paths.h"
#include "platform/Scene.h"
#include "platform/ThreadDispatcher.h"
#include "platform/UrlOpener.h"

using namespace lx;

namespace {
// Runs a loopback HTTP server for one test.
struct LocalServer : lx::test::LocalHttpServer {
    // The routes are registered before Start, so the server has all of them when the first request
    // comes in.
    LocalServer() {
        server.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("hi " + req.get_header_value("X-Player"), "text/plain");
        });
        server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "application/json"); });
        // Sleeps for 500 ms, well past the 0.15 s timeout the test sets on its request, so the
        // client gives up first.
        server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            res.set_content("late", "text/plain");
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        Start();
    }
};

// Drains the dispatcher (as the frame loop does) until `done` or a generous deadline.
void PumpUntil(const bool& done) {
    // Running out of time is not reported here; the caller has to assert on its own flag
    // afterwards.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The flag is a plain bool taken by reference: the callback that sets it is meant to run
    // inside Drain, on this same thread, so the loop sees the change without an atomic.
    while (!done && std::chrono::steady_clock::now() < deadline) {
        ThreadDispatcher::Drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
}  // namespace

TEST(Http, CompletionsArriveOnTheMainThreadThroughTheDispatcher) {
    LocalServer srv;
    const auto mainThread = std::this_thread::get_id();
    struct Case { HttpRequest req; long status; std::string body; bool ok; };
    auto request = [&](const std::string& method, const std::string& path) {
        HttpRequest r;
        r.method = method;
        r.url = srv.Url(path);
        return r;
    };
    HttpRequest get = request("GET", "/hello"), post = request("POST", "/echo");
    HttpRequest missing = request("GET", "/missing"), slow = request("GET", "/slow");
    get.headers["X-Player"] = "ada";
    post.headers["Content-Type"] = "application/json";
    post.body = R"({"stars":3})";
    slow.timeoutSeconds = 0.15;
    // A 404 is a completed exchange that keeps its status but is not Ok, while a timeout has no
    // status at all and reads as 0.
    const Case cases[] = {{get, 200, "hi ada", true}, {post, 200, R"({"stars":3})", true}, {missing, 404, "", false}, {slow, 0, "", false}};
    for (const auto& c : cases) {
        bool done = false;
        HttpResponse got;
        std::thread::id ranOn;
        // The callback writes to this iteration's locals by reference, which is why requests go
        // one at a time and the loop waits for each before moving on.
        Http::Send(c.req, [&](const HttpResponse& r) { got = r; ranOn = std::this_thread::get_id(); done = true; });
        PumpUntil(done);
        ASSERT_TRUE(done) << c.req.url;
        EXPECT_EQ(ranOn, mainThread);
        EXPECT_EQ(got.status, c.status) << c.req.url;
        EXPECT_EQ(got.Ok(), c.ok) << c.req.url;
        if (c.ok) {
            EXPECT_EQ(got.body, c.body);
        }
        if (c.req.url.ends_with("/slow")) {
            EXPECT_FALSE(got.error.empty()) << "a timeout is an error, not a response";
        }
    }
    // The timed-out request must leave the count too, not just those that got an answer.
    EXPECT_EQ(Http::InFlight(), 0u);
}

TEST(UrlOpener, RecordsUnderAutomationAndRefusesOtherSchemes) {
    // In this mode accepted URLs are noted instead of being handed to the system, so the test
    // opens no browser or mail program. The record is static, hence the clearing before the first
    // call.
    UrlOpener::SetRecordOnly(true);
    UrlOpener::ClearRecord();
    EXPECT_TRUE(UrlOpener::Open("https://example.org/privacy"));
    EXPECT_TRUE(UrlOpener::Open("mailto:support@example.org"));
    EXPECT_FALSE(UrlOpener::Open("file:///etc/passwd"));
    EXPECT_FALSE(UrlOpener::Open("javascript:alert(1)"));
    // Refused URLs leave no entry, and accepted ones stay in call order.
    EXPECT_EQ(UrlOpener::Opened(), (std::vector<std::string>{"https://example.org/privacy", "mailto:support@example.org"}));
    UrlOpener::SetRecordOnly(false);
}

TEST(Audio, GroupsMuteAndSourcesKeepFrameTime) {
    namespace fs = std::filesystem;
    std::string saved = Paths::AssetsDir();
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    fs::path dir = fs::temp_directory_path() / ("lx-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sounds");
    {
        // 0.5 s of 16-bit mono silence at 8 kHz.
        std::ofstream wav(dir / "sounds" / "beep.wav", std::ios::binary);
        // Copies the value's bytes as they lie in memory, which gives the little-endian fields WAV
        // needs on a little-endian host.
        auto u32 = [&](uint32_t v) { wav.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { wav.write(reinterpret_cast<const char*>(&v), 2); };
        const uint32_t samples = 4000;
        // 4000 samples of 2 bytes make 8000 data bytes; the RIFF size adds the 36 header bytes
        // that follow that field, giving 8036.
        wav.write("RIFF", 4); u32(36 + samples * 2); wav.write("WAVEfmt ", 8); u32(16); u16(1); u16(1);
        // Byte rate is 8000 samples * 2 bytes = 16000, and 4000 samples at 8000 per second last
        // the 0.5 s expected below.
        u32(8000); u32(16000); u16(2); u16(16); wav.write("data", 4); u32(samples * 2);
        std::vector<char> zeros(samples * 2, 0);
        // The stream is closed at the end of this block, so the whole file is on disk before
        // LoadClip reads it.
        wav.write(zeros.data(), std::streamsize(zeros.size()));
    }
    Paths::SetAssetsDir(dir.string());
    Audio::Init();  // the dummy device in tests; silent mode also keeps lengths
    auto clip = Audio::LoadClip("beep");
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length, 0.5, 0.02);
    EXPECT_EQ(Audio::LoadClip("beep"), clip) << "clips are shared while in use";
    EXPECT_EQ(Audio::LoadClip("../etc/passwd"), nullptr);

    // By the plain formula -80 dB would be a gain of 0.0001; the group must be exactly silent
    // instead.
    Audio::SetGroupVolumeDb("Sound", -80);
    EXPECT_EQ(Audio::GroupGain("Sound"), 0.f);
    Audio::SetGroupVolumeDb("Sound", 1);
    EXPECT_EQ(Audio::GroupGain("Sound"), 1.f) << "+1 dB is full volume";
    // 10^(-6/20) is about 0.501.
    Audio::SetGroupVolumeDb("Sound", -6);
    EXPECT_NEAR(Audio::GroupGain("Sound"), 0.501, 0.01);

    Scene::Reset();
    Time::Reset();
    auto* src = Scene::Root().CreateChild("beep")->AddComponent<AudioSource>();
    src->clip = clip;
    src->Play();
    // 29 frames are 0.483 s, just short of the 0.5 s clip. The next two bring it to 0.517 s, so
    // neither check sits on the boundary at 30 frames.
    for (int i = 0; i < 29; ++i) { Time::Advance(1.f / 60); Scene::UpdateComponents(); }
    EXPECT_TRUE(src->IsPlaying());
    for (int i = 0; i < 2; ++i) { Time::Advance(1.f / 60); Scene::UpdateComponents(); }
    EXPECT_FALSE(src->IsPlaying()) << "a one-shot ends after its length in frame time";
    src->loop = true;
    src->Play();
    // Two seconds, four times the clip's length.
    for (int i = 0; i < 120; ++i) { Time::Advance(1.f / 60); Scene::UpdateComponents(); }
    EXPECT_TRUE(src->IsPlaying()) << "a loop plays on";
    Scene::Reset();
    Audio::Shutdown();
    Paths::SetAssetsDir(saved);
    fs::remove_all(dir);
}
