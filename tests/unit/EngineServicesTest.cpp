#include <gtest/gtest.h>
#include <httplib.h>

#include "LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/Audio.h"
#include "platform/Clock.h"
#include "platform/Http.h"
#include "platform/LaterFiles.h"
#include "platform/Paths.h"
#include "platform/Scene.h"
#include "platform/ThreadDispatcher.h"
#include "platform/UrlOpener.h"

using namespace lx;

namespace {
// Runs a loopback HTTP server for one test.
struct LocalServer : lx::test::LocalHttpServer {
    // Routes are registered before Start(), so each handler is in place when the first request can
    // arrive.
    LocalServer() {
        // The reply repeats the X-Player header, so the body "hi ada" proves that request headers
        // reach the server.
        server.Get("/hello", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("hi " + req.get_header_value("X-Player"), "text/plain");
        });
        server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.body, "application/json"); });
        // Sleeps well past the 0.15 s timeout the test gives this request, so the client gives up
        // before a reply exists.
        server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            res.set_content("late", "text/plain");
        });
        server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
        Start();
    }
};

// A loopback port nothing listens on (bound, then let go).
int ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero initialisation leaves sin_port at 0, which asks the kernel for any free port;
    // getsockname then writes the chosen one back into addr.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    // The kernel reports the port in network byte order, while the URL needs the host's number.
    return ntohs(addr.sin_port);
}

// Drains the dispatcher (as the frame loop does) until `done` or a generous deadline.
void PumpUntil(const bool& done) {
    // `done` is a reference, so a callback run inside Drain() on this thread can end the loop.
    // Reaching the deadline just returns, which is why the caller has to check `done` afterwards.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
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
    // Status 0 means that no HTTP answer came at all, as when /slow times out; /missing does get
    // an answer, its 404 simply is not Ok().
    const Case cases[] = {{get, 200, "hi ada", true}, {post, 200, R"({"stars":3})", true}, {missing, 404, "", false}, {slow, 0, "", false}};
    for (const auto& c : cases) {
        bool done = false;
        HttpResponse got;
        std::thread::id ranOn;
        // The callback writes to this iteration's locals by reference, so pumping has to finish
        // before they go out of scope.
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
    // The request that timed out must have left the count as well, not only those that were
    // answered.
    EXPECT_EQ(Http::InFlight(), 0u);
}

// Plain http is the game's own client; libcurl (and its TLS stack) loads only for https.
TEST(Http, PlainHttpFollowsRedirectsWithoutLoadingTheTlsStack) {
    lx::test::LocalHttpServer srv;
    auto& s = srv.server;
    // `to` is read at request time: absolute addresses need the port, known once started.
    auto redirect = [&](const char* from, int status, std::function<std::string()> to) {
        // Captured by value, because the server keeps the handler long after this helper has
        // returned.
        auto handler = [status, to](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_header("Location", to());
        };
        s.Get(from, handler);
        s.Post(from, handler);
    };
    // Wraps a fixed address as a function, the form redirect() takes.
    auto at = [](std::string to) { return [to] { return to; }; };
    // Echoes the method, a space and the body, so a GET without a body answers "GET " with a
    // trailing space, as the table below expects.
    auto method = [](const httplib::Request& req, httplib::Response& res) { res.set_content(req.method + " " + req.body, "text/plain"); };
    s.Get("/method", method);
    s.Post("/method", method);
    redirect("/moved", 301, at("/method"));
    // A relative Location resolves against the request's directory: "../method" from
    // /dir/see-other gives /method.
    redirect("/dir/see-other", 303, at("../method"));
    redirect("/kept", 307, [&] { return srv.Url("/method"); });
    // Points at itself, so the request can only end by the client giving up on redirects.
    redirect("/loop", 302, at("/loop"));
    redirect("/secure", 302, [&] { return "https://127.0.0.1:" + std::to_string(srv.port) + "/method"; });
    s.Get("/chunked", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
            // `offset` counts the bytes already sent: 0, 4096 and 8192 produce blocks of a, b and
            // c, and 12288 ends the body. Distinct letters would show a lost or swapped chunk.
            if (offset >= 3 * 4096) sink.done();
            else sink.write(std::string(4096, char('a' + offset / 4096)).data(), 4096);
            return true;
        });
    });
    srv.Start();
    // Compared with later rather than assumed false, since another test in the same process may
    // have loaded libcurl already.
    const bool curlBefore = Http::CurlLoaded();
    struct Case { const char* method; const char* path; std::string body; bool ok; };
    const Case cases[] = {
        {"GET", "/moved", "GET ", true},
        {"POST", "/moved", "GET ", true},  // a moved POST is fetched, as browsers do
        {"POST", "/dir/see-other", "GET ", true},
        {"POST", "/kept", "POST stars=3", true},  // 307 keeps the method and the body
        {"GET", "/loop", "", false},
        {"GET", "/chunked", std::string(4096, 'a') + std::string(4096, 'b') + std::string(4096, 'c'), true},
    };
    for (const auto& c : cases) {
        HttpRequest req;
        req.method = c.method;
        req.url = srv.Url(c.path);
        if (req.method == "POST") req.body = "stars=3";
        HttpResponse got = Http::SendBlocking(req);
        EXPECT_EQ(got.Ok(), c.ok) << c.method << " " << c.path << ": " << got.error;
        if (c.ok) {
            EXPECT_EQ(got.body, c.body) << c.method << " " << c.path;
            EXPECT_EQ(got.headers["content-type"], "text/plain") << "header names come lower-case";
        }
    }
    EXPECT_EQ(Http::CurlLoaded(), curlBefore) << "plain http must not load libcurl";

    // An https server out of reach is told without libcurl too.
    HttpRequest unreachable;
    unreachable.url = "https://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
    HttpResponse refused = Http::SendBlocking(unreachable);
    EXPECT_FALSE(refused.Ok());
    // The message has to name the refusal, which shows that the attempt failed at the connection
    // and not later.
    EXPECT_NE(refused.error.find("refused"), std::string::npos) << refused.error;
    EXPECT_EQ(Http::CurlLoaded(), curlBefore);

    // A reachable one is libcurl's, on the connection already made: here its TLS handshake is
    // what fails (the server speaks plain http), not the connection.
    HttpRequest secure;
    // Starts as plain http and is redirected to https on the same port, so the change of client
    // happens in the middle of one request.
    secure.url = srv.Url("/secure");
    // Bounds the wait in case the handshake stalls instead of failing at once.
    secure.timeoutSeconds = 5;
    HttpResponse got = Http::SendBlocking(secure);
    EXPECT_FALSE(got.Ok());
    EXPECT_NE(got.error.find("SSL"), std::string::npos) << got.error;
    EXPECT_TRUE(Http::CurlLoaded());
}

TEST(UrlOpener, RecordsUnderAutomationAndRefusesOtherSchemes) {
    // Record-only mode notes addresses for Opened() to return; clearing next drops entries left by
    // earlier use.
    UrlOpener::SetRecordOnly(true);
    UrlOpener::ClearRecord();
    EXPECT_TRUE(UrlOpener::Open("https://example.org/privacy"));
    EXPECT_TRUE(UrlOpener::Open("mailto:support@example.org"));
    EXPECT_FALSE(UrlOpener::Open("file:///etc/passwd"));
    EXPECT_FALSE(UrlOpener::Open("javascript:alert(1)"));
    // Accepted addresses are listed in the order they were opened, and refused ones leave no
    // entry.
    EXPECT_EQ(UrlOpener::Opened(), (std::vector<std::string>{"https://example.org/privacy", "mailto:support@example.org"}));
    UrlOpener::SetRecordOnly(false);
}

// `seconds` of 16-bit mono silence at 8 kHz.
static void WriteSilentWav(const std::filesystem::path& file, double seconds) {
    std::ofstream wav(file, std::ios::binary);
    // Writes the number's bytes as they lie in memory, which fits WAV's little-endian fields on a
    // little-endian host.
    auto u32 = [&](uint32_t v) { wav.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { wav.write(reinterpret_cast<const char*>(&v), 2); };
    // For 0.5 s this is 4000 samples, so 8000 data bytes and a RIFF size of 8036; that size leaves
    // out the first 8 bytes of the file.
    const auto samples = uint32_t(seconds * 8000);
    wav.write("RIFF", 4); u32(36 + samples * 2); wav.write("WAVEfmt ", 8); u32(16); u16(1); u16(1);
    // The fields depend on each other: 8000 samples a second at 2 bytes each make 16000 bytes a
    // second.
    u32(8000); u32(16000); u16(2); u16(16); wav.write("data", 4); u32(samples * 2);
    std::vector<char> zeros(samples * 2, 0);
    wav.write(zeros.data(), std::streamsize(zeros.size()));
}

TEST(Audio, GroupsMuteAndSourcesKeepFrameTime) {
    namespace fs = std::filesystem;
    std::string saved = Paths::AssetsDir();
    // The process id keeps test processes running side by side out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("lx-audio-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sounds");
    WriteSilentWav(dir / "sounds" / "beep.wav", 0.5);
    Paths::SetAssetsDir(dir.string());
    Audio::Init();  // the dummy device in tests; silent mode also keeps lengths
    auto clip = Audio::LoadClip("beep");
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->length, 0.5, 0.02);
    EXPECT_EQ(Audio::LoadClip("beep"), clip) << "clips are shared while in use";
    EXPECT_EQ(Audio::LoadClip("../etc/passwd"), nullptr);

    // By the decibel formula -80 dB would be a gain of 0.0001; the exact zero shows that this
    // level counts as mute.
    Audio::SetGroupVolumeDb("Sound", -80);
    EXPECT_EQ(Audio::GroupGain("Sound"), 0.f);
    // Unclamped, +1 dB would give about 1.12.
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
    // 29 frames make 0.483 s, just short of the 0.5 s clip; the two after them reach 0.517 s and
    // pass its end.
    for (int i = 0; i < 29; ++i) { Time::Advance(1.f / 60); Scene::UpdateComponents(); }
    EXPECT_TRUE(src->IsPlaying());
    for (int i = 0; i < 2; ++i) { Time::Advance(1.f / 60); Scene::UpdateComponents(); }
    EXPECT_FALSE(src->IsPlaying()) << "a one-shot ends after its length in frame time";
    src->loop = true;
    src->Play();
    // 120 frames are 2 s, four times the clip's length.
    for (int i = 0; i < 120; ++i) { Time::Advance(1.f / 60); Scene::UpdateComponents(); }
    EXPECT_TRUE(src->IsPlaying()) << "a loop plays on";
    // The scene goes first, so its sources are gone before audio shuts down.
    Scene::Reset();
    Audio::Shutdown();
    Paths::SetAssetsDir(saved);
    fs::remove_all(dir);
}

// The browser fetches the music after the start: a track asked for before it is there plays
// silently, sounds once it arrives, and a clip nobody is waiting for is still an error.
TEST(Audio, AClipThatComesLaterIsSilentUntilItArrives) {
    namespace fs = std::filesystem;
    std::string saved = Paths::AssetsDir();
    fs::path dir = fs::temp_directory_path() / ("lx-later-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sounds");
    const fs::path track = dir / "sounds" / "track.wav";
    {
        // The inner scope closes the stream, so the list is fully on disk before LaterFiles reads
        // it.
        std::ofstream list(dir / "later.json");
        list << R"([{"path": ")" << track.string() << R"(", "url": "later/track.wav"}])";
    }
    Paths::SetAssetsDir(dir.string());
    LaterFiles::Load((dir / "later.json").string());
    // The track is listed but not yet written, which is what makes it pending.
    ASSERT_TRUE(LaterFiles::Pending(track.string()));
    Audio::Init();
    auto clip = Audio::LoadClip("track");
    ASSERT_TRUE(clip) << "a clip on its way is no missing clip";
    EXPECT_TRUE(clip->pending);
    // A name neither on disk nor in the list yields null, unlike the pending track.
    EXPECT_EQ(Audio::LoadClip("nothing"), nullptr);

    Scene::Reset();
    Time::Reset();
    auto* loop = Scene::Root().CreateChild("music")->AddComponent<AudioSource>();
    loop->group = "Music";
    loop->clip = clip;
    loop->loop = true;
    loop->Play();
    auto* once = Scene::Root().CreateChild("effect")->AddComponent<AudioSource>();
    once->clip = clip;
    once->Play();
    auto frames = [](int n) { for (int i = 0; i < n; ++i) { Time::Advance(1.f / 60); Scene::UpdateComponents(); } };
    frames(3);
    EXPECT_TRUE(loop->IsPlaying()) << "the loop keeps its place while silent";
    EXPECT_FALSE(loop->Sounding());
    EXPECT_FALSE(once->IsPlaying()) << "a one-shot with nothing to play is over";
    EXPECT_TRUE(Audio::SoundingClips().empty());

    WriteSilentWav(track, 2.0);  // where the page would put it
    // Updates the existing clip object in place, so the sources already holding it see the new
    // length without loading it again.
    Audio::FileArrived(track.string());
    EXPECT_FALSE(clip->pending);
    EXPECT_NEAR(clip->length, 2.0, 0.02);
    // The waiting loop starts to sound during a component update, so one frame has to pass first.
    frames(1);
    ASSERT_TRUE(Audio::Available()) << "SDL's dummy driver plays into nothing";
    EXPECT_TRUE(loop->Sounding()) << "the loop sounds once its file is there";
    EXPECT_EQ(Audio::SoundingClips(), std::vector<std::string>{"track"});
    EXPECT_FALSE(once->IsPlaying()) << "a one-shot that came too late stays over";
    once->Play();
    // 60 frames are 1 s, half of the 2 s clip, so the one-shot must still be playing.
    frames(60);
    EXPECT_TRUE(once->IsPlaying()) << "its next play has the whole clip";

    Scene::Reset();
    Audio::Shutdown();
    // Forgets the list, so later tests do not find this track still registered.
    LaterFiles::Reset();
    Paths::SetAssetsDir(saved);
    fs::remove_all(dir);
}
